// The resizer's utility functions: integer helpers against tables, the backup groups against
// dumpe2fs, long-name entries against mtools' directories, special files and the upcase table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resizer/utilities.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using TestSupport::ShellChecked;
using TestSupport::ToolCommand;

TEST(ResizerUtilities, IntegerHelpers) {
    // The values sit around perfect squares, where the rounding shows. One below a square gives
    // the root of that square: 99 gives 10, and UINT32_MAX gives 65536 although 65536 squared is
    // one more. Other values round down, as 17 does to 4.
    const std::pair<uint64_t, uint64_t> roots[] = {
        {0, 0},  {1, 1},  {2, 1},  {3, 2},   {4, 2},    {8, 3},
        {15, 4}, {16, 4}, {17, 4}, {99, 10}, {100, 10}, {UINT32_MAX, 65536}};
    for (const auto& [a, root] : roots) {
        EXPECT_EQ(NewtonRoot(a), root) << a;
    }
    const std::pair<uint64_t, uint32_t> logs[] = {{0, 0}, {1, 0},    {2, 1},     {3, 1},
                                                  {4, 2}, {1023, 9}, {1024, 10}, {1ull << 40, 40}};
    for (const auto& [a, log] : logs) {
        EXPECT_EQ(FloorLog2(a), log) << a;
    }
    struct Power {
        uint64_t a, b;
        bool is;
    };
    // The rows 6, 50 and 12 divide evenly at least once before a remainder shows: 50 becomes 10,
    // then 2, which 5 does not divide. A check of the first division alone would accept them.
    const Power powers[] = {{0, 3, true},  {1, 3, true},   {3, 3, true},  {9, 3, true},
                            {6, 3, false}, {27, 3, true},  {25, 5, true}, {50, 5, false},
                            {49, 7, true}, {343, 7, true}, {12, 2, false}};
    for (const Power& p : powers) {
        EXPECT_EQ(IsPowerOf(p.a, p.b), p.is) << p.a << " " << p.b;
    }
    const uint8_t text[] = "abcabd";
    // The search must get past a false start: "abc" at 0 shares two bytes with "abd", and the
    // match is at 3.
    EXPECT_EQ(FindBytes(text, 6, reinterpret_cast<const uint8_t*>("abd"), 3), text + 3);
    EXPECT_EQ(FindBytes(text, 6, reinterpret_cast<const uint8_t*>("abe"), 3), nullptr);
    // The array does begin with "abc", but the length given is 2, so the search must not look past
    // it.
    EXPECT_EQ(FindBytes(text, 2, reinterpret_cast<const uint8_t*>("abc"), 3), nullptr);
    EXPECT_TRUE(IsTerminatedAt("abc", 3));
    // At index 2 stands "c", not a zero. In the next check a zero comes too early, at index 2
    // instead of 3.
    EXPECT_FALSE(IsTerminatedAt("abc", 2));
    EXPECT_FALSE(IsTerminatedAt("ab\0c", 3));
    EXPECT_NE(CurrentTime(), 0u);
}

// dumpe2fs names every group that holds a superblock ("Primary superblock at", "Backup
// superblock at"); the count of those among all groups must match.
TEST(ResizerUtilities, BackupGroupCountMatchesDumpe2fs) {
    CORVALEN_REQUIRE_TOOL("dumpe2fs");
    TestSupport::Sandbox box;
    for (bool sparse : {true, false}) {
        for (const char* size : {"2M", "40M", "64M"}) {
            SCOPED_TRACE(std::string(size) + (sparse ? " sparse" : " full"));
            const std::string image = box.File("groups.img");
            // Groups of 256 blocks of 1 KiB make many groups from small images: 2M gives 8, 40M
            // gives 160. That keeps the count above 2, below which BackupGroupCount ignores the
            // feature flag. The resize inode is turned off because mkfs.ext2 refuses it without
            // sparse_super.
            ShellChecked("rm -f '" + image + "'; truncate -s " + size + " '" + image + "' && " +
                         ToolCommand(std::string("mkfs.ext2 -q -F -b 1024 -g 256 -N 64 -O ") +
                                     (sparse ? "sparse_super" : "^sparse_super") +
                                     ",^resize_inode '" + image + "'"));
            // Only the heading of each group starts a line with "Group "; the details below it are
            // indented, so the count is the number of groups.
            const std::string groups = ShellChecked(
                ToolCommand("dumpe2fs '" + image + "' 2>/dev/null | grep -c '^Group '"));
            const std::string copies = ShellChecked(
                ToolCommand("dumpe2fs '" + image + "' 2>/dev/null | grep -c 'superblock at'"));
            const uint64_t n = std::stoull(groups);
            ASSERT_GT(n, 2u);
            EXPECT_EQ(BackupGroupCount(sparse ? 0x02 : 0, n), std::stoull(copies)) << n;
        }
    }
    // With one or two groups the sparse rule changes nothing, since groups 0 and 1 both hold a
    // copy.
    EXPECT_EQ(BackupGroupCount(0x02, 2), 2u);
    EXPECT_EQ(BackupGroupCount(0x02, 1), 1u);
    // Groups 0 and 1, then 3, 9 and 27, then 5 and 25, then 7 and 49. Group 49 is the last one
    // below 50, so this also checks the upper limit.
    EXPECT_EQ(BackupGroupCount(0x02, 50), 2u + 3 + 2 + 2);
}

