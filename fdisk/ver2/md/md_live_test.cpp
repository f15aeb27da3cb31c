// The kernel's arrays: "/proc/partitions" of a sandbox root, md devices answered by a scripted
// device seam, and sysfs entries of the sandbox for the members' extents and whole disks. Then
// the MD driver under the manager's refresh with the real MBR driver: live arrays become MDLive
// portions and exactly their member partitions are withheld.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fdisk/ver2/disk_keys.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/mbr/testing/mbr_model.h"
#include "fdisk/ver2/md/md_live.h"
#include "fdisk/ver2/md/md_live_devices.h"
#include "fdisk/ver2/md/ps_md_driver.h"
#include "fdisk/ver2/proc_partitions.h"
#include "fdisk/ver2/testing/trace_log.h"
#include "platform/testing/scripted_devices.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace Fdisk::MD {
namespace {
namespace CORVALEN_UNIT {

struct Part {
    std::string name;
    uint32_t minor;
    uint64_t start;
    uint64_t size;
};

// A root with "/proc/partitions", sysfs entries and md device nodes, and the seam that answers
// the md requests.
class LiveRoot {
public:
    LiveRoot() : seam_(devices_) {}

    void Partitions(const std::string& text) { root_.WriteFile("proc/partitions", text); }

    // A whole disk in sysfs with its partitions, each reachable as /sys/dev/block/M:m.
    void SysfsDisk(const std::string& name, uint32_t major, uint32_t minor, uint64_t size,
                   const std::vector<Part>& parts) {
        const std::string disk = "sys/devices/virtual/block/" + name;
        root_.MakeDir(disk);
        root_.WriteFile(disk + "/dev", Number(major, minor));
        root_.WriteFile(disk + "/size", std::to_string(size) + "\n");
        Link(major, minor, "../../devices/virtual/block/" + name);
        for (const Part& p : parts) {
            const std::string dir = disk + "/" + p.name;
            root_.MakeDir(dir);
            root_.WriteFile(dir + "/dev", Number(major, p.minor));
            root_.WriteFile(dir + "/partition", "1\n");
            root_.WriteFile(dir + "/start", std::to_string(p.start) + "\n");
            root_.WriteFile(dir + "/size", std::to_string(p.size) + "\n");
            Link(major, p.minor, "../../devices/virtual/block/" + name + "/" + p.name);
        }
    }

    // An md device node whose array has these members; the disk information of member
    // failDisk is refused. Counts the array queries.
    void MdDevice(const std::string& name, int minor, int level,
                  const std::vector<std::pair<int, int>>& members, int failDisk = -1) {
        root_.WriteFile("dev/" + name, "");
        MdArrayInfoRecord array{};
        array.level = level;
        array.disks = static_cast<int32_t>(members.size());
        array.raidDisks = array.disks;
        array.mdMinor = minor;
        array.size = 1024;
        array.chunkSize = 65536;
        devices_.Script("/dev/" + name)
            .Handle(kGetArrayInfo,
                    [this, array](void* argument) {
                        ++queries;
                        std::memcpy(argument, &array, sizeof array);
                        return 0;
                    })
            .Handle(kGetDiskInfo, [members, failDisk](void* argument) {
                auto* disk = static_cast<MdDiskInfoRecord*>(argument);
                if (disk->number == failDisk || disk->number < 0 ||
                    disk->number >= static_cast<int>(members.size())) {
                    errno = EIO;
                    return -1;
                }
                disk->major = members[size_t(disk->number)].first;
                disk->minor = members[size_t(disk->number)].second;
                disk->raidDisk = disk->number;
                disk->state = 6;
                return 0;
            });
    }

    int queries = 0;

private:
    static std::string Number(uint32_t major, uint32_t minor) {
        return std::to_string(major) + ":" + std::to_string(minor) + "\n";
    }
    void Link(uint32_t major, uint32_t minor, const std::string& target) {
        root_.MakeDir("sys/dev/block");
        const std::string at =
            root_.path() + "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
        ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
    }

