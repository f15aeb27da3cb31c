/*
 * Runs the one-step and stage-level partition operations on small in-memory-described images, with
 * scripted drivers in place of the real ones. A test first shapes the fixture: `script` sets the
 * layers and the errors that drivers report, and the fake disks can refuse to lock or unlock. It
 * then runs an operation, directly or through GetStage, and checks the raised code, the lock log
 * and lock counts, the recorded commits and removals, and the bytes of the first sector. Scripted
 * arrays and volumes appear in the layers after a full refresh, so that call comes before any
 * lookup of their ids. The last two tests need no fixture and cover the location visitors and the
 * installed volume factory.
 */
#include "fdisk/ver2/operation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "fdisk/ver2/computer.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/ps_manager.h"
#include "fdisk/ver2/stage.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fakes.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/thrown_code.h"
#include "fdisk/ver2/volume.h"
#include "platform/testing/hook_race.h"

namespace Fdisk::Operation {
namespace {
namespace CORVALEN_UNIT {

using Testing::TestMbrLocation;

// The disk holds one partition at sectors 100 to 199, so At(100) is that partition and At(200) is
// the free space that starts where it ends (100 + 100).
class OperationTest : public Testing::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        disk = AddTableDisk("a.img", 4096, {{100, 100, 0x83}});
    }
    // Searches the head layer for a table location by its exact start; other kinds of location,
    // such as an array's, fail the cast and are skipped. A miss records a failure but does not
    // stop the test, which goes on with id 0. The id holds only until the next full refresh, after
    // which it has to be looked up again.
    uint32_t At(uint64_t start) {
        for (auto& [id, portion] : TheComputer().GetManager().GetHeadLayer()) {
            auto* l = dynamic_cast<TestMbrLocation*>(&portion.GetLocation());
            if (l && l->GetStart() == start)
                return id;
        }
        ADD_FAILURE();
        return 0;
    }
    // One parameter set that serves several operations: PortionID names where a create works and
    // DiskID names the disk of a clear. The size of 10 sectors makes a partition created at 200
    // cover 200 to 209.
    NamedVars::VarContainer On(uint32_t portionId) {
        NamedVars::VarContainer params = Params();
        EXPECT_TRUE(params.Set(Keys::PortionID, portionId).IsEmpty());
        EXPECT_TRUE(params.Set(Testing::kSizeKey, 10ull).IsEmpty());
        EXPECT_TRUE(params.Set(Testing::kTypeKey, 0x0Bu).IsEmpty());
        EXPECT_TRUE(params.Set(Keys::DiskID, static_cast<unsigned long>(disk)).IsEmpty());
        return params;
    }
    uint32_t disk = 0;
};

TEST_F(OperationTest, CreateReportsTheNewPortion) {
    Create create(On(At(200)));
    EXPECT_NE(create.GetPortionId(), 0u);
    // The lock count is back to zero while `create` is still alive, so the unlock belongs to the
    // constructor and does not wait for the destructor.
    EXPECT_EQ(Disk(disk).locked, 0);
}

TEST_F(OperationTest, UnknownComputerIsTheStagesResult) {
    NamedVars::VarContainer params = On(At(200));
    // Delete and change look for a VolumeID, so adding one lets the same parameters go through all
    // four stage calls. The volume need not exist, because the missing computer is what gets
    // reported.
    EXPECT_TRUE(params.Set(Keys::VolumeID, 1ul).IsEmpty());
    EXPECT_TRUE(
        params.Set(Keys::ComputerID, static_cast<unsigned long>(IdObject::NewId())).IsEmpty());
    const CreateResult result = GetStage(stageId).CreatePortion(params);
    // An unknown computer comes back as the stage's return value. Other failures, such as a
    // refused driver commit or an unknown portion, are thrown through the same stage calls, so a
    // caller has to handle both ways.
    EXPECT_EQ(result.error.GetCode(), Codes::kNoComputer);
    EXPECT_EQ(result.portionId, 0u);
    EXPECT_EQ(GetStage(stageId).DeletePortion(params).GetCode(), Codes::kNoComputer);
    EXPECT_EQ(GetStage(stageId).ChangePortion(params).GetCode(), Codes::kNoComputer);
    EXPECT_EQ(GetStage(stageId).ClearDisk(params).GetCode(), Codes::kNoComputer);
}

TEST_F(OperationTest, CreateInAnUnknownPortionLocksNothing) {
    try {
        Create create(On(IdObject::NewId()));
        // FAIL returns from the test instead of throwing, so the handler below cannot swallow it.
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), Codes::kNoPortion);
    }
    // The portion is looked up before any disk is locked, so this path has nothing to unlock.
    EXPECT_TRUE(lockLog.empty());
    EXPECT_TRUE(script.commits.empty());
}

