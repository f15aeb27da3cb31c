#include "fdisk/ver2/local_computer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/old_fdisk/old_disk.h"
#include "fdisk/ver2/old_fdisk/old_keys.h"
#include "fdisk/ver2/ps_manager.h"
#include "fdisk/ver2/stage.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/open_image.h"
#include "fdisk/ver2/testing/test_older_disk.h"
#include "tests/support/shell.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using Testing::TestOlderDisk;

class LocalComputerTest : public Testing::ModelTest {
protected:
    // An older-layer disk over a new image file; it lives until the end of the test.
    TestOlderDisk* OlderImage(const std::string& name, uint64_t sectors, uint32_t serialId) {
        const std::string path = dir.MakeImage(name, sectors * 512);
        Error error;
        auto device = Testing::OpenImage(path, error);
        EXPECT_TRUE(error.IsEmpty());
        olderDisks.push_back(std::make_unique<TestOlderDisk>(serialId, std::move(device)));
        olderImages[serialId] = path;
        return olderDisks.back().get();
    }
    void SetList(const std::vector<Old::OlderDisk*>& list) {
        ASSERT_TRUE(TheComputer().GetVars().Set(Keys::OldDiskList, list).IsEmpty());
    }
    std::set<uint32_t> DiskIds() {
        std::set<uint32_t> ids;
        for (const auto& [id, disk] : TheComputer().GetDisks())
            ids.insert(id);
        return ids;
    }
    // The portions the volumes stand for.
    std::set<uint32_t> VolumePortions() {
        std::set<uint32_t> ids;
        for (const auto& [id, volume] : TheComputer().GetVolumes())
            ids.insert(static_cast<uint32_t>(volume->GetVars().Get(Keys::PortionID)));
        return ids;
    }
    std::set<uint32_t> HeadPartitions() {
        std::set<uint32_t> ids;
        for (const auto& [id, portion] : TheComputer().GetManager().GetHeadLayer()) {
            if (!portion.IsEmpty())
                ids.insert(id);
        }
        return ids;
    }

    std::vector<std::unique_ptr<TestOlderDisk>> olderDisks;  // outlive the model
    std::map<uint32_t, std::string> olderImages;             // serial id to image path
};

TEST_F(LocalComputerTest, RefreshBuildsDisksReadsTheSchemesAndMakesVolumes) {
    const uint32_t stale = AddImageDisk("stale.img", 64);
    TheComputer().AddVolume(std::make_unique<Testing::TestVolume>());
    TestOlderDisk* first = OlderImage("a.img", 4096, 7);
    TestOlderDisk* second = OlderImage("b.img", 2048, 9);
    Testing::WriteAt(olderImages[7], 0,
                     Testing::EncodeTable({{100, 100, 0x83}, {300, 50, 7}}, 512));
    SetList({first, second});

    TheComputer().Refresh();

    // The model's disks are the listed ones, under their serial ids; the earlier disk is gone.
    EXPECT_EQ(DiskIds(), (std::set<uint32_t>{7, 9}));
    EXPECT_EQ(dynamic_cast<Old::Disk&>(GetDisk(stageId, computerId, 7)).GetOlderDisk(), first);
    EXPECT_THROW((void)GetDisk(stageId, computerId, stale), Error);
    // Two partitions on the first disk, the untouched second disk whole; no free space.
    EXPECT_EQ(HeadPartitions().size(), 3u);
    EXPECT_EQ(VolumePortions(), HeadPartitions());
    for (const auto& [id, volume] : TheComputer().GetVolumes()) {
        EXPECT_EQ(volume->GetVars().Get(Keys::StageID), stageId);
        EXPECT_EQ(volume->GetVars().Get(Keys::ComputerID), computerId);
    }
}

TEST_F(LocalComputerTest, OldDiskReachesTheOlderDiskSectorForSector) {
    SetList({OlderImage("a.img", 1000, 3)});
    TheComputer().Refresh();
    SimpleDisk* device = GetDisk(stageId, computerId, 3).GetSimpleDisk();
    EXPECT_EQ(device->GetSectorSize(), 512u);
    EXPECT_EQ(device->GetLastSector(), 999u);
    std::vector<uint8_t> pattern(2 * 512);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i * 7 + 1);
    ASSERT_TRUE(device->IoOp(SimpleDisk::kWrite, 998, pattern.data(), 2).IsEmpty());
    const std::string sample = dir.MakeImage("pattern.bin", 2 * 512);
    Testing::WriteAt(sample, 0, pattern);
    EXPECT_EQ(TestSupport::Shell("dd if=" + olderImages[3] +
                                 " bs=512 skip=998 count=2 status=none | cmp -s - " + sample),
              0);
    std::vector<uint8_t> back(2 * 512);
    ASSERT_TRUE(device->IoOp(SimpleDisk::kRead, 998, back.data(), 2).IsEmpty());
    EXPECT_EQ(back, pattern);
    // Past the last sector the older disk's own refusal comes back.
    EXPECT_FALSE(device->IoOp(SimpleDisk::kRead, 999, back.data(), 2).IsEmpty());
}

TEST_F(LocalComputerTest, OldDiskLocksWithoutTouchingTheDisk) {
    TestOlderDisk older(5, std::make_unique<Testing::MemoryDisk>(16));
    Old::Disk disk(&older);
    EXPECT_EQ(disk.GetId(), 5u);
    EXPECT_TRUE(disk.Lock().IsEmpty());
    EXPECT_TRUE(disk.Unlock().IsEmpty());
    EXPECT_TRUE(disk.Invalidate().IsEmpty());
    EXPECT_EQ(older.requests, 0);
}