// Each byte passes through uint8_t first: where char is signed, a byte of 0x80 or more would
// otherwise extend its sign over the high bits.
uint16_t Le16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// A FAT16 image whose root directory mtools wrote; the root directory's entries.
std::string RootDirectory(const TestSupport::Sandbox& box, const std::vector<std::string>& names) {
    // The image keeps this name in the sandbox because the calling test runs mdir on it
    // afterwards.
    const std::string image = box.File("names.img");
    ShellChecked("rm -f '" + image + "'; truncate -s 16M '" + image + "' && " +
                 ToolCommand("mkfs.fat -F 16 '" + image + "' >/dev/null"));
    const std::string payload = box.File("payload");
    TestSupport::WriteFile(payload, "x");
    // Every file gets the same one-byte content, as only the directory entries matter.
    for (const std::string& name : names) {
        ShellChecked("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0 mcopy -i '" + image + "' '" + payload +
                     "' '::" + name + "'");
    }
    const std::string bytes = TestSupport::ReadFile(image);
    // Boot sector fields: reserved sectors at 14, number of FATs at 16, root entries at 17,
    // sectors per FAT at 22. On FAT16 the root directory follows the last FAT. The factor 512
    // holds for 512-byte sectors only, and each entry takes 32 bytes, so 512 entries would make
    // 16384 bytes.
    const uint32_t reserved = Le16(bytes, 14);
    const uint32_t fats = static_cast<uint8_t>(bytes[16]);
    const uint32_t rootEntries = Le16(bytes, 17);
    const uint32_t fatSectors = Le16(bytes, 22);
    return bytes.substr((reserved + fats * fatSectors) * 512ull, rootEntries * 32ull);
}

TEST(ResizerUtilities, LongNameEntryCountAgreesWithMdir) {
    CORVALEN_REQUIRE_TOOL("mcopy");
    CORVALEN_REQUIRE_TOOL("mkfs.fat");
    TestSupport::Sandbox box;
    // A long-name entry holds 13 characters, so the lengths lie on both sides of that step: 13
    // characters need one entry, 14 and 26 need two, and the name of 104 needs eight. SHORT.TXT
    // fits 8.3 and needs none.
    const std::vector<std::string> names = {
        "SHORT.TXT",      "a long file name.txt",       "exactly13char",
        "exactly-14char", "A name of twenty-six chars", std::string(100, 'n') + ".dat",
        "MixedCase.Doc",
    };
    const std::string root = RootDirectory(box, names);
    const std::string listing =
        ShellChecked("MTOOLS_SKIP_CHECK=1 mdir -a -i '" + box.File("names.img") + "' ::");
    const auto* entries = reinterpret_cast<const uint8_t*>(root.data());
    const uint64_t count = root.size() / 32;
    std::vector<uint32_t> found;
    // A zero first byte marks the end of the directory's used entries.
    for (uint64_t i = 0; i < count && entries[i * 32] != 0;) {
        const uint32_t n = LongNameEntryCount(entries + i * 32, count - i);
        if (n > 0) {
            found.push_back(n);
            // Steps over the n long-name entries and the short entry they belong to.
            i += n + 1;
            continue;
        }
        // A short entry without a long name before it (the volume label is one too).
        if (entries[i * 32 + 11] != 0x0F) {
            found.push_back(0);
        }
        ++i;
    }
    // mdir shows the long name of each file that has one.
    uint32_t longNames = 0;
    for (const std::string& name : names) {
        const bool hasLong = listing.find(" " + name) != std::string::npos && name != "SHORT.TXT";
        longNames += hasLong ? 1 : 0;
        if (hasLong) {
            // Rounds up to whole entries: 14 characters give 26 / 13 = 2. The search below asks
            // only that some chain has this length, not that it is this file's; the comparison of
            // totals after the loops adds the check on their number.
            const uint32_t expected = static_cast<uint32_t>((name.size() + 12) / 13);
            EXPECT_NE(std::find(found.begin(), found.end(), expected), found.end()) << name;
        }
    }
    uint32_t withLong = 0;
    for (uint32_t n : found) {
        withLong += n > 0 ? 1 : 0;
    }
    EXPECT_EQ(withLong, longNames) << listing;
    // Without this floor, a listing in which no name was recognised could agree with a walk that
    // found no chains.
    EXPECT_GE(longNames, 5u);

    // A damaged entry in the chain: a wrong checksum, a wrong order, a deleted short entry.
    std::string damaged = root;
    uint64_t first = 0;
    // Looks for the entry that opens a chain: bit 0x40 in its first byte marks the last part of
    // the name, which is stored first, and 0x0F at byte 11 marks a long-name entry.
    while (first < count && !(entries[first * 32] & 0x40 && entries[first * 32 + 11] == 0x0F)) {
        ++first;
    }
    ASSERT_LT(first, count);
    // Points at the chain's first entry in the copy, so bytes[n * 32] is the first byte of the
    // short entry after it. The listing in root stays unchanged.
    auto* bytes = reinterpret_cast<uint8_t*>(damaged.data()) + first * 32;
    const uint32_t n = LongNameEntryCount(bytes, count - first);
    ASSERT_GT(n, 0u);
    bytes[n * 32] ^= 1;  // the short name no longer gives the checksum
    EXPECT_EQ(LongNameEntryCount(bytes, count - first), 0u);
    // Flipping the same bit again restores the name, so the next check sees the deletion mark
    // alone.
    bytes[n * 32] ^= 1;
    // 0xE5 as the first byte marks a deleted directory entry.
    bytes[n * 32] = 0xE5;
    EXPECT_EQ(LongNameEntryCount(bytes, count - first), 0u);
    EXPECT_EQ(LongNameEntryCount(bytes, n), 0u);  // the short entry lies outside
    EXPECT_EQ(LongNameEntryCount(bytes, 0), 0u);
}

