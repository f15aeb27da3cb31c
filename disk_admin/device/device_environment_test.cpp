#include "disk_admin/device/device_environment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstring>
#include <map>

#include "disk_admin/device/bios_table.h"
#include "disk_admin/device/disk_minor.h"
#include "disk_admin/device/linux_requests.h"
#include "disk_admin/device/raw_binding.h"
#include "disk_admin/testing/raw_control.h"
#include "platform/testing/scripted_devices.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::RawControl;
using TestSupport::Sandbox;
using TestSupport::ScopedRoot;

void MakeBlockNode(Platform::ScriptedDevices& devices, const Sandbox& box, const char* name,
                   dev_t rdev) {
    box.WriteFile(std::string("dev/") + name, "");
    devices.Script(std::string("/dev/") + name).ReportAs(S_IFBLK, rdev);
}

TEST(RawBinding, SkipsNumbersBoundElsewhereAndReusesReleasedOnes) {
    Sandbox box;
    ScopedRoot root(box.path());
    Platform::ScriptedDevices devices;
    RawControl control;
    control.bound[1] = {3, 0};
    control.bound[2] = {3, 64};
    control.Install(devices, box);
    MakeBlockNode(devices, box, "sdb", makedev(8, 16));
    Platform::ScopedDeviceSeam seam(devices);

    raw_binder binder;
    std::string first = "/dev/sdb";
    EXPECT_EQ(binder.bind(first), 3);
    EXPECT_EQ(first, "/dev/raw/raw3");
    EXPECT_EQ(control.bound[3], (std::pair<uint64_t, uint64_t>{8, 16}));
    std::string second = "/dev/sdb";
    EXPECT_EQ(binder.bind(second), 4);
    binder.release(3);
    EXPECT_EQ(control.bound.count(3), 0u);
    std::string third = "/dev/sdb";
    EXPECT_EQ(binder.bind(third), 3);

    // A path that is no block device is refused and stays as it was.
    box.WriteFile("plain.img", "");
    std::string file = "/plain.img";
    EXPECT_EQ(binder.bind(file), -1);
    EXPECT_EQ(file, "/plain.img");
}

TEST(RawBinding, WithoutControlNodeEveryBindFailsWithoutAskingAgain) {
    Sandbox box;
    ScopedRoot root(box.path());
    Platform::ScriptedDevices devices;
    MakeBlockNode(devices, box, "sdb", makedev(8, 16));
    Platform::ScopedDeviceSeam seam(devices);

    raw_binder binder;
    std::string path = "/dev/sdb";
    EXPECT_EQ(binder.bind(path), -1);
    // A control node that appears later is not tried.
    RawControl control;
    control.Install(devices, box);
    EXPECT_EQ(binder.bind(path), -1);
    EXPECT_EQ(path, "/dev/sdb");
    EXPECT_EQ(control.set_calls, 0);
}

TEST(RawBinding, EnvironmentMarksEveryNumberItAskedAbout) {
    Sandbox box;
    ScopedRoot root(box.path());
    Platform::ScriptedDevices devices;
    devices.SetKernelRelease("2.4.27");
    RawControl control;
    control.bound[1] = {3, 0};
    control.Install(devices, box);
    MakeBlockNode(devices, box, "hda", makedev(3, 0));
    Platform::ScopedDeviceSeam seam(devices);

    device_environment environment;
    EXPECT_FALSE(environment.is_kernel_2_6());
    std::string path = "/dev/hda";
    EXPECT_EQ(environment.env_bind_raw_device(path), 2);
    EXPECT_EQ(path, "/dev/raw/raw2");
    // Raw 1 was found bound and stays marked even after the other process let it go.
    control.bound.erase(1);
    std::string again = "/dev/hda";
    EXPECT_EQ(environment.env_bind_raw_device(again), 3);
    environment.env_release_raw_device(2);
    std::string third = "/dev/hda";
    EXPECT_EQ(environment.env_bind_raw_device(third), 2);
}

