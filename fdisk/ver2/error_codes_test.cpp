// Every error code of the disk-model core, raised where it belongs: thrown or returned, and as
// which class.
#include <gtest/gtest.h>

#include <functional>

#include "fdisk/ver2/driver_factory.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/master.h"
#include "fdisk/ver2/ps_manager.h"
#include "fdisk/ver2/stage.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fixture.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using Testing::TestMbrLocation;

// How a code reaches the caller: in a returned Error, a thrown Fdisk::Error, or a thrown
// Common::Error that is no Fdisk::Error. A handler for Fdisk::Error lets the last kind pass.
enum class How { Returned, ThrownFdisk, ThrownPlain };

// Sets up one disk with a partition table and finds two of its portions, so that rows needing a
// real portion id have a free one and a partition.
class ErrorCodes : public Testing::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        disk = AddTableDisk("a.img", 4096, {{100, 100, 0x83}});
        // The two portions are recognised by their start sector, not by id: 100 is the table
        // entry's start, 1 the free stretch in front of it. A location of another type makes the
        // cast null and is skipped.
        for (auto& [id, portion] : Manager().GetHeadLayer()) {
            auto* l = dynamic_cast<TestMbrLocation*>(&portion.GetLocation());
            if (l && l->GetStart() == 1)
                free = id;
            if (l && l->GetStart() == 100)
                partition = id;
        }
    }
    PSManager& Manager() { return TheComputer().GetManager(); }
    NamedVars::VarContainer On(uint32_t portionId) {
        auto params = Params();
        // EXPECT, not ASSERT, because ASSERT returns without a value and this helper has to return
        // the container.
        EXPECT_TRUE(params.Set(Keys::PortionID, portionId).IsEmpty());
        EXPECT_TRUE(params.Set(Testing::kSizeKey, 10ull).IsEmpty());
        EXPECT_TRUE(params.Set(Testing::kTypeKey, 1u).IsEmpty());
        return params;
    }

    uint32_t disk = 0;
    uint32_t free = 0;
    uint32_t partition = 0;
};

