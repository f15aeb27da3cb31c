// The raw location's look at sector 0: on sectors built here, on images labelled by sfdisk,
// sgdisk and parted, on a loop device with 4096-byte sectors, and on disks that cannot be read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fdisk/ver2/dm/testing/failing_disk.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/ps_manager.h"
#include "fdisk/ver2/testing/loop_device.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/open_image.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using Testing::MemoryDisk;
using Testing::OpenImage;

struct SectorCase {
    const char* what;
    bool signature;
    uint8_t first[2];
    uint8_t types[4];
    uint32_t code;
};

// Sector 0 as the case describes it, on a disk of that sector size.
void Fill(MemoryDisk& disk, const SectorCase& c) {
    uint8_t* sector = disk.Bytes().data();
    sector[0] = c.first[0];
    sector[1] = c.first[1];
    for (int i = 0; i < 4; ++i)
        sector[446 + 16 * i + 4] = c.types[i];
    if (c.signature) {
        sector[510] = 0x55;
        sector[511] = 0xAA;
    }
}

TEST(RawProbe, SectorZeroDecidesTheForeignScheme) {
    const SectorCase cases[] = {
        {"zeros", false, {0, 0}, {0, 0, 0, 0}, RawLocation::kNoForeignScheme},
        {"Apple driver map", false, {0x45, 0x52}, {0, 0, 0, 0}, RawLocation::kApplePTScheme},
        {"Apple signature reversed", false, {0x52, 0x45}, {0, 0, 0, 0}, 0},
        {"entries without a signature count for nothing", false, {0, 0}, {0xEE, 0, 0, 0}, 0},
        {"signature, plain types", true, {0, 0}, {0x07, 0x83, 0x0C, 0x05}, 0},
        {"signature and ER", true, {0x45, 0x52}, {0x07, 0, 0, 0}, 0},
        {"the first listed owner decides", true, {0, 0}, {0x07, 0x42, 0xEE, 0}, 1},
        {"GoBack", true, {0, 0}, {0, 0, 0, 0x44}, RawLocation::kGoBackScheme},
        {"Ontrack", true, {0, 0}, {0x54, 0, 0, 0}, RawLocation::kOntrackScheme},
        {"EZ-BIOS", true, {0, 0}, {0, 0x55, 0x42, 0}, RawLocation::kEzBiosScheme},
        {"protective MBR", true, {0, 0}, {0xEE, 0x42, 0, 0}, RawLocation::kGptScheme},
    };
    for (const uint32_t sectorSize : {512u, 4096u}) {
        for (const SectorCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in " + std::to_string(sectorSize));
            MemoryDisk disk(8, sectorSize);
            Fill(disk, c);
            const RawLocation raw(1, &disk);
            EXPECT_EQ(raw.GetForeignScheme(), c.code);
            EXPECT_TRUE(raw.GetProbeError().IsEmpty());
            ASSERT_EQ(disk.Requests().size(), 1u);
            EXPECT_EQ(disk.Requests()[0].first, 0u);
            EXPECT_EQ(disk.Requests()[0].count, 1u);
        }
    }
}

// A disk that cannot be read keeps its raw location, with code 0 and the failure kept.
TEST(RawProbe, UnreadableDiskGetsCodeZeroAndKeepsTheFailure) {
    MemoryDisk disk(8);
    disk.Bytes()[510] = 0x55, disk.Bytes()[511] = 0xAA, disk.Bytes()[446 + 4] = 0xEE;
    disk.FailNext(SimpleDisk::kRead, 0x4242);
    const RawLocation raw(1, &disk);
    EXPECT_EQ(raw.GetForeignScheme(), 0u);
    EXPECT_EQ(raw.GetProbeError().GetCode(), 0x4242u);
    EXPECT_EQ(raw.GetSectorCount(), 8u);

    // A device that throws instead of answering is kept the same way.
    class Throwing : public SimpleDisk {
    public:
        Throwing() { SetSectorSize(512); }
        Error IoOp(int32_t, uint64_t, void*, uint64_t) override {
            throw Error(0x7E57000000000F01ull, Codes::kNoDisk);
        }
    } throwing;
    const RawLocation thrown(2, &throwing);
    EXPECT_EQ(thrown.GetForeignScheme(), 0u);
    EXPECT_EQ(thrown.GetProbeError().GetCode(), Codes::kNoDisk);
}

// Sectors smaller than an MBR hold no signature at byte 510: they are not read at all.
TEST(RawProbe, SmallSectorsAreNotProbed) {
    for (const uint32_t size : {0u, 256u, 511u}) {
        MemoryDisk disk(8, size == 0 ? 1 : size);
        disk.SetSectorSize(size);
        const RawLocation raw(1, &disk);
        EXPECT_EQ(raw.GetForeignScheme(), 0u) << size;
        EXPECT_TRUE(raw.GetProbeError().IsEmpty()) << size;
        EXPECT_TRUE(disk.Requests().empty()) << size;
    }
}

