#include "fdisk/ver2/ps_manager.h"

#include <gtest/gtest.h>

#include "fdisk/ver2/driver_factory.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/stage.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/thrown_code.h"
#include "tests/support/shell.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using Testing::EncodeTable;
using Testing::TableEntry;
using Testing::TestMbrLocation;

using Testing::ThrownCode;

class RawId : public LocationVisitor {
public:
    void Visit(RawLocation& l) override { disk = l.GetDiskId(); }
    uint32_t disk = 0;
};

class ManagerTest : public Testing::ModelTest {
protected:
    PSManager& Manager() { return TheComputer().GetManager(); }
    void Refresh() { Manager().Refresh(PSManager::kRefreshFull); }

    // Puts a table into sector 0 of the disk's image, behind the model's back.
    void WriteTable(uint32_t diskId, const std::vector<TableEntry>& entries) {
        Testing::WriteAt(images.at(diskId), 0, EncodeTable(entries, 512));
    }
    std::vector<uint8_t> Sector0(uint32_t diskId) {
        return Testing::ReadFile(images.at(diskId), 0, 512);
    }

    // The head portion of the table driver on a disk at a first sector.
    uint32_t PortionAt(uint32_t diskId, uint64_t start, bool empty) {
        for (auto& [id, portion] : Manager().GetHeadLayer()) {
            auto* l = dynamic_cast<TestMbrLocation*>(&portion.GetLocation());
            if (l && l->GetDiskId() == diskId && l->GetStart() == start &&
                portion.IsEmpty() == empty) {
                return id;
            }
        }
        ADD_FAILURE() << "no portion at " << start;
        return 0;
    }
    uint32_t RawPortionOf(uint32_t diskId, const PortionMap& layer) {
        for (auto& [id, portion] : layer) {
            RawId raw;
            portion.GetLocation().Accept(raw);
            if (raw.disk == diskId)
                return id;
        }
        return 0;
    }
    NamedVars::VarContainer On(uint32_t portionId) {
        auto params = Params();
        EXPECT_TRUE(params.Set(Keys::PortionID, portionId).IsEmpty());
        return params;
    }
};

TEST_F(ManagerTest, EmptyComputerSettlesInOnePass) {
    Refresh();
    EXPECT_TRUE(Manager().GetRawLayer().empty());
    EXPECT_TRUE(Manager().GetHeadLayer().empty());
    EXPECT_EQ(script.made, (std::vector<std::string>{"mbr", "gpt", "apple", "md", "ldm"}));
    EXPECT_EQ(Manager().GetLayers().size(), 6u);  // raw and five scheme layers
    EXPECT_TRUE(Manager().GetOrder().empty());    // all five found nothing and were cleaned up
    EXPECT_TRUE(TheComputer().GetFactory().GetDrivers().empty());
}

TEST_F(ManagerTest, RefreshReadsTheSchemesOfImageFiles) {
    const uint32_t a = AddImageDisk("a.img", 20480);
    const uint32_t b = AddImageDisk("b.img", 4096);
    WriteTable(a, {{2048, 4096, 0x83}, {8192, 2048, 0x07}});
    std::vector<uint8_t> marker(512, 0x5A);
    Testing::WriteAt(images.at(a), 8192ull * 512, marker);
    Refresh();

    // Two passes: the second finds nothing new and the layers settle.
    EXPECT_EQ(script.made.size(), 10u);
    const PortionMap& raw = Manager().GetRawLayer();
    ASSERT_EQ(raw.size(), 2u);
    const uint32_t rawA = RawPortionOf(a, raw);
    const uint32_t rawB = RawPortionOf(b, raw);
    // Head: a's partitions and free spaces (1..2047, 6144..8191, 10240..), and b whole.
    PortionMap& head = Manager().GetHeadLayer();
    EXPECT_EQ(head.size(), 6u);
    EXPECT_EQ(head.count(rawA), 0u);
    EXPECT_EQ(head.count(rawB), 1u);
    const uint32_t second = PortionAt(a, 8192, false);
    // Free spaces are portions too: the lookup by id finds them.
    const uint32_t first = PortionAt(a, 1, true);
    EXPECT_EQ(&GetPortion(stageId, computerId, first), &head.at(first));
    PortionAt(a, 6144, true);
    PortionAt(a, 10240, true);
    // The head layer is the last dynamic-disk driver's; the raw portion is found in the raw layer.
    EXPECT_EQ(&head, &Manager().GetLayers().rbegin()->second);
    EXPECT_EQ(&Manager().FindPortion(rawA), &raw.at(rawA));
    EXPECT_EQ(&Manager().GetLayer(TheComputer().GetFactory().GetRawDriver().GetId()), &raw);
    // Only the table driver of the first pass found something.
    ASSERT_EQ(Manager().GetOrder().size(), 1u);
    EXPECT_EQ(head.at(second).GetDriverId(), Manager().GetOrder()[0]);
    EXPECT_TRUE(Manager().GetDiskErrors().empty());

    // The partition's view starts at its first sector.
    std::vector<uint8_t> sector(512);
    ASSERT_TRUE(head.at(second).GetDisk().IoOp(SimpleDisk::kRead, 0, sector.data(), 1).IsEmpty());
    EXPECT_EQ(sector, marker);
    EXPECT_EQ(head.at(second).GetDisk().GetLastSector(), 2047u);
}

