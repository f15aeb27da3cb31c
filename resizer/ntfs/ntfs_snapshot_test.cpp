// The check through a volume snapshot on volumes that mkntfs made and ntfs-3g filled: whatever
// order the snapshot hands the metadata over in, or none at all, the outcome is the direct
// check's; a unit handed over twice is a fault of the snapshot, and an extension record that
// comes before its base is taken after the base.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/ntfs/ntfs_processor.h"
#include "resizer/ntfs/testing/delivering_snapshot.h"
#include "resizer/ntfs/testing/ntfs_images.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Order = Testing::DeliveringSnapshot::Order;
using Testing::DeliveringSnapshot;
using Testing::TextOf;

// The figures both checks leave in the partition's record.
void ExpectSameAnalysis(const PartitionParameters& direct, const PartitionParameters& snapshot) {
    EXPECT_EQ(snapshot.fsType, direct.fsType);
    EXPECT_EQ(snapshot.valid, direct.valid);
    EXPECT_EQ(snapshot.fsFlags, direct.fsFlags);
    EXPECT_EQ(snapshot.fsSize, direct.fsSize);
    EXPECT_EQ(snapshot.blockSize, direct.blockSize);
    EXPECT_EQ(snapshot.blockCount, direct.blockCount);
    EXPECT_EQ(snapshot.freeBlocks, direct.freeBlocks);
    EXPECT_EQ(snapshot.badBlocks, direct.badBlocks);
    EXPECT_EQ(snapshot.fileCount, direct.fileCount);
    EXPECT_EQ(snapshot.directoryCount, direct.directoryCount);
    EXPECT_EQ(snapshot.fileBytes, direct.fileBytes);
    EXPECT_EQ(snapshot.HardLinkCount, direct.HardLinkCount);
    EXPECT_EQ(snapshot.FreeInodeCount, direct.FreeInodeCount);
    EXPECT_EQ(snapshot.JournalSize, direct.JournalSize);
    EXPECT_EQ(snapshot.midBackupBoot, direct.midBackupBoot);
    EXPECT_EQ(snapshot.InodeCount, direct.InodeCount);
    // All eight entries are compared, the ones left at zero for cluster sizes that don't apply
    // included, so a figure that only one of the checks fills in shows up as well.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(snapshot.clustersNeeded[k], direct.clustersNeeded[k]) << "size index " << k;
    }
}

// The first sectors of the snapshot units that hold FILE record n.
std::vector<uint64_t> UnitsOfRecord(const NTFSProcessor& p, uint32_t n, uint64_t unitSectors) {
    // The record's place in the MFT is turned into a cluster of the MFT and a rest, and the run
    // list gives the cluster on the volume. Record 17 with 2-sector records and 8-sector clusters
    // begins at MFT sector 34: cluster 4 of the MFT, 2 sectors in, hence lcn * 8 + 2. With
    // 1-sector clusters the same record gives two units, from MFT sectors 34 and 35, and these
    // need not be neighbours on the volume. The run list must be loaded before the call.
    std::vector<uint64_t> units;
    for (uint64_t s = 0; s < p.recordSectors; s += unitSectors) {
        const uint64_t sector = uint64_t{n} * p.recordSectors + s;
        uint32_t lcn = 0;
        uint32_t rest = 0;
        p.mftRunlist.Lookup(static_cast<uint32_t>(sector / p.blockSize), lcn, rest);
        units.push_back(uint64_t{lcn} * p.blockSize + sector % p.blockSize);
    }
    return units;
}

// The parameter is the cluster size in bytes. SetUp runs the direct check once and keeps its
// record as the yardstick; each test then runs the same image through a snapshot and compares.
class NtfsSnapshotTest : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("ntfs-3g");
        CORVALEN_REQUIRE_TOOL("ntfsinfo");
        RegisterNTFSProcessor();
        image = box.File("source.img");
        Testing::MakeNtfsSource(image, 32ull << 20, GetParam(), 300);
        disk = std::make_unique<Testing::ImageDisk>(image);
        direct = disk->Record();
        direct.candidateTypes = 1 << 7;
        // A fatal failure in SetUp keeps the test body from running, so no test compares against a
        // half-filled record.
        ASSERT_FALSE(CheckFileSystem(direct)) << TextOf(direct.error);
        // The hash is taken after the direct check, so a later difference can only come from what
        // the test itself ran.
        sha = Testing::Sha256Of(image);
    }
    // The check through a snapshot delivering in the order; its outcome.
    Common::Error CheckThrough(DeliveringSnapshot& snapshot, PartitionParameters& record) {
        // The record is made anew on each call. Otherwise figures left from an earlier run could
        // pass for results of this one.
        record = disk->Record();
        record.candidateTypes = 1 << 7;
        return CheckFileSystemOnSnapshot(record, &snapshot);
    }
    // The sector of the first cluster of an attribute's runs (ntfsinfo -v).
    uint64_t FirstSectorOf(const std::string& which, uint32_t type) const {
        // The run's cluster number becomes a sector number: times 8 with 4096-byte clusters, times
        // 1 with 512-byte ones. A function that returns a value can't use ASSERT, so an empty dump
        // is recorded as a failure and yields 0 rather than reading runs[0].
        const auto runs = Testing::DumpedRuns(image, which, type);
        EXPECT_FALSE(runs.empty());
        return runs.empty() ? 0 : uint64_t(runs[0].lcn) * (GetParam() / 512);
    }

    TestSupport::Sandbox box;
    std::string image;
    std::string sha;
    // Declared after the sandbox and so destroyed before it: the disk is let go while the sandbox
    // that holds its image still exists.
    std::unique_ptr<Testing::ImageDisk> disk;
    PartitionParameters direct;
};

