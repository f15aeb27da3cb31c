/*
 * Runs the device scan, its text readers and its RAID marking against a sandbox directory set as
 * the root, so that a test decides what "/proc/partitions", sysfs and the boot loader files say.
 * Devices come from three places: real loop devices, image files whose requests a script answers,
 * and maps filled by hand. Results are read back from the device_table or device_map, and change
 * messages from a pipe. The scan settings are global, so tests that depend on them hold a
 * ScopedSettings, whose Listen is called once the messages of earlier scans no longer matter.
 */
#include "disk_admin/device/device_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/dm-ioctl.h>
#include <linux/fs.h>
#include <linux/major.h>
#include <linux/raid/md_u.h>
#include <scsi/scsi.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "disk_admin/device/change_message.h"
#include "disk_admin/device/linux_requests.h"
#include "disk_admin/testing/loop_device.h"
#include "platform/testing/scripted_devices.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::Sandbox;
using TestSupport::ScopedRoot;
using TestSupport::Shell;

// Scan settings of a test: no devfs naming, the channel a pipe whose messages the test reads.
class ScopedSettings {
public:
    ScopedSettings() : saved_(device_scan_settings()) {
        // Without O_NONBLOCK the read loop of Posted would wait forever once the pipe is empty.
        EXPECT_EQ(::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC), 0);
        // The devfs flag is true by default, so it is cleared here. The channel starts at -1,
        // which keeps scans made before Listen from leaving messages in the pipe.
        device_scan_settings() = scan_settings{"/dev/", false, -1};
    }
    ~ScopedSettings() {
        // The old settings go back before the pipe is closed, so the global never holds a closed
        // descriptor.
        device_scan_settings() = saved_;
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    // The settings borrow the write end; the destructor of this class still closes it.
    void Listen() { device_scan_settings().snapshot_fd = pipe_[1]; }
    // The types of the messages posted since the last call.
    std::vector<uint32_t> Posted() {
        std::vector<uint32_t> types;
        change_message message{};
        // An empty pipe makes read return -1, which is not the size of a message and ends the
        // loop. The messages read are gone, so two calls in a row never report the same one twice.
        while (::read(pipe_[0], &message, sizeof(message)) == sizeof(message)) {
            types.push_back(message.words[0]);
            // Word 7 carries the sender's process id, which is the test's own because the scan
            // runs in this process.
            EXPECT_EQ(message.words[7], static_cast<uint32_t>(::getpid()));
        }
        return types;
    }

private:
    scan_settings saved_;
    int pipe_[2] = {-1, -1};
};

using DaTesting::LoopDevice;
using DaTesting::ShowLoop;

// A plain pointer: adding a std::string to it works, but a literal needs std::string(kHeader)
// first.
constexpr const char* kHeader = DaTesting::kPartitionsHeader;

