// The GPT table in memory over a memory disk: the layout of a new table for both sector sizes,
// the entry edits and their refusals, the free records of the layout, the fallback of Load to
// the other copy with its log lines, damaged header fields and entries, and Write's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/util/little_endian.h"
#include "fdisk/ver2/gpt/gpt_partitions.h"
#include "fdisk/ver2/gpt/log.h"
#include "fdisk/ver2/scheme_constants.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/thrown_code.h"
#include "fdisk/ver2/testing/trace_log.h"

namespace Fdisk::Gpt {
namespace {
namespace CORVALEN_UNIT {

using Fdisk::Testing::MemoryDisk;
using Fdisk::Testing::ThrownCode;

// Sector numbers run from 0 to 4095, so the alternate header of a full-length region sits at 4095.
// The log texts expected further down spell that number out, so a change here must be carried
// there too.
constexpr uint64_t kSectors = 4096;

// A table made, given two partitions and written to a memory disk.
struct Disk {
    // Leaves a sound disk behind: the table object ends with the constructor and the tests work on
    // the bytes it wrote. With 512-byte sectors the usable range starts at 34, so the partitions
    // cover 34 to 133 and 234 to 333, with a gap of 100 free sectors between them that the overlap
    // case relies on.
    explicit Disk(uint32_t sectorSize = 512, uint64_t sectors = kSectors)
        : memory(sectors, sectorSize) {
        GptPartitions table(memory, 1, 0xFFFFFFFF);
        EXPECT_TRUE(table.Create().IsEmpty());
        const uint64_t first = table.GetFirstUsable();
        a = table.CreateEntry(first, 100, kBasicDataType, u"first");
        b = table.CreateEntry(first + 200, 100, kEfiSystemType, u"second");
        table.Write();
        last = memory.GetLastSector();
        arraySectors = table.GetArraySectors();
    }

    uint32_t Size() const { return memory.GetSectorSize(); }
    // The pointer leads straight into the bytes of the memory disk, so a test can damage a sector
    // without going through IoOp.
    uint8_t* Sector(uint64_t lba) { return memory.Bytes().data() + lba * Size(); }
    GptHeader HeaderAt(uint64_t lba) {
        GptHeader header;
        std::copy_n(Sector(lba), GptHeader::kSize, header.Bytes().begin());
        return header;
    }
    // Puts a header back with a checksum that fits it, so that only its fields are wrong.
    void PutHeader(uint64_t lba, GptHeader header) {
        std::vector<uint8_t> sector(Size(), 0);
        std::copy(header.Bytes().begin(), header.Bytes().end(), sector.begin());
        // The checksum is taken over kSize bytes whatever the HeaderSize field says. That still
        // suits the cases with sizes 91 and 513, because ReadHeader refuses such a size before it
        // computes any checksum. The sector still carries the old checksum at this point, just as
        // ReadHeader passes a sector with the stored one in it.
        header.SetHeaderCrc(HeaderCrc(sector.data(), GptHeader::kSize));
        std::copy(header.Bytes().begin(), header.Bytes().end(), Sector(lba));
    }
    // Changes the header at lba and seals it again.
    void Patch(uint64_t lba, const std::function<void(GptHeader&)>& change) {
        GptHeader header = HeaderAt(lba);
        change(header);
        PutHeader(lba, header);
    }
    // Changes an entry of the array that the header at lba points to and seals both.
    void PatchEntry(uint64_t lba, size_t index, const std::function<void(GptEntry&)>& change) {
        // The array is found through the header's own entry location, so the same call works for
        // the primary copy at sector 1 and for the backup at the last sector.
        GptHeader header = HeaderAt(lba);
        uint8_t* array = Sector(header.GetEntryLba());
        GptEntry entry;
        std::copy_n(array + index * GptEntry::kSize, GptEntry::kSize, entry.Bytes().begin());
        change(entry);
        std::copy(entry.Bytes().begin(), entry.Bytes().end(), array + index * GptEntry::kSize);
        // The order matters: the array checksum is a header field, so it has to be set before
        // PutHeader computes the header checksum over it. In the other order ReadHeader would
        // refuse the header and the changed entry would not be looked at.
        header.SetArrayCrc(Crc32(array, header.GetArrayBytes()));
        PutHeader(lba, header);
    }
    // Hands back the table even when Load fails, so the caller has to look at error first. The
    // table keeps using this disk's memory as its device, therefore the Disk must outlive it.
    GptPartitions Loaded(Error& error) {
        GptPartitions table(memory, 1, 0xFFFFFFFF);
        error = table.Load();
        return table;
    }