TEST_P(NtfsSnapshotTest, EveryDeliveryOrderGivesTheDirectCheck) {
    struct Case {
        Order order;
        uint32_t seed;
    };
    // Two seeds give two different shuffles, and kNothing covers a snapshot that is granted but
    // hands over no unit, where the outcome must still equal the direct check's.
    for (const Case c :
         {Case{Order::kAsAsked, 0}, Case{Order::kRandom, 1}, Case{Order::kRandom, 77},
          Case{Order::kReverse, 0}, Case{Order::kNothing, 0}}) {
        SCOPED_TRACE(testing::Message() << "order " << int(c.order) << " seed " << c.seed);
        DeliveringSnapshot snapshot(disk->disk.get(), c.order, c.seed);
        PartitionParameters record;
        const Common::Error error = CheckThrough(snapshot, record);
        ASSERT_FALSE(error) << TextOf(error);
        ExpectSameAnalysis(direct, record);
        // One unit per FILE record when records are smaller than a cluster, else clusters.
        EXPECT_EQ(snapshot.requestedBlockSize, GetParam() == 4096 ? 2u : 1u);
        // A 4096-byte cluster has 8 sectors and a unit 2, so 1000 clusters ask for 4000 units;
        // with 512-byte clusters the unit is the cluster itself and the counts are equal.
        EXPECT_EQ(snapshot.requestedUnits, direct.blockCount * (GetParam() == 4096 ? 4 : 1));
        // Compares two truths: kNothing must deliver no unit, and each other order at least one.
        // Without this an order that silently delivered nothing would pass as well.
        EXPECT_EQ(snapshot.delivered == 0, c.order == Order::kNothing);
        EXPECT_EQ(snapshot.writes, 0u);
    }
    EXPECT_EQ(Testing::Sha256Of(image), sha);
}