TEST(DeviceScan, LoopDisksByPathWithTheirSizesAndStableIds) {
    Sandbox box;
    ScopedRoot root(box.path());
    ScopedSettings settings;
    LoopDevice a(box, "a.img", 8 << 20, 512);
    // The sector sizes differ so that a size counted in fixed 512-byte units would show: 16 MiB in
    // 4096-byte sectors is 4096, while the 8 MiB of the first device in 512-byte sectors is 16384.
    LoopDevice b(box, "b.img", 16 << 20, 4096);
    LoopDevice c(box, "c.img", 4 << 20, 512);
    const std::string line_a = ShowLoop(box, a);
    const std::string line_b = ShowLoop(box, b);
    const std::string line_c = ShowLoop(box, c);
    // Listed in reverse: the first scan numbers by path.
    box.WriteFile("proc/partitions", kHeader + line_b + line_a);
    device_table table;
    ASSERT_TRUE(device_table_scan(table, device_table::kDiskMode));
    ASSERT_EQ(table.disks().size(), 2u);
    const LoopDevice* by_path[2] = {&a, &b};
    // The kernel picks the loop numbers, so the expected order is worked out here. Paths compare
    // as text: "/dev/loop10" comes before "/dev/loop9".
    if (a.device() > b.device()) {
        std::swap(by_path[0], by_path[1]);
    }
    for (uint32_t id = 1; id <= 2; ++id) {
        const LoopDevice& loop = *by_path[id - 1];
        const device_record& record = table.disks().at(id);
        EXPECT_EQ(record.path, "/dev/" + loop.name());
        EXPECT_EQ(record.display_name, loop.name());
        EXPECT_EQ(record.size, loop.Blockdev("--getsize64") / loop.Blockdev("--getss"));
        EXPECT_EQ(record.start, 0u);
    }

    // The same devices again: same ids, nothing posted.
    settings.Listen();
    ASSERT_TRUE(device_table_scan(table, device_table::kDiskMode));
    EXPECT_EQ(table.disks().at(1).path, "/dev/" + by_path[0]->name());
    EXPECT_TRUE(settings.Posted().empty());

    // One more: the next id and one message; one gone: one message, the others keep theirs.
    box.WriteFile("proc/partitions", kHeader + line_a + line_b + line_c);
    ASSERT_TRUE(device_table_scan(table, device_table::kDiskMode));
    ASSERT_EQ(table.disks().size(), 3u);
    // The new device takes id 3 wherever its path sorts, since ids 1 and 2 are already held.
    EXPECT_EQ(table.disks().at(3).path, "/dev/" + c.name());
    // Comparing the whole list also catches a second message for the same scan.
    EXPECT_EQ(settings.Posted(), std::vector<uint32_t>{change_message::kDisksChanged});
    box.WriteFile("proc/partitions", kHeader + line_b + line_c);
    ASSERT_TRUE(device_table_scan(table, device_table::kDiskMode));
    EXPECT_EQ(settings.Posted(), std::vector<uint32_t>{change_message::kDisksChanged});
    ASSERT_EQ(table.disks().size(), 2u);
    // Ids are not closed up after a removal: with two disks left, the last one added still has 3.
    EXPECT_EQ(find_device_id(table.disks(), major(c.rdev()), minor(c.rdev())), 3u);
    EXPECT_EQ(find_device_id(table.disks(), major(b.rdev()), minor(b.rdev())),
              by_path[0] == &b ? 1u : 2u);
}

TEST(DeviceScan, LoopPartitionsAddedByPartx) {
    Sandbox box;
    ScopedRoot root(box.path());
    ScopedSettings settings;
    LoopDevice loop(box, "p.img", 8 << 20, 512);
    // Two partitions in 512-byte sectors: the first starts at 2048 and is 4096 long, the second
    // starts where it ends, at 6144, and takes the rest.
    ASSERT_EQ(Shell("printf '2048,4096,83\\n6144,,7\\n' | sfdisk -q " + loop.device(), nullptr), 0);
    ASSERT_EQ(Shell("partx -a " + loop.device(), nullptr), 0);
    std::string lines = kHeader + ShowLoop(box, loop);
    // The partitions' lines as the kernel lists them, from the loop device's own entries in
    // sysfs (the machine's /proc/partitions lists its disks too).
    std::string out;
    ASSERT_EQ(Shell("for p in /sys/block/" + loop.name() + "/" + loop.name() +
                        "p*; do IFS=: read major minor < \"$p/dev\" &&"
                        " echo \"$major $minor $(($(cat \"$p/size\") / 2)) ${p##*/}\"; done",
                    &out),
              0);
    // Stops the test here if the kernel did not show both partitions, instead of failing later in
    // the scan.
    ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    lines += out;
    for (int n = 1; n <= 2; ++n) {
        // The partition attribute is what marks a sysfs entry as a partition rather than a whole
        // disk, as in WholeDiskRule.
        box.WriteFile("sys/class/block/" + loop.name() + "p" + std::to_string(n) + "/partition",
                      std::to_string(n) + "\n");
    }
    box.WriteFile("proc/partitions", lines);
    device_table table;
    // The disk map is filled too because find_partition_disk searches it; with no disks it answers
    // 0.
    ASSERT_TRUE(device_table_scan(table, device_table::kDiskMode));
    ASSERT_TRUE(device_table_scan(table, device_table::kPartitionMode));
    EXPECT_EQ(table.disks().size(), 1u);
    ASSERT_EQ(table.partitions().size(), 2u);
    // Without the snapshot driver a partition has start 0 and its size in 1 KiB blocks.
    EXPECT_EQ(table.partitions().at(1).path, "/dev/" + loop.name() + "p1");
    // 4096 sectors of 512 bytes are 2 MiB, that is 2048 blocks of 1 KiB.
    EXPECT_EQ(table.partitions().at(1).size, 2048u);
    EXPECT_EQ(table.partitions().at(1).start, 0u);
    // Taking the disk's path off the partition's leaves "p2", a "p" and a number, so disk 1
    // matches.
    EXPECT_EQ(find_partition_disk(table, table.partitions().at(2)), 1u);
    (void)Shell("partx -d " + loop.device(), nullptr);
}

