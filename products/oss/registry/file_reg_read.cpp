// Opening and closing a hive, and the reading operations of its keys.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/util/little_endian.h"
#include "products/oss/registry/file_reg.h"
#include "products/oss/registry/hive_records.h"

namespace oss {

using namespace hive;

namespace {

// The pre-test of a leaf list entry against a name: the hash of "lh", the upper-cased first
// characters of "lf", none for "li".
bool may_match(const list_record& list, uint32_t index, const UString& name, uint32_t hash) {
    if (list.is("lh"))
        return list.check_at(index) == hash;
    if (list.is("lf")) {
        uint32_t hint = list.check_at(index);
        for (size_t i = 0; i < 4 && i < name.size(); ++i) {
            auto c = static_cast<uint8_t>(std::toupper(static_cast<uint8_t>(name[i])));
            auto h = static_cast<uint8_t>(std::toupper(static_cast<uint8_t>(hint >> (8 * i))));
            if (c != h)
                return false;
        }
        return true;
    }
    return true;
}

uint32_t find_subkey(reg_hive& hive, uint32_t parent, const UString& name) {
    key_record key;
    if (!read_key(hive, parent, key))
        return 0;
    uint32_t hash = name_hash(name);
    uint32_t found = 0;
    (void)for_each_subkey(hive, key, [&](const list_record& list, uint32_t i) {
        uint32_t cell = list.key_at(i);
        if (cell > kLargestOffset || !may_match(list, i, name, hash))
            return true;
        key_record candidate;
        if (!read_key(hive, cell, candidate))
            return true;
        if (!name_matches(candidate.name_bytes(), candidate.name_length(), candidate.name_is_8bit(),
                          name))
            return true;
        found = cell;
        return false;
    });
    return found;
}

uint32_t subkey_at(reg_hive& hive, uint32_t parent, uint32_t index) {
    key_record key;
    if (!read_key(hive, parent, key))
        return 0;
    uint32_t seen = 0;
    uint32_t found = 0;
    (void)for_each_subkey(hive, key, [&](const list_record& list, uint32_t i) {
        if (seen++ != index)
            return true;
        found = list.key_at(i);
        return false;
    });
    return found > kLargestOffset ? 0 : found;
}

}  // namespace

file_reg* file_reg::open(rio_dir* dir, const char16_t* name, bool readOnly, Common::Error* why) {
    std::unique_ptr<reg_hive> h = reg_hive::open(dir, name, readOnly, why);
    if (!h)
        return nullptr;
    uint32_t root = h->root_cell();
    return new file_reg(h.release(), true, root);
}

file_reg::~file_reg() {
    // A hive its owner did not close is written back here, where nobody is left to tell; owners
    // that must know close it first
    (void)close();
}

bool file_reg::close() {
    if (!owner_ || hive_ == nullptr)
        return true;
    bool ok = hive_->flush();
    delete hive_;
    hive_ = nullptr;
    cell_ = 0;
    return ok;
}

uint32_t file_reg::key_cell() const {
    if (hive_ == nullptr || cell_ == 0 || cell_ > kLargestOffset)
        return 0;
    return static_cast<uint32_t>(cell_);
}

file_reg* file_reg::child(uint32_t cell) const {
    if (cell == 0)
        return nullptr;
    return new file_reg(hive_, false, cell);
}

file_reg* file_reg::open_key(const char16_t* path) {
    uint32_t cell = key_cell();
    std::vector<UString> parts = split_key_path(path);
    if (cell == 0 || parts.empty())
        return nullptr;
    for (const UString& part : parts) {
        cell = find_subkey(*hive_, cell, part);
        if (cell == 0)
            return nullptr;
    }
    return child(cell);
}

file_reg* file_reg::open_subkey_by_index(uint32_t index) {
    uint32_t cell = key_cell();
    if (cell == 0)
        return nullptr;
    return child(subkey_at(*hive_, cell, index));
}

uint32_t file_reg::find_value(const char16_t* name, uint32_t* index) {
    uint32_t cell = key_cell();
    key_record key;
    std::vector<uint32_t> list;
    if (cell == 0 || name == nullptr || !read_key(*hive_, cell, key) ||
        !read_value_list(*hive_, key, list))
        return 0;
    UString wanted(name);
    for (uint32_t i = 0; i < list.size(); ++i) {
        value_record value;
        if (list[i] > kLargestOffset || !read_value(*hive_, list[i], value))
            continue;
        if (name_matches(value.name_bytes(), value.name_length(), value.name_is_8bit(), wanted)) {
            if (index != nullptr)
                *index = i;
            return list[i];
        }
    }
    return 0;
}

bool file_reg::query_value(const char16_t* name, void* buffer, uint32_t& size) {
    uint32_t type = 0;
    return query_value(name, buffer, size, type);
}

bool file_reg::query_value(const char16_t* name, void* buffer, uint32_t& size, uint32_t& type) {
    uint32_t given = size;
    size = 0;
    type = 0;
    uint32_t cell = find_value(name);
    value_record value;
    if (cell == 0 || !read_value(*hive_, cell, value))
        return false;
    type = value.type();
    size = value.stored_size();
    if (size > given)
        return false;
    std::vector<uint8_t> data;
    if (!read_value_data(*hive_, value, data))
        return false;
    uint32_t copy = value.is_inline() ? std::min<uint32_t>(4, given) : size;
    if (copy > 0)
        std::memcpy(buffer, data.data(), copy);
    return true;
}

UString file_reg::get_string(const char16_t* name, const char16_t* def) {
    UString fallback = def == nullptr ? UString() : UString(def);
    uint32_t cell = find_value(name);
    value_record value;
    if (cell == 0 || !read_value(*hive_, cell, value) || value.type() != kRegSz)
        return fallback;
    // The data are read from their cell before anything is allocated: a damaged record may claim
    // a size of gigabytes that no cell holds.
    std::vector<uint8_t> buffer;
    if (!read_value_data(*hive_, value, buffer))
        return fallback;
    const size_t size =
        value.is_inline() ? std::min<size_t>(4, value.stored_size()) : value.stored_size();
    buffer.resize(std::min(buffer.size(), size));
    buffer.resize(buffer.size() + 2, 0);
    UString out;
    for (size_t i = 0; i + 1 < buffer.size(); i += 2) {
        auto c = static_cast<char16_t>(little_endian::GetLe16(buffer.data() + i));
        if (c == 0)
            break;
        out.push_back(c);
    }
    return out;
}

uint32_t file_reg::get_dword(const char16_t* name, uint32_t def) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    uint32_t size = 4;
    uint32_t type = 0;
    if (!query_value(name, bytes, size, type) || type != kRegDword)
        return def;
    return Get<uint32_t>(bytes, 0);
}