TEST_F(OperationTest, RefusedLockStopsBeforeTheDriver) {
    Disk(disk).failLock = true;
    try {
        Delete remove(OnVolume(At(100)));
        FAIL();
    } catch (const Error& error) {
        // The disk's own lock error arrives as it is, without kCannotDeletePortion around it,
        // since the driver was not reached.
        EXPECT_EQ(error.GetCode(), 0x7E0001u);
    }
    EXPECT_TRUE(script.commits.empty());
}

// A failed unlock after a failed step reports the unlock, with the step's failure as its cause.
TEST_F(OperationTest, FailedUnlockCarriesTheStepsFailure) {
    script.commitError = Error(5, 0x7E3333);
    NamedVars::VarContainer params = OnVolume(At(100));
    EXPECT_TRUE(params.Set(Testing::kSizeKey, 10ull).IsEmpty());
    EXPECT_TRUE(params.Set(Testing::kTypeKey, 0x0Bu).IsEmpty());
    // Only the unlock is made to fail. The lock succeeds, so the change gets as far as the driver
    // and both failures occur in one run.
    Disk(disk).failUnlock = true;
    try {
        Change change(params);
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), 0x7E0002u);
        // The cause is the operation's own code, not the 0x7E3333 that the driver gave.
        EXPECT_EQ(error.GetCause().GetCode(), Codes::kCannotChangePortion);
    }
}

TEST_F(OperationTest, FailedUnlockAfterSuccessIsReported) {
    Disk(disk).failUnlock = true;
    try {
        Create create(On(At(200)));
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), 0x7E0002u);
    }
    // The commit has been made even though the constructor raised, so an error from a create does
    // not prove that the disk is unchanged.
    EXPECT_EQ(script.commits.size(), 1u);
}

TEST_F(OperationTest, MissingParameters) {
    const NamedVars::VarContainer none;
    // The unary plus turns each lambda into a plain function pointer. Without it the four lambdas
    // would have four different types and the braced list could not be deduced.
    for (auto run : {+[](const NamedVars::VarContainer& p) { Create c(p); },
                     +[](const NamedVars::VarContainer& p) { Delete d(p); },
                     +[](const NamedVars::VarContainer& p) { Change c(p); },
                     +[](const NamedVars::VarContainer& p) { ClearDisk c(p); }}) {
        try {
            run(none);
            // The disk model's own Error is tried first, so an exception of that type fails the
            // test instead of being judged by its code. A missing parameter arrives as
            // Common::Error, which a handler for the model's Error alone would not catch.
            FAIL();
        } catch (const Error&) {
            FAIL() << "thrown as a disk-model error";
        } catch (const Common::Error& error) {
            EXPECT_EQ(error.GetCode(), Codes::kVarRequired);
        }
    }
}