TEST(ResizerUtilities, SpecialSystemFiles) {
    struct Case {
        const char16_t* name;
        bool all;
        bool special;
    };
    // The rows vary one thing at a time: letter case, the flag, a name one character short or
    // long, a letter outside ASCII, an empty name and one longer than 8.3 allows. PAGEFILE.SYS
    // appears with both flags because it counts only when all is true.
    const Case cases[] = {
        {u"PAGEFILE.SYS", true, true},      {u"pagefile.sys", true, true},
        {u"PAGEFILE.SYS", false, false},    {u"WIN386.SWP", false, true},
        {u"vmmhiber.w9x", false, true},     {u"386SPART.PAR", true, true},
        {u"DOS DATA.SF", true, true},       {u"HYBERN8", true, true},
        {u"HYBERN", true, false},           {u"PAGEFILE.SY", true, false},
        {u"PAGEFILE.SYSX", true, false},    {u"PAGEFILE.SYS1", true, false},
        {u"\u00C4GEFILE.SYS", true, false}, {u"", true, false},
        {u"ABCDEFGHIJKLMNOP", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSpecialSystemFile(c.name, c.all), c.special);
    }
    for (const char* name :
         {"386SPART.PAR", "AMIZVSUS.PMF", "DOS DATA.SF",  "GHOST.DTA",    "HIBERFIL.SYS",
          "HIBRN8.DAT",   "HYBERN8",      "NAVSYSL.DAT",  "NAVSYSR.DAT",  "PAGEFILE.SYS",
          "PM_HIBER.BIN", "PROT_INS.SYS", "SAVE2DSK.BIN", "SAVETO.DSK",   "SPART.PAR",
          "SWAPPER.DAT",  "TOSHIBER.DAT", "VIRTPART.DAT", "VMMHIBER.W9X", "WIN386.SWP"}) {
        // Widens character by character, which is correct because these names are plain ASCII.
        std::u16string wide(name, name + std::strlen(name));
        EXPECT_TRUE(IsSpecialSystemFile(wide.c_str(), true)) << name;
    }
}

TEST(ResizerUtilities, UpcaseTable) {
    // BuildUpcaseTable fills an entry for every 16-bit unit, so the table needs all 65536.
    std::vector<uint16_t> table(65536);
    BuildUpcaseTable(table.data());
    // Pairs that map to themselves guard the edges and gaps of the ranges: 0xF7, the division
    // sign, lies among lower-case letters but is none, and 0xFF5B comes right after the last
    // full-width letter, 0xFF5A. Others check uneven distances, such as 0xFF to 0x178, where
    // subtracting 0x20 would give a wrong capital.
    const std::pair<uint32_t, uint32_t> maps[] = {
        {'a', 'A'},       {'z', 'Z'},       {'A', 'A'},       {0xE0, 0xC0},     {0xF7, 0xF7},
        {0xFF, 0x178},    {0x101, 0x100},   {0x102, 0x102},   {0x12F, 0x12E},   {0x131, 0x131},
        {0x1C6, 0x1C4},   {0x1DD, 0x18E},   {0x253, 0x181},   {0x3C2, 0x3A3},   {0x3AC, 0x386},
        {0x451, 0x401},   {0x45F, 0x40F},   {0x561, 0x531},   {0x1E01, 0x1E00}, {0x1E95, 0x1E94},
        {0x1F00, 0x1F08}, {0x1F51, 0x1F59}, {0x1F52, 0x1F52}, {0x1FE5, 0x1FEC}, {0x2170, 0x2160},
        {0x24D0, 0x24B6}, {0xFF41, 0xFF21}, {0xFF5A, 0xFF3A}, {0xFF5B, 0xFF5B}, {0xFFFF, 0xFFFF},
    };
    for (const auto& [from, to] : maps) {
        EXPECT_EQ(table[from], to) << std::hex << from;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
