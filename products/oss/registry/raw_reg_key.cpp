#include "products/oss/registry/raw_reg_key.h"

#include <cstring>
#include <string>

#include "common/util/little_endian.h"
#include "products/oss/registry/hive_format.h"

namespace oss {

using Fdisk::NamedVars::Var;
using Fdisk::NamedVars::VarT;

namespace {

template <typename T>
Var make_var(const char* tag, T value) {
    return Var(std::make_unique<VarT<T>>(std::string(tag), std::move(value)));
}

UString characters(const std::vector<uint8_t>& data, uint32_t count) {
    return little_endian::GetUtf16(data.data(), count);
}

std::vector<uint8_t> utf16_bytes(const UString& text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

}  // namespace

RawRegKey::~RawRegKey() {
    delete key_;
}

UString RawRegKey::GetName() {
    return key_ == nullptr ? UString() : key_->key_name();
}

std::unique_ptr<Fdisk::RegKey::ValueIterator> RawRegKey::GetValues() {
    return std::make_unique<ValueIterator>(key_);
}

std::unique_ptr<Fdisk::RegKey::KeyIterator> RawRegKey::GetKeys() {
    return std::make_unique<KeyIterator>(key_);
}

std::unique_ptr<Fdisk::RegValue> RawRegKey::GetValue(const char16_t* name) {
    if (key_ == nullptr || name == nullptr)
        return nullptr;
    return std::make_unique<RawRegValue>(key_, UString(name));
}

void RawRegKey::DeleteValue(const char16_t* name) {
    if (key_ != nullptr)
        // The key interface answers nothing: a value that could not be deleted stays, as its next
        // read shows
        (void)key_->delete_value(name);
}

std::unique_ptr<Fdisk::RegKey> RawRegKey::CreateKey(const char16_t* path) {
    if (key_ == nullptr)
        return nullptr;
    file_reg* key = key_->create_key(path);
    if (key == nullptr)
        return nullptr;
    return std::make_unique<RawRegKey>(key);
}

std::unique_ptr<Fdisk::RegKey> RawRegKey::OpenKey(const char16_t* path) {
    if (key_ == nullptr)
        return nullptr;
    file_reg* key = key_->open_key(path);
    if (key == nullptr)
        return nullptr;
    return std::make_unique<RawRegKey>(key);
}

void RawRegKey::DeleteKey(const char16_t* name) {
    if (key_ != nullptr)
        // The key interface answers nothing: a key that could not be deleted stays, as its next
        // open shows
        (void)key_->delete_key(name);
}

bool RawRegKey::KeyIterator::IsValid() {
    if (count_ == 0xFFFFFFFFu)
        count_ = key_ == nullptr ? 0 : key_->subkey_count();
    return index_ != 0xFFFFFFFFu && index_ < count_;
}

std::unique_ptr<Fdisk::RegKey> RawRegKey::KeyIterator::Current() {
    if (key_ == nullptr)
        return nullptr;
    file_reg* key = key_->open_subkey_by_index(index_);
    if (key == nullptr)
        return nullptr;
    return std::make_unique<RawRegKey>(key);
}

bool RawRegKey::ValueIterator::IsValid() {
    if (count_ == 0xFFFFFFFFu)
        count_ = key_ == nullptr ? 0 : key_->value_count();
    return index_ != 0xFFFFFFFFu && index_ < count_;
}

std::unique_ptr<Fdisk::RegValue> RawRegKey::ValueIterator::Current() {
    if (key_ == nullptr)
        return nullptr;
    return std::make_unique<RawRegValue>(key_, key_->value_name(index_), index_);
}

Var RawRegValue::Get() {
    if (key_ == nullptr)
        return Var();
    if (index_ == 0xFFFFFFFFu) {
        uint64_t found = key_->find_value_index(name_.c_str());
        if (found > 0xFFFFFFFFu)
            return Var();
        index_ = static_cast<uint32_t>(found);
    }
    std::vector<uint8_t> data;
    uint32_t size = 0;
    uint32_t type = 0;
    if (!key_->read_value_by_index(index_, data, size, type))
        return Var();
    switch (type) {
        case hive::kRegDword:
            return make_var(Fdisk::RegTags::kDword,
                            static_cast<unsigned long>(hive::Get<uint32_t>(data.data(), 0)));
        case hive::kRegSz: {
            uint32_t count = size / 2;
            UString text = characters(data, count);
            if (!text.empty() && text.back() == 0)
                text.pop_back();
            return make_var(Fdisk::RegTags::kString, std::move(text));
        }
        case hive::kRegMultiSz:
            return make_var(Fdisk::RegTags::kMultiString, characters(data, size / 2));
        case hive::kRegQword: {
            // The buffer has 4 bytes beyond the data; missing bytes read as zero.
            data.resize(std::max<size_t>(data.size(), 8), 0);
            return make_var(Fdisk::RegTags::kQword,
                            static_cast<long long>(hive::Get<uint64_t>(data.data(), 0)));
        }
        default:
            return make_var(Fdisk::RegTags::kBinary,
                            Fdisk::RegBytes(data.begin(), data.begin() + size));
    }
}

bool RawRegValue::Set(const Var& value) {
    if (key_ == nullptr)
        return false;
    const std::string& tag = value.GetVar().GetName();
    if (tag == Fdisk::RegTags::kDword) {
        auto dword = value.Get<unsigned long>();
        if (dword > 0xFFFFFFFFul)
            return false;
        return key_->set_dword(name_.c_str(), static_cast<uint32_t>(dword));
    }
    if (tag == Fdisk::RegTags::kString) {
        // With its terminating zero, as every REG_SZ is written.
        auto text = value.Get<UString>();
        return key_->set_string(name_.c_str(), text.c_str());
    }
    if (tag == Fdisk::RegTags::kMultiString) {
        std::vector<uint8_t> bytes = utf16_bytes(value.Get<UString>());
        return key_->set_value(name_.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()),
                               hive::kRegMultiSz);
    }
    if (tag == Fdisk::RegTags::kQword) {
        uint8_t bytes[8];
        hive::Put<uint64_t>(bytes, 0, static_cast<uint64_t>(value.Get<long long>()));
        return key_->set_value(name_.c_str(), bytes, 8, hive::kRegQword);
    }
    if (tag == Fdisk::RegTags::kBinary) {
        auto bytes = value.Get<Fdisk::RegBytes>();
        return key_->set_value(name_.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()),
                               hive::kRegBinary);
    }
    return tag.empty();
}

std::unique_ptr<Fdisk::RegKey> OpenHiveRootKey(rio_dir* dir, const char16_t* name, bool readOnly,
                                               Common::Error* why) {
    file_reg* root = file_reg::open(dir, name, readOnly, why);
    if (root == nullptr)
        return nullptr;
    return std::make_unique<RawRegKey>(root);
}

}  // namespace oss
