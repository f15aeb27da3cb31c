// The writing operations of a hive's keys: keys created and deleted, values set and deleted.
// New records go into cells of the hive's in-memory bins; changed records are written back whole.
#include <algorithm>
#include <cctype>
#include <chrono>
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

// The leaf lists of an "ri" list in order; false when one cannot be read, is itself an "ri"
// list or is named twice.
bool read_leaves(reg_hive& hive, const list_record& top, std::vector<list_record>& leaves) {
    leaves.assign(top.count, list_record{});
    for (uint32_t i = 0; i < top.count; ++i) {
        uint32_t cell = top.key_at(i);
        if (cell > kLargestOffset || !read_list(hive, cell, leaves[i]) || leaves[i].is("ri"))
            return false;
        for (uint32_t j = 0; j < i; ++j)
            if (leaves[j].cell == cell)
                return false;
    }
    return true;
}

// The check word of an entry of a leaf list: hint or hash, none in an "li" list.
uint32_t check_of(const list_record& leaf, uint32_t index) {
    return leaf.entry_size() == 8 ? leaf.check_at(index) : 0;
}

// A subkey list as the edits see it: one leaf list, or the leaf lists of an "ri" list.
struct subkey_lists {
    bool have = false;  // false: the key has no subkeys
    list_record top;
    std::vector<list_record> leaves;  // the top list itself when it is a leaf list
};

// An "ri" list's leaf lists grow to this many entries; a fuller one is split in two.
constexpr uint32_t kLargestLeaf = list::kLargestLf;

// Reads the parent's subkey lists and tells whether one more entry can go into them.
bool read_growable_lists(reg_hive& hive, const key_record& parent, subkey_lists& lists) {
    uint32_t count = parent.word(nk::kSubkeyCount);
    uint32_t oldCell = parent.word(nk::kSubkeyList);
    lists = subkey_lists{};
    lists.have = count != 0 && oldCell != kNone;
    if (!lists.have) {
        lists.leaves.clear();
        return true;
    }
    if (!read_list(hive, oldCell, lists.top))
        return false;
    if (lists.top.is("ri")) {
        if (!read_leaves(hive, lists.top, lists.leaves) || lists.leaves.empty())
            return false;
        uint64_t total = 0;
        for (const list_record& leaf : lists.leaves)
            total += leaf.count;
        // One more leaf list must fit if the chosen one is split.
        return total == count && count < 0xFFFFFFFFu && lists.top.count < 0xFFFF;
    }
    lists.leaves = {lists.top};
    if (lists.top.count != count || count + 1 > 0xFFFF)
        return false;
    return !(lists.top.is("lf") && count >= list::kLargestLf);
}

// The entries of a leaf list with the new key placed by the order, in one pass that carries one
// entry. An "li" list is kept in order too: Windows looks subkeys up in every kind of leaf list
// by a binary search over the names, so a key appended out of order would not be found there.
std::vector<list_entry> grown_entries(reg_hive& hive, const list_record* old, bool lf,
                                      uint32_t cell, const UString& name) {
    uint32_t n = old != nullptr ? old->count : 0;
    std::vector<list_entry> entries;
    entries.reserve(n + 1);
    list_entry carried;
    carried.check = lf ? name_hint(name) : name_hash(name);
    carried.cell = cell;
    carried.named = true;
    carried.is8bit = name_fits_8bit(name);
    carried.name = stored_name(name);
    for (uint32_t i = 0; i < n; ++i) {
        list_entry e = entry_of(hive, old->key_at(i), check_of(*old, i));
        if (greater(e, carried, lf)) {
            entries.push_back(std::move(carried));
            carried = std::move(e);
        } else {
            entries.push_back(std::move(e));
        }
    }
    entries.push_back(std::move(carried));
    return entries;
}

std::vector<uint8_t> leaf_record(const char* kind, const list_entry* entries, size_t n) {
    const bool li = std::strcmp(kind, "li") == 0;
    const size_t size = li ? 4 : 8;
    std::vector<uint8_t> record(list::kEntries + n * size);
    std::memcpy(record.data(), kind, 2);
    Put<uint16_t>(record.data(), list::kCount, static_cast<uint16_t>(n));
    for (size_t i = 0; i < n; ++i) {
        Put<uint32_t>(record.data(), list::kEntries + i * size, entries[i].cell);
        if (!li)
            Put<uint32_t>(record.data(), list::kEntries + i * size + 4, entries[i].check);
    }
    return record;
}