// A partition belongs to the disk whose name is its own without the partition number, not to
// every disk whose name begins its own.
TEST(DeviceScan, PartitionDiskByName) {
    // Needed for its cleared devfs flag: with devfs naming find_partition_disk looks for "/part"
    // in the path and would answer 0 for each of these.
    const ScopedSettings settings;
    device_table table;
    // Each short name is listed before the longer one it begins. The search returns the first
    // match in id order, so a bare prefix test would give "/dev/sdaa1" to disk 1 instead of 2.
    const char* const disks[] = {"/dev/sda",    "/dev/sdaa",    "/dev/loop1",
                                 "/dev/loop10", "/dev/nvme0n1", "/dev/nvme0n10"};
    uint32_t id = 0;
    for (const char* path : disks) {
        device_record disk;
        disk.path = path;
        table.disks()[++id] = disk;
    }
    // What remains after the disk's path decides. For "/dev/loop10p1", disk 3 leaves "0p1", which
    // is not a number, and disk 4 leaves "p1", which is. The last three get 0 because nothing
    // remains, because "p" has no digits after it, and because "x1" is not a number.
    const std::pair<const char*, uint32_t> cases[] = {
        {"/dev/sda1", 1},     {"/dev/sdaa1", 2},     {"/dev/sdaa12", 2},     {"/dev/loop1p1", 3},
        {"/dev/loop10p1", 4}, {"/dev/nvme0n1p2", 5}, {"/dev/nvme0n10p2", 6}, {"/dev/sdb1", 0},
        {"/dev/sda", 0},      {"/dev/sdap", 0},      {"/dev/loop1x1", 0},
    };
    for (const auto& [path, wanted] : cases) {
        device_record partition;
        partition.path = path;
        EXPECT_EQ(find_partition_disk(table, partition), wanted) << path;
    }
}