TEST(DeviceEnvironment, ReplacesALeftOverSnapshotFileByANamedPipe) {
    Sandbox box;
    ScopedRoot root(box.path());
    box.WriteFile("dev/snapctl", "left over");
    device_environment environment;
    struct stat status {};
    ASSERT_EQ(::lstat(box.File("dev/snapctl").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0660u & ~static_cast<unsigned>(::umask(022)) & 0777);
    EXPECT_GE(environment.snapshot_fd(), 0);
}

struct DevfsCase {
    const char* release;
    bool devfsd_at_devfs;
    bool devfsd_at_dev;
    bool mandrake;
    bool kernel_2_6;
    bool devfs;
    const char* device_dir;
};

TEST(DeviceEnvironment, KernelAndDevfsNaming) {
    const DevfsCase cases[] = {
        {"2.6.8", false, true, true, true, false, "/dev/"},
        {"6.1.0-13-amd64", false, true, true, true, false, "/dev/"},  // newer kernels are 2.6
        {"3.10.0", false, false, false, true, false, "/dev/"},
        {"2.4.27", false, true, true, false, true, "/dev/"},
        {"2.6.8", false, true, false, true, true, "/dev/"},
        {"2.4.27", true, true, false, false, true, "/devfs/"},
        {"2.60", false, false, false, true, false, "/dev/"},
        {"1.2.13", false, false, false, false, false, "/dev/"},
    };
    for (const DevfsCase& c : cases) {
        SCOPED_TRACE(c.release);
        Sandbox box;
        ScopedRoot root(box.path());
        if (c.devfsd_at_devfs) {
            box.WriteFile("devfs/.devfsd", "");
        }
        if (c.devfsd_at_dev) {
            box.WriteFile("dev/.devfsd", "");
        }
        if (c.mandrake) {
            box.WriteFile("etc/mandrake-release", "Mandrake Linux release 10.0\n");
        }
        box.MakeDir("dev");
        Platform::ScriptedDevices devices;
        devices.SetKernelRelease(c.release);
        Platform::ScopedDeviceSeam seam(devices);
        device_environment environment;
        EXPECT_EQ(environment.is_kernel_2_6(), c.kernel_2_6);
        EXPECT_EQ(environment.devfs(), c.devfs);
        EXPECT_EQ(environment.device_dir(), c.device_dir);
        EXPECT_GT(environment.page_size(), 0);
    }
}

TEST(DiskMinor, WholeDiskMinors) {
    const uint32_t cases[][3] = {{22, 65, 64}, {8, 17, 16}, {9, 3, 3},
                                 {3, 63, 0},   {8, 15, 0},  {259, 7, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(disk_minor(c[0], c[1]), c[2]) << c[0] << ":" << c[1];
    }
}

TEST(DiskMinor, SystemErrorCarriesTheErrorNumber) {
    const Fdisk::Error error = make_system_error(0x1003EB, ENOSPC, 0x1234);
    EXPECT_EQ(error.GetCode(), 0x1003EBu);
    EXPECT_EQ(error.GetTag(), 0x1234u);
    EXPECT_FALSE(error.GetCause().IsEmpty());
}

// A table of the entries' first bytes, with the checksum python's zlib computes.
std::string MakeTable(Sandbox& box, uint32_t entries, bool spoil) {
    std::string table = "BIOS";
    table.push_back(static_cast<char>(entries));
    table.append(4, '\0');
    for (uint32_t i = 0; i < entries; ++i) {
        std::string entry(53, '\0');
        entry[0] = 0x0C;
        entry[1] = static_cast<char>(0xFE);
        entry[2] = static_cast<char>(0x3F | 0xC0);
        entry[3] = static_cast<char>(i + 1);
        table += entry;
    }
    box.WriteFile("table.bin", table);
    std::string out;
    EXPECT_EQ(TestSupport::Shell("python3 -c 'import zlib,sys; print(zlib.adler32(open(sys.argv[1],"
                                 "\"rb\").read()))' " +
                                     box.File("table.bin"),
                                 &out),
              0);
    uint32_t sum = static_cast<uint32_t>(std::stoul(out));
    if (spoil) {
        sum ^= 1;
    }
    for (int k = 0; k < 4; ++k) {
        table[5 + k] = static_cast<char>(sum >> (8 * k));
    }
    return table;
}

void PlaceInMemory(Sandbox& box, const std::string& table) {
    std::string memory(BiosTable::kAddress, '\0');
    memory += table;
    memory.append(64, '\x55');
    box.WriteFile("dev/mem", memory);
}

TEST(BiosOrder, ChecksumListFollowsAValidTable) {
    Sandbox box;
    ScopedRoot root(box.path());
    PlaceInMemory(box, MakeTable(box, 2, false));
    box.WriteFile("proc/cmdline", "quiet mbrcrcs=0a1B2c3D,DEADBEEF root=/dev/ram0\n");
    device_environment environment;
    ASSERT_EQ(environment.bios_table().size(), 9u + 2 * 53);
    EXPECT_EQ(environment.checksum_list(), (std::vector<uint32_t>{0x0A1B2C3D, 0xDEADBEEF}));
    bios_disk_entry entry{};
    ASSERT_TRUE(environment.bios_entry_by_checksum(0xDEADBEEF, entry));
    EXPECT_EQ(entry.cylinder_low, 2);
    EXPECT_FALSE(environment.bios_entry_by_checksum(0x12345678, entry));
}

TEST(BiosOrder, BadTableIsIgnoredAndTheListNotRead) {
    Sandbox box;
    ScopedRoot root(box.path());
    PlaceInMemory(box, MakeTable(box, 2, true));
    box.WriteFile("proc/cmdline", "MBRCRCS=0a1b2c3d,deadbeef\n");
    device_environment environment;
    EXPECT_TRUE(environment.bios_table().empty());
    EXPECT_TRUE(environment.checksum_list().empty());
}

TEST(BiosOrder, ChecksumListParsing) {
    struct Case {
        const char* text;
        uint32_t count;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"00000001,00000002", 2, {1, 2}},  {"00000001,00000002,00000003", 2, {1, 2}},
        {"00000001 00000002", 2, {1, 0}},  {"00000001", 3, {1, 0, 0}},
        {"0000001,00000002", 2, {0, 0}},   {"0000000g,00000002", 2, {0, 0}},
        {"ffffffff,", 2, {0xFFFFFFFF, 0}}, {"", 1, {0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_mbr_checksums(c.text, c.count), c.expected) << c.text;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