bool file_reg::read_self(key_record& key) {
    uint32_t cell = key_cell();
    return cell != 0 && read_key(*hive_, cell, key);
}

bool file_reg::value_at(uint64_t index, value_record& value) {
    key_record key;
    std::vector<uint32_t> list;
    return read_self(key) && read_value_list(*hive_, key, list) && index < list.size() &&
           list[index] <= kLargestOffset && read_value(*hive_, list[index], value);
}

UString file_reg::key_name() {
    key_record key;
    return read_self(key) ? key.name() : UString();
}

uint32_t file_reg::subkey_count() {
    key_record key;
    if (!read_self(key))
        return 0;
    // A damaged key may claim more subkeys than its lists hold; only the listed ones can be
    // opened, and a walk over the claimed count would not end in any useful time.
    const uint32_t claimed = key.word(nk::kSubkeyCount);
    uint32_t listed = 0;
    (void)for_each_subkey(*hive_, key,
                          [&](const list_record&, uint32_t) { return ++listed < claimed; });
    return std::min(claimed, listed);
}

UString file_reg::subkey_name(uint32_t index) {
    uint32_t cell = key_cell();
    key_record key;
    if (cell == 0)
        return UString();
    uint32_t sub = subkey_at(*hive_, cell, index);
    if (sub == 0 || !read_key(*hive_, sub, key))
        return UString();
    return key.name();
}

uint32_t file_reg::value_count() {
    key_record key;
    std::vector<uint32_t> list;
    if (!read_self(key) || !read_value_list(*hive_, key, list))
        return 0;
    // As for subkeys: no more values than the list holds.
    return std::min<uint32_t>(key.word(nk::kValueCount), static_cast<uint32_t>(list.size()));
}

UString file_reg::value_name(uint32_t index) {
    value_record value;
    return value_at(index, value) ? value.name() : UString();
}

uint64_t file_reg::find_value_index(const char16_t* name) {
    uint32_t index = 0;
    if (find_value(name, &index) == 0)
        return ~0ull;
    return index;
}

bool file_reg::read_value_by_index(uint64_t index, std::vector<uint8_t>& data, uint32_t& size,
                                   uint32_t& type) {
    size = 0;
    type = 0;
    data.clear();
    value_record value;
    if (!value_at(index, value))
        return false;
    std::vector<uint8_t> stored;
    if (!read_value_data(*hive_, value, stored))
        return false;
    size = value.stored_size();
    type = value.type();
    data.assign(static_cast<size_t>(size) + 4, 0);
    // An empty value has no stored bytes to copy (and no buffer to copy from).
    if (!stored.empty())
        std::memcpy(data.data(), stored.data(), std::min<size_t>(stored.size(), data.size()));
    return true;
}

}  // namespace oss