TEST_F(ManagerTest, RefreshModes) {
    // Mode 2 needs the drivers of an earlier refresh.
    EXPECT_EQ(ThrownCode([&] { Manager().Refresh(PSManager::kRefreshPartial); }), Codes::kNoDriver);
    const uint32_t a = AddImageDisk("a.img", 4096);
    WriteTable(a, {{100, 100, 0x83}});
    Refresh();
    const auto layers = Manager().GetLayers().size();
    const auto order = Manager().GetOrder();
    Manager().Refresh(PSManager::kRefreshNone);
    EXPECT_EQ(Manager().GetLayers().size(), layers);
    EXPECT_EQ(Manager().GetOrder(), order);
    EXPECT_EQ(ThrownCode([&] { Manager().Refresh(7); }), Codes::kBadRefreshMode);
    EXPECT_EQ(Manager().GetLayers().size(), layers);
}

TEST_F(ManagerTest, LayersThatNeverSettleStopTheRefresh) {
    AddImageDisk("a.img", 4096);
    script.restless = true;
    try {
        Refresh();
        FAIL() << "the refresh did not stop";
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), Codes::kRefreshDidNotSettle);
    }
    EXPECT_EQ(script.made.size(), 5u * PSManager::kMaxPasses);
}

TEST_F(ManagerTest, DuplicateLayerEndsTheRefresh) {
    AddImageDisk("a.img", 4096);
    script.gptTakesMbrId = true;
    EXPECT_EQ(ThrownCode([&] { Refresh(); }), Codes::kLayer);
    EXPECT_EQ(Manager().GetLayers().size(), 2u);  // the raw layer and the first driver's stay
}

// Disks built by drivers leave the computer's disk map with their drivers, so that the map never
// holds a disk that was deleted.
TEST_F(ManagerTest, DriverDisksLeaveWithTheirDrivers) {
    const uint32_t a = AddImageDisk("a.img", 4096);
    script.ldmVolumeDisks = {a};
    script.ldmBuildsDisk = true;
    auto builtDisks = [&] {
        std::vector<uint32_t> built;
        for (const auto& [id, disk] : TheComputer().GetDisks()) {
            EXPECT_EQ(disk->GetSimpleDisk()->GetSectorSize(), 512u);  // still alive
            if (id != a)
                built.push_back(id);
        }
        return built;
    };
    Refresh();
    // Two dynamic-disk drivers ran; the second found nothing and was deleted with its disk.
    const std::vector<uint32_t> first = builtDisks();
    ASSERT_EQ(first.size(), 1u);
    Refresh();
    const std::vector<uint32_t> second = builtDisks();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second, first);
    script.ldmVolumeDisks.clear();
    Refresh();
    EXPECT_TRUE(builtDisks().empty());
    EXPECT_EQ(TheComputer().GetDisks().size(), 1u);
}