TEST_F(ErrorCodes, EveryCodeWhereItBelongs) {
    // Taken from the id source but given to no object here, so lookups by it must miss.
    const uint32_t absent = IdObject::NewId();
    Testing::MemoryDisk memory(8);
    std::vector<uint8_t> buffer(512);
    NamedVars::VarContainer vars;
    // Stored under a read-only key: this first Set succeeds, and later rows fail on reading it as
    // bool and on setting it again.
    ASSERT_TRUE(vars.Set(NamedVars::Key<int>("ReadOnly", NamedVars::kReadOnly), 1).IsEmpty());

    struct Case {
        const char* site;
        uint32_t code;
        How how;
        // A throwing row discards the result of its call and ends in an empty Error. If the call
        // does not throw, the loop sees code 0 and Returned, and both checks fail.
        std::function<Error()> raise;
    };
    // Rows run in this order and nothing resets the script between them, so the rows that plant a
    // failure come late and the restless refresh comes last.
    const Case cases[] = {
        {"planned stage operation", Codes::kNotImplemented, How::Returned,
         [&] { return GetStage(Stage::CreateVirtStage()).DeletePortion(Params()); }},
        {"base driver operation", Codes::kNotImplemented, How::Returned,
         [&] { return TheComputer().GetFactory().GetRawDriver().SetDisks({}); }},
        {"base driver clone", Codes::kNotImplemented, How::ThrownFdisk,
         [&] { return ((void)TheComputer().GetFactory().GetRawDriver().Clone(), Error()); }},
        {"placeholder location", Codes::kNotImplemented, How::ThrownFdisk,
         [&] { return ((void)DummyLocation().GetDisk(), Error()); }},
        {"restricted view, unknown mode", Codes::kNotImplemented, How::Returned,
         [&] { return SimpleDiskRestricted(&memory, 3).IoOp(2, 0, buffer.data(), 1); }},
        {"restricted view, no I/O", Codes::kIoRefused, How::Returned,
         [&] { return SimpleDiskRestricted(&memory, 2).IoOp(2, 0, buffer.data(), 1); }},
        {"refresh mode", Codes::kBadRefreshMode, How::ThrownFdisk,
         [&] { return Manager().Refresh(3), Error(); }},
        {"registry get", Codes::kNoObject, How::ThrownFdisk,
         [&] { return ((void)Master::Instance()->Get(absent), Error()); }},
        {"registry remove", Codes::kNoObject, How::Returned,
         [&] { return Master::Instance()->Remove(absent); }},
        {"factory driver", Codes::kNoDriver, How::ThrownFdisk,
         [&] { return ((void)TheComputer().GetFactory().GetDriver(absent), Error()); }},
        {"stage computer", Codes::kNoComputer, How::ThrownPlain,
         [&] { return ((void)GetComputer(stageId, absent), Error()); }},
        {"disk lookup", Codes::kNoDisk, How::ThrownFdisk,
         [&] { return ((void)GetDisk(stageId, computerId, absent), Error()); }},
        {"restricted view without disk", Codes::kNoDisk, How::ThrownFdisk,
         [&] { return SimpleDiskRestricted(nullptr, 0).IoOp(2, 0, buffer.data(), 1); }},
        {"volume lookup", Codes::kNoVolume, How::ThrownFdisk,
         [&] { return ((void)GetVolume(stageId, computerId, absent), Error()); }},
        {"portion lookup", Codes::kNoPortion, How::ThrownFdisk,
         [&] { return ((void)GetPortion(stageId, computerId, absent), Error()); }},
        {"delete of free space", Codes::kNoPortion, How::ThrownFdisk,
         [&] { return Manager().DeletePortion(On(free)); }},
        {"layer lookup", Codes::kLayer, How::ThrownFdisk,
         [&] { return ((void)Manager().GetLayer(absent), Error()); }},
        {"manager create", Codes::kCannotCreatePortion, How::Returned,
         [&] { return Manager().CreatePortion(On(partition)).error; }},
        {"manager delete", Codes::kCannotDeletePortion, How::Returned,
         [&] {
             // The comma operator plants the commit failure before the call. Its code differs from
             // the expected one, so the row shows that the manager reports its own code instead.
             return script.commitError = Error(1, 0x7E9999), Manager().DeletePortion(On(partition));
         }},
        {"manager change", Codes::kCannotChangePortion, How::Returned,
         [&] {
             // Planted anew, so this row does not depend on what the delete row left behind.
             return script.commitError = Error(1, 0x7E9999), Manager().ChangePortion(On(partition));
         }},
        {"variable type", Codes::kVarWrongType, How::ThrownFdisk,
         [&] { return ((void)vars.Get(NamedVars::Key<bool>("ReadOnly")), Error()); }},
        {"variable missing", Codes::kVarMissing, How::ThrownFdisk,
         [&] { return ((void)vars.Get(Keys::DiskID), Error()); }},
        {"variable read-only", Codes::kVarReadOnly, How::Returned,
         [&] { return vars.Set(NamedVars::Key<int>("ReadOnly"), 2); }},
        {"variable required", Codes::kVarRequired, How::ThrownPlain,
         [&] { return ((void)vars.GetRequired(Keys::DiskID), Error()); }},
        {"refresh that never settles", Codes::kRefreshDidNotSettle, How::ThrownFdisk,
         [&] { return script.restless = true, Manager().Refresh(0), Error(); }},
    };
    for (const Case& c : cases) {
        How how = How::Returned;
        uint32_t code = 0;
        try {
            code = c.raise().GetCode();
        } catch (const Error& error) {
            // The derived class must be caught first. With the handlers swapped, an Fdisk::Error
            // would land in the Common::Error handler and count as plain.
            how = How::ThrownFdisk;
            code = error.GetCode();
        } catch (const Common::Error& error) {
            how = How::ThrownPlain;
            code = error.GetCode();
        }
        // EXPECT lets the remaining rows run after a mismatch.
        EXPECT_EQ(code, c.code) << c.site;
        EXPECT_EQ(static_cast<int>(how), static_cast<int>(c.how)) << c.site;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
