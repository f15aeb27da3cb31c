#include "products/oss/registry/hive_records.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/util/little_endian.h"

namespace oss::hive {

namespace {

UString decode_name(const uint8_t* bytes, uint32_t length, bool is8bit) {
    UString out;
    if (is8bit) {
        out.reserve(length);
        for (uint32_t i = 0; i < length; ++i)
            out.push_back(static_cast<char16_t>(bytes[i]));
        return out;
    }
    out.reserve(length / 2);
    for (uint32_t i = 0; i + 1 < length; i += 2)
        out.push_back(static_cast<char16_t>(little_endian::GetLe16(bytes + i)));
    return out;
}

uint8_t upper(uint8_t c) {
    return static_cast<uint8_t>(std::toupper(c));
}

}  // namespace

uint32_t key_record::word(size_t at) const {
    return Get<uint32_t>(bytes.data(), at);
}
bool key_record::name_is_8bit() const {
    return (Get<uint16_t>(bytes.data(), nk::kFlags) & nk::kNameIs8Bit) != 0;
}
const uint8_t* key_record::name_bytes() const {
    return bytes.data() + nk::kName;
}
uint32_t key_record::name_length() const {
    return Get<uint16_t>(bytes.data(), nk::kNameLength);
}
UString key_record::name() const {
    return decode_name(name_bytes(), name_length(), name_is_8bit());
}

uint32_t value_record::word(size_t at) const {
    return Get<uint32_t>(bytes.data(), at);
}
bool value_record::name_is_8bit() const {
    return (Get<uint16_t>(bytes.data(), vk::kFlags) & vk::kNameIs8Bit) != 0;
}
const uint8_t* value_record::name_bytes() const {
    return bytes.data() + vk::kName;
}
uint32_t value_record::name_length() const {
    return Get<uint16_t>(bytes.data(), vk::kNameLength);
}
UString value_record::name() const {
    return decode_name(name_bytes(), name_length(), name_is_8bit());
}
uint32_t value_record::type() const {
    return word(vk::kType);
}
uint32_t value_record::stored_size() const {
    return word(vk::kDataSize) & ~vk::kInline;
}
bool value_record::is_inline() const {
    return (word(vk::kDataSize) & vk::kInline) != 0;
}

bool list_record::is(const char* signature) const {
    return kind[0] == signature[0] && kind[1] == signature[1];
}
uint32_t list_record::entry_size() const {
    return is("lf") || is("lh") ? 8 : 4;
}
uint32_t list_record::key_at(uint32_t index) const {
    return Get<uint32_t>(bytes.data(), list::kEntries + static_cast<size_t>(index) * entry_size());
}
uint32_t list_record::check_at(uint32_t index) const {
    return Get<uint32_t>(bytes.data(),
                         list::kEntries + static_cast<size_t>(index) * entry_size() + 4);
}

bool read_key(reg_hive& hive, uint32_t cell, key_record& out) {
    out.cell = cell;
    if (!hive.read_record(cell, nk::kName, out.bytes) || !HasTag(out.bytes.data(), 0, "nk", 2))
        return false;
    uint32_t length = Get<uint16_t>(out.bytes.data(), nk::kNameLength);
    return hive.read_record(cell, nk::kName + length, out.bytes);
}

bool read_value(reg_hive& hive, uint32_t cell, value_record& out) {
    out.cell = cell;
    if (!hive.read_record(cell, vk::kName, out.bytes) || !HasTag(out.bytes.data(), 0, "vk", 2))
        return false;
    uint32_t length = Get<uint16_t>(out.bytes.data(), vk::kNameLength);
    return hive.read_record(cell, vk::kName + length, out.bytes);
}

bool read_list(reg_hive& hive, uint32_t cell, list_record& out) {
    out.cell = cell;
    if (!hive.read_record(cell, list::kEntries, out.bytes))
        return false;
    const uint8_t* p = out.bytes.data();
    out.kind[0] = static_cast<char>(p[0]);
    out.kind[1] = static_cast<char>(p[1]);
    if (!out.is("li") && !out.is("lf") && !out.is("lh") && !out.is("ri"))
        return false;
    out.count = Get<uint16_t>(p, list::kCount);
    return hive.read_record(cell, list::kEntries + out.count * out.entry_size(), out.bytes);
}

bool read_value_list(reg_hive& hive, const key_record& key, std::vector<uint32_t>& out) {
    out.clear();
    uint32_t count = key.word(nk::kValueCount);
    if (count == 0)
        return true;
    if (count > kLargestOffset / 4)
        return false;
    std::vector<uint8_t> bytes;
    if (!hive.read_record(key.word(nk::kValueList), count * 4, bytes))
        return false;
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = Get<uint32_t>(bytes.data(), i * 4);
    return true;
}

bool read_value_data(reg_hive& hive, const value_record& value, std::vector<uint8_t>& out) {
    if (value.is_inline()) {
        if (value.stored_size() > 4)
            return false;
        out.assign(value.bytes.begin() + vk::kData, value.bytes.begin() + vk::kData + 4);
        return true;
    }
    const uint32_t cell = value.word(vk::kData);
    const uint32_t size = value.stored_size();
    uint32_t capacity = 0;
    if (!hive.cell_capacity(cell, capacity))
        return false;
    if (capacity >= size)
        return hive.read_record(cell, size, out);
    // A size beyond the data cell is unreadable unless the cell is a big-data record whose
    // segments hold exactly that many bytes.
    std::vector<uint32_t> cells;
    if (!is_big_data(hive, value, cells))
        return false;
    out.clear();
    std::vector<uint8_t> piece;
    for (size_t i = 1; i < cells.size(); ++i) {
        const uint32_t done = static_cast<uint32_t>(i - 1) * db::kSegment;
        const uint32_t length = std::min(db::kSegment, size - done);
        if (!hive.read_record(cells[i], length, piece))
            return false;
        out.insert(out.end(), piece.begin(), piece.begin() + length);
    }
    return true;
}

bool is_big_data(reg_hive& hive, const value_record& value, std::vector<uint32_t>& cells) {
    cells.clear();
    const uint32_t size = value.stored_size();
    uint32_t capacity = 0;
    std::vector<uint8_t> record;
    std::vector<uint8_t> segments;
    if (value.is_inline() || size <= db::kSegment ||
        !hive.cell_capacity(value.word(vk::kData), capacity) || capacity >= size ||
        !hive.read_record(value.word(vk::kData), db::kRecordSize, record) ||
        !HasTag(record.data(), 0, "db", 2))
        return false;
    const uint32_t count = Get<uint16_t>(record.data(), db::kCount);
    const uint32_t list = Get<uint32_t>(record.data(), db::kSegmentList);
    if (count != (size + db::kSegment - 1) / db::kSegment ||
        !hive.read_record(list, count * 4, segments))
        return false;
    cells.push_back(list);
    for (uint32_t i = 0; i < count; ++i)
        cells.push_back(Get<uint32_t>(segments.data(), i * 4));
    return true;
}

std::vector<UString> split_key_path(const char16_t* path) {
    std::vector<UString> parts;
    if (path == nullptr || *path == 0)
        return parts;
    UString all(path);
    if (all.back() == u'\\')
        all.pop_back();
    size_t start = 0;
    while (true) {
        size_t at = all.find(u'\\', start);
        UString part = all.substr(start, at == UString::npos ? UString::npos : at - start);
        if (part.empty())
            return {};
        parts.push_back(std::move(part));
        if (at == UString::npos)
            return parts;
        start = at + 1;
    }
}

bool name_fits_8bit(const UString& name) {
    return !name.empty() && name[0] < 256;
}

bool name_matches(const uint8_t* stored, uint32_t storedLength, bool is8bit, const UString& name) {
    if (is8bit) {
        if (storedLength != name.size())
            return false;
        for (uint32_t i = 0; i < storedLength; ++i) {
            auto c = static_cast<uint8_t>(name[i]);
            if (c == 0 || stored[i] == 0)
                return c == stored[i];
            if (upper(c) != upper(stored[i]) && std::tolower(c) != std::tolower(stored[i]))
                return false;
        }
        return true;
    }
    if (storedLength != name.size() * 2)
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (static_cast<char16_t>(little_endian::GetLe16(stored + 2 * i)) != name[i])
            return false;
    return true;
}

uint32_t name_hint(const UString& name) {
    if (name.empty() || name[0] >= 256)
        return 0;
    uint32_t hint = 0;
    for (size_t i = 0; i < 4 && i < name.size(); ++i)
        hint |= static_cast<uint32_t>(static_cast<uint8_t>(name[i])) << (8 * i);
    return hint;
}

uint32_t name_hash(const UString& name) {
    if (name.empty() || name[0] >= 256)
        return 0;
    uint32_t h = 0;
    for (char16_t c : name)
        h = h * 37 + upper(static_cast<uint8_t>(c));
    return h;
}

std::vector<uint8_t> stored_name(const UString& name) {
    std::vector<uint8_t> out;
    if (name_fits_8bit(name)) {
        for (char16_t c : name)
            out.push_back(static_cast<uint8_t>(c));
        return out;
    }
    for (char16_t c : name) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

}  // namespace oss::hive
