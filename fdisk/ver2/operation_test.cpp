#include "fdisk/ver2/operation.h"

#include <gtest/gtest.h>

#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/ps_manager.h"
#include "fdisk/ver2/stage.h"
#include "fdisk/ver2/testing/model_fixture.h"

namespace Fdisk::Operation {
namespace {

using Testing::TestMbrLocation;

class OperationTest : public Testing::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        disk = AddTableDisk("a.img", 4096, {{100, 100, 0x83}});
    }
    uint32_t At(uint64_t start) {
        for (auto& [id, portion] : TheComputer().GetManager().GetHeadLayer()) {
            auto* l = dynamic_cast<TestMbrLocation*>(&portion.GetLocation());
            if (l && l->GetStart() == start)
                return id;
        }
        ADD_FAILURE();
        return 0;
    }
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
    EXPECT_EQ(Disk(disk).locked, 0);
}

TEST_F(OperationTest, UnknownComputerIsTheStagesResult) {
    NamedVars::VarContainer params = On(At(200));
    EXPECT_TRUE(params.Set(Keys::VolumeID, 1ul).IsEmpty());
    EXPECT_TRUE(
        params.Set(Keys::ComputerID, static_cast<unsigned long>(IdObject::NewId())).IsEmpty());
    const CreateResult result = GetStage(stageId).CreatePortion(params);
    EXPECT_EQ(result.error.GetCode(), Codes::kNoComputer);
    EXPECT_EQ(result.portionId, 0u);
    EXPECT_EQ(GetStage(stageId).DeletePortion(params).GetCode(), Codes::kNoComputer);
    EXPECT_EQ(GetStage(stageId).ChangePortion(params).GetCode(), Codes::kNoComputer);
    EXPECT_EQ(GetStage(stageId).ClearDisk(params).GetCode(), Codes::kNoComputer);
}

TEST_F(OperationTest, CreateInAnUnknownPortionLocksNothing) {
    try {
        Create create(On(IdObject::NewId()));
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), Codes::kNoPortion);
    }
    EXPECT_TRUE(lockLog.empty());
    EXPECT_TRUE(script.commits.empty());
}

TEST_F(OperationTest, RefusedLockStopsBeforeTheDriver) {
    Disk(disk).failLock = true;
    try {
        Delete remove(OnVolume(At(100)));
        FAIL();
    } catch (const Error& error) {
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
    Disk(disk).failUnlock = true;
    try {
        Change change(params);
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), 0x7E0002u);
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
    EXPECT_EQ(script.commits.size(), 1u);
}

TEST_F(OperationTest, MissingParameters) {
    const NamedVars::VarContainer none;
    for (auto run : {+[](const NamedVars::VarContainer& p) { Create c(p); },
                     +[](const NamedVars::VarContainer& p) { Delete d(p); },
                     +[](const NamedVars::VarContainer& p) { Change c(p); },
                     +[](const NamedVars::VarContainer& p) { ClearDisk c(p); }}) {
        try {
            run(none);
            FAIL();
        } catch (const Error&) {
            FAIL() << "thrown as a disk-model error";
        } catch (const Common::Error& error) {
            EXPECT_EQ(error.GetCode(), Codes::kVarRequired);
        }
    }
}

}  // namespace
}  // namespace Fdisk::Operation
