/*
 * Tests stages and the computers they hold: replacing the local computer, ownership of disks and
 * volumes, the refusals of a planned stage, and the error code of each failed lookup. The fixture
 * supplies a real stage with one computer, reached through stageId and computerId. Disks that
 * count their destructions show who deletes what and when.
 */
#include "fdisk/ver2/stage.h"

#include <gtest/gtest.h>

#include "fdisk/ver2/computer.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/master.h"
#include "fdisk/ver2/ps_manager.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/thrown_code.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using Testing::MemoryDisk;
using Testing::TestDisk;

// Adds a destruction counter to the shared model fixture; tests pass its address to each
// CountedDisk they make.
class StageTest : public Testing::ModelTest {
protected:
    int deleted = 0;
};

// A disk that reports its deletion.
class CountedDisk : public TestDisk {
public:
    CountedDisk(int* deleted) : TestDisk(std::make_unique<MemoryDisk>(8)), deleted_(deleted) {}
    // Runs for disks freed by the computer and for those on a test's own stack, so the counter
    // must be read before a stack disk leaves scope.
    ~CountedDisk() override { ++*deleted_; }

private:
    int* deleted_;
};

using Testing::ThrownCode;

TEST_F(StageTest, SecondLocalComputerReplacesTheFirst) {
    Stage& stage = GetStage(stageId);
    EXPECT_EQ(stage.GetLocalComputerId(), computerId);
    // The computer carries the id of the stage that created it among its variables.
    EXPECT_EQ(TheComputer().GetVars().Get(Keys::StageID), stageId);
    const uint32_t second = stage.CreateLocalComputer();
    // The new id is larger, so the old one is not reused and a stale id fails instead of finding
    // the new computer.
    EXPECT_GT(second, computerId);
    try {
        (void)stage.GetComputer(computerId);
        FAIL();
    } catch (const Stage::Error& error) {
        EXPECT_EQ(error.GetCode(), Codes::kNoComputer);
    }
    EXPECT_EQ(stage.GetComputers().size(), 1u);
    // The fixture's id would otherwise still name the computer that was just destroyed.
    computerId = second;
}

TEST_F(StageTest, AddDiskReplacesAnOwnedDiskOfTheSameId) {
    auto first = std::make_unique<CountedDisk>(&deleted);
    const uint32_t id = TheComputer().AddDisk(std::move(first));
    auto second = std::make_unique<CountedDisk>(&deleted);
    // Giving the second disk the first one's id forces the collision under test.
    second->SetId(id);
    // The raw pointer is taken before the move, to identify the surviving disk by address later.
    Fdisk::Disk* secondRaw = second.get();
    EXPECT_EQ(TheComputer().AddDisk(std::move(second)), id);
    // Exactly one deletion: the first disk went when it was replaced, and the second is alive in
    // the computer.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(&GetDisk(stageId, computerId, id), secondRaw);
    EXPECT_EQ(TheComputer().GetOwnDiskIds(), std::vector<uint32_t>{id});
}

// A disk built by a driver stays the driver's: a new disk under its id is refused, and the
// driver's disk is neither freed nor replaced.
TEST_F(StageTest, AddDiskLeavesADriversDiskAlone) {
    // Lives on the stack in the role of a driver's disk; a delete by the computer would be an
    // error.
    CountedDisk driversDisk(&deleted);
    // AddDisks registers plain pointers without taking ownership, unlike AddDisk, which takes a
    // unique_ptr.
    TheComputer().AddDisks({{driversDisk.GetId(), &driversDisk}});
    auto intruder = std::make_unique<CountedDisk>(&deleted);
    intruder->SetId(driversDisk.GetId());
    EXPECT_EQ(ThrownCode([&] { TheComputer().AddDisk(std::move(intruder)); }), Codes::kNoDisk);
    EXPECT_EQ(deleted, 1);  // the refused disk, not the driver's
    EXPECT_EQ(&GetDisk(stageId, computerId, driversDisk.GetId()), &driversDisk);
    // Unregisters the driver's disk while it still exists, so the computer keeps no pointer to it
    // after the test. The count stays at 1 because the disk is only forgotten, not freed.
    TheComputer().ClearDisks();
    EXPECT_EQ(deleted, 1);
}

TEST_F(StageTest, AddDiskOfTheSameDiskAgainKeepsIt) {
    auto disk = std::make_unique<CountedDisk>(&deleted);
    CountedDisk* raw = disk.get();
    const uint32_t id = TheComputer().AddDisk(std::move(disk));
    // A second unique_ptr to a disk the computer already owns. AddDisk has to recognise the same
    // address; handling it as a replacement would delete the very disk being added.
    EXPECT_EQ(TheComputer().AddDisk(std::unique_ptr<Fdisk::Disk>(raw)), id);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(&GetDisk(stageId, computerId, id), raw);
}