// A new cell holding a record; 0 on failure.
uint32_t store(reg_hive& hive, const std::vector<uint8_t>& record) {
    uint32_t cell = hive.allocate(static_cast<uint32_t>(record.size()));
    if (cell == 0 || !hive.write_record(cell, record.data(), static_cast<uint32_t>(record.size())))
        return 0;
    return cell;
}

// The leaf list of an "ri" list that takes a new entry: the first whose last entry sorts after
// it, else the last one.
size_t leaf_for(reg_hive& hive, const std::vector<list_record>& leaves, const UString& name) {
    for (size_t i = 0; i + 1 < leaves.size(); ++i) {
        const list_record& leaf = leaves[i];
        if (leaf.count == 0)
            continue;
        const bool lf = leaf.is("lf");
        list_entry carried;
        carried.check = lf ? name_hint(name) : name_hash(name);
        carried.named = true;
        carried.is8bit = name_fits_8bit(name);
        carried.name = stored_name(name);
        list_entry last =
            entry_of(hive, leaf.key_at(leaf.count - 1), check_of(leaf, leaf.count - 1));
        if (greater(last, carried, lf))
            return i;
    }
    return leaves.size() - 1;
}

// Puts the new key into the parent's subkey lists; the parent record is updated in memory
// (list offset), not yet written.
bool insert_subkey(reg_hive& hive, key_record& parent, uint32_t cell, const UString& name) {
    subkey_lists lists;
    if (!read_growable_lists(hive, parent, lists))
        return false;
    if (!lists.have || !lists.top.is("ri")) {
        // A new list takes the hive's kind; an existing one keeps its own, so that its hints
        // or hashes stay of one kind.
        const list_record* old = lists.have ? &lists.top : nullptr;
        const char* kind = old != nullptr && old->is("li")   ? "li"
                           : old != nullptr && old->is("lf") ? "lf"
                           : old != nullptr                  ? "lh"
                           : hive.minor_version() < 4        ? "lf"
                                                             : "lh";
        std::vector<list_entry> entries =
            grown_entries(hive, old, std::strcmp(kind, "lf") == 0, cell, name);
        uint32_t listCell = store(hive, leaf_record(kind, entries.data(), entries.size()));
        if (listCell == 0)
            return false;
        if (old != nullptr)
            (void)hive.free_cell(old->cell);
        Put<uint32_t>(parent.bytes.data(), nk::kSubkeyList, listCell);
        return true;
    }
    // An "ri" list: the new key goes in order into the leaf list whose range holds it; a full
    // leaf list is split into two halves.
    const size_t at = leaf_for(hive, lists.leaves, name);
    const list_record& leaf = lists.leaves[at];
    const char kind[3] = {leaf.kind[0], leaf.kind[1], 0};
    std::vector<list_entry> entries = grown_entries(hive, &leaf, leaf.is("lf"), cell, name);
    std::vector<uint32_t> replaced;
    const size_t half = entries.size() > kLargestLeaf ? entries.size() / 2 : entries.size();
    for (size_t from = 0; from < entries.size(); from += half) {
        size_t n = std::min(half, entries.size() - from);
        uint32_t c = store(hive, leaf_record(kind, entries.data() + from, n));
        if (c == 0)
            return false;
        replaced.push_back(c);
    }
    std::vector<uint8_t> top(list::kEntries + (lists.top.count + replaced.size() - 1) * 4);
    std::memcpy(top.data(), "ri", 2);
    Put<uint16_t>(top.data(), list::kCount, static_cast<uint16_t>(top.size() / 4 - 1));
    size_t out = 0;
    for (uint32_t i = 0; i < lists.top.count; ++i) {
        if (i != at) {
            Put<uint32_t>(top.data(), list::kEntries + 4 * out++, lists.top.key_at(i));
            continue;
        }
        for (uint32_t c : replaced)
            Put<uint32_t>(top.data(), list::kEntries + 4 * out++, c);
    }
    uint32_t topCell = store(hive, top);
    if (topCell == 0)
        return false;
    (void)hive.free_cell(leaf.cell);
    (void)hive.free_cell(lists.top.cell);
    Put<uint32_t>(parent.bytes.data(), nk::kSubkeyList, topCell);
    return true;
}

