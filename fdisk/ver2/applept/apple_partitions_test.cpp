// The Apple partition map in memory: a new map's shape, loads of damaged maps, every edit with
// its free-entry bookkeeping, the capacity bound, and writes.
#include "fdisk/ver2/applept/apple_partitions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fdisk/ver2/testing/sparse_disk.h"
#include "fdisk/ver2/testing/thrown_code.h"

namespace Fdisk::ApplePT {
namespace {
namespace CORVALEN_UNIT {

using Testing::SparseDisk;

// A disk of sparse sectors with the usual 63 sectors per track.
class Disk : public SparseDisk {
public:
    // The 63 sectors per track become the length of the map's own entry and the capacity in
    // Create, so with this disk free space begins at block 64.
    explicit Disk(uint64_t sectors) : SparseDisk(sectors, 512, Geometry{63, 15, 0}) {}
    // Puts bytes at a byte offset of the disk (inside one sector).
    void Patch(size_t offset, const std::vector<uint8_t>& bytes) {
        // The sector is fetched, changed and put back whole, so its other bytes survive. Offset
        // 516, for instance, is byte 4 of sector 1. The bytes must end within the sector, as the
        // copy does not carry on into the next one.
        std::vector<uint8_t> sector = Get(offset / 512);
        std::copy(bytes.begin(), bytes.end(),
                  sector.begin() + static_cast<std::ptrdiff_t>(offset % 512));
        Put(offset / 512, sector);
    }
    // Reads the raw record from the disk without Load, so a test can see exactly what Write put
    // into a sector.
    MapEntry EntryAt(uint64_t sector) const {
        MapEntry e;
        std::memcpy(e.Bytes().data(), Get(sector).data(), MapEntry::kSize);
        return e;
    }
};
using Testing::ThrownCode;

// Well above 0x40000 blocks, so the large free entry left behind small partitions is named
// "Extra".
constexpr uint64_t kSectors = 0x100000;  // 512 MiB of 512-byte sectors
constexpr uint64_t kFreeFirst = 64;

// The parts of an entry that most tests compare. Status, data length and entry count are left out,
// so tests that care about them check them separately.
struct Shape {
    uint64_t first;
    uint64_t length;
    std::string type;
    std::string name;
    bool operator==(const Shape&) const = default;
};

// Lets GoogleTest print a readable shape when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Shape& s) {
    return out << "{" << s.first << "," << s.length << "," << s.type << "," << s.name << "}";
}

std::string TypeText(const MapEntry& e) {
    const ApplePartitionType type = e.GetType();
    // strnlen stops at the end of the field, since a type that fills it has no terminating zero.
    return std::string(type.Bytes().data(), strnlen(type.Bytes().data(), type.Bytes().size()));
}

// Lists the entries in map order, not sorted by block, so comparing shapes also checks which slot
// each entry ended up in.
std::vector<Shape> ShapeOf(const ApplePartitionsBase& map) {
    std::vector<Shape> shape;
    for (const MapEntry& e : map.GetLayout())
        shape.push_back({e.GetFirst(), e.GetLength(), TypeText(e), e.GetName()});
    return shape;
}

class AppleMap : public ::testing::Test {
protected:
    // Each test starts with a new map in memory. The disk stays untouched until a test calls
    // Write.
    AppleMap() : disk(kSectors), map(disk) { EXPECT_TRUE(map.Create().IsEmpty()); }
    void Add(uint64_t first, uint64_t length, const char* name = "p") {
        map.AddEntry(MakeEntry(first, length, 0x7F, kHFS, name));
    }
    // Declared before map because map keeps a pointer to it: members are built in this order and
    // destroyed in reverse.
    Disk disk;
    ApplePartitionsSafe map;
};

TEST_F(AppleMap, NewMapHoldsItsOwnEntryAndOneFreeEntry) {
    EXPECT_EQ(ShapeOf(map), (std::vector<Shape>{{1, 63, "Apple_partition_map", "Apple"},
                                                {64, kSectors - 64, "Apple_Free", "Extra"}}));
    EXPECT_EQ(map.GetLayout()[0].GetStatus(), kMapStatus);
    EXPECT_EQ(map.GetLayout()[0].GetDataLength(), 63u);
    EXPECT_EQ(map.GetLayout()[1].GetStatus(), kExtraStatus);
    // One slot for each of the 63 blocks from 1 to 63.
    EXPECT_EQ(map.GetCapacity(), 63u);
    map.Write();
    ApplePartitionsSafe loaded(disk);
    ASSERT_TRUE(loaded.Load().IsEmpty());
    // Writing and loading must be inverse to each other, including the map order and the names
    // given to free entries.
    EXPECT_EQ(ShapeOf(loaded), ShapeOf(map));
    EXPECT_EQ(loaded.GetBlockSize(), 512u);
    EXPECT_EQ(loaded.GetBlockCount(), kSectors);
    EXPECT_EQ(loaded.GetCapacity(), 63u);
    // Block 0: "ER", the block size and the block count, big-endian, and zeros after 26 bytes.
    const std::vector<uint8_t> sector0 = disk.Get(0);
    const std::vector<uint8_t> head(sector0.begin(), sector0.begin() + 8);
    // Bytes 2 and 3 give 0x0200 = 512, and bytes 4 to 7 give 0x00100000 = kSectors.
    EXPECT_EQ(head, (std::vector<uint8_t>{0x45, 0x52, 0x02, 0x00, 0x00, 0x10, 0x00, 0x00}));
    for (size_t i = Block0::kSize; i < 512; ++i)
        ASSERT_EQ(sector0[i], 0) << i;
}

TEST_F(AppleMap, AddAtTheStartOfAFreeEntryTakesItsPlace) {
    // The partition starts where the free entry does, so it replaces it in slot 1, and the
    // remainder from 64 + 100 = 164 on is appended.
    Add(kFreeFirst, 100);
    EXPECT_EQ(ShapeOf(map), (std::vector<Shape>{{1, 63, "Apple_partition_map", "Apple"},
                                                {64, 100, "Apple_HFS", "p"},
                                                {164, kSectors - 164, "Apple_Free", "Extra"}}));
}

TEST_F(AppleMap, AddInTheMiddleAppendsThePartitionAndTheRemainder) {
    // The free part in front keeps slot 1 with 1000 - 64 = 936 blocks. That is below the limit for
    // "Extra", so it loses its name, while the appended remainder gets it.
    Add(1000, 100);
    EXPECT_EQ(ShapeOf(map), (std::vector<Shape>{{1, 63, "Apple_partition_map", "Apple"},
                                                {64, 936, "Apple_Free", ""},
                                                {1000, 100, "Apple_HFS", "p"},
                                                {1100, kSectors - 1100, "Apple_Free", "Extra"}}));
}

TEST_F(AppleMap, FreeEntriesAreNamedBySize) {
    struct Case {
        uint64_t remainder;
        const char* name;
        uint32_t status;
    };
    // The two sizes on either side of the limit: 0x40000 blocks are still unnamed, one more makes
    // the entry "Extra".
    for (const Case c : {Case{0x40000, "", 0}, Case{0x40001, "Extra", 0x33}}) {
        ApplePartitionsSafe fresh(disk);
        ASSERT_TRUE(fresh.Create().IsEmpty());
        // The length is chosen so that the partition ends at kSectors - c.remainder, which leaves
        // exactly that many free blocks as the last entry.
        fresh.AddEntry(MakeEntry(kFreeFirst, kSectors - kFreeFirst - c.remainder, 0, kHFS, "x"));
        const MapEntry rest = fresh.GetLayout().back();
        EXPECT_EQ(rest.GetLength(), c.remainder);
        EXPECT_EQ(rest.GetName(), c.name);
        EXPECT_EQ(rest.GetStatus(), c.status);
    }
}

TEST_F(AppleMap, AddRefusals) {
    Add(1000, 100);
    struct Case {
        uint64_t first;
        uint64_t length;
        uint32_t code;
    };
    const std::vector<Shape> before = ShapeOf(map);
    // In turn: a range starting inside the partition at 1000, one ending a block past the disk,
    // one inside the map's own entry [1, 64), and one that is empty. The first three are held by
    // no free entry.
    for (const Case c : {Case{1050, 100, Codes::kNoEntry}, Case{kSectors - 10, 11, Codes::kNoEntry},
                         Case{10, 10, Codes::kNoEntry}, Case{2000, 0, Codes::kNoRoom}}) {
        EXPECT_EQ(ThrownCode([&] { Add(c.first, c.length); }), c.code) << c.first;
        EXPECT_EQ(ShapeOf(map), before);
    }
    // MakeEntry refuses these itself, before a map is involved; 2^32 is the smallest value that no
    // longer fits.
    EXPECT_EQ(ThrownCode([&] { (void)MakeEntry(1ull << 32, 1, 0, kHFS, ""); }), Codes::kTooLarge);
    EXPECT_EQ(ThrownCode([&] { (void)MakeEntry(1, 1ull << 32, 0, kHFS, ""); }), Codes::kTooLarge);
}

TEST_F(AppleMap, DeleteBetweenTwoFreeEntriesLeavesOneFreeEntry) {
    Add(1000, 100);
    // The free entries [64, 1000) and [1100, kSectors) merge with the freed blocks. The one in
    // front keeps its slot, and its new size brings "Extra" back.
    map.DeleteEntry(1000);
    EXPECT_EQ(ShapeOf(map), (std::vector<Shape>{{1, 63, "Apple_partition_map", "Apple"},
                                                {64, kSectors - 64, "Apple_Free", "Extra"}}));
}

TEST_F(AppleMap, DeleteWithoutFreeNeighboursBecomesFree) {
    Add(64, 100, "a");
    Add(164, 100, "b");
    Add(264, 100, "c");
    // The entries at 64 and 264 are partitions, so there is nothing to merge with: slot 2 turns
    // free in place, and its name and the status 0x7F set by Add are cleared.
    map.DeleteEntry(164);
    EXPECT_EQ(ShapeOf(map)[2], (Shape{164, 100, "Apple_Free", ""}));
    EXPECT_EQ(map.GetLayout()[2].GetStatus(), 0u);
}

TEST_F(AppleMap, DeleteRefusals) {
    // Ends exactly at kSectors, where no further entry can start.
    Add(kSectors - 100, 100);
    const std::vector<Shape> before = ShapeOf(map);
    // No entry starts behind the last one of the disk.
    EXPECT_EQ(ThrownCode([&] { map.DeleteEntry(kSectors - 100); }), Codes::kNoEntry);
    // Block 77 lies inside the free entry but is not where an entry starts, and entries are found
    // only by their first block.
    EXPECT_EQ(ThrownCode([&] { map.DeleteEntry(77); }), Codes::kNoEntry);
    // The map's own entry holds the map.
    EXPECT_EQ(ThrownCode([&] { map.DeleteEntry(1); }), Codes::kFirstPosition);
    EXPECT_EQ(ShapeOf(map), before);
}

TEST_F(AppleMap, EditsStopAtTheCapacity) {
    // 63 slots: the map, then partitions of 10 blocks from block 64 on, each appended with the
    // remainder behind it, until one slot is left.
    for (uint64_t i = 0; map.GetLayout().size() < 62; ++i)
        Add(kFreeFirst + 10 * i, 10);
    // The new map has 2 entries and each round adds one, so 60 partitions fill blocks 64 to 663
    // and the free tail starts at 664.
    ASSERT_EQ(map.GetLayout().size(), 62u);
    const uint64_t tail = map.GetLayout().back().GetFirst();
    // A split in the middle appends two entries: refused, and nothing changes.
    const std::vector<Shape> before = ShapeOf(map);
    // 62 entries plus two would make 64, one more than the 63 slots.
    EXPECT_EQ(ThrownCode([&] { Add(tail + 100, 10); }), Codes::kMapFull);
    EXPECT_EQ(ShapeOf(map), before);
    // At the start of the free entry it appends one: the last slot.
    Add(tail, 10);
    ASSERT_EQ(map.GetLayout().size(), 63u);
    // Again an append is needed, which would make 64 entries, although there is plenty of free
    // space on the disk.
    EXPECT_EQ(ThrownCode([&] { Add(tail + 10, 10); }), Codes::kMapFull);
    // Filling the rest exactly appends nothing.
    Add(tail + 10, kSectors - tail - 10);
    EXPECT_EQ(map.GetLayout().size(), 63u);
    map.Write();
    ApplePartitionsSafe loaded(disk);
    // A full map uses sectors 1 to 63, and a count equal to the number of slots must still be
    // accepted by Load.
    ASSERT_TRUE(loaded.Load().IsEmpty());
    EXPECT_EQ(ShapeOf(loaded), ShapeOf(map));
}

TEST_F(AppleMap, MovesTakeRoomFromNeighboursOrFromOneFreeEntry) {
    struct Case {
        const char* what;
        uint64_t first;
        uint64_t length;
        std::vector<Shape> expected;
    };
    const uint64_t rest = kSectors - 2000;
    // Each case starts from the map's entry, free [64, 1000), p [1000, 1100), free [1100, 1500), q
    // [1500, 2000) and the free rest, and moves p. The first three stay within [64, 1500), so only
    // the two free neighbours change, and both vanish when p fills that gap. The last one leaves
    // it: [64, 1500) becomes one free entry, p keeps its slot in the map order, and the far free
    // entry is split around [5000, 5100).
    const std::vector<Case> cases = {
        {"grow behind",
         1000,
         200,
         {{1, 63, "Apple_partition_map", "Apple"},
          {64, 936, "Apple_Free", ""},
          {1000, 200, "Apple_HFS", "p"},
          {1200, 300, "Apple_Free", ""},
          {1500, 500, "Apple_HFS", "q"},
          {2000, rest, "Apple_Free", "Extra"}}},
        {"shift left",
         900,
         100,
         {{1, 63, "Apple_partition_map", "Apple"},
          {64, 836, "Apple_Free", ""},
          {900, 100, "Apple_HFS", "p"},
          {1000, 500, "Apple_Free", ""},
          {1500, 500, "Apple_HFS", "q"},
          {2000, rest, "Apple_Free", "Extra"}}},
        {"fill the gap",
         64,
         1436,
         {{1, 63, "Apple_partition_map", "Apple"},
          {64, 1436, "Apple_HFS", "p"},
          {1500, 500, "Apple_HFS", "q"},
          {2000, rest, "Apple_Free", "Extra"}}},
        {"into the far free entry",
         5000,
         100,
         {{1, 63, "Apple_partition_map", "Apple"},
          {64, 1436, "Apple_Free", ""},
          {5000, 100, "Apple_HFS", "p"},
          {1500, 500, "Apple_HFS", "q"},
          {2000, 3000, "Apple_Free", ""},
          {5100, kSectors - 5100, "Apple_Free", "Extra"}}},
    };
    for (const Case& c : cases) {
        ApplePartitionsSafe m(disk);
        ASSERT_TRUE(m.Create().IsEmpty());
        m.AddEntry(MakeEntry(1000, 100, 0, kHFS, "p"));
        m.AddEntry(MakeEntry(1500, 500, 0, kHFS, "q"));
        m.Move(1000, c.first, c.length);
        EXPECT_EQ(ShapeOf(m), c.expected) << c.what;
        // Every block of the disk is in exactly one entry.
        uint64_t covered = 0;
        for (const Shape& s : ShapeOf(m))
            covered += s.length;
        // Block 0 belongs to no entry, so the lengths add up to one less than the disk.
        EXPECT_EQ(covered, kSectors - 1) << c.what;
    }
}

TEST_F(AppleMap, FailedMovesChangeNothing) {
    Add(1000, 100, "p");
    Add(1500, 500, "q");
    struct Case {
        uint64_t oldFirst;
        uint64_t first;
        uint64_t length;
        uint32_t code;
    };
    const std::vector<Shape> before = ShapeOf(map);
    // In turn: p would run into q at 1500, p would cover the map's own entry, the range ends past
    // the disk, the length is zero, no entry starts at 1001, the first block needs more than 32
    // bits, and the map's own entry is not movable.
    for (const Case c :
         {Case{1000, 1400, 200, Codes::kOverlap}, Case{1000, 1, 10, Codes::kOverlap},
          Case{1000, kSectors - 10, 20, Codes::kNoRoom}, Case{1000, 1000, 0, Codes::kNoRoom},
          Case{1001, 1000, 10, Codes::kNoEntry}, Case{1000, 1ull << 32, 10, Codes::kTooLarge},
          Case{1, 1, 100, Codes::kFirstPosition}}) {
        EXPECT_EQ(ThrownCode([&] { map.Move(c.oldFirst, c.first, c.length); }), c.code)
            << c.first << " " << c.length;
        // The refusals come at different points of Move, and none of them may leave a partly
        // edited map.
        EXPECT_EQ(ShapeOf(map), before);
    }
}

TEST_F(AppleMap, SetNumberReordersAndKeepsTheMapFirst) {
    Add(1000, 100, "p");
    // The order before is map, free, p, free. Moving p to position 1 pushes the first free entry
    // back by one, while the blocks stay the same.
    map.SetNumber(1000, 1);
    EXPECT_EQ(ShapeOf(map)[1], (Shape{1000, 100, "Apple_HFS", "p"}));
    // Taking p out leaves three entries, so 3 is the last valid position and puts it at the end.
    // Position 4 is refused below.
    map.SetNumber(1000, 3);
    EXPECT_EQ(ShapeOf(map)[3], (Shape{1000, 100, "Apple_HFS", "p"}));
    EXPECT_EQ(ThrownCode([&] { map.SetNumber(1000, 0); }), Codes::kFirstPosition);
    EXPECT_EQ(ThrownCode([&] { map.SetNumber(1, 2); }), Codes::kFirstPosition);
    EXPECT_EQ(ThrownCode([&] { map.SetNumber(1000, 4); }), Codes::kNoEntry);
    EXPECT_EQ(ShapeOf(map)[3], (Shape{1000, 100, "Apple_HFS", "p"}));
}

TEST_F(AppleMap, NameStatusAndTypeChangeOneField) {
    Add(1000, 100, "p");
    map.SetName(1000, "a name of exactly thirty-two by");
    // One byte longer than the name before it; all 32 bytes have to come back from GetName.
    map.SetName(1000, "a name of exactly thirty-two byt");
    map.SetStatus(1000, 0x40000033);
    map.SetType(1000, kUnixSVR2);
    const MapEntry e = map.Find(1000);
    EXPECT_EQ(e.GetName(), "a name of exactly thirty-two byt");
    EXPECT_EQ(e.GetStatus(), 0x40000033u);
    EXPECT_EQ(TypeText(e), "Apple_Unix_SVR2");
    EXPECT_EQ(e.GetLength(), 100u);
    EXPECT_EQ(ThrownCode([&] { map.SetName(999, "x"); }), Codes::kNoEntry);
    // Cut to 32 bits this would be 1000 and would rename the partition, so it must count as not
    // found.
    EXPECT_EQ(ThrownCode([&] { map.SetName((1ull << 32) + 1000, "x"); }), Codes::kNoEntry);
}

TEST_F(AppleMap, WriteRewritesTheCountOfEveryEntry) {
    Add(1000, 100);
    map.Write();
    // The map, two free entries and the partition fill sectors 1 to 4, and each of them must carry
    // the count 4.
    for (uint64_t i = 1; i <= 4; ++i) {
        const MapEntry e = disk.EntryAt(i);
        EXPECT_EQ(e.GetMapEntries(), 4u) << i;
        EXPECT_EQ(e.GetSignature(), kEntrySignature);
    }
    map.DeleteEntry(1000);
    map.Write();
    // Only two sectors are written this time. Sectors 3 and 4 keep their old records, but the new
    // count of 2 stops Load before it reaches them.
    for (uint64_t i = 1; i <= 2; ++i) {
        const MapEntry e = disk.EntryAt(i);
        EXPECT_EQ(e.GetMapEntries(), 2u) << i;
    }
    ApplePartitionsSafe loaded(disk);
    ASSERT_TRUE(loaded.Load().IsEmpty());
    EXPECT_EQ(loaded.GetLayout().size(), 2u);
}

TEST_F(AppleMap, WriteErrorsAreThrownAndKeepTheMapChanged) {
    Add(1000, 100);
    disk.FailNext(SimpleDisk::kWrite, 0x1234);
    // WriteSector raises the device's failure as an error of its own, but the device's code must
    // still come through.
    EXPECT_EQ(ThrownCode([&] { map.Write(); }), 0x1234u);
    EXPECT_TRUE(map.IsModified());
    // The failed Write left the map modified, so simply calling it again writes the entries from
    // the first one on.
    map.Write();
    EXPECT_FALSE(map.IsModified());
}

// Damaged maps fail Load with their code, read a bounded number of sectors, and leave no entries.
TEST(AppleMapLoad, DamagedMapsAreRefused) {
    struct Case {
        const char* what;
        size_t offset;  // byte of the image
        std::vector<uint8_t> bytes;
        uint32_t code;
    };
    // Entry i starts at byte 512 * (i + 1), so 516 is the count field of the first entry, and 1024
    // + 8 and 1024 + 12 are the first block and length of the second. Setting that length to
    // 0x100000 makes the entry end at 64 + 0x100000, past the disk. Moving its start to 63 lets it
    // overlap the map's own [1, 64). A block count of 0x1000 ends the disk before the last free
    // entry does.
    const std::vector<Case> cases = {
        {"no ER", 0, {0, 0}, Codes::kNoBlock0},
        {"block size 1024", 2, {0x04, 0x00}, Codes::kBadBlockSize},
        {"block size 256", 2, {0x01, 0x00}, Codes::kBadBlockSize},
        {"no PM in the first entry", 512, {0x50, 0x00}, Codes::kNoEntrySignature},
        {"no PM in the third entry", 1536, {0x00}, Codes::kNoEntrySignature},
        {"count 2^32 - 1", 516, {0xFF, 0xFF, 0xFF, 0xFF}, Codes::kMapFull},
        {"count beyond the capacity", 516, {0, 0, 0, 64}, Codes::kMapFull},
        {"count zero", 516, {0, 0, 0, 0}, Codes::kMapFull},
        {"entry past the block count", 1024 + 12, {0x00, 0x10, 0x00, 0x00}, Codes::kOverlap},
        {"block count short of an entry", 4, {0x00, 0x00, 0x10, 0x00}, Codes::kOverlap},
        {"entries overlap", 1024 + 8, {0x00, 0x00, 0x00, 0x3F}, Codes::kOverlap},
    };
    for (const Case& c : cases) {
        // A fresh, valid map of four entries for each case, so the patched bytes are the only
        // damage.
        Disk disk(kSectors);
        ApplePartitionsSafe made(disk);
        ASSERT_TRUE(made.Create().IsEmpty());
        made.AddEntry(MakeEntry(1000, 100, 0, kHFS, "p"));
        made.Write();
        disk.Patch(c.offset, c.bytes);
        const size_t before = disk.Requests().size();
        ApplePartitionsSafe map(disk);
        EXPECT_EQ(map.Load().GetCode(), c.code) << c.what;
        // Holds even when the damage shows up after several entries were read, because Load fills
        // entries_ only after its checks.
        EXPECT_TRUE(map.GetLayout().empty()) << c.what;
        // Block 0 and at most 63 entries make 64 reads at worst, whatever count the disk claims.
        EXPECT_LE(disk.Requests().size() - before, 70u) << c.what;
    }
}

// A first entry that is not the map's own entry leaves the count bounded only by its data
// length and the disk: a huge count on a huge disk is refused when an entry is missing, without
// room for all of them being taken first.
TEST(AppleMapLoad, HugeCountOnAHugeDiskIsReadEntryByEntry) {
    Disk disk(0xFFFFFFFFull);
    ApplePartitionsSafe made(disk);
    ASSERT_TRUE(made.Create().IsEmpty());
    made.Write();
    // The count must stay below the slots to get past the first check: 0xF0000000 is less than the
    // 0xFFFFFFFE that this disk size allows.
    disk.Patch(512 + 4, {0xF0, 0x00, 0x00, 0x00});   // entry count
    disk.Patch(512 + 48, {'X'});                     // not the map's own type
    disk.Patch(512 + 84, {0xFF, 0xFF, 0xFF, 0xFF});  // data length
    ApplePartitionsSafe map(disk);
    // Only sectors 1 and 2 hold entries, so the loop ends at sector 3 with a missing signature
    // instead of running through the whole count.
    EXPECT_EQ(map.Load().GetCode(), Codes::kNoEntrySignature);
    EXPECT_TRUE(map.GetLayout().empty());
}

TEST(AppleMapLoad, TheCapacityIsBoundedByTheMapsOwnEntry) {
    Disk disk(kSectors);
    ApplePartitionsSafe made(disk);
    ASSERT_TRUE(made.Create().IsEmpty());
    made.Write();
    // The data length now claims far more slots than the map has blocks. The type is intact here,
    // so the entry's own length of 63 still limits the capacity.
    disk.Patch(512 + 84, {0xFF, 0xFF, 0xFF, 0xFF});
    ApplePartitionsSafe map(disk);
    ASSERT_TRUE(map.Load().IsEmpty());
    EXPECT_EQ(map.GetCapacity(), 63u);
}

TEST(AppleMapLoad, ReadErrorsAreReturned) {
    Disk disk(kSectors);
    // Load reads block 0 first, so that is the read that fails, and its code has to arrive
    // unchanged.
    disk.FailNext(SimpleDisk::kRead, 0x4321);
    ApplePartitionsSafe map(disk);
    EXPECT_EQ(map.Load().GetCode(), 0x4321u);
}

TEST(AppleMapCreate, RefusesWhatDoesNotFitThirtyTwoBits) {
    Testing::SparseDisk big((1ull << 32) + 1, 512, Geometry{63, 255, 0});
    ApplePartitionsSafe map(big);
    EXPECT_EQ(map.Create().GetCode(), Codes::kTooLarge);
    EXPECT_TRUE(map.GetLayout().empty());
    // Exactly 2^32 blocks is already one too many, because the count field ends at 2^32 - 1.
    Testing::SparseDisk edge(1ull << 32, 512, Geometry{63, 255, 0});
    ApplePartitionsSafe fits(edge);
    EXPECT_EQ(fits.Create().GetCode(), Codes::kTooLarge);
    Testing::SparseDisk largest((1ull << 32) - 1, 512, Geometry{63, 255, 0});
    ApplePartitionsSafe largestMap(largest);
    ASSERT_TRUE(largestMap.Create().IsEmpty());
    // The largest disk that fits: the free entry reaches up to the last block without being cut.
    EXPECT_EQ(largestMap.GetLayout().back().GetEnd(), (1ull << 32) - 1);
}

TEST(AppleMapRemover, ErasesBlockZeroAndTheFirstEntryAndRefusesEdits) {
    Disk disk(kSectors);
    ApplePartitionsSafe made(disk);
    ASSERT_TRUE(made.Create().IsEmpty());
    made.Write();
    // The remover needs no Load. It takes the device alone and erases whatever is there.
    ApplePartitionsRemover remover(disk);
    EXPECT_TRUE(remover.GetLayout().empty());
    EXPECT_EQ(ThrownCode([&] { remover.AddEntry(MakeEntry(64, 1, 0, kHFS, "")); }),
              Codes::kNoDriver);
    EXPECT_EQ(ThrownCode([&] { remover.DeleteEntry(64); }), Codes::kNoEntry);
    EXPECT_EQ(ThrownCode([&] { remover.Move(64, 64, 1); }), Codes::kNoEntry);
    EXPECT_EQ(ThrownCode([&] { remover.SetNumber(64, 1); }), Codes::kNoEntry);
    EXPECT_EQ(ThrownCode([&] { (void)remover.Find(64); }), Codes::kNoEntry);
    remover.Write();
    EXPECT_EQ(disk.Get(0), std::vector<uint8_t>(512, 0));
    EXPECT_EQ(disk.Get(1), std::vector<uint8_t>(512, 0));
    ApplePartitionsSafe loaded(disk);
    // Load stops at the zeroed block 0, before it looks at the entry in sector 1.
    EXPECT_EQ(loaded.Load().GetCode(), Codes::kNoBlock0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::ApplePT