TEST_P(NtfsSnapshotTest, AUnitDeliveredTwiceIsTheSnapshotsFault) {
    Testing::OpenedNtfs opened(image);
    // Each fault has a site tag of its own; the merge's internal faults hold 0x...B7A701xx.
    struct Case {
        const char* what;
        uint64_t sector;
        const char* text;
        uint64_t tag;
    };
    const Case cases[] = {
        {"a FILE record", uint64_t{opened.processor.mftLcn} * (GetParam() / 512),
         "Internal error: file record already processed", 0x82DB9339B7A70202ull},
        {"the MFT's bitmap", FirstSectorOf("-i 0", 0xB0),
         "Internal error: MFT bitmap block already processed", 0x82DB9339B7A70203ull},
        {"$Bitmap", FirstSectorOf("-i 6", 0x80),
         "Internal error: block bitmap block already processed", 0x82DB9339B7A70204ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeliveringSnapshot snapshot(disk->disk.get(), Order::kRandom, 5);
        // The search only proves that the unit was asked for. The insertion then adds a copy at
        // the front while the unit keeps its own place, so it arrives twice. An ASSERT inside the
        // lambda leaves the lambda only, not the test.
        snapshot.arrange = [&](std::vector<uint64_t>& units) {
            auto at = std::find(units.begin(), units.end(), c.sector);
            ASSERT_NE(at, units.end());
            // Once early and once more at the end.
            units.insert(units.begin(), c.sector);
        };
        PartitionParameters record;
        const Common::Error error = CheckThrough(snapshot, record);
        ASSERT_TRUE(error);
        EXPECT_EQ(error.GetCode(), 0x70001u);
        EXPECT_EQ(TextOf(error), c.text);
        EXPECT_EQ(error.GetTag(), c.tag);
        // A check that failed midway must not leave the record marked valid.
        EXPECT_EQ(record.valid, 0);
    }
}

TEST_P(NtfsSnapshotTest, AnExtensionRecordBeforeItsBaseIsTakenAfterTheBase) {
    Testing::OpenedNtfs opened(image);
    NTFSProcessor& p = opened.processor;
    // Comes before the search below, which goes by recordCount and reads records by number, and
    // before UnitsOfRecord, which looks into the MFT's run list.
    p.LoadMftLayout();
    // The hard-linked file of the fixture holds its names in extension records.
    uint32_t extension = 0;
    uint32_t base = 0;
    FileRecord record(p);
    // The search starts after the first 16 records, which NTFS keeps for its own files, so 0 can
    // stand for "not found". Records that can't be read are passed over, and a record counts as an
    // extension when it is in use and names another record as its base.
    for (uint32_t n = 16; n < p.recordCount && extension == 0; ++n) {
        try {
            record.Read(n);
        } catch (const Common::Error&) {
            continue;
        }
        if (record.InUse() && record.BaseRecord().low != n) {
            extension = n;
            base = record.BaseRecord().low;
        }
    }
    ASSERT_NE(extension, 0u) << "the fixture has no extension record";
    const uint64_t unitSectors = GetParam() == 4096 ? 2 : 1;
    for (const Order order : {Order::kAsAsked, Order::kReverse}) {
        SCOPED_TRACE(int(order));
        DeliveringSnapshot snapshot(disk->disk.get(), order);
        // Builds the worst order: the extension's units first, then the others in the order they
        // had, then the base's units at the very end. With 4096-byte clusters one unit is moved to
        // each end, with 512-byte clusters two.
        snapshot.arrange = [&](std::vector<uint64_t>& units) {
            const auto ext = UnitsOfRecord(p, extension, unitSectors);
            const auto own = UnitsOfRecord(p, base, unitSectors);
            std::vector<uint64_t> arranged(ext);
            for (const uint64_t u : units) {
                if (std::find(ext.begin(), ext.end(), u) == ext.end() &&
                    std::find(own.begin(), own.end(), u) == own.end()) {
                    arranged.push_back(u);
                }
            }
            arranged.insert(arranged.end(), own.begin(), own.end());
            // Equal sizes show that the units moved were in the list to begin with. If a computed
            // sector were not a unit the snapshot was asked for, the list would grow, and the test
            // would deliver something else than it claims.
            ASSERT_EQ(arranged.size(), units.size());
            units = arranged;
        };
        PartitionParameters result;
        const Common::Error error = CheckThrough(snapshot, result);
        ASSERT_FALSE(error) << TextOf(error);
        ExpectSameAnalysis(direct, result);
    }
}

// A fault that two units show between them is reported alike whichever of them comes first,
// and as the direct check reports it.
TEST_P(NtfsSnapshotTest, AFaultBetweenTwoUnitsHasOneVerdictInEveryOrder) {
    const uint32_t clusterBytes = GetParam();
    Testing::OpenedNtfs opened(image);
    NTFSProcessor& p = opened.processor;
    p.LoadMftLayout();
    uint32_t freeRecord = 0;
    FileRecord record(p);
    for (uint32_t n = 16; n < p.recordCount && freeRecord == 0; ++n) {
        try {
            record.Read(n);
        } catch (const Common::Error&) {
            continue;
        }
        // A record that reads well but isn't in use: the MFT's bitmap can be made to claim it
        // without touching a file of the fixture.
        if (!record.InUse()) {
            freeRecord = n;
        }
    }
    ASSERT_NE(freeRecord, 0u) << "the fixture has no free FILE record";
    const uint64_t unitSectors = clusterBytes == 4096 ? 2 : 1;
    // The first unit is the one that matters, since the FILE magic stands in the record's first
    // bytes even when the record spans two units.
    const uint64_t freeSector = UnitsOfRecord(p, freeRecord, unitSectors)[0];
    const auto used = Testing::DumpedRuns(image, "-F /holes/filled.bin", 0x80);
    ASSERT_FALSE(used.empty());
    const uint64_t usedCluster = uint64_t(used[0].lcn);
    const uint64_t bitmapSector = FirstSectorOf("-i 6", 0x80);
    const uint64_t mftBitmapSector = FirstSectorOf("-i 0", 0xB0);
    // Flips bit n of the bitmap whose first cluster starts at the sector.
    auto flip = [&](uint64_t sector, uint64_t n) {
        const uint64_t at = sector * 512 + n / 8;
        uint8_t byte = Testing::ReadBytes(image, at, 1)[0];
        byte ^= static_cast<uint8_t>(1u << (n % 8));
        Testing::WriteBytes(image, at, &byte, 1);
    };
    struct Case {
        const char* what;
        std::function<void()> damage;
        uint64_t bitmapUnit;  // the bitmap sector delivered first or last
        const char* text;
    };
    // The unit is found from the bits a bitmap cluster holds. With 512-byte clusters that is 4096,
    // so cluster 5000 is in the second bitmap cluster, one sector on. With 4096-byte clusters the
    // 32 MiB volume has at most 8192 clusters; their bits fit in the first 1 KB unit, and the
    // formula adds 0.
    const Case cases[] = {
        {"a used cluster $Bitmap calls free", [&] { flip(bitmapSector, usedCluster); },
         bitmapSector + usedCluster / (uint64_t{clusterBytes} * 8) * (clusterBytes / 512),
         "Block bitmap corrupted"},
        {"a marked record without FILE magic",
         [&] {
             // Neither unit shows this alone: the bitmap unit says that the record is in use, the
             // record's unit that its magic is gone.
             flip(mftBitmapSector, freeRecord);
             Testing::WriteBytes(image, freeSector * 512, "XXXX", 4);
         },
         mftBitmapSector, "File record corrupted"},
    };
    const std::string pristine = box.File("pristine.img");
    TestSupport::ShellChecked("cp " + Testing::Quote(image) + " " + Testing::Quote(pristine));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the undamaged volume, or the second would still carry the first
        // one's flipped bit. cp writes into the existing file, so the disk opened in SetUp sees
        // the restored bytes.
        TestSupport::ShellChecked("cp " + Testing::Quote(pristine) + " " + Testing::Quote(image));
        c.damage();
        PartitionParameters checked = disk->Record();
        checked.candidateTypes = 1 << 7;
        const Common::Error error = CheckFileSystem(checked);
        ASSERT_TRUE(error);
        EXPECT_EQ(TextOf(error), c.text);
        for (const bool first : {true, false}) {
            SCOPED_TRACE(first ? "bitmap first" : "bitmap last");
            DeliveringSnapshot snapshot(disk->disk.get(), Order::kAsAsked);
            snapshot.arrange = [&](std::vector<uint64_t>& units) {
                auto at = std::find(units.begin(), units.end(), c.bitmapUnit);
                ASSERT_NE(at, units.end());
                units.erase(at);
                // begin() and end() are taken after the erase, which invalidates iterators from
                // the erased place on. The unit is moved, not copied, as a second delivery would
                // be a fault of its own.
                units.insert(first ? units.begin() : units.end(), c.bitmapUnit);
            };
            PartitionParameters result;
            const Common::Error through = CheckThrough(snapshot, result);
            ASSERT_TRUE(through);
            EXPECT_EQ(TextOf(through), c.text);
        }
    }
}