// Whether the entry at index of a leaf list may name the key called wanted (the hash or hint
// pre-test; an "li" list has none).
bool passes_pre_test(const list_record& leaf, uint32_t index, const UString& wanted) {
    uint32_t check = check_of(leaf, index);
    if (leaf.is("lh"))
        return check == name_hash(wanted);
    if (!leaf.is("lf"))
        return true;
    uint32_t hint = name_hint(wanted);
    for (int b = 0; b < 4; ++b)
        if (std::toupper(static_cast<uint8_t>(check >> (8 * b))) !=
            std::toupper(static_cast<uint8_t>(hint >> (8 * b))))
            return false;
    return true;
}

// The current time as the format keeps time stamps: 100-nanosecond steps since 1601.
uint64_t now_stamp() {
    constexpr uint64_t kFrom1601To1970 = 11644473600ull;
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto steps = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    return kFrom1601To1970 * 10000000ull + static_cast<uint64_t>(steps);
}

// Marks a key record as written now: its time stamp becomes the current time, and always moves
// forward (a clock behind the stamp gives the stamp plus one).
void touch(key_record& key) {
    const uint64_t was = Get<uint64_t>(key.bytes.data(), nk::kTimeStamp);
    Put<uint64_t>(key.bytes.data(), nk::kTimeStamp, std::max(now_stamp(), was + 1));
}

// A new data cell for size bytes: one cell, or in a hive that knows big-data records and for
// data past one segment, a big-data record with its segment list and segments. 0 on failure.
uint32_t store_data(reg_hive& hive, const uint8_t* bytes, uint32_t size) {
    if (hive.minor_version() < db::kFirstMinor || size <= db::kSegment) {
        uint32_t cell = hive.allocate(size);
        return cell != 0 && hive.write_record(cell, bytes, size) ? cell : 0;
    }
    const uint32_t count = (size + db::kSegment - 1) / db::kSegment;
    std::vector<uint8_t> segments(count * 4);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t done = i * db::kSegment;
        std::vector<uint8_t> piece(bytes + done,
                                   bytes + done + std::min(db::kSegment, size - done));
        piece.resize(piece.size() + db::kSegmentSpare, 0);
        uint32_t cell = store(hive, piece);
        if (cell == 0)
            return 0;
        Put<uint32_t>(segments.data(), i * 4, cell);
    }
    uint32_t list = store(hive, segments);
    if (list == 0)
        return 0;
    std::vector<uint8_t> record(db::kRecordSize, 0);
    std::memcpy(record.data(), "db", 2);
    Put<uint16_t>(record.data(), db::kCount, static_cast<uint16_t>(count));
    Put<uint32_t>(record.data(), db::kSegmentList, list);
    return store(hive, record);
}

