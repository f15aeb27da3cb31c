// The writing operations of a hive's keys: keys created and deleted, values set and deleted.
// New records go into cells of the hive's in-memory bins; changed records are written back whole.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "products/oss/registry/file_reg.h"
#include "products/oss/registry/hive_records.h"

namespace oss {

using namespace hive;

namespace {

bool write_key(reg_hive& hive, const key_record& key) {
    return hive.write_record(key.cell, key.bytes.data(), static_cast<uint32_t>(key.bytes.size()));
}

// One entry of a subkey list being built, with what the order compares.
struct list_entry {
    uint32_t cell = 0;
    uint32_t check = 0;  // hint or hash
    bool named = false;
    bool is8bit = false;
    std::vector<uint8_t> name;
};

list_entry entry_of(reg_hive& hive, uint32_t cell, uint32_t check) {
    list_entry e;
    e.cell = cell;
    e.check = check;
    key_record key;
    if (cell <= kLargestOffset && read_key(hive, cell, key)) {
        e.named = true;
        e.is8bit = key.name_is_8bit();
        e.name.assign(key.name_bytes(), key.name_bytes() + key.name_length());
    }
    return e;
}

uint8_t upper(uint8_t c) {
    return static_cast<uint8_t>(std::toupper(c));
}

// Whether an old entry sorts after the carried one.
bool greater(const list_entry& old, const list_entry& carried, bool lfList) {
    if (lfList && old.check != 0 && carried.check != 0) {
        bool differ = false;
        for (int i = 0; i < 4; ++i)
            if (upper(static_cast<uint8_t>(old.check >> (8 * i))) !=
                upper(static_cast<uint8_t>(carried.check >> (8 * i))))
                differ = true;
        if (differ) {
            for (int i = 0; i < 4; ++i) {
                uint8_t a = upper(static_cast<uint8_t>(old.check >> (8 * i)));
                uint8_t b = upper(static_cast<uint8_t>(carried.check >> (8 * i)));
                if (a != b)
                    return a > b;
            }
            return false;
        }
    }
    if (!old.named || !carried.named || old.is8bit != carried.is8bit)
        return false;
    if (old.is8bit) {
        size_t n = std::max(old.name.size(), carried.name.size());
        for (size_t i = 0; i < n; ++i) {
            uint8_t a = i < old.name.size() ? upper(old.name[i]) : 0;
            uint8_t b = i < carried.name.size() ? upper(carried.name[i]) : 0;
            if (a != b)
                return a > b;
            if (a == 0)
                return false;
        }
        return false;
    }
    size_t n = std::min(old.name.size(), carried.name.size());
    for (size_t i = 0; i < n; ++i)
        if (old.name[i] != carried.name[i])
            return old.name[i] > carried.name[i];
    return false;
}

// Reads the parent's subkey list (none when it has no subkeys) and tells whether one more
// entry can go into a list of its kind.
bool read_growable_list(reg_hive& hive, const key_record& parent, list_record& old, bool& haveOld) {
    uint32_t count = parent.word(nk::kSubkeyCount);
    uint32_t oldCell = parent.word(nk::kSubkeyList);
    haveOld = count != 0 && oldCell != kNone;
    if (haveOld && !read_list(hive, oldCell, old))
        return false;
    if (haveOld && (old.is("ri") || old.count != count))
        return false;
    if (count + 1 > 0xFFFF)
        return false;
    bool lf = haveOld ? old.is("lf") : hive.minor_version() < 4;
    return !(lf && (haveOld ? count : 0) >= list::kLargestLf);
}

// Puts the new key into the parent's subkey list; the parent record is updated in memory
// (list offset), not yet written.
bool insert_subkey(reg_hive& hive, key_record& parent, uint32_t cell, const UString& name) {
    uint32_t count = parent.word(nk::kSubkeyCount);
    uint32_t oldCell = parent.word(nk::kSubkeyList);
    list_record old;
    bool haveOld = false;
    if (!read_growable_list(hive, parent, old, haveOld))
        return false;
    std::vector<uint8_t> record;
    if (haveOld && old.is("li")) {
        record.resize(list::kEntries + (count + 1) * 4);
        std::memcpy(record.data(), old.bytes.data(), list::kEntries + count * 4);
        Put32(record.data(), list::kEntries + count * 4, cell);
    } else {
        // A new list takes the hive's kind; an existing one keeps its own, so that its hints
        // or hashes stay of one kind.
        bool lf = haveOld ? old.is("lf") : hive.minor_version() < 4;
        uint32_t n = haveOld ? count : 0;
        std::vector<list_entry> entries;
        entries.reserve(n + 1);
        list_entry carried = entry_of(hive, 0, lf ? name_hint(name) : name_hash(name));
        carried.cell = cell;
        carried.named = true;
        carried.is8bit = name_fits_8bit(name);
        carried.name = stored_name(name);
        for (uint32_t i = 0; i < n; ++i) {
            list_entry e = entry_of(hive, old.key_at(i), old.check_at(i));
            if (greater(e, carried, lf)) {
                entries.push_back(std::move(carried));
                carried = std::move(e);
            } else {
                entries.push_back(std::move(e));
            }
        }
        entries.push_back(std::move(carried));
        record.resize(list::kEntries + entries.size() * 8);
        std::memcpy(record.data(), lf ? "lf" : "lh", 2);
        for (size_t i = 0; i < entries.size(); ++i) {
            Put32(record.data(), list::kEntries + i * 8, entries[i].cell);
            Put32(record.data(), list::kEntries + i * 8 + 4, entries[i].check);
        }
    }
    Put16(record.data(), list::kCount, static_cast<uint16_t>(count + 1));
    uint32_t listCell = hive.allocate(static_cast<uint32_t>(record.size()));
    if (listCell == 0 ||
        !hive.write_record(listCell, record.data(), static_cast<uint32_t>(record.size())))
        return false;
    if (haveOld)
        (void)hive.free_cell(oldCell);
    Put32(parent.bytes.data(), nk::kSubkeyList, listCell);
    return true;
}

std::vector<uint8_t> utf16_bytes(const char16_t* text, bool withZero) {
    std::vector<uint8_t> out;
    for (const char16_t* p = text; p != nullptr && *p != 0; ++p) {
        out.push_back(static_cast<uint8_t>(*p));
        out.push_back(static_cast<uint8_t>(*p >> 8));
    }
    if (withZero) {
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

}  // namespace

uint32_t file_reg::create_subkey(uint32_t parentCell, const UString& name) {
    reg_hive& hive = *hive_;
    key_record parent;
    if (name.empty() || !read_key(hive, parentCell, parent))
        return 0;
    // Refused before anything is allocated or written: a refusal leaves the hive as it was.
    list_record list;
    bool haveList = false;
    if (!read_growable_list(hive, parent, list, haveList))
        return 0;
    std::vector<uint8_t> security;
    uint32_t securityCell = parent.word(nk::kSecurity);
    if (!hive.read_record(securityCell, sk::kFixedRead - 4, security) ||
        !HasTag(security.data(), 0, "sk", 2))
        return 0;
    std::vector<uint8_t> stored = stored_name(name);
    if (stored.size() > 0xFFFF)
        return 0;
    auto n = static_cast<uint32_t>(stored.size()) + nk::kNewExtra;
    uint32_t cell = hive.allocate(n);
    if (cell == 0)
        return 0;
    std::vector<uint8_t> record(nk::kName + stored.size() + 2, 0);
    uint8_t* p = record.data();
    std::memcpy(p, "nk", 2);
    Put16(p, nk::kFlags, name_fits_8bit(name) ? nk::kNameIs8Bit : 0);
    Put64(p, nk::kTimeStamp, Get64(parent.bytes.data(), nk::kTimeStamp) + 0x100);
    Put32(p, nk::kParent, parentCell);
    Put32(p, nk::kSubkeyList, kNone);
    Put32(p, nk::kVolatileSubkeyList, kNone);
    Put32(p, nk::kValueList, kNone);
    Put32(p, nk::kSecurity, securityCell);
    Put32(p, nk::kClassName, kNone);
    Put16(p, nk::kNameLength, static_cast<uint16_t>(stored.size()));
    std::memcpy(p + nk::kName, stored.data(), stored.size());
    if (!hive.write_record(cell, p, static_cast<uint32_t>(record.size())))
        return 0;
    Put32(security.data(), sk::kReferenceCount, Get32(security.data(), sk::kReferenceCount) + 1);
    if (!hive.write_record(securityCell, security.data(), static_cast<uint32_t>(security.size())))
        return 0;

    if (!insert_subkey(hive, parent, cell, name))
        return 0;
    uint8_t* q = parent.bytes.data();
    Put32(q, nk::kSubkeyCount, Get32(q, nk::kSubkeyCount) + 1);
    auto longest = static_cast<uint32_t>(2 * name.size());
    if (longest > Get32(q, nk::kLongestSubkeyName))
        Put32(q, nk::kLongestSubkeyName, longest);
    if (!write_key(hive, parent))
        return 0;
    return cell;
}

file_reg* file_reg::create_key(const char16_t* path) {
    uint32_t cell = key_cell();
    std::vector<UString> parts = split_key_path(path);
    if (cell == 0 || parts.empty())
        return nullptr;
    for (const UString& part : parts) {
        file_reg* here = child(cell);
        file_reg* next = here->open_key(part.c_str());
        delete here;
        if (next != nullptr) {
            cell = static_cast<uint32_t>(next->cell_);
            delete next;
            continue;
        }
        cell = create_subkey(cell, part);
        if (cell == 0)
            return nullptr;
    }
    return child(cell);
}

bool file_reg::delete_key(const char16_t* name) {
    uint32_t cell = key_cell();
    key_record parent;
    if (cell == 0 || name == nullptr || *name == 0 || !read_key(*hive_, cell, parent))
        return false;
    reg_hive& hive = *hive_;
    uint32_t count = parent.word(nk::kSubkeyCount);
    list_record list;
    if (count == 0 || !read_list(hive, parent.word(nk::kSubkeyList), list))
        return false;
    // Deleting from "ri" and "li" lists is not done.
    if (!(list.is("lf") || list.is("lh")) || list.count != count)
        return false;
    UString wanted(name);
    uint32_t hash = name_hash(wanted);
    uint32_t hint = name_hint(wanted);
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t check = list.check_at(i);
        if (list.is("lh") && check != hash)
            continue;
        if (list.is("lf")) {
            bool same = true;
            for (int b = 0; b < 4; ++b)
                if (std::toupper(static_cast<uint8_t>(check >> (8 * b))) !=
                    std::toupper(static_cast<uint8_t>(hint >> (8 * b))))
                    same = false;
            if (!same)
                continue;
        }
        key_record candidate;
        uint32_t candidateCell = list.key_at(i);
        if (candidateCell > kLargestOffset || !read_key(hive, candidateCell, candidate))
            continue;
        if (!name_matches(candidate.name_bytes(), candidate.name_length(), candidate.name_is_8bit(),
                          wanted))
            continue;
        if (candidate.word(nk::kSubkeyCount) != 0)
            return false;
        if (!hive.free_cell(candidateCell))
            return false;
        uint8_t* p = list.bytes.data();
        std::memmove(p + list::kEntries + i * 8, p + list::kEntries + (i + 1) * 8,
                     (list.count - i - 1) * 8);
        list.bytes.resize(list.bytes.size() - 8);
        Put16(p, list::kCount, static_cast<uint16_t>(list.count - 1));
        uint8_t* q = parent.bytes.data();
        if (list.count == 1) {
            // The last subkey: the empty list goes.
            (void)hive.free_cell(list.cell);
            Put32(q, nk::kSubkeyList, kNone);
        } else if (!hive.write_record(list.cell, list.bytes.data(),
                                      static_cast<uint32_t>(list.bytes.size()))) {
            return false;
        }
        Put32(q, nk::kSubkeyCount, count - 1);
        return write_key(hive, parent);
    }
    return false;
}

bool file_reg::set_value(const char16_t* name, const void* data, uint32_t size, uint32_t type) {
    uint32_t cell = key_cell();
    key_record key;
    if (cell == 0 || name == nullptr || (size != 0 && data == nullptr) || size >= kLargestOffset ||
        !read_key(*hive_, cell, key))
        return false;
    reg_hive& hive = *hive_;
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t valueCell = find_value(name);
    if (valueCell != 0) {
        // Overwrite, the type included: a name stays one value.
        value_record value;
        if (!read_value(hive, valueCell, value))
            return false;
        uint8_t* v = value.bytes.data();
        // Data that moves into the value record gives its old cell back once the record no
        // longer points at it.
        uint32_t releasedCell = 0;
        if (size <= 4) {
            if (!value.is_inline() && value.stored_size() > 0)
                releasedCell = value.word(vk::kData);
            uint8_t field[4] = {0, 0, 0, 0};
            if (size > 0)
                std::memcpy(field, bytes, size);
            std::memcpy(v + vk::kData, field, 4);
            Put32(v, vk::kDataSize, size | vk::kInline);
        } else {
            uint32_t dataCell = value.is_inline() ? 0 : value.word(vk::kData);
            uint32_t capacity = 0;
            if (dataCell == 0 || size > value.stored_size() ||
                !hive.cell_capacity(dataCell, capacity) || capacity < size) {
                uint32_t fresh = hive.allocate(size);
                if (fresh == 0)
                    return false;
                if (dataCell != 0)
                    (void)hive.free_cell(dataCell);
                dataCell = fresh;
            }
            if (!hive.write_record(dataCell, bytes, size))
                return false;
            Put32(v, vk::kData, dataCell);
            Put32(v, vk::kDataSize, size);
        }
        Put32(v, vk::kType, type);
        if (!hive.write_record(valueCell, v, static_cast<uint32_t>(value.bytes.size())))
            return false;
        if (releasedCell != 0)
            (void)hive.free_cell(releasedCell);
        if (size > key.word(nk::kLargestValueData)) {
            Put32(key.bytes.data(), nk::kLargestValueData, size);
            return write_key(hive, key);
        }
        return true;
    }

    std::vector<uint32_t> list;
    if (!read_value_list(hive, key, list))
        return false;
    UString wanted(name);
    std::vector<uint8_t> stored = stored_name(wanted);
    if (stored.size() > 0xFFFF || list.size() >= kLargestOffset / 4)
        return false;
    std::vector<uint8_t> record(vk::kName + stored.size() + 2, 0);
    uint8_t* v = record.data();
    std::memcpy(v, "vk", 2);
    Put16(v, vk::kNameLength, static_cast<uint16_t>(stored.size()));
    Put32(v, vk::kType, type);
    Put16(v, vk::kFlags, name_fits_8bit(wanted) ? vk::kNameIs8Bit : 0);
    if (!stored.empty())  // the default value has an empty name
        std::memcpy(v + vk::kName, stored.data(), stored.size());
    uint32_t recordCell = hive.allocate(static_cast<uint32_t>(stored.size()) + vk::kNewExtra);
    if (recordCell == 0)
        return false;
    if (size <= 4) {
        Put32(v, vk::kDataSize, size | vk::kInline);
        if (size > 0)
            std::memcpy(v + vk::kData, bytes, size);
    } else {
        uint32_t dataCell = hive.allocate(size);
        if (dataCell == 0 || !hive.write_record(dataCell, bytes, size))
            return false;
        Put32(v, vk::kDataSize, size);
        Put32(v, vk::kData, dataCell);
    }
    if (!hive.write_record(recordCell, v, static_cast<uint32_t>(record.size())))
        return false;
    std::vector<uint8_t> newList((list.size() + 1) * 4);
    for (size_t i = 0; i < list.size(); ++i)
        Put32(newList.data(), i * 4, list[i]);
    Put32(newList.data(), list.size() * 4, recordCell);
    uint32_t listCell = hive.allocate(static_cast<uint32_t>(newList.size()));
    if (listCell == 0 ||
        !hive.write_record(listCell, newList.data(), static_cast<uint32_t>(newList.size())))
        return false;
    if (!list.empty())
        (void)hive.free_cell(key.word(nk::kValueList));
    uint8_t* q = key.bytes.data();
    Put32(q, nk::kValueList, listCell);
    Put32(q, nk::kValueCount, static_cast<uint32_t>(list.size() + 1));
    auto longest = static_cast<uint32_t>(2 * wanted.size());
    if (longest > Get32(q, nk::kLongestValueName))
        Put32(q, nk::kLongestValueName, longest);
    if (size > Get32(q, nk::kLargestValueData))
        Put32(q, nk::kLargestValueData, size);
    return write_key(hive, key);
}

bool file_reg::set_binary(const char16_t* name, const void* data, uint32_t size) {
    return set_value(name, data, size, kRegBinary);
}

bool file_reg::set_string(const char16_t* name, const char16_t* value) {
    std::vector<uint8_t> bytes = utf16_bytes(value, true);
    return set_value(name, bytes.data(), static_cast<uint32_t>(bytes.size()), kRegSz);
}

bool file_reg::set_dword(const char16_t* name, uint32_t value) {
    uint8_t bytes[4];
    Put32(bytes, 0, value);
    return set_value(name, bytes, 4, kRegDword);
}

bool file_reg::delete_value(const char16_t* name) {
    uint32_t cell = key_cell();
    key_record key;
    uint32_t index = 0;
    if (cell == 0 || !read_key(*hive_, cell, key))
        return false;
    uint32_t valueCell = find_value(name, &index);
    std::vector<uint32_t> list;
    if (valueCell == 0 || !read_value_list(*hive_, key, list))
        return false;
    reg_hive& hive = *hive_;
    list.erase(list.begin() + index);
    std::vector<uint8_t> bytes(list.size() * 4);
    for (size_t i = 0; i < list.size(); ++i)
        Put32(bytes.data(), i * 4, list[i]);
    if (!hive.write_record(key.word(nk::kValueList), bytes.data(),
                           static_cast<uint32_t>(bytes.size())))
        return false;
    (void)hive.free_cell(valueCell);
    Put32(key.bytes.data(), nk::kValueCount, static_cast<uint32_t>(list.size()));
    return write_key(hive, key);
}

}  // namespace oss
