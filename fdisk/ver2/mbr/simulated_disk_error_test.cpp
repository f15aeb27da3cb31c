// A disk whose sector 0 fails under the error simulator, read with the real drivers: the failure
// is recorded for that disk and the other disks' partitions are read as before.
#include <gtest/gtest.h>

#include <string>

#include "fdisk/ver2/disk_keys.h"
#include "fdisk/ver2/error_simulation.h"
#include "fdisk/ver2/mbr/testing/mbr_model.h"
#include "fdisk/ver2/testing/model_fakes.h"
#include "fdisk/ver2/testing/open_image.h"
#include "fdisk/ver2/testing/oracle_tools.h"

namespace Fdisk::Mbr {
namespace {
namespace CORVALEN_UNIT {

// The backslash and n stay two characters here; the printf that Label runs turns them into line
// ends.
constexpr const char* kTable =
    "start=2048, size=30000, type=83\\nstart=40000, size=20000, type=7\\n";

class SimulatedDiskError : public Testing::MbrModelTest {
public:
    void SetUp() override {
        Testing::MbrModelTest::SetUp();
        CORVALEN_REQUIRE_TOOL("sfdisk");
    }
};

TEST_F(SimulatedDiskError, FailingSectorZeroIsRecordedAndTheOthersGoOn) {
    ErrorSimulation::Table table;
    // The 3, 1 and 5 of the key come back below as the failing disk's interface type, bus and
    // target, and 0x1234 is the code expected in the manager's errors.
    table[{HDInterfaceType(3), 0, 1, 5}] = {ErrorSimulation::FaultRule{2, 0, 1, 0, 0, 0x1234}};
    TheComputer().SetErrorSimulation(table);

    const uint32_t good = AddDosDisk("good.img", kTable);
    // The failing disk gets the same valid table as the good one, so an empty partition list at
    // the end comes from the failed read and not from a blank image.
    const std::string path = dir.MakeImage("failing.img", kSectors * 512);
    Testing::Label(path, std::string("label: dos\\n") + kTable);
    Error error;
    auto disk = std::make_unique<Fdisk::Testing::TestDisk>(Fdisk::Testing::OpenImage(path, error));
    ASSERT_TRUE(error.IsEmpty());
    (void)disk->GetVars().Set(Fdisk::Keys::HDInterfaceTypeKey, HDInterfaceType(3));
    (void)disk->GetVars().Set(Fdisk::Keys::HDInterfaceBus, 1u);
    (void)disk->GetVars().Set(Fdisk::Keys::HDInterfaceTarget, 5u);
    const uint32_t failing = TheComputer().AddDisk(std::move(disk));
    // AddDisk was given a TestDisk; finding a DiskErrorSimulator in its place shows that the key
    // matched. Without this check the test could run with no fault in play.
    ASSERT_NE(
        dynamic_cast<ErrorSimulation::DiskErrorSimulator*>(TheComputer().GetDisks().at(failing)),
        nullptr);
    images[failing] = path;

    ASSERT_NO_THROW(Refresh());
    EXPECT_EQ(HeadPartitions(good), Testing::SfdiskPartitions(images.at(good)));
    // Guards the comparison above, which would also hold if both lists were empty.
    EXPECT_EQ(HeadPartitions(good).size(), 2u);
    const auto& errors = Manager().GetDiskErrors();
    // Fatal on purpose, because the at() on the next line throws when no error is recorded.
    ASSERT_EQ(errors.count(failing), 1u);
    EXPECT_EQ(errors.at(failing).GetCode(), 0x1234u);
    EXPECT_EQ(errors.count(good), 0u);
    EXPECT_TRUE(HeadPartitions(failing).empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Mbr