// Frees the cells of a value's data that is not inline: the data cell, and the segment list
// and segments of a big-data record.
void free_data(reg_hive& hive, const value_record& value) {
    if (value.is_inline() || value.stored_size() == 0)
        return;
    std::vector<uint32_t> cells;
    if (is_big_data(hive, value, cells))
        for (uint32_t cell : cells)
            (void)hive.free_cell(cell);
    (void)hive.free_cell(value.word(vk::kData));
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
    subkey_lists lists;
    if (!read_growable_lists(hive, parent, lists))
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
    // The parent is written now; the new key a little after it.
    touch(parent);
    std::vector<uint8_t> record(nk::kName + stored.size() + 2, 0);
    uint8_t* p = record.data();
    std::memcpy(p, "nk", 2);
    Put<uint16_t>(p, nk::kFlags, name_fits_8bit(name) ? nk::kNameIs8Bit : 0);
    Put<uint64_t>(p, nk::kTimeStamp, Get<uint64_t>(parent.bytes.data(), nk::kTimeStamp) + 0x100);
    Put<uint32_t>(p, nk::kParent, parentCell);
    Put<uint32_t>(p, nk::kSubkeyList, kNone);
    Put<uint32_t>(p, nk::kVolatileSubkeyList, kNone);
    Put<uint32_t>(p, nk::kValueList, kNone);
    Put<uint32_t>(p, nk::kSecurity, securityCell);
    Put<uint32_t>(p, nk::kClassName, kNone);
    Put<uint16_t>(p, nk::kNameLength, static_cast<uint16_t>(stored.size()));
    std::memcpy(p + nk::kName, stored.data(), stored.size());
    if (!hive.write_record(cell, p, static_cast<uint32_t>(record.size())))
        return 0;
    Put<uint32_t>(security.data(), sk::kReferenceCount,
                  Get<uint32_t>(security.data(), sk::kReferenceCount) + 1);
    if (!hive.write_record(securityCell, security.data(), static_cast<uint32_t>(security.size())))
        return 0;

    if (!insert_subkey(hive, parent, cell, name))
        return 0;
    uint8_t* q = parent.bytes.data();
    Put<uint32_t>(q, nk::kSubkeyCount, Get<uint32_t>(q, nk::kSubkeyCount) + 1);
    auto longest = static_cast<uint32_t>(2 * name.size());
    if (longest > Get<uint32_t>(q, nk::kLongestSubkeyName))
        Put<uint32_t>(q, nk::kLongestSubkeyName, longest);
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
    subkey_lists lists;
    lists.have = count != 0;
    if (count == 0 || !read_list(hive, parent.word(nk::kSubkeyList), lists.top))
        return false;
    if (lists.top.is("ri")) {
        if (!read_leaves(hive, lists.top, lists.leaves))
            return false;
    } else {
        lists.leaves = {lists.top};
    }
    uint64_t total = 0;
    for (const list_record& leaf : lists.leaves)
        total += leaf.count;
    if (total != count)
        return false;
    UString wanted(name);
    for (size_t l = 0; l < lists.leaves.size(); ++l) {
        list_record& leaf = lists.leaves[l];
        for (uint32_t i = 0; i < leaf.count; ++i) {
            if (!passes_pre_test(leaf, i, wanted))
                continue;
            key_record candidate;
            uint32_t candidateCell = leaf.key_at(i);
            if (candidateCell > kLargestOffset || !read_key(hive, candidateCell, candidate))
                continue;
            if (!name_matches(candidate.name_bytes(), candidate.name_length(),
                              candidate.name_is_8bit(), wanted))
                continue;
            if (candidate.word(nk::kSubkeyCount) != 0)
                return false;
            if (!hive.free_cell(candidateCell))
                return false;
            uint8_t* q = parent.bytes.data();
            if (count == 1) {
                // The last subkey: the empty lists go.
                for (const list_record& gone : lists.leaves)
                    if (gone.cell != lists.top.cell)
                        (void)hive.free_cell(gone.cell);
                (void)hive.free_cell(lists.top.cell);
                Put<uint32_t>(q, nk::kSubkeyList, kNone);
            } else if (leaf.count == 1) {
                // An "ri" list's leaf list that empties leaves the "ri" list.
                (void)hive.free_cell(leaf.cell);
                uint8_t* t = lists.top.bytes.data();
                std::memmove(t + list::kEntries + l * 4, t + list::kEntries + (l + 1) * 4,
                             (lists.top.count - l - 1) * 4);
                Put<uint16_t>(t, list::kCount, static_cast<uint16_t>(lists.top.count - 1));
                lists.top.bytes.resize(lists.top.bytes.size() - 4);
                if (!hive.write_record(lists.top.cell, t,
                                       static_cast<uint32_t>(lists.top.bytes.size())))
                    return false;
            } else {
                const uint32_t size = leaf.entry_size();
                uint8_t* p = leaf.bytes.data();
                std::memmove(p + list::kEntries + i * size, p + list::kEntries + (i + 1) * size,
                             (leaf.count - i - 1) * size);
                Put<uint16_t>(p, list::kCount, static_cast<uint16_t>(leaf.count - 1));
                leaf.bytes.resize(leaf.bytes.size() - size);
                if (!hive.write_record(leaf.cell, p, static_cast<uint32_t>(leaf.bytes.size())))
                    return false;
            }
            Put<uint32_t>(q, nk::kSubkeyCount, count - 1);
            touch(parent);
            return write_key(hive, parent);
        }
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
        value_record released;
        bool releases = false;
        if (size <= 4) {
            releases = true;
            released = value;
            uint8_t field[4] = {0, 0, 0, 0};
            if (size > 0)
                std::memcpy(field, bytes, size);
            std::memcpy(v + vk::kData, field, 4);
            Put<uint32_t>(v, vk::kDataSize, size | vk::kInline);
        } else {
            uint32_t dataCell = value.is_inline() ? 0 : value.word(vk::kData);
            uint32_t capacity = 0;
            std::vector<uint32_t> segments;
            // A data cell is written over in place only when it is one cell that holds the
            // data and the data stays within one segment (or the hive knows no big data).
            const bool inPlace = dataCell != 0 && size <= value.stored_size() &&
                                 !is_big_data(hive, value, segments) &&
                                 hive.cell_capacity(dataCell, capacity) && capacity >= size &&
                                 (size <= db::kSegment || hive.minor_version() < db::kFirstMinor);
            if (inPlace) {
                if (!hive.write_record(dataCell, bytes, size))
                    return false;
            } else {
                dataCell = store_data(hive, bytes, size);
                if (dataCell == 0)
                    return false;
                releases = true;
                released = value;
            }
            Put<uint32_t>(v, vk::kData, dataCell);
            Put<uint32_t>(v, vk::kDataSize, size);
        }
        Put<uint32_t>(v, vk::kType, type);
        if (!hive.write_record(valueCell, v, static_cast<uint32_t>(value.bytes.size())))
            return false;
        if (releases)
            free_data(hive, released);
        if (size > key.word(nk::kLargestValueData))
            Put<uint32_t>(key.bytes.data(), nk::kLargestValueData, size);
        touch(key);
        return write_key(hive, key);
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
    Put<uint16_t>(v, vk::kNameLength, static_cast<uint16_t>(stored.size()));
    Put<uint32_t>(v, vk::kType, type);
    Put<uint16_t>(v, vk::kFlags, name_fits_8bit(wanted) ? vk::kNameIs8Bit : 0);
    if (!stored.empty())  // the default value has an empty name
        std::memcpy(v + vk::kName, stored.data(), stored.size());
    uint32_t recordCell = hive.allocate(static_cast<uint32_t>(stored.size()) + vk::kNewExtra);
    if (recordCell == 0)
        return false;
    if (size <= 4) {
        Put<uint32_t>(v, vk::kDataSize, size | vk::kInline);
        if (size > 0)
            std::memcpy(v + vk::kData, bytes, size);
    } else {
        uint32_t dataCell = store_data(hive, bytes, size);
        if (dataCell == 0)
            return false;
        Put<uint32_t>(v, vk::kDataSize, size);
        Put<uint32_t>(v, vk::kData, dataCell);
    }
    if (!hive.write_record(recordCell, v, static_cast<uint32_t>(record.size())))
        return false;
    std::vector<uint8_t> newList((list.size() + 1) * 4);
    for (size_t i = 0; i < list.size(); ++i)
        Put<uint32_t>(newList.data(), i * 4, list[i]);
    Put<uint32_t>(newList.data(), list.size() * 4, recordCell);
    uint32_t listCell = hive.allocate(static_cast<uint32_t>(newList.size()));
    if (listCell == 0 ||
        !hive.write_record(listCell, newList.data(), static_cast<uint32_t>(newList.size())))
        return false;
    if (!list.empty())
        (void)hive.free_cell(key.word(nk::kValueList));
    uint8_t* q = key.bytes.data();
    Put<uint32_t>(q, nk::kValueList, listCell);
    Put<uint32_t>(q, nk::kValueCount, static_cast<uint32_t>(list.size() + 1));
    auto longest = static_cast<uint32_t>(2 * wanted.size());
    if (longest > Get<uint32_t>(q, nk::kLongestValueName))
        Put<uint32_t>(q, nk::kLongestValueName, longest);
    if (size > Get<uint32_t>(q, nk::kLargestValueData))
        Put<uint32_t>(q, nk::kLargestValueData, size);
    touch(key);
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
    Put<uint32_t>(bytes, 0, value);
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
        Put<uint32_t>(bytes.data(), i * 4, list[i]);
    if (!hive.write_record(key.word(nk::kValueList), bytes.data(),
                           static_cast<uint32_t>(bytes.size())))
        return false;
    (void)hive.free_cell(valueCell);
    Put<uint32_t>(key.bytes.data(), nk::kValueCount, static_cast<uint32_t>(list.size()));
    touch(key);
    return write_key(hive, key);
}

}  // namespace oss