TEST_F(ManagerTest, LayersAreMissingBeforeTheFirstRefresh) {
    const uint32_t absent = IdObject::NewId();
    EXPECT_EQ(ThrownCode([&] { (void)Manager().GetRawLayer(); }), Codes::kLayer);
    EXPECT_EQ(ThrownCode([&] { (void)Manager().GetHeadLayer(); }), Codes::kLayer);
    EXPECT_EQ(ThrownCode([&] { (void)Manager().GetLayer(absent); }), Codes::kLayer);
    EXPECT_EQ(ThrownCode([&] { (void)Manager().FindPortion(absent); }), Codes::kNoPortion);
}

// A table that cannot be read must not turn its disk into free space that can be written to.
class UnreadableTable : public ManagerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UnreadableTable, DiskRefusesWrites) {
    script.damagedAsFree = true;
    script.nameDamagedDisk = GetParam();
    const uint32_t a = AddImageDisk("a.img", 4096);
    const uint32_t b = AddImageDisk("b.img", 4096);
    WriteTable(b, {});
    std::vector<uint8_t> damaged = EncodeTable({}, 512);
    damaged[4] = 0xFF;  // an entry count far beyond the sector
    Testing::WriteAt(images.at(a), 0, damaged);
    Refresh();
    ASSERT_EQ(Manager().GetDiskErrors().count(a), 1u);
    EXPECT_EQ(Manager().GetDiskErrors().at(a).GetCode(), Testing::kDamagedTable);
    // A driver that failed without saying where makes all its free spaces suspect.
    const bool named = GetParam();
    EXPECT_EQ(Manager().GetDiskErrors().count(b), named ? 0u : 1u);

    auto params = On(PortionAt(a, 0, true));
    EXPECT_TRUE(params.Set(Testing::kStartKey, 100ull).IsEmpty());
    EXPECT_TRUE(params.Set(Testing::kSizeKey, 100ull).IsEmpty());
    try {
        (void)GetStage(stageId).CreatePortion(params);
        FAIL() << "created a partition over an unreadable table";
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), Codes::kCannotCreatePortion);
        EXPECT_EQ(error.GetCause().GetCode(), Testing::kDamagedTable);
    }
    EXPECT_EQ(Sector0(a), damaged);
    EXPECT_TRUE(script.commits.empty());
    EXPECT_EQ(lockLog, (std::vector<std::string>{"lock " + std::to_string(a),
                                                 "unlock " + std::to_string(a)}));

    // The readable disk next to it is affected only when the driver did not name the disk.
    auto onB = On(PortionAt(b, 1, true));
    EXPECT_TRUE(onB.Set(Testing::kSizeKey, 100ull).IsEmpty());
    if (named) {
        EXPECT_TRUE(GetStage(stageId).CreatePortion(onB).error.IsEmpty());
    } else {
        EXPECT_EQ(ThrownCode([&] { (void)GetStage(stageId).CreatePortion(onB); }),
                  Codes::kCannotCreatePortion);
    }
}

INSTANTIATE_TEST_SUITE_P(DiskNamedOrNot, UnreadableTable, ::testing::Bool());

