#include "products/oss/restore/reg_helpers.h"

#include <memory>
#include <string>
#include <vector>

#include "products/oss/helpers/oss_text.h"

namespace oss {

namespace {

using Fdisk::NamedVars::Var;
using Fdisk::NamedVars::VarT;

std::string tag_of(const Var& value) {
    return value.GetVar().GetName();
}

}  // namespace

void copy_key(Fdisk::RegKey& from, Fdisk::RegKey& to, bool recursive) {
    for (auto values = from.GetValues(); values && values->IsValid(); values->Next()) {
        auto value = values->Current();
        if (!value)
            continue;
        const UString name = value->GetName();
        auto target = to.GetValue(name.c_str());
        if (target)
            // Copy_key answers nothing: a value that cannot be set keeps what it held, as its next
            // read shows
            (void)target->Set(value->Get());
    }
    if (!recursive)
        return;
    for (const UString& name : subkey_names(from)) {
        auto source = from.OpenKey(name.c_str());
        auto target = to.CreateKey(name.c_str());
        if (source && target)
            copy_key(*source, *target, true);
    }
}

bool copy_subkey(Fdisk::RegKey& key, const UString& a, const UString& b, bool recursive) {
    auto from = key.OpenKey(a.c_str());
    if (!from)
        return false;
    auto to = key.CreateKey(b.c_str());
    if (!to)
        return false;
    copy_key(*from, *to, recursive);
    return true;
}

std::vector<UString> subkey_names(Fdisk::RegKey& key) {
    std::vector<UString> names;
    for (auto keys = key.GetKeys(); keys && keys->IsValid(); keys->Next()) {
        auto sub = keys->Current();
        if (sub)
            names.push_back(sub->GetName());
    }
    return names;
}

bool has_subkey(Fdisk::RegKey& key, const UString& name) {
    for (const UString& existing : subkey_names(key))
        if (equal_nocase(existing, name))
            return true;
    return false;
}

UString first_subkey_name(Fdisk::RegKey& key) {
    auto keys = key.GetKeys();
    if (!keys || !keys->IsValid())
        return {};
    auto sub = keys->Current();
    return sub ? sub->GetName() : UString();
}

std::optional<mounted_entry> read_mounted_entry(Fdisk::RegValue& value) {
    const Var data = value.Get();
    if (tag_of(data) != Fdisk::RegTags::kBinary)
        return std::nullopt;
    const auto bytes = data.Get<Fdisk::RegBytes>();
    if (bytes.size() != 12)
        return std::nullopt;
    mounted_entry entry;
    for (int i = 3; i >= 0; --i)
        entry.signature = entry.signature << 8 | static_cast<uint8_t>(bytes[i]);
    for (int i = 11; i >= 4; --i)
        entry.offset = entry.offset << 8 | static_cast<uint8_t>(bytes[i]);
    return entry;
}

bool write_mounted_entry(Fdisk::RegValue& value, const mounted_entry& entry) {
    Fdisk::RegBytes bytes(12);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(entry.signature >> (8 * i));
    for (int i = 0; i < 8; ++i)
        bytes[4 + i] = static_cast<char>(entry.offset >> (8 * i));
    return value.Set(Var(std::make_unique<VarT<Fdisk::RegBytes>>(
        std::string(Fdisk::RegTags::kBinary), std::move(bytes))));
}

std::optional<uint32_t> read_dword(Fdisk::RegValue& value) {
    const Var data = value.Get();
    if (tag_of(data) != Fdisk::RegTags::kDword)
        return std::nullopt;
    return static_cast<uint32_t>(data.Get<unsigned long>());
}

bool write_string(Fdisk::RegValue& value, const UString& text) {
    return value.Set(
        Var(std::make_unique<VarT<UString>>(std::string(Fdisk::RegTags::kString), text)));
}

}  // namespace oss