// Refusals before anything is locked, and failures after the lock that unlock again.
TEST_F(OperationTest, EdgeCases) {
    struct Case {
        const char* what;
        // A function rather than a ready container, because some cases also script a driver error,
        // which must be set after the loop has cleared the previous one.
        std::function<NamedVars::VarContainer()> params;
        std::function<void(const NamedVars::VarContainer&)> run;
        uint32_t code;
        bool locks;  // whether the disks were locked (and unlocked) on the way
    };
    // The constructor does the whole deletion, so making the object and letting it go is the
    // complete run.
    auto remove = [](const NamedVars::VarContainer& p) { Delete d(p); };
    auto change = [](const NamedVars::VarContainer& p) { Change c(p); };
    auto unknownVolume = [&] {
        NamedVars::VarContainer p = Params();
        EXPECT_TRUE(p.Set(Keys::VolumeID, static_cast<unsigned long>(IdObject::NewId())).IsEmpty());
        return p;
    };
    const std::vector<Case> cases = {
        {"delete of an unknown volume", unknownVolume, remove, Codes::kNoVolume, false},
        {"change of an unknown volume", unknownVolume, change, Codes::kNoVolume, false},
        {"change in free space", [&] { return OnVolume(At(200)); }, change, Codes::kNoPortion,
         false},
        {"change of a volume whose portion is gone", [&] { return OnVolume(IdObject::NewId()); },
         change, Codes::kNoPortion, false},
        {"delete the driver refuses",
         [&] {
             // The driver's 0x7E3333 is not what the case expects: a refused commit surfaces as
             // kCannotDeletePortion, as the create case below surfaces as kCannotCreatePortion.
             script.commitError = Error(5, 0x7E3333);
             return OnVolume(At(100));
         },
         remove, Codes::kCannotDeletePortion, true},
        {"create the driver refuses",
         [&] {
             script.commitError = Error(5, 0x7E3333);
             return On(At(200));
         },
         [](const NamedVars::VarContainer& p) { Create c(p); }, Codes::kCannotCreatePortion, true},
    };
    for (const Case& c : cases) {
        // Both resets come before c.params(), which may set the error for this case. Clearing
        // afterwards would let the driver succeed.
        script.commitError = Error();
        lockLog.clear();
        const NamedVars::VarContainer params = c.params();
        // Counted after c.params(), since OnVolume puts a volume into the list and an earlier
        // count would be one short.
        const size_t volumes = TheComputer().GetVolumes().size();
        EXPECT_EQ(Testing::ThrownCode([&] { c.run(params); }), c.code) << c.what;
        EXPECT_EQ(lockLog.empty(), !c.locks) << c.what;
        EXPECT_EQ(Disk(disk).locked, 0) << c.what;
        // A volume leaves the list only with its partition.
        EXPECT_EQ(TheComputer().GetVolumes().size(), volumes) << c.what;
    }
    script.commitError = Error();
}

TEST_F(OperationTest, DeleteTakesTheVolumeOffOnlyOnceThePartitionIsGone) {
    const NamedVars::VarContainer params = OnVolume(At(100));
    // The id is kept from the parameters because the volume itself cannot be asked for it after
    // the deletion.
    const auto volumeId = static_cast<uint32_t>(params.Get(Keys::VolumeID));
    EXPECT_TRUE(GetStage(stageId).DeletePortion(params).IsEmpty());
    EXPECT_EQ(TheComputer().GetVolumes().count(volumeId), 0u);
    EXPECT_EQ(script.commits.size(), 1u);
    EXPECT_EQ(Disk(disk).locked, 0);
}

// The layers follow a create, change and delete at once: the next step finds the new portion,
// through a layer above the table's too, and the other portions keep their ids.
TEST_F(OperationTest, StepsAfterACreateFindItsPortionInEveryLayer) {
    script.mdMembers = {{disk, 0}};  // an array keeps a layer of its own above the table's
    // The refresh builds the layers from the script; until then the array has no portion to find.
    // Two drivers are then in the order, the table's and the array's.
    TheComputer().GetManager().Refresh(PSManager::kRefreshFull);
    ASSERT_EQ(TheComputer().GetManager().GetOrder().size(), 2u);
    const uint32_t partition = At(100);
    uint32_t array = 0;
    for (auto& [id, portion] : TheComputer().GetManager().GetHeadLayer()) {
        if (dynamic_cast<MDLocation*>(&portion.GetLocation()) != nullptr)
            array = id;
    }
    ASSERT_NE(array, 0u);

    const CreateResult created = GetStage(stageId).CreatePortion(On(At(200)));
    ASSERT_TRUE(created.error.IsEmpty());
    // The id from the create is what the head layer now shows at 200, where the free space was
    // before.
    EXPECT_EQ(At(200), created.portionId);
    // An unchanged id shows that the layers were updated in place; a full refresh would have given
    // this partition a new one.
    EXPECT_EQ(At(100), partition);
    NamedVars::VarContainer change = OnVolume(created.portionId);
    // Only the type is set on the change. The table read back below still has start 200 and size
    // 10, so values that are not given stay as they were.
    EXPECT_TRUE(change.Set(Testing::kTypeKey, 0x0Cu).IsEmpty());
    EXPECT_TRUE(GetStage(stageId).ChangePortion(change).IsEmpty());
    EXPECT_EQ(Testing::ReadFile(images.at(disk), 0, 512),
              Testing::EncodeTable({{100, 100, 0x83}, {200, 10, 0x0C}}, 512));
    EXPECT_TRUE(GetStage(stageId).DeletePortion(OnVolume(created.portionId)).IsEmpty());
    // The id of a deleted partition is not kept for anything else: looking it up raises
    // kNoPortion.
    EXPECT_EQ(
        Testing::ThrownCode([&] { (void)GetPortion(stageId, computerId, created.portionId); }),
        Codes::kNoPortion);
    EXPECT_EQ(Testing::ReadFile(images.at(disk), 0, 512),
              Testing::EncodeTable({{100, 100, 0x83}}, 512));
    // The layer above the table's shows what the table's shows, and keeps its own portion.
    PSManager& manager = TheComputer().GetManager();
    EXPECT_EQ(manager.GetHeadLayer().count(array), 1u);
    EXPECT_EQ(At(100), partition);
    // The front of the order is the lowest driver, here the table's; the head layer is what the
    // driver above it shows.
    const uint32_t tableDriver = manager.GetOrder().front();
    for (const auto& [id, portion] : manager.GetLayer(tableDriver))
        EXPECT_EQ(manager.GetHeadLayer().count(id), 1u) << id;
    // The one extra portion is the array, which exists only in the upper layer.
    EXPECT_EQ(manager.GetHeadLayer().size(), manager.GetLayer(tableDriver).size() + 1);
    // Create, change and delete each reach the disk with one commit.
    EXPECT_EQ(script.commits.size(), 3u);
}