TEST_F(ManagerTest, CreateDeleteChangeThroughTheStage) {
    const uint32_t a = AddImageDisk("a.img", 20480);
    WriteTable(a, {{2048, 4096, 0x83}});
    Refresh();
    Stage& stage = GetStage(stageId);
    const std::string lockA = "lock " + std::to_string(a);
    const std::string unlockA = "unlock " + std::to_string(a);

    auto params = On(PortionAt(a, 6144, true));
    EXPECT_TRUE(params.Set(Testing::kStartKey, 8192ull).IsEmpty());
    EXPECT_TRUE(params.Set(Testing::kSizeKey, 2048ull).IsEmpty());
    EXPECT_TRUE(params.Set(Testing::kTypeKey, 0x07u).IsEmpty());
    const CreateResult created = stage.CreatePortion(params);
    ASSERT_TRUE(created.error.IsEmpty()) << std::hex << created.error.GetCode();
    EXPECT_NE(created.portionId, 0u);
    EXPECT_EQ(Sector0(a), EncodeTable({{2048, 4096, 0x83}, {8192, 2048, 0x07}}, 512));
    EXPECT_EQ(lockLog, (std::vector<std::string>{lockA, unlockA}));
    EXPECT_EQ(Disk(a).locked, 0);
    ASSERT_EQ(script.commits.size(), 1u);

    Refresh();
    auto change = OnVolume(PortionAt(a, 8192, false));
    EXPECT_TRUE(change.Set(Testing::kTypeKey, 0x0Cu).IsEmpty());
    EXPECT_TRUE(stage.ChangePortion(change).IsEmpty());
    EXPECT_EQ(Sector0(a), EncodeTable({{2048, 4096, 0x83}, {8192, 2048, 0x0C}}, 512));

    Refresh();
    EXPECT_TRUE(stage.DeletePortion(OnVolume(PortionAt(a, 2048, false))).IsEmpty());
    Testing::WriteAt(dir.MakeImage("expected", 0), 0, EncodeTable({{8192, 2048, 0x0C}}, 512));
    EXPECT_EQ(
        TestSupport::Shell("dd if=" + images.at(a) + " bs=512 count=1 status=none | cmp -s - " +
                           dir.path() + "/expected"),
        0);
    EXPECT_EQ(lockLog.size(), 6u);
    EXPECT_EQ(script.commits.size(), 3u);
}

TEST_F(ManagerTest, ClearDiskRemovesItsSchemeAndKeepsTheOthers) {
    const uint32_t a = AddImageDisk("a.img", 8192);
    const uint32_t b = AddImageDisk("b.img", 8192);
    WriteTable(a, {{100, 200, 0x83}});
    WriteTable(b, {{300, 400, 0x07}});
    const auto sectorB = Sector0(b);
    Refresh();
    const uint32_t rawA = RawPortionOf(a, Manager().GetRawLayer());

    auto params = Params();
    EXPECT_TRUE(params.Set(Keys::DiskID, static_cast<unsigned long>(a)).IsEmpty());
    EXPECT_TRUE(GetStage(stageId).ClearDisk(params).IsEmpty());

    EXPECT_EQ(Sector0(a), std::vector<uint8_t>(512, 0));
    EXPECT_EQ(TestSupport::Shell("cmp -s -n 512 " + images.at(a) + " /dev/zero"), 0);
    EXPECT_EQ(Sector0(b), sectorB);
    // The cleared disk is whole again; the other disk keeps its partition.
    PortionMap& head = Manager().GetHeadLayer();
    EXPECT_EQ(head.count(rawA), 1u);
    EXPECT_FALSE(head.at(rawA).IsEmpty());
    PortionAt(b, 300, false);
    EXPECT_EQ(Manager().GetOrder().size(), 1u);
    // Drivers without the step that takes the new raw layer mark nothing.
    EXPECT_TRUE(Manager().GetDiskErrors().empty());
    EXPECT_EQ(lockLog, (std::vector<std::string>{"lock " + std::to_string(a),
                                                 "unlock " + std::to_string(a)}));
    // Read again, the cleared disk is still whole and the other keeps its partition.
    Refresh();
    EXPECT_EQ(Manager().GetHeadLayer().size(), 4u);
    EXPECT_EQ(RawPortionOf(a, Manager().GetHeadLayer()) != 0, true);
}

TEST_F(ManagerTest, ClearDiskFailures) {
    auto params = Params();
    const uint32_t a = AddImageDisk("a.img", 8192);
    EXPECT_TRUE(params.Set(Keys::DiskID, static_cast<unsigned long>(a)).IsEmpty());
    Refresh();  // no scheme found: no drivers left
    EXPECT_EQ(ThrownCode([&] { (void)GetStage(stageId).ClearDisk(params); }), Codes::kNoDriver);
    WriteTable(a, {{100, 200, 0x83}});
    Refresh();
    EXPECT_TRUE(params.Set(Keys::DiskID, static_cast<unsigned long>(IdObject::NewId())).IsEmpty());
    EXPECT_EQ(ThrownCode([&] { (void)GetStage(stageId).ClearDisk(params); }), Codes::kNoPortion);
    EXPECT_TRUE(lockLog.empty());
}

