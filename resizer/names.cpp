// The FAT and NTFS name helpers: special system files, the upcase table and long-name entries.
#include <cstring>

#include "common/util/little_endian.h"
#include "resizer/utilities.h"

namespace resizer {
namespace {

// Twelve characters and a terminating NUL. Shorter table entries are zero-padded, which lets
// IsSpecialSystemFile compare whole 13-byte slots.
constexpr size_t kNameBytes = 13;

// Sorted for the binary search; the last two are the ones searched when not all are wanted.
constexpr char kSpecialFiles[][kNameBytes] = {
    "386SPART.PAR", "AMIZVSUS.PMF", "DOS DATA.SF",  "GHOST.DTA",    "HIBERFIL.SYS",
    "HIBRN8.DAT",   "HYBERN8",      "NAVSYSL.DAT",  "NAVSYSR.DAT",  "PAGEFILE.SYS",
    "PM_HIBER.BIN", "PROT_INS.SYS", "SAVE2DSK.BIN", "SAVETO.DSK",   "SPART.PAR",
    "SWAPPER.DAT",  "TOSHIBER.DAT", "VIRTPART.DAT", "VMMHIBER.W9X", "WIN386.SWP",
};
constexpr size_t kSpecialCount = sizeof kSpecialFiles / sizeof kSpecialFiles[0];
static_assert(kSpecialCount == 20);

// Maps count code units, beginning at start, by adding delta. A delta of -1 makes BuildUpcaseTable
// step by two, since upper and lower case alternate there: {0x0101, 24, -1} covers 0x0101, 0x0103
// and so on up to 0x012F. Do not use -1 for a block of adjacent lower-case letters.
struct UpcaseRange {
    uint16_t start;
    uint16_t count;
    int16_t delta;
};

constexpr UpcaseRange kUpcaseRanges[] = {
    {0x0061, 26, -32}, {0x00E0, 23, -32}, {0x00F8, 7, -32},  {0x00FF, 1, 121},  {0x0101, 24, -1},
    {0x0133, 3, -1},   {0x013A, 8, -1},   {0x014B, 23, -1},  {0x017A, 3, -1},   {0x0183, 2, -1},
    {0x0188, 1, -1},   {0x018C, 1, -1},   {0x0192, 1, -1},   {0x0199, 1, -1},   {0x01A1, 3, -1},
    {0x01A8, 1, -1},   {0x01AD, 1, -1},   {0x01B0, 1, -1},   {0x01B4, 2, -1},   {0x01B9, 1, -1},
    {0x01BD, 1, -1},   {0x01C6, 1, -2},   {0x01C9, 1, -2},   {0x01CC, 1, -2},   {0x01CE, 8, -1},
    {0x01DD, 1, -79},  {0x01DF, 9, -1},   {0x01F3, 1, -2},   {0x01F5, 1, -1},   {0x01FB, 15, -1},
    {0x0253, 1, -210}, {0x0254, 1, -206}, {0x0256, 2, -205}, {0x0259, 1, -202}, {0x025B, 1, -203},
    {0x0260, 1, -205}, {0x0263, 1, -207}, {0x0268, 1, -209}, {0x0269, 1, -211}, {0x026F, 1, -211},
    {0x0272, 1, -213}, {0x0275, 1, -214}, {0x0283, 1, -218}, {0x0288, 1, -218}, {0x028A, 2, -217},
    {0x0292, 1, -219}, {0x03AC, 1, -38},  {0x03AD, 3, -37},  {0x03B1, 17, -32}, {0x03C2, 1, -31},
    {0x03C3, 9, -32},  {0x03CC, 1, -64},  {0x03CD, 2, -63},  {0x03E3, 7, -1},   {0x0430, 32, -32},
    {0x0451, 12, -80}, {0x045E, 2, -80},  {0x0461, 17, -1},  {0x0491, 24, -1},  {0x04C2, 2, -1},
    {0x04C8, 1, -1},   {0x04CC, 1, -1},   {0x04D1, 14, -1},  {0x04EF, 4, -1},   {0x04F9, 1, -1},
    {0x0561, 38, -48}, {0x1E01, 75, -1},  {0x1EA1, 45, -1},  {0x1F00, 8, 8},    {0x1F10, 6, 8},
    {0x1F20, 8, 8},    {0x1F30, 8, 8},    {0x1F40, 6, 8},    {0x1F51, 1, 8},    {0x1F53, 1, 8},
    {0x1F55, 1, 8},    {0x1F57, 1, 8},    {0x1F60, 8, 8},    {0x1F70, 2, 74},   {0x1F72, 4, 86},
    {0x1F76, 2, 100},  {0x1F78, 2, 128},  {0x1F7A, 2, 112},  {0x1F7C, 2, 126},  {0x1FB0, 2, 8},
    {0x1FD0, 2, 8},    {0x1FE0, 2, 8},    {0x1FE5, 1, 7},    {0x2170, 16, -16}, {0x24D0, 26, -26},
    {0xFF41, 26, -32},
};
static_assert(sizeof kUpcaseRanges / sizeof kUpcaseRanges[0] == 91);

constexpr uint8_t kLongNameAttribute = 0x0F;
constexpr uint8_t kVolumeLabelAttribute = 0x08;
constexpr uint8_t kLastLongEntry = 0x40;
constexpr uint32_t kMostLongEntries = 20;

uint16_t FirstCluster(const uint8_t* entry) {
    return little_endian::GetLe16(entry + 26);
}

}  // namespace

// Rotates the running sum right by one bit and adds the next of the 11 name bytes, modulo 256. For
// 'A' followed by a space, 0x41 rotates to 0xA0 and adding 0x20 gives 0xC0.
uint8_t ShortNameChecksum(const uint8_t* name) {
    uint8_t c = name[0];
    for (int i = 1; i < 11; ++i) {
        c = static_cast<uint8_t>(((c & 1) << 7 | c >> 1) + name[i]);
    }
    return c;
}

// Folds ASCII letters to upper case in a zero-filled buffer, then searches the table by byte
// order. The name must end in NUL unless it has 13 or more units.
bool IsSpecialSystemFile(const char16_t* name, bool all) {
    char folded[kNameBytes] = {};
    size_t length = 0;
    for (;; ++length) {
        // Thirteen units without a terminator cannot match any slot, and stopping here keeps the
        // next write inside folded.
        if (length == kNameBytes) {
            return false;
        }
        const char16_t unit = name[length];
        if (unit == 0) {
            break;
        }
        if (unit >= 128) {
            return false;
        }
        folded[length] = static_cast<char>(unit >= 'a' && unit <= 'z' ? unit - 'a' + 'A' : unit);
    }
    // Without all, the range is slots 18 and 19, so a new name that sorts after them changes which
    // two are searched.
    size_t low = all ? 0 : kSpecialCount - 2;
    size_t high = kSpecialCount;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        const int order = std::memcmp(folded, kSpecialFiles[middle], kNameBytes);
        if (order == 0) {
            return true;
        }
        if (order < 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return false;
}

// The table must hold 65536 entries. It starts as the identity, so units outside the ranges map to
// themselves.
void BuildUpcaseTable(uint16_t* table) {
    for (uint32_t i = 0; i < 0x10000; ++i) {
        table[i] = static_cast<uint16_t>(i);
    }
    for (const UpcaseRange& range : kUpcaseRanges) {
        const uint32_t step = range.delta == -1 ? 2 : 1;
        for (uint32_t i = 0; i < range.count; ++i) {
            const uint32_t code = range.start + i * step;
            // The delta is added to the code, not to the table's current value, so the order of
            // the ranges does not chain mappings. 0x00FF + 121 gives 0x0178.
            table[code] = static_cast<uint16_t>(static_cast<int32_t>(code) + range.delta);
        }
    }
}

// Returns how many long-name entries precede a short entry, or 0 if they do not form a matching
// set. The set is stored last part first: for n = 3 the first bytes are 0x43, 2 and 1, and the
// short entry follows at byte 96.
uint32_t LongNameEntryCount(const uint8_t* entries, uint64_t count) {
    if (count == 0) {
        return 0;
    }
    const uint8_t* first = entries;
    if ((first[0] & kLastLongEntry) == 0 || FirstCluster(first) != 0) {
        return 0;
    }
    // Requiring n < count leaves room for the short entry. A deleted entry, 0xE5, passes the 0x40
    // test but yields 165 here and is refused.
    const uint32_t n = first[0] & ~kLastLongEntry & 0xFF;
    if (n < 1 || n > kMostLongEntries || n >= count) {
        return 0;
    }
    const uint8_t checksum = first[13];
    for (uint32_t i = 1; i < n; ++i) {
        const uint8_t* entry = entries + i * 32;
        if (entry[0] != n - i || entry[11] != kLongNameAttribute || FirstCluster(entry) != 0 ||
            entry[13] != checksum) {
            return 0;
        }
    }
    const uint8_t* shortEntry = entries + n * 32;
    if (shortEntry[0] == 0x00 || shortEntry[0] == 0xE5 ||
        (shortEntry[11] & kVolumeLabelAttribute) != 0) {
        return 0;
    }
    // The checksum ties the long name to this short entry; a mismatch means the long entries
    // belong to some other name.
    return ShortNameChecksum(shortEntry) == checksum ? n : 0;
}

}  // namespace resizer