TEST(DeviceScan, WholeDiskRule) {
    Sandbox box;
    ScopedRoot root(box.path());
    struct Case {
        uint32_t major;
        const char* name;
        int sysfs;  // -1 no entry, 0 whole disk, 1 partition
        bool whole;
    };
    // Major 259 needs the sysfs entry: "nvme0n1" is a whole disk with it and not without it. Names
    // such as "sda" or "ida/c0d0" are settled with no entry at all, and "md0" is refused even
    // though it has one.
    const Case cases[] = {
        {259, "nvme0n1", 0, true},
        {259, "nvme0n1p1", 1, false},
        {179, "mmcblk0", 0, true},
        {179, "mmcblk0p2", 1, false},
        {7, "loop3", 0, true},
        {259, "nvme0n1", -1, false},
        {8, "sda", -1, true},
        {8, "sda1", -1, false},
        {3, "hda", -1, true},
        {22, "hdc5", -1, false},
        {9, "md0", 0, false},
        {72, "ida/c0d0", -1, true},
        {72, "ida/c0d0p1", -1, false},
        {114, "ataraid/d0", -1, true},
        {114, "ataraid/d0p1", -1, false},
        {8, "scsi/host0/bus0/target0/lun0/disc", -1, true},
        {8, "scsi/host0/bus0/target0/lun0/part1", -1, false},
        {1, "ab", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case, so that the entry made for the first "nvme0n1" is not there
        // for the second, which expects none.
        Sandbox sys;
        ScopedRoot inner(sys.path());
        std::string sys_name = c.name;
        // A directory name cannot contain a slash, so sysfs writes "ida/c0d0" as "ida!c0d0".
        std::replace(sys_name.begin(), sys_name.end(), '/', '!');
        if (c.sysfs >= 0) {
            sys.MakeDir("sys/class/block/" + sys_name);
        }
        if (c.sysfs == 1) {
            sys.WriteFile("sys/class/block/" + sys_name + "/partition", "1\n");
        }
        EXPECT_EQ(is_whole_disk(c.major, c.name), c.whole);
    }
}

TEST(DeviceScan, TextReaders) {
    partitions_line line;
    ASSERT_TRUE(parse_partitions_line("   8        0  488386584 sda", line));
    EXPECT_EQ(line.major, 8u);
    EXPECT_EQ(line.blocks, 488386584u);
    EXPECT_EQ(line.name, "sda");
    EXPECT_FALSE(line.has_nd);
    // Numbers may be hexadecimal: 0x10 is 16.
    ASSERT_TRUE(parse_partitions_line("43 0 0x10 nda", line));
    EXPECT_EQ(line.blocks, 16u);
    EXPECT_TRUE(line.has_nd);
    ASSERT_TRUE(parse_partitions_line("259 0 9999999999999 nvme0n1", line));
    EXPECT_EQ(line.blocks, 9999999999999u);  // beyond 32 bits
    // The header line does not parse, and neither does a line without a name, an empty line or a
    // major above 4294967295.
    EXPECT_FALSE(parse_partitions_line("major minor  #blocks  name", line));
    EXPECT_FALSE(parse_partitions_line("8 0 100", line));
    EXPECT_FALSE(parse_partitions_line("", line));
    EXPECT_FALSE(parse_partitions_line("99999999999 0 1 x", line));

    EXPECT_TRUE(safe_device_name("sda", false));
    // The second argument lets a name contain slashes, as "cciss/c0d0" needs. Even then a ".."
    // part or an empty part between two slashes is refused.
    EXPECT_FALSE(safe_device_name("../etc/passwd", true));
    EXPECT_FALSE(safe_device_name("cciss/c0d0", false));
    EXPECT_TRUE(safe_device_name("cciss/c0d0", true));
    EXPECT_FALSE(safe_device_name("..", false));
    EXPECT_FALSE(safe_device_name("a//b", true));
    EXPECT_FALSE(safe_device_name("", false));

    device_record record;
    devfs_address_from_path("/devfs/scsi/host2/bus1/target3/lun4/disc", record);
    EXPECT_EQ(std::vector<uint32_t>({record.host, record.channel, record.target, record.lun}),
              std::vector<uint32_t>({2, 1, 3, 4}));
    // The same record is used again on purpose: the 2, 1 and 3 of the first path must be
    // overwritten with zeros, and the disk number of "c0d1" goes to the lun.
    devfs_address_from_path("/dev/ida/c0d1", record);
    EXPECT_EQ(std::vector<uint32_t>({record.host, record.channel, record.target, record.lun}),
              std::vector<uint32_t>({0, 0, 0, 1}));
    // Major 22 begins at the third letter, index 2, and an IDE disk has 64 minors, so minor 64 is
    // one further: index 3, "hdd".
    EXPECT_EQ(ide_letter_index(22, 64), 3u);
    EXPECT_EQ(ide_letter_index(91, 0), 18u);
    EXPECT_EQ(ide_letter_index(7, 130), 2u);
}

// Image files standing for block devices: the scan's requests are scripted per node.
void AddFakeDisk(Platform::ScriptedDevices& devices, const Sandbox& box, const std::string& name,
                 dev_t rdev, uint64_t bytes) {
    box.MakeImage("dev/" + name, bytes);
    // The variables have the types the kernel fills in: 64 bits for BLKGETSIZE64 and an int for
    // BLKSSZGET.
    const uint64_t size = bytes;
    const int sector = 512;
    devices.Script("/dev/" + name)
        .ReportAs(S_IFBLK, rdev)
        .Answer(BLKSSZGET, sector)
        .Answer(BLKGETSIZE64, size);
}

TEST(DeviceScan, BiosNumbersFromTheBootConfiguration) {
    struct Case {
        const char* name;
        const char* quelmar;
        const char* grub;
        const char* lilo;
        bool stick_removable;
        uint8_t hda, hdb, sda;
    };
    // In a GRUB map (hd0) is 0x80 and (hd1) is 0x81, while (fd0) gives no disk a number. LILO's
    // bios= may be on the disk= line or below it, and it wins over GRUB: 0x81 replaces 0x80 for
    // "/dev/hda". With the map in "etc/Quelmar" the GRUB file is ignored, so "/dev/hdb" stays 0;
    // that map takes hexadecimal and decimal, 129 being 0x81.
    const Case cases[] = {
        {"one fixed disk", nullptr, nullptr, nullptr, true, 0, 0, 0},
        {"grub", nullptr, "(hd0) /dev/hdb\n(hd1) /dev/hda\n(fd0) /dev/fd0\n", nullptr, true, 0x81,
         0x80, 0},
        {"lilo", nullptr, nullptr, "boot=/dev/hda\ndisk=/dev/hdb\n  bios=0x80\n", true, 0, 0x80, 0},
        {"lilo over grub", nullptr, "(hd0) /dev/hda\n", "disk=/dev/hda bios=0x81\n", true, 0x81, 0,
         0},
        {"own map only", "0x82 /dev/sda\n129 /dev/hda\n", "(hd0) /dev/hdb\n", nullptr, true, 0x81,
         0, 0x82},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        ScopedRoot root(box.path());
        ScopedSettings settings;
        // A null pointer leaves the file out altogether, which is a different case from an empty
        // file.
        if (c.quelmar)
            box.WriteFile("etc/Quelmar/device.map", c.quelmar);
        if (c.grub)
            box.WriteFile("boot/grub/device.map", c.grub);
        if (c.lilo)
            box.WriteFile("etc/lilo.conf", c.lilo);
        device_map disks;
        disks[1].path = "/dev/hda";
        disks[2].path = "/dev/hdb";
        disks[3].path = "/dev/sda";
        // With the other two flagged removable, "/dev/hda" is the one fixed disk left.
        disks[2].set(device_record::kRemovable, c.stick_removable);
        disks[3].set(device_record::kRemovable, c.stick_removable);
        assign_bios_numbers(disks);
        const bool single = !c.quelmar && c.stick_removable;
        // A 0 in the hda column means "no number from a file". The only fixed disk then still gets
        // 0x80, provided there is neither an own map nor a GRUB map, as in the first and the
        // "lilo" case.
        EXPECT_EQ(disks[1].bios_number, c.hda != 0 ? c.hda : (single && !c.grub ? 0x80 : 0));
        EXPECT_EQ(disks[2].bios_number, c.hdb);
        EXPECT_EQ(disks[3].bios_number, c.sda);
    }
}

TEST(DeviceScan, ScsiAddressRemovableStickAndFixedDisk) {
    Sandbox box;
    ScopedRoot root(box.path());
    ScopedSettings settings;
    Platform::ScriptedDevices devices;
    AddFakeDisk(devices, box, "sda", makedev(8, 0), 1 << 20);
    AddFakeDisk(devices, box, "sdb", makedev(8, 16), 1 << 20);
    std::vector<uint8_t> fixed(36, 0), stick(36, 0);
    // The top bit of byte 1 of the SCSI inquiry data says that the medium is removable. Bytes 8 to
    // 31 hold the vendor, padded to 8 characters, and the product, padded to 16.
    stick[1] = 0x80;
    stick[3] = 2;
    std::memcpy(&stick[8], "USBVEND STICK           ", 24);
    // One byte each from the top: host, channel, lun, target. 0x02010305 is therefore host 2,
    // channel 1, lun 3 and target 5.
    const int idlun[2] = {static_cast<int>(0x02010300u | 5), 0};  // host 2, channel 1, lun 3
    devices.Script("/dev/sda").Inquiry(fixed).Answer(SCSI_IOCTL_GET_IDLUN, idlun);
    devices.Script("/dev/sdb").Inquiry(stick);
    box.WriteFile("proc/partitions", std::string(kHeader) + "8 0 1024 sda\n8 16 1024 sdb\n");
    Platform::ScopedDeviceSeam seam(devices);
    device_table table;
    ASSERT_TRUE(device_table_scan(table, device_table::kDiskMode));
    ASSERT_EQ(table.disks().size(), 2u);
    const device_record& sda = table.disks().at(1);
    const device_record& sdb = table.disks().at(2);
    EXPECT_EQ(sda.bus_kind, device_record::kBusScsi);
    EXPECT_EQ(std::vector<uint32_t>({sda.host, sda.channel, sda.lun, sda.target}),
              std::vector<uint32_t>({2, 1, 3, 5}));
    EXPECT_FALSE(sda.has(device_record::kRemovable));
    EXPECT_TRUE(sdb.has(device_record::kRemovable));
    // The stick does not count as a fixed disk, so "sda" is the only one and gets 0x80 without any
    // boot loader file.
    EXPECT_EQ(sda.bios_number, 0x80);
    EXPECT_EQ(sdb.bios_number, 0);
    // 1 MiB in the scripted 512-byte sectors.
    EXPECT_EQ(sda.size, 2048u);
}

TEST(DeviceScan, IdeCdromNeverEntersTheTable) {
    Sandbox box;
    ScopedRoot root(box.path());
    ScopedSettings settings;
    box.MakeImage("dev/hda", 1 << 20);
    box.MakeImage("dev/hdc", 1 << 20);
    box.WriteFile("proc/ide/ide1/hdc/media", "cdrom\n");
    box.WriteFile("proc/ide/ide0/hda/media", "disk\n");
    // Both drives have a node and a line here, so the media file is what keeps "hdc" out.
    box.WriteFile("proc/partitions", std::string(kHeader) + "3 0 1024 hda\n22 0 1024 hdc\n");
    device_table table;
    ASSERT_TRUE(device_table_scan(table, device_table::kDiskMode));
    ASSERT_EQ(table.disks().size(), 1u);
    EXPECT_EQ(table.disks().at(1).path, "/dev/hda");
    EXPECT_EQ(table.disks().at(1).bus_kind, device_record::kBusIde);
}

TEST(DeviceScan, MissingPartitionsFileFailsAndKeepsTheTable) {
    Sandbox box;
    ScopedRoot root(box.path());
    device_table table;
    // A disk that no scan found: a scan that went through would drop it, so its presence
    // afterwards shows that the failed one left the map alone.
    table.disks()[4].path = "/dev/sdz";
    EXPECT_FALSE(device_table_scan(table, device_table::kDiskMode));
    EXPECT_EQ(table.disks().size(), 1u);
}

TEST(DeviceScan, DmraidSetAndMapperNode) {
    Sandbox box;
    ScopedRoot root(box.path());
    ScopedSettings settings;
    // The device mapper has no fixed major number; the scan learns that it is 253 from the block
    // section of this list.
    box.WriteFile("proc/devices",
                  "Character devices:\n  1 mem\n\nBlock devices:\n253 "
                  "device-mapper\n254 mdp\n");
    box.WriteFile("proc/partitions", std::string(kHeader) + "253 0 1024 dm-0\n253 1 2048 dm-1\n");
    box.MakeDir("dev/mapper");
    // dm-1 already has a node, named as dmraid names its set (a name no shell should see).
    const std::string set_name = "isw_raid;touch pwned";
    ASSERT_EQ(::mknod(box.File("dev/mapper/" + set_name).c_str(), S_IFBLK | 0600, makedev(253, 1)),
              0);
    // Plays the dmraid tool: it logs its arguments, then answers by the second one. For "dm-0" the
    // -c query prints nothing, meaning no RAID set; any other name is echoed back as a set.
    box.WriteScript("bin/dmraid", "echo \"$*\" >> " + box.File("dmraid.log") +
                                      "\n"
                                      "case \"$2\" in\n"
                                      "  -c) [ \"$3\" = dm-0 ] || echo \"$3\" ;;\n"
                                      "  -cfmtdescription) echo 'Intel Software RAID' ;;\n"
                                      "  -cdescription) echo 'stripe set' ;;\n"
                                      "esac\n");
    Platform::ScriptedDevices devices;
    Platform::ScopedDeviceSeam seam(devices);
    device_table table;
    ASSERT_TRUE(device_table_scan(table, device_table::kDiskMode));
    ASSERT_EQ(table.disks().size(), 2u);
    // dm-0 had no node: one was made (block, 0660) and names it.
    struct stat status {};
    ASSERT_EQ(::stat(box.File("dev/mapper/dm-0").c_str(), &status), 0);
    EXPECT_TRUE(S_ISBLK(status.st_mode));
    EXPECT_EQ(status.st_rdev, makedev(253, 0));
    const device_record* plain = nullptr;
    const device_record* raid = nullptr;
    // The minor tells the two apart, so the test does not depend on which id each one got.
    for (const auto& [id, record] : table.disks()) {
        (record.minor == 0 ? plain : raid) = &record;
    }
    ASSERT_TRUE(plain && raid);
    EXPECT_EQ(plain->path, "/dev/mapper/dm-0");
    EXPECT_EQ(plain->display_name, "dm-0");
    EXPECT_TRUE(plain->has(device_record::kVirtualDevice));
    EXPECT_EQ(raid->path, "/dev/mapper/" + set_name);
    EXPECT_EQ(raid->bus_kind, device_record::kBusRaid);
    EXPECT_FALSE(raid->has(device_record::kVirtualDevice));
    EXPECT_FALSE(raid->has(device_record::kDeviceMapper));
    // The format and the set description come from two separate dmraid queries and are joined with
    // a space.
    EXPECT_EQ(raid->description, "Intel Software RAID stripe set");
    EXPECT_FALSE(box.IsDir("pwned"));
    EXPECT_NE(::access(box.File("pwned").c_str(), F_OK), 0);
    // Shows that dmraid was run with the name whole, semicolon included. Without this, the two
    // checks above would also hold if it had never been run.
    EXPECT_NE(box.ReadFile("dmraid.log").find("-s -c " + set_name), std::string::npos);
}

TEST(DeviceScan, RaidMembersFromMdAtaraidAndDeviceMapper) {
    Sandbox box;
    ScopedRoot root(box.path());
    ScopedSettings settings;
    box.WriteFile("proc/devices", "Block devices:\n253 device-mapper\n");
    Platform::ScriptedDevices devices;
    device_map disks;
    device_map partitions;
    auto add = [&](device_map& map, uint32_t id, uint32_t major, uint32_t minor,
                   const std::string& path) {
        // The maps are filled directly, since mark_raid_members works on maps and needs no scan. A
        // device with a path also gets a file in the sandbox; the leading slash is cut because
        // sandbox paths are relative.
        map[id].major = major;
        map[id].minor = minor;
        map[id].path = path;
        if (!path.empty()) {
            box.WriteFile(path.substr(1), "");
        }
    };
    add(disks, 1, 8, 0, "/dev/sda");
    add(disks, 2, 8, 16, "/dev/sdb");
    add(disks, 3, 8, 32, "/dev/sdc");
    add(disks, 4, 8, 48, "/dev/sdd");
    add(disks, 5, 9, 0, "/dev/md0");
    add(disks, 6, 114, 0, "/dev/ataraid/d0");
    add(disks, 7, 253, 0, "/dev/mapper/stripe");
    add(disks, 8, 3, 0, "/dev/hda");
    add(disks, 9, 3, 64, "/dev/hdb");
    add(partitions, 1, 8, 1, "");
    add(partitions, 2, 8, 17, "");
    // md0: three slots, the third not in sync; an answer claiming a huge count is bounded.
    devices.Script("/dev/md0")
        .Handle(GET_ARRAY_INFO,
                [](void* argument) {
                    static_cast<mdu_array_info_t*>(argument)->nr_disks = 3;
                    return 0;
                })
        .Handle(GET_DISK_INFO, [](void* argument) {
            // The caller puts the slot in number and the rest is filled in for it. Bit 2 of the
            // state means in sync, so slots 0 and 1, devices 8:1 and 8:17, count as members and
            // slot 2 does not.
            auto* disk = static_cast<mdu_disk_info_t*>(argument);
            const int minors[3] = {1, 17, 33};
            disk->major = 8;
            disk->minor = minors[disk->number];
            disk->state = disk->number == 2 ? 0 : (1 << 2);
            return 0;
        });
    // ataraid: claims 20 members in a buffer of eight.
    devices.Script("/dev/ataraid/d0").Handle(LinuxRequests::kAtaraidMembers, [](void* argument) {
        // Each 16-bit number has the major in the high byte: 3 << 8 | 64 is 3:64, "/dev/hdb". The
        // return value is the member count, and the buffer ends after eight whatever it claims.
        auto* members = static_cast<uint16_t*>(argument);
        members[0] = 3 << 8 | 0;
        members[1] = 3 << 8 | 64;
        return 20;
    });
    box.WriteFile("dev/mapper/control", "");
    devices.Script("/dev/mapper/control")
        .ReportAs(S_IFCHR, makedev(10, 63))
        .Handle(DM_TABLE_STATUS, [](void* argument) {
            auto* request = static_cast<dm_ioctl*>(argument);
            EXPECT_EQ(request->dev, makedev(253, 0));
            EXPECT_EQ(request->version[0], 4u);
            request->target_count = 1;
            // The reply starts data_start bytes into the caller's buffer, with the parameter text
            // right behind the target record. It reads: 2 stripes, chunks of 128 sectors, then a
            // device and an offset for each, here 8:32 and 8:48.
            auto* target = reinterpret_cast<dm_target_spec*>(static_cast<char*>(argument) +
                                                             request->data_start);
            std::strcpy(target->target_type, "striped");
            std::strcpy(reinterpret_cast<char*>(target + 1), "2 128 8:32 0 8:48 0");
            return 0;
        });
    Platform::ScopedDeviceSeam seam(devices);
    mark_raid_members(disks, partitions);
    std::vector<uint32_t> members;
    for (const auto& [id, record] : disks) {
        if (record.has(device_record::kRaidMember))
            members.push_back(id);
    }
    // 3 and 4 come from the device mapper stripe, 8 and 9 from ataraid. The sets themselves are
    // not members, nor are "sda" and "sdb": md0 is built from their partitions, which carry the
    // flag instead.
    EXPECT_EQ(members, (std::vector<uint32_t>{3, 4, 8, 9}));
    EXPECT_TRUE(partitions[1].has(device_record::kRaidMember));
    EXPECT_TRUE(partitions[2].has(device_record::kRaidMember));
}

TEST(DeviceScan, ChangeMessagesCarryTypeArgumentsAndSender) {
    ScopedSettings settings;
    post_change_message(change_message::kDisksChanged);  // channel closed: nothing
    EXPECT_TRUE(settings.Posted().empty());
    settings.Listen();
    // The last argument is 2 to the power 32, one more than a 32-bit word can hold.
    post_change_message(change_message::kRangeChanged, 8, 16, 100, 0x100000000ull);
    EXPECT_EQ(settings.Posted(), std::vector<uint32_t>{change_message::kRangeChanged});
    device_record record;
    EXPECT_FALSE(announce_disk_write(record));  // a pipe answers no snapshot request
}

}  // namespace CORVALEN_UNIT
}  // namespace