// A clear whose removal or whose rebuild of the layers failed is reported as failed, and a
// driver that could not take the new raw layer leaves its disks refused until a full refresh.
TEST_F(ManagerTest, ClearDiskReportsFailedRemovalsAndRebuilds) {
    const uint32_t a = AddImageDisk("a.img", 8192);
    const uint32_t b = AddImageDisk("b.img", 8192);
    const Error removeFailure(0x98, 0x7E3331);
    const Error rebuildFailure(0x99, 0x7E3332);
    struct Case {
        const char* name;
        bool failRemove;
        bool failRebuild;
        uint32_t thrown;
        bool bCleared;
        std::vector<uint32_t> marked;  // disks refused afterwards
    };
    const Case cases[] = {
        {"removal fails", true, false, 0x7E3331, false, {}},
        {"rebuild fails", false, true, 0x7E3332, true, {a}},
        {"both fail", true, true, 0x7E3331, false, {a, b}},
    };
    for (const Case& c : cases) {
        script.removeError = Error();
        script.setDisksError = Error();
        WriteTable(a, {{100, 200, 0x83}});
        WriteTable(b, {{300, 400, 0x07}});
        const auto sectorA = Sector0(a);
        const auto sectorB = Sector0(b);
        Refresh();
        lockLog.clear();
        if (c.failRemove)
            script.removeError = removeFailure;
        if (c.failRebuild)
            script.setDisksError = rebuildFailure;

        auto params = Params();
        EXPECT_TRUE(params.Set(Keys::DiskID, static_cast<unsigned long>(b)).IsEmpty());
        EXPECT_EQ(ThrownCode([&] { (void)GetStage(stageId).ClearDisk(params); }), c.thrown)
            << c.name;
        EXPECT_EQ(lockLog, (std::vector<std::string>{"lock " + std::to_string(b),
                                                     "unlock " + std::to_string(b)}))
            << c.name;
        EXPECT_EQ(Sector0(b), c.bCleared ? std::vector<uint8_t>(512, 0) : sectorB) << c.name;
        EXPECT_EQ(Sector0(a), sectorA) << c.name;

        std::vector<uint32_t> marked;
        for (const auto& [diskId, error] : Manager().GetDiskErrors()) {
            marked.push_back(diskId);
            EXPECT_EQ(error.GetCode(), 0x7E3332u) << c.name;
        }
        EXPECT_EQ(marked, c.marked) << c.name;
        // Nothing is written where the picture could not be rebuilt.
        auto create = On(PortionAt(a, 300, true));
        EXPECT_TRUE(create.Set(Testing::kSizeKey, 10ull).IsEmpty());
        const bool refused = !c.marked.empty();
        try {
            const CreateResult created = GetStage(stageId).CreatePortion(create);
            EXPECT_FALSE(refused) << c.name << ": created over an unrebuilt picture";
            EXPECT_TRUE(created.error.IsEmpty()) << c.name;
        } catch (const Error& error) {
            EXPECT_TRUE(refused) << c.name;
            EXPECT_EQ(error.GetCode(), Codes::kCannotCreatePortion) << c.name;
            EXPECT_EQ(error.GetCause().GetCode(), 0x7E3332u) << c.name;
            EXPECT_EQ(Sector0(a), sectorA) << c.name;
        }
    }
    // A full refresh reads the disks again and lifts the marks.
    script.removeError = Error();
    script.setDisksError = Error();
    Refresh();
    EXPECT_TRUE(Manager().GetDiskErrors().empty());
}