    MemoryDisk memory;
    // The GUIDs that CreateEntry returned, a for the partition at the lower sectors and b for the
    // higher one. Tests use them to find the entries again after a Load.
    Common::Guid a{};
    Common::Guid b{};
    uint64_t last = 0;
    // Length of one partition array in sectors: 32 for 512-byte sectors and 4 for 4096-byte ones.
    uint64_t arraySectors = 0;
};

// Copies each UTF-16 unit into one char, which keeps the text intact for ASCII lines such as those
// Load logs.
std::vector<std::string> Lines(const Fdisk::Testing::TraceLog& log) {
    std::vector<std::string> lines;
    for (const std::u16string& text : log.Texts(kLogCategory))
        lines.emplace_back(text.begin(), text.end());
    return lines;
}

TEST(GptPartitions, CreateLaysOutANewTableForEachSectorSize) {
    struct Case {
        uint32_t sectorSize;
        uint64_t firstUsable;
        uint64_t reserve;  // sectors between last usable and the last sector
        uint64_t arraySectors;
    };
    // The array takes 128 * 128 = 16384 bytes, which is 32 sectors of 512 or 4 of 4096. The first
    // usable sector follows sector 0, the header and the array: 2 + 32 = 34, or 2 + 4 = 6. At the
    // end the backup array and header need one sector more than the array, 33 or 5, so the last
    // usable sector is 4062 or 4090.
    for (const Case& c : {Case{512, 34, 33, 32}, Case{4096, 6, 5, 4}}) {
        MemoryDisk memory(kSectors, c.sectorSize);
        GptPartitions table(memory, 1, 0xFFFFFFFF);
        ASSERT_TRUE(table.Create().IsEmpty());
        const GptHeader& h = table.GetHeader();
        EXPECT_TRUE(h.HasSignature());
        EXPECT_EQ(h.GetRevision(), 0x00010000u);
        EXPECT_EQ(h.GetHeaderSize(), 92u);
        EXPECT_EQ(h.GetMyLba(), 1u);
        EXPECT_EQ(h.GetAlternateLba(), kSectors - 1);
        EXPECT_EQ(h.GetFirstUsableLba(), c.firstUsable);
        EXPECT_EQ(h.GetLastUsableLba(), kSectors - 1 - c.reserve);
        EXPECT_EQ(h.GetEntryLba(), 2u);
        EXPECT_EQ(h.GetEntryCount(), 128u);
        EXPECT_EQ(h.GetEntrySize(), 128u);
        EXPECT_NE(h.GetDiskGuid(), kNoType);
        EXPECT_EQ(table.GetArraySectors(), c.arraySectors);
        // A new table counts as changed, which is what makes the Write below put it on the disk.
        EXPECT_TRUE(table.IsModified());
        EXPECT_TRUE(table.GetLayout().size() == 1 &&
                    GptPartitions::IsFreeRecord(table.GetLayout()[0]));

        // Written and read back: the same header, and the backup copy mirrors it.
        table.Write();
        GptPartitions loaded(memory, 1, 0xFFFFFFFF);
        ASSERT_TRUE(loaded.Load().IsEmpty());
        EXPECT_EQ(loaded.GetHeader().Bytes(), table.GetHeader().Bytes());
        EXPECT_FALSE(loaded.IsModified());
        GptHeader backup;
        // The backup is read from the raw bytes because a successful Load exposes a header in its
        // primary form, even when it came from the alternate copy.
        std::copy_n(memory.Bytes().data() + (kSectors - 1) * c.sectorSize, 92,
                    backup.Bytes().begin());
        EXPECT_EQ(backup.GetMyLba(), kSectors - 1);
        EXPECT_EQ(backup.GetAlternateLba(), 1u);
        // The backup array ends right before its header: it starts at 4095 - 32 = 4063 or at 4095
        // - 4 = 4091. Both arrays have the same content, hence the equal array checksums.
        EXPECT_EQ(backup.GetEntryLba(), kSectors - 1 - c.arraySectors);
        EXPECT_EQ(backup.GetArrayCrc(), table.GetHeader().GetArrayCrc());
    }
}

TEST(GptPartitions, TheRegionRunsToTheLastSectorAndNeverPastIt) {
    MemoryDisk memory(kSectors);
    // The length counts from sector 1, so 4095 is the most this disk can hold. The value
    // 0x100000000 does not fit in 32 bits and would turn into 0 if it were narrowed before being
    // clipped; 4101 is just a little too long.
    for (const uint64_t length : {uint64_t{0xFFFFFFFF}, uint64_t{0x100000000}, kSectors + 5}) {
        GptPartitions table(memory, 1, length);
        EXPECT_EQ(table.GetRegionLength(), kSectors - 1) << length;
        ASSERT_TRUE(table.Create().IsEmpty());
        EXPECT_EQ(table.GetAlternateLba(), kSectors - 1);
    }
    GptPartitions shorter(memory, 1, 2000);
    ASSERT_TRUE(shorter.Create().IsEmpty());
    // A region shorter than the disk is kept as given, and its last sector is 1 + 2000 - 1 = 2000.
    EXPECT_EQ(shorter.GetAlternateLba(), 2000u);
}

TEST(GptPartitions, EntryEditsRefuseWhatTheTableCannotHold) {
    MemoryDisk memory(kSectors);
    GptPartitions table(memory, 1, 0xFFFFFFFF);
    ASSERT_TRUE(table.Create().IsEmpty());
    const uint64_t first = table.GetFirstUsable();
    const uint64_t last = table.GetLastUsable();
    // An entry ending exactly at the last usable sector fits; one sector more does not.
    EXPECT_EQ(ThrownCode([&] { (void)table.CreateEntry(last - 9, 11, kBasicDataType, u"x"); }),
              Codes::kBadPlace);
    // Created before the partition in the middle although it lies behind it. The checks by index
    // below therefore also show that GetEntries is ordered by first sector and not by creation.
    const Common::Guid end = table.CreateEntry(last - 9, 10, kBasicDataType, u"end");
    (void)table.CreateEntry(first + 100, 10, kBasicDataType, u"middle");
    struct Refused {
        const char* what;
        uint64_t start;
        uint64_t size;
    };
    // With the usable range starting at 34, the first case begins on sector 33, the last one of
    // the primary array. The overlap case covers first + 95 to first + 104 and meets the partition
    // at first + 100. In the last case start + size wraps to first - 1, so a plain comparison of
    // that sum with the end of the range would let it pass.
    const Refused refused[] = {
        {"over the primary array", first - 1, 10},
        {"over the header", 1, 10},
        {"over another partition", first + 95, 10},
        {"empty", first, 0},
        {"wrapping past the last sector number", first, ~0ull},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(
            ThrownCode([&] { (void)table.CreateEntry(r.start, r.size, kBasicDataType, u""); }),
            Codes::kBadPlace)
            << r.what;
        // The same places are tried as targets of a move, since MoveEntry must keep entries
        // disjoint and in range just as CreateEntry does.
        EXPECT_EQ(ThrownCode([&] { table.MoveEntry(end, r.start, r.size); }), Codes::kBadPlace)
            << r.what;
    }
    // None of the refused calls may have left a trace: still two entries, and the one at the end
    // has not moved.
    ASSERT_EQ(table.GetEntries().size(), 2u);
    EXPECT_EQ(table.GetEntries()[1].GetFirstLba(), last - 9);

    // An unknown GUID is refused by every entry operation.
    Common::Guid unknown{};
    unknown.bytes[0] = 1;
    const std::vector<std::function<void()>> operations = {
        [&] { table.DeleteEntry(unknown); },
        [&] { table.MoveEntry(unknown, first, 1); },
        [&] { table.SetEntryType(unknown, kEfiSystemType); },
        [&] { table.SetEntryName(unknown, u"x"); },
        [&] { table.SetEntryRequired(unknown, true); },
    };
    for (const auto& operation : operations)
        EXPECT_EQ(ThrownCode(operation), Codes::kNoEntry);

    // A required partition can be neither deleted nor moved; the table stays as it was.
    table.SetEntryRequired(end, true);
    EXPECT_EQ(ThrownCode([&] { table.DeleteEntry(end); }), Codes::kRequired);
    // The target, first to first + 9, is free and in range, so the refusal can come from the
    // required flag alone.
    EXPECT_EQ(ThrownCode([&] { table.MoveEntry(end, first, 10); }), Codes::kRequired);
    EXPECT_EQ(table.GetEntries()[1].GetFirstLba(), last - 9);
    table.SetEntryRequired(end, false);
    // Once the flag is cleared the same entry can move and grow in one call. It now lies before
    // the other partition, so it changes from index 1 to index 0.
    table.MoveEntry(end, first, 20);
    EXPECT_EQ(table.GetEntries()[0].GetFirstLba(), first);
    EXPECT_EQ(table.GetEntries()[0].GetLastLba(), first + 19);
    table.DeleteEntry(end);
    ASSERT_EQ(table.GetEntries().size(), 1u);
    EXPECT_EQ(table.GetEntries()[0].GetName(), u"middle");
}

TEST(GptPartitions, A128EntryArrayHoldsAtMost127Partitions) {
    MemoryDisk memory(kSectors);
    GptPartitions table(memory, 1, 0xFFFFFFFF);
    ASSERT_TRUE(table.Create().IsEmpty());
    // Single-sector partitions on every second sector, from 34 up to 34 + 2 * 126 = 286, so none
    // of them touch.
    for (uint64_t i = 0; i < 127; ++i)
        (void)table.CreateEntry(table.GetFirstUsable() + 2 * i, 1, kBasicDataType, u"p");
    // Sector 1000 is free and usable, which leaves the count as the reason for the refusal: the
    // limit is one below the 128 entries of the array.
    EXPECT_EQ(ThrownCode([&] { (void)table.CreateEntry(1000, 1, kBasicDataType, u"p"); }),
              Codes::kArrayFull);
    EXPECT_EQ(table.GetEntries().size(), 127u);
}

TEST(GptPartitions, AttributesAndNames) {
    MemoryDisk memory(kSectors);
    GptPartitions table(memory, 1, 0xFFFFFFFF);
    ASSERT_TRUE(table.Create().IsEmpty());
    const Common::Guid p = table.CreateEntry(100, 10, kBasicDataType, u"Basic data partition");
    EXPECT_EQ(table.GetEntries()[0].GetAttributes(), 0u);
    // Clearing the required flag keeps the type-specific bits 32 to 63.
    const uint64_t typeBits = 0x9000000000000000ull;
    table.SetEntryRequired(p, true);
    // The required flag is bit 0 of the attributes.
    EXPECT_EQ(table.GetEntries()[0].GetAttributes(), 1u);
    table.SetEntryName(p, u"Disk");
    EXPECT_EQ(table.GetEntries()[0].GetName(), u"Disk");
    // Four characters more than an entry can hold: the name field has room for 36 UTF-16 units,
    // and a longer name is cut instead of refused.
    const std::u16string longName(40, u'n');
    table.SetEntryName(p, longName);
    EXPECT_EQ(table.GetEntries()[0].GetName(), longName.substr(0, 36));
    table.SetEntryType(p, kEfiSystemType);
    EXPECT_EQ(table.GetEntries()[0].GetTypeGuid(), kEfiSystemType);

    // Type bits written by another tool survive a change of the required flag.
    table.Write();
    Disk disk;
    // Entry 0 is the partition a. PatchEntry seals the array and the header again, so Load accepts
    // the primary copy with these attributes and does not fall back to the backup, which lacks
    // them.
    disk.PatchEntry(1, 0, [&](GptEntry& e) { e.SetAttributes(typeBits | 1); });
    Error error;
    GptPartitions loaded = disk.Loaded(error);
    ASSERT_TRUE(error.IsEmpty());
    loaded.SetEntryRequired(disk.a, false);
    EXPECT_EQ(loaded.GetEntries()[0].GetAttributes(), typeBits);
}

TEST(GptPartitions, TheLayoutReportsGapsBetweenPartitionsButNoSingleSectorAtTheEnd) {
    MemoryDisk memory(kSectors);
    GptPartitions table(memory, 1, 0xFFFFFFFF);
    ASSERT_TRUE(table.Create().IsEmpty());
    const uint64_t first = table.GetFirstUsable();
    const uint64_t last = table.GetLastUsable();
    (void)table.CreateEntry(first + 10, 10, kBasicDataType, u"a");
    (void)table.CreateEntry(first + 21, 10, kBasicDataType, u"b");  // one free sector before
    (void)table.CreateEntry(first + 31, last - first - 31, kBasicDataType, u"c");  // one at end
    // With 34 and 4062 as the usable limits, the partitions cover 44 to 53, 55 to 64 and 65 to
    // 4061. The free records are 34 to 43 and the single sector 54. Sector 4062 is free as well
    // but gets no record, so a one-sector gap is reported between partitions and left out at the
    // end.
    std::vector<std::pair<uint64_t, uint64_t>> got;
    for (const GptEntry& e : table.GetLayout()) {
        got.emplace_back(e.GetFirstLba(), e.GetLastLba());
        if (GptPartitions::IsFreeRecord(e)) {
            EXPECT_EQ(e.GetName(), u"Free space");
        }
    }
    const std::vector<std::pair<uint64_t, uint64_t>> expected = {{first, first + 9},
                                                                 {first + 10, first + 19},
                                                                 {first + 20, first + 20},
                                                                 {first + 21, first + 30},
                                                                 {first + 31, last - 1}};
    EXPECT_EQ(got, expected);
}

TEST(GptPartitions, LoadTakesTheOtherCopyWhenOneIsDamaged) {
    struct Case {
        const char* what;
        std::function<void(Disk&)> damage;
        std::vector<std::string> lines;  // the lines after the first header's
    };
    // The trailing space belongs to the text Load logs. The number is regionStart_ + regionLength_
    // - 1 = 1 + 4095 - 1.
    const std::string alt = "Try to load Alternate Header from 4095 ";
    const std::string from = "try to loading Header from 1";
    // The star stands for the line ReadHeader logs once a signature is found, whose GUID differs
    // from run to run. Load reads the alternate header first, then the primary, and reads the
    // alternate a second time when it falls back, which gives the last star of those cases. A
    // zeroed header has no signature and so logs no such line: with a zeroed primary, the star
    // after the primary's line is already that second read of the alternate.
    const Case cases[] = {
        {"zeroed alternate header",
         [](Disk& d) { std::fill_n(d.Sector(d.last), 512, 0); },
         {alt, "Warning: alternate header damaged", from, "*"}},
        {"primary header with a bad checksum",
         [](Disk& d) { d.Sector(1)[20] ^= 1; },
         {alt, "*", from, "*", "Gpt crc corrupt!", "*",
          "Primary header damaged. using Alternate table."}},
        {"zeroed primary header",
         [](Disk& d) { std::fill_n(d.Sector(1), 512, 0); },
         {alt, "*", from, "*", "Primary header damaged. using Alternate table."}},
        {"primary array with a bad checksum",
         [](Disk& d) { d.Sector(2)[40] ^= 1; },
         {alt, "*", from, "*", "Gpt arrays crc corrupt!", "*",
          "Primary header damaged. using Alternate table."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Disk disk;
        const GptHeader original = disk.HeaderAt(1);
        // Taken before the damage, to be compared with the disk after the rewrite.
        std::vector<uint8_t> image = disk.memory.Bytes();
        c.damage(disk);
        // Started after the Disk is built, so that it collects the lines of Load and none from
        // creating the table.
        Fdisk::Testing::TraceLog log(kLogLevel);
        Error error;
        GptPartitions table = disk.Loaded(error);
        ASSERT_TRUE(error.IsEmpty());
        std::vector<std::string> lines = Lines(log);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix.
            if (c.lines[i] == "*")
                EXPECT_EQ(lines[i].rfind("Gpt Disk ", 0), 0u) << lines[i];
            else
                EXPECT_EQ(lines[i], c.lines[i]);
        }
        // The header in force is a primary header either way.
        EXPECT_EQ(table.GetHeader().GetMyLba(), 1u);
        // For a table taken from the alternate copy, Load swapped the two header locations and set
        // the array to the sector after the header, 1 + 1 = 2.
        EXPECT_EQ(table.GetHeader().GetEntryLba(), 2u);
        EXPECT_EQ(table.GetAlternateLba(), disk.last);
        EXPECT_EQ(table.GetHeader().GetDiskGuid(), original.GetDiskGuid());
        ASSERT_EQ(table.GetEntries().size(), 2u);
        EXPECT_EQ(table.GetEntries()[0].GetUniqueGuid(), disk.a);
        // Nothing was written by Load, and Write without a change writes nothing.
        const size_t requests = disk.memory.Requests().size();
        // Load leaves the table unmodified even after falling back, so the damaged copy stays on
        // the disk until an edit is made.
        table.Write();
        EXPECT_EQ(disk.memory.Requests().size(), requests);
        // The first change rewrites both copies: the disk is the original but for that change.
        table.SetEntryName(disk.b, u"second");
        table.Write();
        // The name set above is the one the entry already had. Setting it still counts as a
        // change, and the rewritten bytes match the undamaged image exactly, checksums included.
        EXPECT_EQ(disk.memory.Bytes(), image);
    }
}

TEST(GptPartitions, LoadFailsWhenNeitherCopyIsSound) {
    Disk disk;
    std::fill_n(disk.Sector(1), 512, 0);
    // Sector 4094 is the last of the backup array, which spans 4063 to 4094. The alternate header
    // itself stays sound, so this reaches the failure of ReadArray during the fallback, not that
    // of ReadHeader.
    disk.Sector(disk.last - 1)[0] ^= 1;  // the backup array
    const std::vector<uint8_t> image = disk.memory.Bytes();
    Error error;
    GptPartitions table = disk.Loaded(error);
    EXPECT_EQ(error.GetCode(), Codes::kNoTable);
    EXPECT_EQ(disk.memory.Bytes(), image);
}

// Header fields a Write would trust, each sealed with a fitting checksum: the copy is damaged
// and Load takes the other one.
TEST(GptPartitions, HeaderFieldsOutOfBoundsMakeADamagedCopy) {
    struct Case {
        const char* what;
        std::function<void(GptHeader&, const Disk&)> change;
    };
    // Some of the numbers behind the cases: an array starting at 4085 would end at 4116, past
    // sector 4095; a range starting at 20 meets the primary array in sectors 2 to 33; a range
    // ending at 4093 meets the backup array in 4063 to 4094; a backwards range ends at 33 and
    // starts at 34.
    const Case cases[] = {
        {"header size below 92", [](GptHeader& h, const Disk&) { h.SetHeaderSize(91); }},
        {"header size above the sector", [](GptHeader& h, const Disk&) { h.SetHeaderSize(513); }},
        {"entries of 256 bytes",
         [](GptHeader& h, const Disk&) {
             // 64 entries of 256 bytes make the same 16384 bytes as 128 of 128, so the array's
             // extent stays valid and the entry size is the one thing wrong.
             h.SetEntrySize(256);
             h.SetEntryCount(64);
         }},
        {"an array of 2^32 entries",
         [](GptHeader& h, const Disk&) { h.SetEntryCount(0xFFFFFFFF); }},
        {"an array over the header", [](GptHeader& h, const Disk&) { h.SetEntryLba(1); }},
        {"an array over sector 0", [](GptHeader& h, const Disk&) { h.SetEntryLba(0); }},
        {"an array past the disk", [](GptHeader& h, const Disk& d) { h.SetEntryLba(d.last - 10); }},
        {"a header that is elsewhere", [](GptHeader& h, const Disk&) { h.SetMyLba(7); }},
        {"an alternate past the disk",
         [](GptHeader& h, const Disk& d) { h.SetAlternateLba(d.last + 1); }},
        {"a usable range over the array",
         [](GptHeader& h, const Disk&) { h.SetFirstUsableLba(20); }},
        {"a usable range over the backup array",
         [](GptHeader& h, const Disk& d) { h.SetLastUsableLba(d.last - 2); }},
        {"a usable range past the disk",
         [](GptHeader& h, const Disk& d) { h.SetLastUsableLba(d.last + 100); }},
        {"a usable range that runs backwards",
         [](GptHeader& h, const Disk&) { h.SetLastUsableLba(h.GetFirstUsableLba() - 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Disk disk;
        const std::vector<uint8_t> image = disk.memory.Bytes();
        disk.Patch(1, [&](GptHeader& h) { c.change(h, disk); });
        Fdisk::Testing::TraceLog log(kLogLevel);
        Error error;
        GptPartitions table = disk.Loaded(error);
        ASSERT_TRUE(error.IsEmpty());
        const std::vector<std::string> lines = Lines(log);
        EXPECT_EQ(lines.back(), "Primary header damaged. using Alternate table.");
        // The value comes from the backup copy. It would be 20 in the case that changes this field
        // if the damaged header had been used.
        EXPECT_EQ(table.GetHeader().GetFirstUsableLba(), 34u);
        EXPECT_EQ(table.GetEntries().size(), 2u);
        // The same damage on both copies: no table, and nothing written.
        disk.Patch(disk.last, [&](GptHeader& h) {
            // The changes are written with the primary header in mind, so some values are replaced
            // by ones that are wrong for the header at the last sector: its own location becomes
            // 4094 instead of 4095, and its alternate location becomes 0.
            const uint64_t mine = h.GetMyLba();
            c.change(h, disk);
            if (h.GetMyLba() == 7)
                h.SetMyLba(mine - 1);
            if (h.GetAlternateLba() == disk.last + 1)
                h.SetAlternateLba(0);
            // An array at sector 1 does not cover the alternate header, so it would get through
            // the field checks there. Starting it at the last sector puts it over this header and
            // past the end of the disk.
            if (h.GetEntryLba() == 1)
                h.SetEntryLba(disk.last);
        });
        const std::vector<uint8_t> damaged = disk.memory.Bytes();
        GptPartitions none = disk.Loaded(error);
        EXPECT_EQ(error.GetCode(), Codes::kNoTable);
        EXPECT_EQ(disk.memory.Bytes(), damaged);
        (void)image;
    }
}

// A copy is taken only when every sector the next Write puts a header or an array on lies on the
// disk, past sector 0, outside the usable range and clear of the other headers and arrays: the
// backup array goes right before the alternate header, and a primary header made from the
// alternate copy has its array right after it. Each case is sealed with a fitting checksum.
TEST(GptPartitions, CopiesWhoseWriteWouldMeetSectorZeroOrThePartitionsAreDamaged) {
    struct Case {
        const char* what;
        std::function<void(Disk&)> damage;
        bool loads;  // the other copy is sound
    };
    // The array has 32 sectors. With the alternate header at 32 the backup array would start at 32
    // - 32 = 0. With 33 it would cover 1 to 32, and so the primary header at 1 and most of the
    // primary array in 2 to 33.
    const Case cases[] = {
        {"a primary whose backup array would cover sectors 0 and 1",
         [](Disk& d) { d.Patch(1, [&](GptHeader& h) { h.SetAlternateLba(d.arraySectors); }); },
         true},
        {"a primary whose backup copy would lie over its own header and array",
         [](Disk& d) { d.Patch(1, [&](GptHeader& h) { h.SetAlternateLba(d.arraySectors + 1); }); },
         true},
        {"an alternate read from elsewhere whose backup array would lie in the usable range",
         [](Disk& d) {
             std::fill_n(d.Sector(1), d.Size(), 0);
             // Sector 2 still holds the intact primary array, which has the checksum this header
             // expects, so the array would be accepted. What makes the copy unusable is the range
             // 34 to 4094: it takes in 4063 to 4094, where the next Write would put the backup
             // array.
             d.Patch(d.last, [&](GptHeader& h) {
                 h.SetEntryLba(2);
                 h.SetLastUsableLba(d.last - 1);
             });
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Disk disk;
        c.damage(disk);
        const std::vector<uint8_t> damaged = disk.memory.Bytes();
        Fdisk::Testing::TraceLog log(kLogLevel);
        Error error;
        GptPartitions table = disk.Loaded(error);
        EXPECT_EQ(disk.memory.Bytes(), damaged);
        if (!c.loads) {
            EXPECT_EQ(error.GetCode(), Codes::kNoTable);
            continue;
        }
        ASSERT_TRUE(error.IsEmpty());
        EXPECT_EQ(Lines(log).back(), "Primary header damaged. using Alternate table.");
        // The location comes from the alternate copy, not from the 32 or 33 in the patched primary
        // header.
        EXPECT_EQ(table.GetAlternateLba(), disk.last);
        // The rewrite mends the primary copy and leaves sector 0 alone.
        table.SetEntryName(disk.b, u"second");
        table.Write();
        EXPECT_TRUE(std::all_of(disk.Sector(0), disk.Sector(1), [](uint8_t b) { return b == 0; }));
        // A fresh Load of what was just written shows that the result on disk is a sound table,
        // not merely the state held in memory.
        const GptPartitions again = disk.Loaded(error);
        EXPECT_TRUE(error.IsEmpty());
        EXPECT_EQ(again.GetHeader().GetMyLba(), 1u);
        EXPECT_EQ(again.GetAlternateLba(), disk.last);
    }
}

TEST(GptPartitions, EntriesThatRunBackwardsOverlapOrLeaveTheUsableRangeMakeADamagedCopy) {
    struct Case {
        const char* what;
        std::function<void(GptEntry&, const Disk&)> change;
    };
    // Entry 0 covers 34 to 133 and the next one starts at 234. The changes give a last sector of
    // 33, then 133 + 150 = 283, a first sector of 10 below the limit of 34, and a last sector of
    // 4075 above the limit of 4062.
    const Case cases[] = {
        {"running backwards", [](GptEntry& e, const Disk&) { e.SetLastLba(e.GetFirstLba() - 1); }},
        {"overlapping the next",
         [](GptEntry& e, const Disk&) { e.SetLastLba(e.GetLastLba() + 150); }},
        {"before the usable range", [](GptEntry& e, const Disk&) { e.SetFirstLba(10); }},
        {"past the usable range", [](GptEntry& e, const Disk& d) { e.SetLastLba(d.last - 20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Disk disk;
        disk.PatchEntry(1, 0, [&](GptEntry& e) { c.change(e, disk); });
        Fdisk::Testing::TraceLog log(kLogLevel);
        Error error;
        GptPartitions table = disk.Loaded(error);
        ASSERT_TRUE(error.IsEmpty());
        const std::vector<std::string> lines = Lines(log);
        ASSERT_GE(lines.size(), 3u);
        // Two lines follow this one: the header line of the alternate copy, which is read again,
        // and the notice that the alternate table is used.
        EXPECT_EQ(lines[lines.size() - 3], "Gpt partition entries out of range!");
        ASSERT_EQ(table.GetEntries().size(), 2u);
        // The length of 100 sectors is that of the undamaged entry in the backup array.
        EXPECT_EQ(table.GetEntries()[0].GetLastLba(), table.GetEntries()[0].GetFirstLba() + 99);
        // No free record of the layout covers a partition.
        const std::vector<GptEntry> layout = table.GetLayout();
        // Each record has to start after the previous one ends, for partitions and free records
        // alike.
        for (size_t i = 1; i < layout.size(); ++i)
            EXPECT_GT(layout[i].GetFirstLba(), layout[i - 1].GetLastLba());
    }
}

TEST(GptPartitions, WriteFailuresAreThrownAndTheTableStaysChanged) {
    // Each round lets one more write through before the failure, so the error strikes the first,
    // second, third and fourth write in turn. Every round starts from a fresh Disk, since the
    // writes that passed have changed the bytes.
    for (int failing = 0; failing < 4; ++failing) {
        Disk disk;
        // The writes before the failing one pass.
        MemoryDisk& memory = disk.memory;
        // Forwards each request to the memory disk except for a single write. It holds a
        // reference, so the memory disk has to outlive it.
        struct Failing : SimpleDisk {
            Failing(MemoryDisk& inner, int after) : inner(inner), after(after) {
                // The sector size and last sector are taken over from the inner disk, as Load
                // reads both from the device it is given.
                SetSectorSize(inner.GetSectorSize());
                SetLastSector(inner.GetLastSector());
            }
            Fdisk::Error IoOp(int32_t op, uint64_t first, void* buffer, uint64_t count) override {
                // The counter goes down for writes alone, because the left operand stops the
                // evaluation for other operations; the reads of Load do not use it up. With after
                // at 2 the first two writes pass and the third fails. The counter is negative from
                // then on, so later writes would pass again.
                if (op == kWrite && after-- == 0)
                    return Fdisk::Error(0x7E57000000000777ull, 0x1234);
                return inner.IoOp(op, first, buffer, count);
            }
            MemoryDisk& inner;
            int after;
        } device(memory, failing);
        GptPartitions over(device, 1, 0xFFFFFFFF);
        ASSERT_TRUE(over.Load().IsEmpty());
        over.SetEntryName(disk.a, u"renamed");
        try {
            over.Write();
            ADD_FAILURE() << "no error at write " << failing;
        } catch (const Error& thrown) {
            EXPECT_EQ(thrown.GetCode(), 0x1234u);
            // The device's error is kept as the cause, while the thrown error carries the same
            // code, so a caller can read the code without following the chain.
            EXPECT_EQ(thrown.GetCause().GetCode(), 0x1234u);
        }
        // The changed state must survive the failure; if it were cleared, the next Write would do
        // nothing and the half-written disk would stay as it is.
        EXPECT_TRUE(over.IsModified());
    }
}

TEST(GptPartitions, TheRemoverErasesBothHeadersOnly) {
    for (const uint32_t sectorSize : {512u, 4096u}) {
        Disk disk(sectorSize);
        Error error;
        GptPartitions table = disk.Loaded(error);
        ASSERT_TRUE(error.IsEmpty());
        // Expected result: the image as it is now with sector 1 and the last sector zeroed. The
        // arrays, the partitions' sectors and sector 0 keep their bytes.
        std::vector<uint8_t> expected = disk.memory.Bytes();
        std::fill_n(expected.begin() + sectorSize, sectorSize, 0);
        std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(disk.last * sectorSize),
                    sectorSize, 0);
        GptPartitionsRemover remover(table);
        std::unique_ptr<GptPartitions> clone = remover.Clone();
        // No edit comes before this call, yet it writes, unlike Write on a table that was just
        // loaded. The object returned by Clone does the erasing through the ordinary Write call.
        clone->Write();
        EXPECT_EQ(disk.memory.Bytes(), expected);
        // With both signatures gone neither copy can be taken, even though both arrays are still
        // on the disk.
        GptPartitions gone = disk.Loaded(error);
        EXPECT_EQ(error.GetCode(), Codes::kNoTable);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Gpt