    TestSupport::Sandbox root_;
    TestSupport::ScopedRoot scoped_{root_.path()};
    Platform::ScriptedDevices devices_;
    Platform::ScopedDeviceSeam seam_;
};

TEST(MdLive, OnlyMdDevicesAreQueried) {
    LiveRoot root;
    root.Partitions(
        "major minor  #blocks  name\n\n   8        0    1048576 sda\n   8        1     524288 "
        "sda1\n   8       17     524288 sdb1\n   9        0     524288 md0\n");
    root.SysfsDisk("sda", 8, 0, 2097152, {{"sda1", 1, 2048, 1048576}});
    root.SysfsDisk("sdb", 8, 16, 2097152, {{"sdb1", 17, 2048, 1048576}});
    root.MdDevice("md0", 0, 1, {{8, 1}, {8, 17}});
    std::vector<MDLiveArrayInfo> live;
    ReadLiveMdDevices(live);
    EXPECT_EQ(root.queries, 1);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].minor, 0u);
    EXPECT_EQ(live[0].major, 9u);
    EXPECT_EQ(live[0].level, 1u);
    ASSERT_EQ(live[0].members.size(), 2u);
    EXPECT_EQ(live[0].members[1].first, 2048u);
    EXPECT_EQ(live[0].members[1].length, 1048576u);
    EXPECT_EQ(live[0].members[1].major, 8u);
    EXPECT_EQ(live[0].members[1].diskMinor, 16u);
    EXPECT_EQ(live[0].members[1].number, 1u);
}