// The two sizes lie on either side of the 1 KB FILE record: with 4096 a unit is one whole record,
// with 512 a record is spread over two units.
INSTANTIATE_TEST_SUITE_P(Clusters, NtfsSnapshotTest, ::testing::Values(4096u, 512u));

TEST(NtfsSnapshotRefusalTest, ARefusedSnapshotOrTooManyUnitsIsUnableToCreateVolumeSnapshot) {
    CORVALEN_REQUIRE_TOOL("mkntfs");
    RegisterNTFSProcessor();
    TestSupport::Sandbox box;
    struct Case {
        const char* what;
        uint64_t bytes;
        uint32_t cluster;
        bool grant;
        bool asked;
    };
    // 1 KB records in 64 KB clusters: 64 units a cluster, and 4400 GiB of clusters need more
    // units than a 32-bit count holds.
    const Case cases[] = {
        {"refused", 32ull << 20, 4096, false, true},
        {"too many units", 4400ull << 30, 65536, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string image = box.File("volume.img");
        Testing::MakeNtfs(image, c.bytes, c.cluster);
        Testing::ImageDisk disk(image);
        DeliveringSnapshot snapshot(disk.disk.get(), Order::kAsAsked);
        snapshot.grant = c.grant;
        PartitionParameters record = disk.Record();
        record.candidateTypes = 1 << 7;
        const Common::Error error = CheckFileSystemOnSnapshot(record, &snapshot);
        ASSERT_TRUE(error);
        EXPECT_EQ(error.GetCode(), 0x70021u);
        EXPECT_EQ(TextOf(error), "Unable to create volume snapshot");
        // Tells the two ways to the same error apart: the refusal comes after the snapshot was
        // asked, whereas the excessive count has to be noticed before any request is made.
        EXPECT_EQ(snapshot.requestedUnits != 0, c.asked);
        EXPECT_EQ(snapshot.writes, 0u);
        EXPECT_EQ(record.valid, 0);
        // Both cases use the same file name, so the next volume is made in a new file.
        TestSupport::ShellChecked("rm -f " + Testing::Quote(image));
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