TEST_F(StageTest, ClearDisksDeletesOnlyOwnedDisks) {
    const uint32_t owned = TheComputer().AddDisk(std::make_unique<CountedDisk>(&deleted));
    CountedDisk driversDisk(&deleted);
    TheComputer().AddDisks({{driversDisk.GetId(), &driversDisk}});
    TheComputer().ClearDisks();
    // Two disks were registered but only the owned one is destroyed; the lookups below show that
    // both ids are gone.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(ThrownCode([&] { (void)GetDisk(stageId, computerId, owned); }), Codes::kNoDisk);
    EXPECT_EQ(ThrownCode([&] { (void)GetDisk(stageId, computerId, driversDisk.GetId()); }),
              Codes::kNoDisk);
}

TEST_F(StageTest, VolumesAreReplacedAndRemoved) {
    auto volume = std::make_unique<Testing::TestVolume>();
    const uint32_t id = volume->GetId();
    EXPECT_EQ(TheComputer().AddVolume(std::move(volume)), id);
    auto again = std::make_unique<Testing::TestVolume>();
    again->SetId(id);
    // The volume under the same id is replaced, not added beside the old one, so the size stays 1.
    TheComputer().AddVolume(std::move(again));
    EXPECT_EQ(TheComputer().GetVolumes().size(), 1u);
    EXPECT_NO_THROW((void)GetVolume(stageId, computerId, id));
    // Removing an id that names no volume is accepted silently and leaves the real volume in
    // place.
    TheComputer().RemoveVolume(IdObject::NewId());
    TheComputer().RemoveVolume(id);
    EXPECT_EQ(ThrownCode([&] { (void)GetVolume(stageId, computerId, id); }), Codes::kNoVolume);
}

TEST_F(StageTest, PlannedStageRefusesEveryOperation) {
    const uint32_t planned = Stage::CreateVirtStage();
    // The lookup by id succeeds only because CreateVirtStage registered the new stage.
    Stage& stage = GetStage(planned);
    EXPECT_NE(dynamic_cast<VirtStage*>(&stage), nullptr);
    const auto params = Params();
    EXPECT_EQ(stage.Reserved1(params).GetCode(), Codes::kNotImplemented);
    const CreateResult created = stage.CreatePortion(params);
    EXPECT_EQ(created.error.GetCode(), Codes::kNotImplemented);
    // A refused creation also reports portion id 0, so no caller can mistake it for a new portion.
    EXPECT_EQ(created.portionId, 0u);
    EXPECT_EQ(stage.DeletePortion(params).GetCode(), Codes::kNotImplemented);
    EXPECT_EQ(stage.ChangePortion(params).GetCode(), Codes::kNotImplemented);
    EXPECT_EQ(stage.Reserved2(params).GetCode(), Codes::kNotImplemented);
    EXPECT_EQ(stage.Reserved3(params).GetCode(), Codes::kNotImplemented);
    EXPECT_EQ(stage.ClearDisk(params).GetCode(), Codes::kNotImplemented);
    // The reserved operations are answered by the base class, so a real stage refuses them too.
    Stage& real = GetStage(stageId);
    EXPECT_EQ(real.Reserved1(params).GetCode(), Codes::kNotImplemented);
    EXPECT_EQ(real.Reserved2(params).GetCode(), Codes::kNotImplemented);
    EXPECT_EQ(real.Reserved3(params).GetCode(), Codes::kNotImplemented);
}

// Every lookup's failure, by the object that is missing.
TEST_F(StageTest, LookupFailures) {
    const uint32_t disk = AddImageDisk("a.img", 64);
    // A freshly drawn id that is given to no object, so every lookup of it must fail.
    const uint32_t absent = IdObject::NewId();
    // No head layer before the first refresh.
    EXPECT_EQ(ThrownCode([&] { (void)GetPortion(stageId, computerId, absent); }), Codes::kLayer);
    // From here the head layer exists, so the same portion lookup now fails with kNoPortion
    // instead of kLayer.
    TheComputer().GetManager().Refresh(PSManager::kRefreshFull);
    struct Case {
        const char* what;
        std::function<void()> lookup;
        uint32_t code;
    };
    // Lookups go from the outside in: with the stage missing, the code is the stage's kNoObject
    // even though the computer id is valid. The last row is the control, a lookup that succeeds
    // and yields 0.
    const Case cases[] = {
        {"stage", [&] { (void)GetStage(absent); }, Codes::kNoObject},
        {"computer", [&] { (void)GetComputer(stageId, absent); }, Codes::kNoComputer},
        {"computer of a missing stage", [&] { (void)GetComputer(absent, computerId); },
         Codes::kNoObject},
        {"disk", [&] { (void)GetDisk(stageId, computerId, absent); }, Codes::kNoDisk},
        {"volume", [&] { (void)GetVolume(stageId, computerId, absent); }, Codes::kNoVolume},
        {"portion", [&] { (void)GetPortion(stageId, computerId, absent); }, Codes::kNoPortion},
        {"disk found", [&] { (void)GetDisk(stageId, computerId, disk); }, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrownCode(c.lookup), c.code) << c.what;
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