// What leaves an md device out: a member whose disk information or extent cannot be had, a name
// that would leave the device directory, a node that is not there, no "/proc/partitions".
TEST(MdLive, DevicesThatCannotBeQueriedAreLeftOut) {
    struct Case {
        const char* what;
        const char* partitions;
        int failDisk;
    };
    const Case cases[] = {
        {"second member's disk information fails", "9 0 100 md0\n", 1},
        {"second member has no extent", "9 0 100 md0\n", -2},
        {"a parent directory", "9 0 100 ../md0\n", -1},
        {"an absolute name", "9 0 100 /md0\n", -1},
        {"a node that is not there", "9 0 100 md7\n", -1},
        {"a header and garbage only", "major minor #blocks name\nnine 0 1 md0\n9 0\n", -1},
        {"no /proc/partitions", nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiveRoot root;
        if (c.partitions != nullptr)
            root.Partitions(c.partitions);
        root.SysfsDisk("sda", 8, 0, 4096, {{"sda1", 1, 63, 1000}});
        // With failDisk -2 the second member is sda2, which sysfs does not know.
        root.MdDevice("md0", 0, 5, {{8, 1}, {8, c.failDisk == -2 ? 2 : 1}}, c.failDisk);
        std::vector<MDLiveArrayInfo> live;
        ReadLiveMdDevices(live);
        EXPECT_TRUE(live.empty());
    }
}

TEST(MdLive, WholeDiskMinors) {
    LiveRoot root;
    // Virtio, NVMe and loop devices number their partitions otherwise: sysfs knows the disk.
    root.SysfsDisk("vda", 252, 0, 4096, {{"vda1", 1, 2048, 2048}, {"vda3", 3, 100, 10}});
    root.SysfsDisk("nvme0n1", 259, 0, 4096, {{"nvme0n1p2", 7, 2048, 2048}});
    root.SysfsDisk("loop0", 7, 0, 4096, {{"loop0p1", 257, 2048, 2048}});
    root.SysfsDisk("sdc", 8, 32, 4096, {{"sdc5", 37, 2048, 2048}});
    const uint32_t cases[][3] = {
        // Without sysfs: the disk majors that number partitions in the minor.
        {8, 17, 16},
        {3, 65, 64},
        {22, 3, 0},
        {9, 1, 1},
        // With sysfs.
        {252, 1, 0},
        {252, 3, 0},
        {252, 0, 0},
        {259, 7, 0},
        {7, 257, 0},
        {8, 37, 32},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WholeDiskMinor(c[0], c[1]), c[2]) << c[0] << ":" << c[1];
}

class InstalledExtents : public LiveDevices {
public:
    std::string DeviceDirectory() const override { return "/devices/"; }
    bool DevfsNames() const override { return false; }
    bool QueryExtent(uint32_t major, uint32_t minor, uint64_t& first, uint64_t& length) override {
        if (minor != 1)
            return false;
        first = 63, length = 999;
        return true;
    }
};

// The installed layer's answer comes first; where it has none, sysfs answers; nodes are in its
// device directory.
TEST(MdLive, ExtentsFromTheLayerThenSysfs) {
    LiveRoot root;
    root.SysfsDisk("sda", 8, 0, 4096, {{"sda1", 1, 2048, 1000}, {"sda2", 2, 3048, 1000}});
    uint64_t first = 0, length = 0;
    ASSERT_TRUE(PartitionExtent(8, 1, first, length));
    EXPECT_EQ(first, 2048u);
    EXPECT_EQ(length, 1000u);
    ASSERT_TRUE(PartitionExtent(8, 0, first, length));  // a whole disk as member
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(length, 4096u);
    EXPECT_FALSE(PartitionExtent(8, 9, first, length));

    InstalledExtents installed;
    LiveDevices* before = SetLiveDevices(&installed);
    ASSERT_TRUE(PartitionExtent(8, 1, first, length));
    EXPECT_EQ(first, 63u);
    EXPECT_EQ(length, 999u);
    ASSERT_TRUE(PartitionExtent(8, 2, first, length));
    EXPECT_EQ(first, 3048u);
    root.Partitions("9 0 100 md0\n");
    root.MdDevice("md0", 0, 1, {{8, 1}});
    std::vector<MDLiveArrayInfo> live;
    ReadLiveMdDevices(live);
    EXPECT_TRUE(live.empty());  // md0 is not in /devices/
    EXPECT_EQ(SetLiveDevices(before), &installed);
}

// The refresh over MBR disks whose model disks know their device numbers.
class MdLiveDriver : public Mbr::Testing::MbrModelTest {
public:
    void SetUp() override {
        MbrModelTest::SetUp();
        CORVALEN_REQUIRE_TOOL("sfdisk");
        // Two disks: sda with partitions at 2048 and 1050624, sdb with one at 2048.
        sda = AddDosDisk("sda.img", "start=2048, size=1048576, type=83\\nstart=1050624, type=83\\n",
                         4194304);
        sdb = AddDosDisk("sdb.img", "start=2048, size=1048576, type=83\\n", 4194304);
    }
    void SetNumbers(uint32_t id, int major, int minor) {
        ASSERT_TRUE(Disk(id).GetVars().Set(Keys::Major, major).IsEmpty());
        ASSERT_TRUE(Disk(id).GetVars().Set(Keys::Minor, minor).IsEmpty());
    }
    std::vector<MDLiveLocation*> LivePortions() {
        std::vector<MDLiveLocation*> out;
        for (const auto& [id, portion] : Manager().GetHeadLayer()) {
            if (auto* live = dynamic_cast<MDLiveLocation*>(&portion.GetLocation()))
                out.push_back(live);
        }
        return out;
    }
    std::vector<std::pair<uint64_t, uint64_t>> Head(uint32_t diskId) {
        return Mbr::Testing::Ranges(HeadPartitions(diskId));
    }
    void Kernel(LiveRoot& root) {
        root.Partitions("9 0 1048576 md0\n");
        root.SysfsDisk("sda", 8, 0, 4194304, {{"sda1", 1, 2048, 1048576}});
        root.SysfsDisk("sdb", 8, 16, 4194304, {{"sdb1", 17, 2048, 1048576}});
        root.MdDevice("md0", 0, 1, {{8, 1}, {8, 17}});
    }

    uint32_t sda = 0;
    uint32_t sdb = 0;
};

TEST_F(MdLiveDriver, LiveArrayWithholdsExactlyItsMembers) {
    SetNumbers(sda, 8, 0);
    SetNumbers(sdb, 8, 16);
    LiveRoot root;
    Kernel(root);
    Fdisk::Testing::TraceLog log(1);
    Refresh();
    const auto live = LivePortions();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->GetMajor(), 9u);
    EXPECT_EQ(live[0]->GetMinor(), 0u);
    EXPECT_EQ(live[0]->GetLevel(), 1u);
    EXPECT_EQ(live[0]->GetDisk(), nullptr);
    // sda1 and sdb1 are gone; sda2, of another start and length, is passed on.
    using R = std::vector<std::pair<uint64_t, uint64_t>>;
    EXPECT_EQ(Head(sda), (R{{1050624, 4194304 - 1050624}}));
    EXPECT_EQ(Head(sdb), R{});
    const auto texts = log.Texts(33);
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"Add System md device (major = 9 minor =  0)"),
              texts.end());
}

// Disks that do not know their device numbers (a bridged disk of an image file) match no member:
// the array is made, its members stay ordinary partitions.
TEST_F(MdLiveDriver, DisksWithoutDeviceNumbersMatchNothing) {
    SetNumbers(sda, 8, 0);
    LiveRoot root;
    Kernel(root);
    Fdisk::Testing::TraceLog log(1);
    Refresh();
    EXPECT_EQ(LivePortions().size(), 1u);
    using R = std::vector<std::pair<uint64_t, uint64_t>>;
    EXPECT_EQ(Head(sda), (R{{1050624, 4194304 - 1050624}}));
    EXPECT_EQ(Head(sdb), (R{{2048, 1048576}}));
    const auto texts = log.Texts(33);
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         u"Portion has relation to disk but Disk not exists !!!"),
              1);
}