// One disk that cannot be read does not end the refresh: every disk gets its raw portion, the
// unreadable one with its failure kept.
class RawRefresh : public Testing::ModelTest {
protected:
    std::unique_ptr<ImageFileDisk> image;  // outlives the computer's disks
};

TEST_F(RawRefresh, UnreadableDiskDoesNotEndTheRefresh) {
    const uint32_t good = AddImageDisk("good.img", 2048);
    Error error;
    image = OpenImage(dir.MakeImage("bad.img", 2048 * 512), error);
    ASSERT_NE(image, nullptr);
    auto failing = std::make_unique<DM::Testing::FailingDisk>(image.get());
    failing->Fail(SimpleDisk::kRead);
    const uint32_t bad =
        TheComputer().AddDisk(std::make_unique<Testing::TestDisk>(std::move(failing)));

    ASSERT_NO_THROW(TheComputer().GetManager().Refresh(PSManager::kRefreshFull));
    std::map<uint32_t, const RawLocation*> raws;
    for (auto& [id, portion] : TheComputer().GetManager().GetRawLayer()) {
        if (auto* raw = dynamic_cast<const RawLocation*>(&portion.GetLocation()))
            raws[raw->GetDiskId()] = raw;
    }
    ASSERT_EQ(raws.count(good), 1u);
    ASSERT_EQ(raws.count(bad), 1u);
    EXPECT_TRUE(raws[good]->GetProbeError().IsEmpty());
    EXPECT_EQ(raws[bad]->GetProbeError().GetCode(), DM::Testing::FailingDisk::kInjectedCode);
    EXPECT_EQ(raws[bad]->GetForeignScheme(), 0u);
}

// The labels the real tools write, each on a fresh image or on the same loop device.
struct Label {
    const char* tool;
    const char* command;  // run with the device's path appended
    uint32_t code;
};

const Label kLabels[] = {
    {"sfdisk", "printf 'label: dos\\nstart=256, size=1024, type=83\\n' | sfdisk -q", 0},
    {"sfdisk",
     "printf 'label: dos\\nstart=256, size=1024, type=7\\nstart=2048, type=42\\n' | "
     "sfdisk -q",
     RawLocation::kLdmScheme},
    {"sgdisk", "sgdisk -o", RawLocation::kGptScheme},
    {"parted", "parted -s", RawLocation::kApplePTScheme},  // "mklabel mac" follows the device
    {"dd", "true", 0},                                     // zeros
};

std::string LabelCommand(const Label& label, const std::string& device) {
    std::string command = std::string(label.command) + " '" + device + "'";
    if (std::string(label.tool) == "parted")
        command += " mklabel mac";
    return Testing::ToolCommand(command + " >/dev/null 2>&1");
}

TEST(RawProbe, LabelsWrittenByTheTools) {
    TestSupport::Sandbox dir;
    for (const Label& label : kLabels) {
        SCOPED_TRACE(label.command);
        CORVALEN_REQUIRE_TOOL(label.tool);
        const std::string path = dir.MakeImage("disk.img", 16 << 20);
        ASSERT_EQ(TestSupport::Shell(LabelCommand(label, path)), 0);
        Error error;
        auto disk = OpenImage(path, error);
        ASSERT_NE(disk, nullptr);
        const RawLocation raw(1, disk.get());
        EXPECT_EQ(raw.GetForeignScheme(), label.code);
        EXPECT_TRUE(raw.GetProbeError().IsEmpty());
        ASSERT_EQ(::unlink(path.c_str()), 0);
    }
}

TEST(RawProbe, LabelsOnALoopDeviceWithLargeSectors) {
    CORVALEN_REQUIRE_TOOL("losetup");
    TestSupport::Sandbox dir;
    const std::string image = dir.MakeImage("loop.img", 16 << 20);
    const Testing::LoopDevice loop(image);
    CORVALEN_REQUIRE_LOOP(loop);
    for (const Label& label : kLabels) {
        SCOPED_TRACE(label.command);
        CORVALEN_REQUIRE_TOOL(label.tool);
        // A fresh start for each label: the first sectors of the device zeroed.
        ASSERT_EQ(TestSupport::Shell("dd if=/dev/zero of='" + loop.Name() +
                                     "' bs=4096 count=16 conv=notrunc status=none"),
                  0);
        ASSERT_EQ(TestSupport::Shell(LabelCommand(label, loop.Name())), 0);
        Error error;
        auto disk = OpenImage(loop.Name(), error);
        ASSERT_NE(disk, nullptr);
        EXPECT_EQ(disk->GetSectorSize(), 4096u);
        EXPECT_EQ(disk->GetLastSector(), (16u << 20) / 4096 - 1);
        const RawLocation raw(1, disk.get());
        EXPECT_EQ(raw.GetForeignScheme(), label.code);
        EXPECT_TRUE(raw.GetProbeError().IsEmpty());
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