// The manager's create, delete and change: which failures are results and which are thrown.
TEST_F(ManagerTest, OperationErrors) {
    const uint32_t a = AddImageDisk("a.img", 8192);
    WriteTable(a, {{100, 200, 0x83}});
    Refresh();
    // Every case starts from a fresh refresh, which names the portions anew.
    uint32_t free = 0;
    uint32_t partition = 0;
    const Error commitFailure(0x99, 0x7E2222);

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<Error()> run;
        uint32_t thrown;    // code thrown, or 0
        uint32_t returned;  // code returned, or 0
        uint32_t cause;     // code of the returned error's cause, or 0
    };
    auto sized = [&](uint32_t id) {
        auto p = On(id);
        EXPECT_TRUE(p.Set(Testing::kSizeKey, 10ull).IsEmpty());
        return p;
    };
    auto typed = [&](uint32_t id) {
        auto p = On(id);
        EXPECT_TRUE(p.Set(Testing::kTypeKey, 1u).IsEmpty());
        return p;
    };
    const Case cases[] = {
        {"delete free space", [] {}, [&] { return Manager().DeletePortion(On(free)); },
         Codes::kNoPortion, 0, 0},
        {"change without portion", [] {}, [&] { return Manager().ChangePortion(Params()); },
         Codes::kVarRequired, 0, 0},
        {"create in unknown portion", [] {},
         [&] { return Manager().CreatePortion(sized(IdObject::NewId())).error; }, Codes::kNoPortion,
         0, 0},
        {"create, commit fails", [&] { script.commitError = commitFailure; },
         [&] {
             CreateResult r = Manager().CreatePortion(sized(free));
             EXPECT_EQ(r.portionId, 0u);
             return r.error;
         },
         0, Codes::kCannotCreatePortion, 0x7E2222},
        {"create, driver refuses", [&] { script.createError = commitFailure; },
         [&] { return Manager().CreatePortion(sized(free)).error; }, 0, Codes::kCannotCreatePortion,
         0x7E2222},
        {"change, commit fails", [&] { script.commitError = commitFailure; },
         [&] { return Manager().ChangePortion(typed(partition)); }, 0, Codes::kCannotChangePortion,
         0x7E2222},
        {"change throws a plain error", [&] { script.throwPlainOnChange = true; },
         [&] { return Manager().ChangePortion(typed(partition)); }, Testing::kScriptedRefusal, 0,
         0},
        {"delete throws a plain error", [&] { script.throwPlainOnDelete = true; },
         [&] { return Manager().DeletePortion(On(partition)); }, 0, Codes::kCannotDeletePortion,
         Testing::kScriptedRefusal},
        {"delete, commit fails", [&] { script.commitError = commitFailure; },
         [&] { return Manager().DeletePortion(On(partition)); }, 0, Codes::kCannotDeletePortion,
         0x7E2222},
    };
    const auto before = Sector0(a);
    for (const Case& c : cases) {
        script.commitError = Error();
        script.createError = Error();
        script.throwPlainOnChange = script.throwPlainOnDelete = false;
        Refresh();
        free = PortionAt(a, 300, true);
        partition = PortionAt(a, 100, false);
        c.arrange();
        uint32_t thrown = 0;
        bool thrownAsFdisk = false;
        Error returned;
        try {
            returned = c.run();
        } catch (const Error& error) {
            thrown = error.GetCode();
            thrownAsFdisk = true;
        } catch (const Common::Error& error) {
            thrown = error.GetCode();
        }
        EXPECT_EQ(thrown, c.thrown) << c.name;
        EXPECT_EQ(returned.GetCode(), c.returned) << c.name;
        EXPECT_EQ(returned.GetCause().GetCode(), c.cause) << c.name;
        // Plain errors stay plain: the missing variable and the driver's plain error.
        if (c.thrown == Codes::kVarRequired || c.thrown == Testing::kScriptedRefusal) {
            EXPECT_FALSE(thrownAsFdisk) << c.name;
        }
        EXPECT_EQ(Sector0(a), before) << c.name;
    }
    EXPECT_TRUE(script.commits.empty());
}

TEST_F(ManagerTest, RawPortionsCannotBeChanged) {
    const uint32_t a = AddImageDisk("a.img", 8192);
    Refresh();
    const uint32_t raw = RawPortionOf(a, Manager().GetHeadLayer());
    const CreateResult result = Manager().CreatePortion(On(raw));
    EXPECT_EQ(result.error.GetCode(), Codes::kCannotCreatePortion);
    EXPECT_EQ(result.error.GetCause().GetCode(), Codes::kNotImplemented);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