// An MD array with a member the computer does not hold gets no volume; every other partition
// still does.
TEST_F(LocalComputerTest, VolumeThatCannotBeBuiltIsSkipped) {
    SetList({OlderImage("a.img", 4096, 7)});
    Testing::WriteAt(olderImages[7], 0, Testing::EncodeTable({{100, 100, 0x83}}, 512));
    script.mdMembers = {{7, 0}, {4000000, 0}};
    TheComputer().Refresh();

    uint32_t array = 0;
    for (const auto& [id, portion] : TheComputer().GetManager().GetHeadLayer()) {
        if (dynamic_cast<const MDLocation*>(&portion.GetLocation()))
            array = id;
    }
    ASSERT_NE(array, 0u);
    std::set<uint32_t> expected = HeadPartitions();
    expected.erase(array);
    EXPECT_EQ(expected.size(), 1u);
    EXPECT_EQ(VolumePortions(), expected);
}

TEST_F(LocalComputerTest, WithoutAListTheComputerStaysAsItWas) {
    const uint32_t own = AddImageDisk("own.img", 64);
    TheComputer().AddVolume(std::make_unique<Testing::TestVolume>());
    try {
        TheComputer().Refresh();
        FAIL() << "refresh without a disk list";
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), Codes::kVarMissing);
    }
    EXPECT_EQ(DiskIds(), std::set<uint32_t>{own});
    EXPECT_EQ(TheComputer().GetVolumes().size(), 1u);
}

TEST_F(LocalComputerTest, EmptyListLeavesNoDisksAndNoVolumes) {
    AddImageDisk("own.img", 64);
    SetList({});
    TheComputer().Refresh();
    EXPECT_TRUE(TheComputer().GetDisks().empty());
    EXPECT_TRUE(TheComputer().GetVolumes().empty());
}

// A disk listed twice, or two listed disks with one serial id: the later entry's disk replaces the
// earlier one, and the computer holds one disk under the id. An empty entry is passed over.
TEST_F(LocalComputerTest, LaterEntriesReplaceEarlierOnesOfTheSameId) {
    TestOlderDisk* a = OlderImage("a.img", 256, 4);
    TestOlderDisk* b = OlderImage("b.img", 512, 4);
    SetList({a, nullptr, a, b});
    TheComputer().Refresh();
    EXPECT_EQ(DiskIds(), std::set<uint32_t>{4});
    EXPECT_EQ(dynamic_cast<Old::Disk&>(GetDisk(stageId, computerId, 4)).GetOlderDisk(), b);
    EXPECT_EQ(GetDisk(stageId, computerId, 4).GetSimpleDisk()->GetLastSector(), 511u);
}

// Each refresh starts afresh: the new table is read, and volumes are made anew.
TEST_F(LocalComputerTest, RefreshRereadsTheDisks) {
    SetList({OlderImage("a.img", 4096, 7)});
    Testing::WriteAt(olderImages[7], 0, Testing::EncodeTable({{100, 100, 0x83}}, 512));
    TheComputer().Refresh();
    ASSERT_EQ(TheComputer().GetVolumes().size(), 1u);
    const uint32_t firstVolume = TheComputer().GetVolumes().begin()->first;

    Testing::WriteAt(olderImages[7], 0, Testing::EncodeTable({{100, 100, 0x83}, {300, 5, 7}}, 512));
    TheComputer().Refresh();
    EXPECT_EQ(TheComputer().GetVolumes().size(), 2u);
    EXPECT_EQ(TheComputer().GetVolumes().count(firstVolume), 0u);
    EXPECT_EQ(VolumePortions(), HeadPartitions());
}

// A partition created through the real stage on a disk of the older layer: the old disk locks
// without complaint, the table lands in sector 0 of the older disk's image, and the next refresh
// gives the new partition its volume.
TEST_F(LocalComputerTest, CreateThroughTheStageWritesTheOlderDisk) {
    SetList({OlderImage("a.img", 4096, 7)});
    Testing::WriteAt(olderImages[7], 0, Testing::EncodeTable({{100, 100, 0x83}}, 512));
    TheComputer().Refresh();
    uint32_t freeSpace = 0;
    for (const auto& [id, portion] : TheComputer().GetManager().GetHeadLayer()) {
        const auto* mbr = dynamic_cast<const MbrLocation*>(&portion.GetLocation());
        if (portion.IsEmpty() && mbr != nullptr && mbr->GetStart() == 200)
            freeSpace = id;
    }
    ASSERT_NE(freeSpace, 0u);
    NamedVars::VarContainer params = Params();
    ASSERT_TRUE(params.Set(Keys::PortionID, static_cast<unsigned long>(freeSpace)).IsEmpty());
    ASSERT_TRUE(params.Set(Testing::kSizeKey, 10ull).IsEmpty());
    ASSERT_TRUE(params.Set(Testing::kTypeKey, 0x0Bu).IsEmpty());
    const CreateResult created = GetStage(stageId).CreatePortion(params);
    ASSERT_TRUE(created.error.IsEmpty());
    EXPECT_NE(created.portionId, 0u);

    const std::string expected = dir.MakeImage("expected.bin", 512);
    Testing::WriteAt(expected, 0, Testing::EncodeTable({{100, 100, 0x83}, {200, 10, 0x0B}}, 512));
    EXPECT_EQ(TestSupport::Shell("dd if=" + olderImages[7] +
                                 " bs=512 count=1 status=none | cmp -s - " + expected),
              0);
    TheComputer().Refresh();
    EXPECT_EQ(TheComputer().GetVolumes().size(), 2u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
