// The merged directory's names: the cleaned long name made unique in the first volume's root,
// its short alias with a numbered tail, the entries that carry both, and the "." and ".." that a
// former root directory needs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/util/little_endian.h"
#include "resizer/fat/fat_errors.h"
#include "resizer/fat/fat_merge.h"
#include "resizer/utilities.h"

namespace resizer {
namespace {

// The limit of a long name in UTF-16 units without its terminator, so the name buffers here hold
// 256 units.
constexpr size_t kMostUnits = 255;
// 20 entries of 13 units make 260 places, enough for 255 units and the terminator.
constexpr uint32_t kMostLongEntries = 20;
constexpr uint8_t kLongNameAttribute = 0x0F;
constexpr uint8_t kDirectoryAttribute = 0x10;
constexpr uint8_t kLabelAttribute = 0x08;
// Byte places of the 13 code units of a long-name entry.
constexpr uint8_t kUnitPlaces[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

// Reads no further than unit 254, so a buffer without a terminator counts as 255 units.
size_t Length(const char16_t* text) {
    size_t n = 0;
    while (n < kMostUnits && text[n] != 0) {
        ++n;
    }
    return n;
}

// Deleted (0xE5) and free (0) entries do not count, so a walk over long-name parts stops at them.
bool IsLongNameEntry(const uint8_t* entry) {
    return entry[11] == kLongNameAttribute && entry[0] != 0xE5 && entry[0] != 0;
}

// The long-name attribute 0x0F contains the label bit 0x08, so long-name entries must be ruled out
// before the bit is tested.
bool IsLabel(const uint8_t* entry) {
    return entry[11] != kLongNameAttribute && (entry[11] & kLabelAttribute) != 0;
}

// Entries up to the first free one.
uint64_t UsedEntries(const uint8_t* entries, uint64_t count) {
    // A first byte of 0 ends a FAT directory. Deleted entries before it count as used, so their
    // places are not filled again.
    uint64_t n = 0;
    while (n < count && entries[n * 32] != 0) {
        ++n;
    }
    return n;
}

// The high half of the stamp is the date, the low half the time. Both go into the creation and
// write fields; last access, at 18, has room for a date only.
void PutStamp(uint8_t* entry, uint32_t stamp) {
    const auto date = static_cast<uint16_t>(stamp >> 16);
    const auto time = static_cast<uint16_t>(stamp);
    little_endian::PutLe16(entry + 14, time);
    little_endian::PutLe16(entry + 16, date);
    little_endian::PutLe16(entry + 18, date);
    little_endian::PutLe16(entry + 22, time);
    little_endian::PutLe16(entry + 24, date);
}

void PutCluster(uint8_t* entry, uint32_t cluster) {
    little_endian::PutLe16(entry + 20, static_cast<uint16_t>(cluster >> 16));
    little_endian::PutLe16(entry + 26, static_cast<uint16_t>(cluster));
}

// Equal through the upper-case table up to the terminating 0 of both.
bool SameName(const std::vector<uint16_t>& upcase, const char16_t* a, const char16_t* b) {
    for (size_t i = 0; i <= kMostUnits; ++i) {
        if (upcase[a[i]] != upcase[b[i]]) {
            return false;
        }
        if (a[i] == 0) {
            return true;
        }
    }
    return true;
}

// The long name of the short entry at index i, from the long-name entries before it: never
// before the first entry, never across an entry that is no long-name entry, at most 255 units.
void LongNameOf(const uint8_t* entries, uint64_t i, char16_t* out) {
    size_t n = 0;
    // Part 1 of a long name lies directly before its short entry and higher parts lie further up,
    // so walking backwards yields the units in reading order.
    for (uint32_t k = 1; k <= kMostLongEntries && k <= i && n < kMostUnits; ++k) {
        const uint8_t* part = entries + (i - k) * 32;
        if (!IsLongNameEntry(part)) {
            break;
        }
        bool ended = false;
        for (uint8_t place : kUnitPlaces) {
            const auto unit = static_cast<char16_t>(little_endian::GetLe16(part + place));
            if (unit == 0 || unit == 0xFFFF) {
                ended = true;
                break;
            }
            if (n == kMostUnits) {
                break;
            }
            out[n++] = unit;
        }
        // The 0x40 flag marks the highest part, stored first. Going on past it could pick up parts
        // that belong to another name.
        if (ended || (part[0] & 0x40) != 0) {
            break;
        }
    }
    out[n] = 0;
}

// name.ext of a short entry, blanks cut; false when a byte is not plain ASCII.
bool ShortNameOf(const uint8_t* entry, char16_t* out) {
    for (int k = 0; k < 11; ++k) {
        if (entry[k] >= 0x80) {
            return false;
        }
    }
    size_t n = 0;
    int nameEnd = 8;
    while (nameEnd > 0 && entry[nameEnd - 1] == ' ') {
        --nameEnd;
    }
    for (int k = 0; k < nameEnd; ++k) {
        out[n++] = entry[k];
    }
    int extEnd = 11;
    while (extEnd > 8 && entry[extEnd - 1] == ' ') {
        --extEnd;
    }
    if (extEnd > 8) {
        out[n++] = '.';
        for (int k = 8; k < extEnd; ++k) {
            out[n++] = entry[k];
        }
    }
    out[n] = 0;
    return true;
}

bool Taken(const uint8_t* entries, uint64_t used, const uint8_t* shortName) {
    for (uint64_t i = 0; i < used; ++i) {
        const uint8_t* e = entries + i * 32;
        if (e[0] == 0xE5 || e[11] == kLongNameAttribute || IsLabel(e)) {
            continue;
        }
        if (std::memcmp(e, shortName, 11) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

void CleanMergeName(const char16_t* name, char16_t* out) {
    out[0] = 0;
    if (name == nullptr) {
        return;
    }
    size_t n = 0;
    // Length up to the last unit worth keeping. Dots, blanks and replaced units do not advance it,
    // so they survive only when something else follows: "a?b?" becomes "a_b".
    size_t keep = 0;
    for (; n < kMostUnits && name[n] != 0; ++n) {
        char16_t c = name[n];
        bool replaced = false;
        if (c < 32 || std::char_traits<char16_t>::find(u"\"*/:<>?\\|", 9, c) != nullptr) {
            c = u'_';
            replaced = true;
        }
        out[n] = c;
        if (!replaced && c != u'.' && c != u' ') {
            keep = n + 1;
        }
    }
    if (keep == 0) {
        out[0] = u'_';
        keep = 1;
    }
    out[keep] = 0;
}

void MakeUniqueMergeName(char16_t* name, const uint8_t* entries, uint64_t count) {
    std::vector<uint16_t> upcase(65536);
    BuildUpcaseTable(upcase.data());
    char16_t base[kMostUnits + 1];
    // Copies all 256 units, so the caller's buffer must be that large. Each suffix is then put on
    // this untouched base, which keeps suffixes from piling up.
    std::memcpy(base, name, sizeof base);
    const uint64_t used = UsedEntries(entries, count);
    char16_t other[kMostUnits + 1];
    uint32_t n = 1;
    // Each match takes a new number; there are no more matches than entries.
    for (uint64_t round = 0; round <= used; ++round) {
        bool match = false;
        for (uint64_t i = 0; i < used && !match; ++i) {
            const uint8_t* e = entries + i * 32;
            if (e[0] == 0xE5 || e[11] == kLongNameAttribute || IsLabel(e)) {
                continue;
            }
            LongNameOf(entries, i, other);
            match = other[0] != 0 && SameName(upcase, name, other);
            if (!match && ShortNameOf(e, other)) {
                match = SameName(upcase, name, other);
            }
        }
        if (!match) {
            return;
        }
        // The counter starts at 1, so the first suffix tried is " (2)".
        ++n;
        char suffix[16];
        const int s = std::snprintf(suffix, sizeof suffix, " (%u)", n);
        // The base gives way to the suffix: with the 4 units of " (2)" at most 251 units of it
        // remain, 255 in all.
        size_t length = std::min(Length(base), kMostUnits - static_cast<size_t>(s));
        std::memcpy(name, base, length * sizeof(char16_t));
        // The cut may leave a blank or dot at the end of the base, which goes before the suffix is
        // added.
        while (length > 0 && (name[length - 1] == u' ' || name[length - 1] == u'.')) {
            --length;
        }
        if (length == 0) {
            name[length++] = u'_';
        }
        for (int k = 0; k < s; ++k) {
            name[length++] = static_cast<char16_t>(suffix[k]);
        }
        name[length] = 0;
    }
}

// "My Photos.2024" gives MYPHOTOS and 202, not exact because a blank and the last digit are
// dropped. "Data" gives DATA, which is exact but needs a long name to keep its small letters.
ShortName MakeShortName(const char16_t* name) {
    ShortName out{};
    std::memset(out.bytes, ' ', sizeof out.bytes);
    out.exact = true;
    out.needsLongName = false;
    const size_t length = Length(name);
    // The last dot starts the extension unless only blanks and dots come before it.
    size_t dot = length;
    for (size_t k = length; k > 0; --k) {
        if (name[k - 1] == u'.') {
            dot = k - 1;
            break;
        }
    }
    if (dot != length) {
        // With ".profile" nothing precedes the dot, so the whole name fills the first eight places
        // as PROFILE and there is no extension.
        bool onlyDots = true;
        for (size_t k = 0; k < dot; ++k) {
            onlyDots = onlyDots && (name[k] == u'.' || name[k] == u' ');
        }
        if (onlyDots) {
            dot = length;
        }
    }
    auto fill = [&](size_t from, size_t to, uint8_t* place, size_t room) {
        size_t n = 0;
        for (size_t k = from; k < to; ++k) {
            char16_t c = name[k];
            if (c == u' ' || c == u'.') {
                out.exact = false;
                continue;
            }
            if (c >= 0x80 || std::char_traits<char16_t>::find(u"+,;=[]", 6, c) != nullptr) {
                c = u'_';
                out.exact = false;
            } else if (c >= u'a' && c <= u'z') {
                c = static_cast<char16_t>(c - u'a' + u'A');
                out.needsLongName = true;
            }
            if (n == room) {
                out.exact = false;
                continue;
            }
            place[n++] = static_cast<uint8_t>(c);
        }
        return n;
    };
    if (fill(0, dot, out.bytes, 8) == 0) {
        out.bytes[0] = '_';
        out.exact = false;
    }
    if (dot != length) {
        fill(dot + 1, length, out.bytes + 8, 3);
    }
    out.needsLongName = out.needsLongName || !out.exact;
    return out;
}

void AddMergeEntry(uint8_t* entries, uint64_t count, char16_t* name, uint32_t timestamp,
                   uint32_t cluster) {
    // The name must be final first, since the alias, the long-name parts and the checksum all
    // derive from it. It is changed in the caller's buffer.
    MakeUniqueMergeName(name, entries, count);
    ShortName alias = MakeShortName(name);
    const uint64_t used = UsedEntries(entries, count);
    // An exact alias is the name itself in capitals, already compared with the short names above;
    // only an altered one needs a numbered tail.
    if (!alias.exact) {
        size_t a = 8;
        while (a > 0 && alias.bytes[a - 1] == ' ') {
            --a;
        }
        for (uint32_t n = 1; n <= 999999; ++n) {
            char tail[12];
            const auto t = static_cast<size_t>(std::snprintf(tail, sizeof tail, "~%u", n));
            // The tail follows the name directly or overwrites its end: MYPHOTOS becomes MYPHOT~1,
            // and from ~10 on MYPHO~10. The extension stays.
            a = std::min(8 - t, a);
            std::memcpy(alias.bytes + a, tail, t);
            if (!Taken(entries, used, alias.bytes)) {
                break;
            }
        }
    }
    std::vector<char16_t> units;
    if (alias.needsLongName) {
        const size_t length = Length(name);
        units.assign(name, name + length);
        // The terminator is always stored and 0xFFFF fills the last part: 14 units become 15, then
        // 26, which makes two entries.
        units.push_back(0);
        while (units.size() % 13 != 0) {
            units.push_back(0xFFFF);
        }
    }
    const uint64_t k = units.size() / 13;
    // k parts and the short entry need k + 1 places. The first test keeps count - used from
    // wrapping, and both come before any entry is written.
    if (used >= count || k >= count - used) {
        RaiseFatFault(FatFault::kNoSpaceInRootDirectory);
    }
    // Ties each long-name part to its short entry, so it must be taken from the alias after the
    // tail is in place.
    const uint8_t checksum = ShortNameChecksum(alias.bytes);
    for (uint64_t part = 0; part < k; ++part) {
        // The last part comes first.
        const uint64_t ordinal = k - part;
        uint8_t* e = entries + (used + part) * 32;
        std::memset(e, 0, 32);
        // With two parts, ordinal 2 is written first as 0x42 and carries units 13 to 25; ordinal 1
        // follows with units 0 to 12.
        e[0] = static_cast<uint8_t>(ordinal | (part == 0 ? 0x40 : 0));
        e[11] = kLongNameAttribute;
        e[13] = checksum;
        for (size_t u = 0; u < 13; ++u) {
            little_endian::PutLe16(e + kUnitPlaces[u], units[(ordinal - 1) * 13 + u]);
        }
    }
    uint8_t* e = entries + (used + k) * 32;
    std::memset(e, 0, 32);
    std::memcpy(e, alias.bytes, 11);
    e[11] = kDirectoryAttribute;
    PutStamp(e, timestamp);
    PutCluster(e, cluster);
}

void InsertDotEntries(uint8_t* entries, uint64_t count, uint32_t timestamp, uint32_t cluster) {
    const uint64_t used = UsedEntries(entries, count);
    if (used + 2 > count) {
        RaiseFatFault(FatFault::kNoSpaceInMergedDirectory);
    }
    // The ranges overlap, hence memmove, and the move must come before the two new entries
    // overwrite the top.
    std::memmove(entries + 64, entries, used * 32);
    for (int k = 0; k < 2; ++k) {
        uint8_t* e = entries + k * 32;
        std::memset(e, 0, 32);
        std::memcpy(e, k == 0 ? ".          " : "..         ", 11);
        e[11] = kDirectoryAttribute;
        PutStamp(e, timestamp);
        // "." holds the directory's own cluster; ".." holds 0, which in FAT means that the parent
        // is the root.
        PutCluster(e, k == 0 ? cluster : 0);
    }
}

}  // namespace resizer