// Clear disk over a dynamic volume and an MD array that lie on the disk and on another: each
// driver is given its portions on the disk with both flags of a clear, and every disk of the
// group and of the array is held locked meanwhile.
TEST_F(OperationTest, ClearDiskHandsVolumesAndArraysOnTheDiskToTheirDrivers) {
    const uint32_t other = AddImageDisk("b.img", 4096);
    // Both the array and the dynamic volume span the two disks, so clearing one disk also touches
    // structures that reach onto the other. The script has to be complete before the refresh below
    // reads it.
    script.mdMembers = {{other, 0}, {disk, 0}};
    script.ldmGroups = {{disk, other}};
    script.ldmVolumeDisks = {other, disk};
    PSManager& manager = TheComputer().GetManager();
    manager.Refresh(PSManager::kRefreshFull);
    uint32_t array = 0;
    uint32_t volume = 0;
    for (auto& [id, portion] : manager.GetHeadLayer()) {
        if (dynamic_cast<MDLocation*>(&portion.GetLocation()) != nullptr)
            array = id;
        if (dynamic_cast<LdmLocation*>(&portion.GetLocation()) != nullptr)
            volume = id;
    }
    ASSERT_NE(array, 0u);
    ASSERT_NE(volume, 0u);
    // Drops what was logged so far, so the locks found below come from the clear itself.
    lockLog.clear();
    NamedVars::VarContainer params = Params();
    EXPECT_TRUE(params.Set(Keys::DiskID, static_cast<unsigned long>(disk)).IsEmpty());
    ASSERT_TRUE(GetStage(stageId).ClearDisk(params).IsEmpty());

    // These are the removals by the md and ldm drivers. The table's removal is not in this list;
    // it shows as the zeroed sector at the end.
    ASSERT_EQ(script.removals.size(), 2u);
    for (const auto& removal : script.removals) {
        EXPECT_TRUE(removal.realOperation) << removal.driver;
        EXPECT_TRUE(removal.removeCleanup) << removal.driver;
    }
    const auto has = [](const std::vector<uint32_t>& ids, uint32_t id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    // The order is part of the check: the array is removed before the dynamic volume.
    EXPECT_EQ(script.removals[0].driver, "md");
    EXPECT_TRUE(has(script.removals[0].portions, array));
    EXPECT_EQ(script.removals[1].driver, "ldm");
    EXPECT_TRUE(has(script.removals[1].portions, volume));
    EXPECT_FALSE(has(script.removals[0].portions, volume));
    const std::string lockA = "lock " + std::to_string(disk);
    const std::string lockB = "lock " + std::to_string(other);
    // The second disk is not being cleared, but it must be locked too because the array and the
    // volume lie on it.
    EXPECT_NE(std::find(lockLog.begin(), lockLog.end(), lockA), lockLog.end());
    EXPECT_NE(std::find(lockLog.begin(), lockLog.end(), lockB), lockLog.end());
    EXPECT_EQ(Disk(disk).locked, 0);
    EXPECT_EQ(Disk(other).locked, 0);
    // The table is gone from the cleared disk.
    EXPECT_EQ(Testing::ReadFile(images.at(disk), 0, 512), std::vector<uint8_t>(512, 0));
}

// A clear whose table removal fails while the drivers above removed theirs in memory writes
// nothing and reads the disks again, so that no removal waits in a driver for its next write.
TEST_F(OperationTest, FailedRemovalBesideDoneOnesReadsTheDisksAgain) {
    const uint32_t other = AddImageDisk("b.img", 4096);
    script.mdMembers = {{other, 0}, {disk, 0}};
    PSManager& manager = TheComputer().GetManager();
    manager.Refresh(PSManager::kRefreshFull);
    // The driver ids are saved to tell a rebuilt set of layers from the old one: the same count
    // with different ids means that the drivers were made anew.
    const std::vector<uint32_t> before = manager.GetOrder();
    const uint32_t partition = At(100);
    const std::vector<uint8_t> sector0 = Testing::ReadFile(images.at(disk), 0, 512);
    script.removeError = Error(0x97, 0x7E3330);
    NamedVars::VarContainer params = Params();
    EXPECT_TRUE(params.Set(Keys::DiskID, static_cast<unsigned long>(disk)).IsEmpty());
    // The removal's error is raised with its own code, unlike a failed commit, which is reported
    // under the operation's code.
    EXPECT_EQ(Testing::ThrownCode([&] { (void)GetStage(stageId).ClearDisk(params); }), 0x7E3330u);
    script.removeError = Error();
    ASSERT_EQ(script.removals.size(), 1u);  // the MD driver removed its array in memory
    EXPECT_EQ(Testing::ReadFile(images.at(disk), 0, 512), sector0);
    EXPECT_TRUE(script.commits.empty());
    // Read again: new drivers, new ids, the table's partition as the disk holds it.
    EXPECT_EQ(manager.GetOrder().size(), before.size());
    EXPECT_NE(manager.GetOrder(), before);
    // The partition still starts at 100 but has a new id, so ids held from before a failed clear
    // like this one no longer name anything.
    EXPECT_NE(At(100), partition);
    EXPECT_EQ(Disk(disk).locked, 0);
    EXPECT_EQ(Disk(other).locked, 0);
}

// With a volume factory, create adds the new portion's volume and formats its file system.
TEST_F(OperationTest, CreateWithAVolumeFactoryMakesAndFormatsTheVolume) {
    Testing::ContentStandIn content;
    std::vector<unsigned long> portions;
    // The factory captures locals of this test by reference and is installed for the whole
    // program, so it must be taken out again before they go out of scope.
    SetVolumeFactory([&](const NamedVars::VarContainer& p) -> std::unique_ptr<Volume> {
        portions.push_back(p.Get(Keys::PortionID));
        auto volume =
            std::make_unique<Testing::TestVolume>(std::make_unique<Testing::MemoryDisk>(2048));
        EXPECT_TRUE(volume->GetVars().Set(Keys::PortionID, p.Get(Keys::PortionID)).IsEmpty());
        volume->MakeFileSystem();
        return volume;
    });
    // Taken before the create, because afterwards At(200) finds the new partition instead of the
    // free space.
    const uint32_t free = At(200);
    const CreateResult created = GetStage(stageId).CreatePortion(On(free));
    // Removed before the first ASSERT, which may return from the test and would otherwise leave a
    // factory that refers to destroyed locals.
    SetVolumeFactory(nullptr);
    ASSERT_TRUE(created.error.IsEmpty());
    // The volume list is keyed by volume id, so with a factory installed the id that the stage
    // returns is one that the list knows. The partition's own id is the one the factory received.
    ASSERT_EQ(TheComputer().GetVolumes().count(created.portionId), 1u);
    ASSERT_EQ(portions.size(), 1u);
    // The factory is given the new partition, not the free space it was made in.
    EXPECT_NE(portions[0], static_cast<unsigned long>(free));
    EXPECT_EQ(portions[0], static_cast<unsigned long>(At(200)));
    EXPECT_EQ(content.formats.size(), 1u);
    EXPECT_EQ(Disk(disk).locked, 0);

    // A format that fails is raised, and the disks are unlocked.
    content.formatResult = Common::Error(7, 0x7E4444);
    SetVolumeFactory([&](const NamedVars::VarContainer& p) -> std::unique_ptr<Volume> {
        auto volume =
            std::make_unique<Testing::TestVolume>(std::make_unique<Testing::MemoryDisk>(2048));
        EXPECT_TRUE(volume->GetVars().Set(Keys::PortionID, p.Get(Keys::PortionID)).IsEmpty());
        volume->MakeFileSystem();
        return volume;
    });
    TheComputer().GetManager().Refresh(PSManager::kRefreshFull);
    // The first create took sectors 200 to 209, so the remaining free space starts at 210. The
    // check is only that something is raised, not which code.
    EXPECT_NE(Testing::ThrownCode([&] { Create c(On(At(210))); }), 0u);
    SetVolumeFactory(nullptr);
    EXPECT_EQ(Disk(disk).locked, 0);
}

// Invalidation: every extent's disk of a dynamic volume, none of an MD array, and a disk that
// the computer does not hold is an error.
TEST(InvalidateDiskVisitor, DisksOfEachLocationKind) {
    // A minimal disk whose operations succeed and which counts its invalidations.
    struct CountingDisk : Fdisk::Disk {
        void Accept(DiskVisitor&) override {}
        SimpleDisk* GetSimpleDisk() override { return nullptr; }
        Error Lock() override { return Error(); }
        Error Unlock() override { return Error(); }
        Error Invalidate() override {
            ++invalidated;
            return Error();
        }
        int invalidated = 0;
    };
    CountingDisk a, b, c;
    // The visitor keeps a reference to this map, and the map holds plain pointers, so both the map
    // and the disks have to outlive the visitor.
    const DiskMap disks{{1, &a}, {2, &b}, {3, &c}};
    LdmLocation::ExtentMap extents;
    extents.emplace(0, LdmLocation::Extent(1, 0, 10));
    extents.emplace(1, LdmLocation::Extent(2, 0, 10));
    extents.emplace(2, LdmLocation::Extent(3, 0, 10));
    LdmLocation ldm(extents);
    InvalidateDiskVisitor visitor(disks);
    ldm.Accept(visitor);
    // Three extents on disks 1, 2 and 3 give 1 + 1 + 1 invalidations.
    EXPECT_EQ(a.invalidated + b.invalidated + c.invalidated, 3);
    Testing::TestMdLocation md({{1, 0}, {2, 1}});
    md.Accept(visitor);
    // The array names disks 1 and 2, yet the total stays at 3.
    EXPECT_EQ(a.invalidated + b.invalidated + c.invalidated, 3);
    // Disk 9 is not among the map's keys 1 to 3, so the lookup raises instead of passing over it.
    ApplePTLocation missing(9, 0, 10, ApplePT::kHFS, nullptr);
    EXPECT_EQ(Testing::ThrownCode([&] { missing.Accept(visitor); }), Codes::kNoDisk);

    // The culler finds the dynamic volume for each of its disks; the live array never.
    PortionMap map;
    PSPortion volume(1, std::make_unique<LdmLocation>(extents), false, 0);
    const uint32_t volumeId = volume.GetId();
    map.emplace(volumeId, volume);
    // A fresh culler for each call, as the object carries its match flag and result list as
    // members.
    for (uint32_t diskId : {1u, 2u, 3u})
        EXPECT_EQ(LayerByDiskCuller().Cull(map, diskId), std::vector<uint32_t>{volumeId});
    EXPECT_TRUE(LayerByDiskCuller().Cull(map, 4).empty());
    // The map holds only a dynamic volume, which is not a raw location, so the search finds
    // nothing even on a disk that the volume uses.
    EXPECT_FALSE(RawPortionSearcher().Search(map, 1).first);
}

// The program installs its factory while operations of another thread read it.
TEST(VolumeFactory, IsReplacedWhileAnotherThreadReadsIt) {
    Platform::Testing::RaceInstallsWithReads(
        [](int round) {
            // Rounds alternate between a factory that makes no volume and an empty one, so a
            // reader may meet either state.
            SetVolumeFactory(round % 2 == 0 ? VolumeFactory([](const Params&) {
                return std::unique_ptr<Volume>();
            })
                                            : VolumeFactory());
        },
        [] {
            // One copy serves both the test and the call. Asking twice could get a full factory
            // first and an empty one second, and calling an empty std::function throws.
            const VolumeFactory factory = GetVolumeFactory();
            EXPECT_TRUE(!factory || factory(Params()) == nullptr);
        });
    // The factory is shared by the whole program, so it is left empty for the tests that run after
    // this one.
    SetVolumeFactory(nullptr);
    EXPECT_FALSE(GetVolumeFactory());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Operation