// ProcessLive over a head layer that has md0 already: it says so and adds nothing; md0's members
// are passed on. An array whose member cannot be looked up is left out, the next one is made.
TEST_F(MdLiveDriver, RepeatedAndFailingArrays) {
    SetNumbers(sda, 8, 0);
    SetNumbers(sdb, 8, 16);
    Refresh();
    const PortionMap raw = Manager().GetRawLayer();
    PortionMap head = Manager().GetHeadLayer();
    PSMDDriver driver;
    ASSERT_TRUE(driver.GetVars().Set(Keys::StageID, static_cast<unsigned long>(stageId)).IsEmpty());
    ASSERT_TRUE(
        driver.GetVars().Set(Keys::ComputerID, static_cast<unsigned long>(computerId)).IsEmpty());
    PSPortion existing(driver.GetId(), std::make_unique<MDLiveLocation>(2, 0, 0, 1, 0, 0), false,
                       kViewFull);
    head.emplace(existing.GetId(), existing);

    LiveRoot root;
    Kernel(root);
    // md1's member lies on a disk (sdc) the raw layer does not hold; looking for it meets, after
    // sda and sdb, a raw portion of a disk the computer lacks, whose lookup throws.
    root.Partitions("9 0 1048576 md0\n9 1 100 md1\n9 2 100 md2\n");
    root.SysfsDisk("sdc", 8, 32, 4096, {{"sdc1", 33, 63, 1000}});
    root.MdDevice("md1", 1, 1, {{8, 33}});
    root.MdDevice("md2", 2, 1, {{8, 17}});
    PSPortion stranger(0, std::make_unique<RawLocation>(4000000, nullptr), false, kViewFull);
    PortionMap ordered = raw;
    ordered.emplace(UINT32_MAX, stranger);

    Fdisk::Testing::TraceLog log(1);
    PortionMap out;
    ASSERT_TRUE(ProcessLive(driver, out, ordered, head).IsEmpty());
    const auto texts = log.Texts(33);
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        u"Repeat find live md device (major = 9, minor = 0). skip it."),
              texts.end());
    std::vector<uint32_t> minors;
    for (const auto& [id, portion] : out) {
        if (auto* live = dynamic_cast<MDLiveLocation*>(&portion.GetLocation()))
            minors.push_back(live->GetMinor());
    }
    // The existing md0 passed on; md1 left out; md2 made.
    EXPECT_EQ(minors, (std::vector<uint32_t>{0, 2}));
    // md2's member sdb1 is withheld; md0's members are not.
    using R = std::vector<std::pair<uint64_t, uint64_t>>;
    EXPECT_EQ(Mbr::Testing::Ranges(Mbr::Testing::PartitionsOf(out, sdb)), R{});
    EXPECT_EQ(Mbr::Testing::Ranges(Mbr::Testing::PartitionsOf(out, sda)),
              (R{{2048, 1048576}, {1050624, 4194304 - 1050624}}));
}

TEST(MdLive, SkipFromListNeedsAllThree) {
    SkipFromList skip({{63, 1000000, 5}});
    struct Case {
        uint32_t disk;
        uint64_t start, length;
        bool found;
    };
    const Case cases[] = {{5, 63, 1000000, true},
                          {5, 63, 999999, false},
                          {4, 63, 1000000, false},
                          {5, 64, 1000000, false}};
    for (const Case& c : cases) {
        MbrLocation location(c.disk, c.start, c.length, c.length, c.start, 0x83, nullptr);
        skip.Reset();
        location.Accept(skip);
        EXPECT_EQ(skip.IsFound(), c.found) << c.disk << " " << c.start << " " << c.length;
    }
    LivePortionTester tester(9, 3);
    MDLiveLocation other(1, 0, 0, 1, 0, 2), same(1, 0, 0, 1, 0, 3);
    other.Accept(tester);
    EXPECT_FALSE(tester.IsFound());
    same.Accept(tester);
    EXPECT_TRUE(tester.IsFound());
    EXPECT_EQ(same.Clone()->GetDisk(), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::MD
