// Kernel mounts of Linux volumes over the disk-administration layer's local computer: loop disks
// whose tables sfdisk wrote, a LinuxMountManager as the volume mounter. FAT is served by the
// program's driver, ext2, ext3 and XFS by the kernel on temporary partitions of their disk,
// NTFS and swap by no kernel mount at all. The kernel mounts run in a mount namespace of the
// test's own (RunWithPrivateMounts).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "common/file/dir.h"
#include "common/file/file_errors.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/local/local_disk.h"
#include "disk_admin/testing/local_machine.h"
#include "disk_admin/testing/loop_device.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "file/filesys/fat/testing/fat_volume.h"
#include "file/mount/linux_mount_manager.h"
#include "file/mount/temporary_devices.h"
#include "file/mount/testing/fat_drives.h"
#include "file/mount/testing/private_mounts.h"
#include "platform/mounts.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using MountTesting::FatPlace;
using MountTesting::Narrow;
using MountTesting::Run;
std::string Sh(const std::string& command) {
    return MountTesting::Run(command);
}

// 440 MiB are 901120 sectors of 512 bytes, and the last volume of that disk ends at 878592 + 16384
// = 894976. The 160 MiB disk has 40960 sectors of 4096 bytes, of which the last volume ends at
// 32768.
constexpr uint64_t kDiskBytes = 440ull << 20;
constexpr uint64_t kBigSectorBytes = 160ull << 20;

// One volume of the test's disks.
struct Volume {
    const char* name;
    int disk;  // 0: 512-byte sectors, 1: 4096-byte sectors
    // Start and length count sectors of the volume's own disk: 256 on the second disk is byte
    // 1048576, while 2048 on the first is the same byte.
    uint64_t start;
    uint64_t sectors;
    int32_t code;
};

const Volume kVolumes[] = {
    {"fat16", 0, 2048, 32768, LinuxMixedVolHandler::kFat16},
    {"fat32", 0, 34816, 81920, LinuxMixedVolHandler::kFat32},
    {"ext2", 0, 116736, 32768, LinuxMixedVolHandler::kExt2},
    {"ext3", 0, 151552, 32768, LinuxMixedVolHandler::kExt3},
    {"xfs", 0, 186368, 655360, LinuxMixedVolHandler::kXfs},
    {"ntfs", 0, 843776, 32768, LinuxMixedVolHandler::kNtfs},
    {"swap", 0, 878592, 16384, LinuxMixedVolHandler::kSwap},
    {"ext2-4k", 1, 256, 4096, LinuxMixedVolHandler::kExt2},
    {"jfs", 1, 8192, 8192, LinuxMixedVolHandler::kJfs},
    {"reiserfs", 1, 20480, 12288, LinuxMixedVolHandler::kReiserFs},
};
constexpr int kVolumeCount = sizeof(kVolumes) / sizeof(kVolumes[0]);

// Looks through the disk's holders for a volume that begins exactly at this sector. A null disk
// gives null, so the constructor can pass on the result of a failed disk lookup.
holder* PartitionAt(stddisk* disk, uint64_t start) {
    if (disk == nullptr)
        return nullptr;
    for (holder* h = disk->holders().first(); h != nullptr; h = h->next_holder)
        if (h->is_volume() && h->start() == start)
            return h;
    return nullptr;
}

// Every file (with its bytes) and directory below a host directory, as Walk names them.
void WalkHost(const std::filesystem::path& dir, const std::string& prefix,
              std::map<std::string, std::string>& out) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // The ext tools create this directory themselves; it is not part of the tree the test
        // wrote. WithoutLostFound drops it from the other side of the comparison.
        if (name == "lost+found")
            continue;
        if (entry.is_directory()) {
            // Directories end in "/" and hold no bytes, so a file and a directory of the same name
            // get different keys, such as "/Data" and "/Data/".
            out[prefix + name + "/"] = "";
            WalkHost(entry.path(), prefix + name + "/", out);
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            out[prefix + name] = bytes.str();
        }
    }
}

std::map<std::string, std::string> WithoutLostFound(std::map<std::string, std::string> tree) {
    // The prefix matches the directory's own key "/lost+found/" as well as everything below it.
    std::erase_if(tree, [](const auto& item) { return item.first.rfind("/lost+found/", 0) == 0; });
    return tree;
}

// The options field of the mount point's line in /proc/self/mountinfo, empty when not mounted.
std::string MountOptions(const std::string& hostPath) {
    std::ifstream info("/proc/self/mountinfo");
    for (std::string line; std::getline(info, line);) {
        // The sixth blank-separated field holds the options: "41 28 7:0 / /box/mnt/v
        // rw,nosuid,nodev" gives "rw,nosuid,nodev". The kernel writes a space in a path as an
        // escape, so hostPath matches only if it has none.
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point, options;
        fields >> id >> parent >> numbers >> root >> point >> options;
        if (point == hostPath)
            return options;
    }
    return {};
}

// The same names, and the same bytes under each (named, not printed, when they differ).
void ExpectSameTree(const std::map<std::string, std::string>& seen,
                    const std::map<std::string, std::string>& expected) {
    std::set<std::string> seenNames, expectedNames;
    for (const auto& [name, bytes] : seen)
        seenNames.insert(name);
    for (const auto& [name, bytes] : expected)
        expectedNames.insert(name);
    EXPECT_EQ(seenNames, expectedNames);
    for (const auto& [name, bytes] : expected) {
        const auto it = seen.find(name);
        // A missing name has already failed in the comparison of the sets, so only names on both
        // sides have their bytes compared.
        if (it != seen.end()) {
            EXPECT_TRUE(it->second == bytes) << name << " differs";
        }
    }
}

// Whether the running kernel mounts the file system (listed in /proc/filesystems).
bool KernelHas(const char* type) {
    std::ifstream list("/proc/filesystems");
    for (std::string line; std::getline(list, line);) {
        // Lines read "nodev", a tab and the name, or just a tab and the name, so the name is what
        // follows the last tab. A file system in a module that is not loaded is not listed and
        // counts as missing.
        const size_t tab = line.rfind('\t');
        if (line.substr(tab == std::string::npos ? 0 : tab + 1) == type)
            return true;
    }
    return false;
}

bool Mounted(const std::string& hostPath) {
    return !MountOptions(hostPath).empty();
}

uint64_t NumberOf(const std::string& text) {
    // Conversion stops at the first character that is no digit, so the newline of a command's
    // output does no harm; empty output gives 0.
    return std::strtoull(text.c_str(), nullptr, 10);
}

// Builds two partitioned disk images, puts a file system into each volume, attaches the images as
// loop devices and starts the disk-administration layer over them with a LinuxMountManager. Tests
// reach a volume by its index in kVolumes, through its handler or its drive letter. Construction
// can stop early with a recorded failure, so a test must check ready() before it uses anything
// else. It mounts file systems itself and so belongs inside a private mount namespace.
class LinuxVolumes {
public:
    LinuxVolumes() {
        const TestSupport::Sandbox& box = machine_.box();
        // The handler makes its mount points from the template "/mnt/volume_XXXXXX", which needs
        // this parent directory.
        box.MakeDir("mnt");
        box.MakeDir("tree");
        box.MakeDir("tree/Data");
        box.MakeDir("tree/Data/Sub");
        box.WriteFile("tree/top.txt", "top of the drive\n");
        box.WriteFile("tree/Data/readme.txt", "read me\n");
        // 70000 bytes fill 17 blocks of 4096 and 368 bytes of an eighteenth, so reading the file
        // crosses blocks and ends inside one.
        box.WriteFile("tree/Data/Sub/b.bin", FatTesting::Pattern(70000, 7));
        images_[0] = box.MakeImage("a.img", kDiskBytes);
        images_[1] = box.MakeImage("b.img", kBigSectorBytes);
        // The fourth entry, "149504,,5", is an extended partition without a length, which takes
        // the rest of the disk. The four entries after it therefore become logical partitions 5 to
        // 8: ext3, XFS, NTFS and swap.
        Run("printf 'label: dos\\n2048,32768,6\\n34816,81920,c\\n116736,32768,83\\n149504,,5\\n"
            "151552,32768,83\\n186368,655360,83\\n843776,32768,7\\n878592,16384,82\\n' | "
            "sfdisk -q '" +
            images_[0] + "'");
        // The table stores these numbers as given. They count 4096-byte units once the image is
        // attached with that sector size, so the first volume starts at byte 256 * 4096 = 1048576.
        Run("printf 'label: dos\\n256,4096,83\\n8192,8192,83\\n20480,12288,83\\n' | sfdisk -q '" +
            images_[1] + "'");
        // The volumes are written into the image files before the loop devices exist, so the
        // devices show finished file systems from the start.
        for (const Volume& v : kVolumes)
            Make(v);
        loops_[0] = std::make_unique<DaTesting::LoopDevice>(box, "a.img", kDiskBytes, 512);
        loops_[1] = std::make_unique<DaTesting::LoopDevice>(box, "b.img", kBigSectorBytes, 4096);
        box.WriteFile("proc/partitions", DaTesting::kPartitionsHeader +
                                             DaTesting::ShowLoop(box, *loops_[0]) +
                                             DaTesting::ShowLoop(box, *loops_[1]));
        // The kernel makes the temporary partitions' nodes in /dev; the sandbox reaches them
        // through links of the same names.
        for (const auto& loop : loops_)
            for (int n = 1; n <= 8; ++n)
                Run("ln -sf '/dev/" + loop->name() + "p" + std::to_string(n) + "' '" +
                    box.File("dev/" + loop->name() + "p" + std::to_string(n)) + "'");
        // The device numbers are checked later and have to start from 1 for this fixture's disks.
        TemporaryDevices::ResetForTests();
        // manager_ is a member and already exists here, so the layer can take its volume handlers
        // from it. Handler(i) below checks by type that it did.
        da_init(kDaInitReal);
        (void)DaTesting::Settled();
        da_computer* local = da_local_computer();
        if (local == nullptr) {
            ADD_FAILURE() << "no local computer";
            return;
        }
        const auto disks = DaTesting::DisksByPath(*local);
        for (int i = 0; i < kVolumeCount; ++i) {
            const auto it = disks.find(loops_[kVolumes[i].disk]->node());
            // A disk that was not found gives a null holder here, which the check of the handler
            // then reports under the volume's name.
            holders_[i] = PartitionAt(it != disks.end() ? it->second : nullptr, kVolumes[i].start);
            if (Handler(i) == nullptr) {
                ADD_FAILURE() << kVolumes[i].name << " has no handler of the manager";
                return;
            }
        }
        ready_ = true;
    }

    ~LinuxVolumes() {
        (void)DaTesting::Settled();
        // The layer stops while the manager and the loop devices still exist. The members go after
        // this body in reverse order: manager_, then loops_, then machine_.
        da_shutdown();
        // Whatever a failed test left mounted goes before its loop devices do.
        const std::string mnt = machine_.box().File("mnt");
        (void)TestSupport::Shell("for m in '" + mnt + "'/*; do umount -l \"$m\" 2>/dev/null; done");
    }

    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] const TestSupport::Sandbox& box() const { return machine_.box(); }
    [[nodiscard]] LinuxMountManager& manager() { return manager_; }
    // Looks the handler up from the holder at each call instead of storing it. Null means that the
    // partition was not found or that its volume has a handler of another type.
    [[nodiscard]] LinuxMixedVolHandler* Handler(int i) const {
        holder* h = holders_[i];
        return h != nullptr ? dynamic_cast<LinuxMixedVolHandler*>(h->volume()) : nullptr;
    }
    [[nodiscard]] const DaTesting::LoopDevice& Loop(int disk) const { return *loops_[disk]; }
    [[nodiscard]] const std::string& Image(int disk) const { return images_[disk]; }
    [[nodiscard]] uint32_t SectorSize(int disk) const { return disk == 0 ? 512 : 4096; }
    [[nodiscard]] uint64_t StartBytes(const Volume& v) const {
        return v.start * SectorSize(v.disk);
    }
    [[nodiscard]] uint64_t Bytes(const Volume& v) const { return v.sectors * SectorSize(v.disk); }

    // The volume's drive through the namespace root, or null.
    [[nodiscard]] std::unique_ptr<rio_dir> Drive(int i) {
        // Needs a handler with a letter: letter D gives the path "D:\".
        const std::u16string path{static_cast<char16_t>(Handler(i)->letter()), u':', u'\\'};
        return std::unique_ptr<rio_dir>(manager_.root_directory()->open_dir(path.c_str()));
    }

    // A copy of a volume in a file of its own.
    std::string Extract(const Volume& v) const {
        // With the block size set to the sector size, skip and count take the table's numbers
        // unchanged: for "ext2-4k", 256 and 4096 copy 16 MiB from byte 1048576. The copy lets
        // tools that know nothing of partitions read one volume.
        const std::string copy = box().File(std::string(v.name) + "-copy.img");
        Run("dd if='" + images_[v.disk] + "' of='" + copy +
            "' bs=" + std::to_string(SectorSize(v.disk)) + " skip=" + std::to_string(v.start) +
            " count=" + std::to_string(v.sectors) + " status=none");
        return copy;
    }

private:
    // Writes one volume's file system into its disk image. FAT and ext2/ext3 are made in place at
    // their offset; the others are made in a separate file of the volume's size, which place then
    // copies in and deletes.
    void Make(const Volume& v) {
        const std::string image = images_[v.disk];
        const std::string tree = box().File("tree");
        const std::string offset = std::to_string(StartBytes(v));
        const std::string kib = std::to_string(Bytes(v) / 1024);
        const std::string part = box().File(std::string(v.name) + ".part");
        // seek_bytes makes the offset count bytes although blocks are 1 MiB, and notrunc keeps the
        // volumes behind this one. Blocks of zeros are skipped, leaving the image's own bytes
        // there, so the target area has to be zero beforehand.
        const auto place = [&](const std::string& file) {
            Run("dd if='" + file + "' of='" + image + "' bs=1M oflag=seek_bytes seek=" + offset +
                " conv=notrunc,sparse status=none && rm -f '" + file + "'");
        };
        switch (v.code) {
            case LinuxMixedVolHandler::kFat16:
            case LinuxMixedVolHandler::kFat32:
                // FAT32 needs at least 65525 clusters. With one sector to a cluster, 81920 sectors
                // give about 80000; two sectors to a cluster would give only half of that.
                MountTesting::MakeFatVolume(
                    box(), FatPlace{image, SectorSize(v.disk), v.start, v.sectors, 0},
                    v.code == LinuxMixedVolHandler::kFat16 ? "-F 16" : "-F 32 -s 1", "VOLUME");
                break;
            case LinuxMixedVolHandler::kExt2:
            case LinuxMixedVolHandler::kExt3:
                // mkfs fills the volume from the tree directory without a mount. The size has to
                // be given because the image goes on behind the volume: 32768 * 512 / 1024 gives
                // "16384k". Blocks of 4096 bytes also suit the disk with 4096-byte sectors.
                Run(std::string(v.code == LinuxMixedVolHandler::kExt2 ? "mkfs.ext2" : "mkfs.ext3") +
                    " -q -F -b 4096 -d '" + tree + "' -E offset=" + offset + " '" + image + "' " +
                    kib + "k");
                break;
            case LinuxMixedVolHandler::kXfs:
                // The files are copied in through a mount of the part file. It is unmounted before
                // place runs, so that everything has reached the file by then.
                Run("truncate -s " + kib + "K '" + part + "' && mkfs.xfs -q -f '" + part +
                    "' && mkdir -p '" + part + ".m' && mount -o loop '" + part + "' '" + part +
                    ".m' && cp -a '" + tree + "'/. '" + part + ".m' && umount '" + part + ".m'");
                place(part);
                break;
            case LinuxMixedVolHandler::kNtfs:
                // This volume stays empty, as do JFS, ReiserFS and swap below: the tests on these
                // disks look at their detection and at what opens, not at files.
                Run("truncate -s " + kib + "K '" + part + "' && mkntfs -q -Q -F '" + part + "'");
                place(part);
                break;
            case LinuxMixedVolHandler::kJfs:
                Run("truncate -s " + kib + "K '" + part + "' && jfs_mkfs -q '" + part +
                    "' >/dev/null");
                place(part);
                break;
            case LinuxMixedVolHandler::kReiserFs:
                Run("truncate -s " + kib + "K '" + part + "' && mkreiserfs -q -f '" + part +
                    "' >/dev/null 2>&1");
                place(part);
                break;
            case LinuxMixedVolHandler::kSwap:
                Run("truncate -s " + kib + "K '" + part + "' && mkswap -q '" + part + "'");
                place(part);
                break;
            default:
                break;
        }
    }

    Fdisk::Testing::ContentStandIn content_;
    // A member only for its initializer, which sets linuxTypes after content_ is built and before
    // any later member or the constructor body runs. It has to stay directly behind content_.
    bool linux_types_ = (content_.linuxTypes = true);
    DaTesting::LocalMachine machine_;
    std::string images_[2];
    // Declared after machine_, whose sandbox holds the images, and before manager_, so the devices
    // outlive the manager and go before the sandbox.
    std::unique_ptr<DaTesting::LoopDevice> loops_[2];
    LinuxMountManager manager_;
    // Not owned: the pointers belong to the layer and are good until da_shutdown.
    holder* holders_[kVolumeCount] = {};
    bool ready_ = false;
};

// The sysfs directory of a partition node of a loop disk.
std::string SysfsOf(const DaTesting::LoopDevice& loop, const std::string& partition) {
    // For loop3, "/dev/loop3p2" gives "/sys/block/loop3/loop3p2".
    return "/sys/block/" + loop.name() + "/" + partition.substr(partition.rfind('/') + 1);
}

// The host path of a boot-medium path of the sandbox.
std::string HostPath(const TestSupport::Sandbox& box, const std::string& bootPath) {
    // Drops the leading slash, since the sandbox takes relative names: "/mnt/volume_a" becomes
    // "mnt/volume_a" below its root. The path must not be empty, or substr throws.
    return box.File(bootPath.substr(1));
}

// The work is done by the child test named here. Its DISABLED_ prefix keeps it out of ordinary
// runs, where it would mount outside a private namespace, so the string has to follow any change
// of the child's name.
TEST(LinuxVolumes, EachVolumeIsServedByItsDriverOrTheKernel) {
    MountTesting::RunWithPrivateMounts(
        "LinuxVolumesChild.DISABLED_EachVolumeIsServedByItsDriverOrTheKernel");
}

// Goes through all volumes in table order and compares what the namespace shows with an
// independent reader of the same bytes: mtools for FAT, debugfs for ext2 and ext3, a separate
// read-only mount for XFS. The order matters for the device numbers checked at the end.
TEST(LinuxVolumesChild, DISABLED_EachVolumeIsServedByItsDriverOrTheKernel) {
    MountTesting::PrivateMounts guard;
    ASSERT_TRUE(guard.ok());
    LinuxVolumes volumes;
    ASSERT_TRUE(volumes.ready());
    const TestSupport::Sandbox& box = volumes.box();
    // The kernel's own partitions of the first disk, which the first temporary device clears.
    Sh("partx -a '" + volumes.Loop(0).device() + "'");
    // p8 is the last logical partition. Unless it exists now, the check at the end that it is gone
    // would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(SysfsOf(volumes.Loop(0), volumes.Loop(0).device() + "p8")));
    for (int i = 0; i < kVolumeCount; ++i) {
        const Volume& v = kVolumes[i];
        SCOPED_TRACE(v.name);
        LinuxMixedVolHandler* handler = volumes.Handler(i);
        if ((v.code == LinuxMixedVolHandler::kJfs || v.code == LinuxMixedVolHandler::kReiserFs) &&
            !KernelHas(LinuxMixedVolHandler::kernel_name(v.code))) {
            // This kernel cannot mount them, and no driver of the program reads them: nothing
            // opens, and the failed mount leaves no device and no mount point behind.
            EXPECT_FALSE(handler->taken()) << handler->letter();
            // open_directory also returns null for a taken volume; the check above rules that out,
            // so a null here comes from the failed mount.
            std::unique_ptr<rio_dir> root(handler->open_directory(u"/"));
            EXPECT_EQ(root, nullptr);
            EXPECT_EQ(handler->detected_code(), v.code);
            EXPECT_FALSE(handler->kernel_mounted());
            EXPECT_TRUE(handler->partition_device().empty());
            EXPECT_TRUE(handler->mount_point().empty());
            continue;
        }
        if (v.code == LinuxMixedVolHandler::kSwap) {
            // Nothing opens (the layer gives it no letter), and no device is made for it.
            std::unique_ptr<rio_dir> root(handler->open_directory(u"/"));
            // kernel_name has no name for swap, so open_directory tries no mount and opened_ stays
            // false.
            EXPECT_EQ(root, nullptr);
            EXPECT_EQ(handler->detected_code(), v.code);
            EXPECT_FALSE(handler->kernel_mounted());
            EXPECT_TRUE(handler->partition_device().empty());
            continue;
        }
        std::unique_ptr<rio_dir> drive = volumes.Drive(i);
        ASSERT_NE(drive, nullptr);
        // The namespace opens the volume's directory at the first operation.
        std::unique_ptr<i_dir::iterator> first(drive->list());
        EXPECT_EQ(handler->detected_code(), v.code);
        // Goes by code, so the ext2 volume on the disk with 4096-byte sectors is expected to be
        // kernel-mounted as well.
        const bool kernel = v.code == LinuxMixedVolHandler::kExt2 ||
                            v.code == LinuxMixedVolHandler::kExt3 ||
                            v.code == LinuxMixedVolHandler::kXfs;
        EXPECT_EQ(handler->kernel_mounted(), kernel);
        if (v.code == LinuxMixedVolHandler::kNtfs) {
            // The program's NTFS driver serves it once it lands; the kernel never mounts it.
            EXPECT_FALSE(handler->kernel_mounted());
            EXPECT_TRUE(handler->partition_device().empty());
            continue;
        }
        ASSERT_NE(first, nullptr);
        std::map<std::string, std::string> seen;
        MountTesting::Walk(*drive, "/", seen);
        if (!kernel) {
            // mtools reads the same area of the image file directly, past both the layer and the
            // driver.
            MountTesting::ExpectSameAsMtools(
                *drive,
                FatPlace{volumes.Image(v.disk), volumes.SectorSize(v.disk), v.start, v.sectors, 0});
            EXPECT_TRUE(handler->mount_point().empty());
            continue;
        }
        const std::string point = HostPath(box, handler->mount_point());
        // rfind with position 0 matches only at the start, so this tests the prefix; the rest of
        // the name is made up for each mount.
        EXPECT_EQ(handler->mount_point().rfind("/mnt/volume_", 0), 0u) << handler->mount_point();
        const std::string options = MountOptions(point);
        EXPECT_NE(options.find("nosuid"), std::string::npos) << options;
        EXPECT_NE(options.find("nodev"), std::string::npos) << options;
        EXPECT_NE(options.find("rw"), std::string::npos) << options;
        // The temporary partition covers exactly the volume's bytes (sysfs counts 512 bytes).
        const std::string node = handler->partition_device();
        // partition_device() is a path inside the sandbox. The kernel makes the node under the
        // same name in the host's /dev.
        const std::string hostNode = "/dev/" + node.substr(node.rfind('/') + 1);
        // For "ext2-4k" sysfs must show 2048: 2048 * 512 = 1048576 = 256 * 4096. A start passed on
        // in the disk's own sectors would fail on this volume.
        EXPECT_EQ(NumberOf(Sh("cat '" + SysfsOf(volumes.Loop(v.disk), hostNode) + "/start'")) * 512,
                  volumes.StartBytes(v));
        EXPECT_EQ(NumberOf(Sh("blockdev --getsize64 '" + hostNode + "'")), volumes.Bytes(v));
        std::map<std::string, std::string> expected;
        const std::string dump = box.File(std::string(v.name) + ".dump");
        Sh("mkdir -p '" + dump + "'");
        if (v.code == LinuxMixedVolHandler::kXfs) {
            // The image has a loop device already: the oracle mounts a copy of the volume
            // (the same UUID as the one mounted, without replaying its log).
            Sh("mount -o ro,loop,nouuid,norecovery,offset=0,sizelimit=" +
               std::to_string(volumes.Bytes(v)) + " '" + volumes.Extract(v) + "' '" + dump + "'");
            WalkHost(dump, "/", expected);
            Sh("umount '" + dump + "'");
        } else {
            // debugfs copies the tree out of an extracted volume without a mount, so the expected
            // side does not depend on the kernel's driver.
            Sh("debugfs -R 'rdump / " + dump + "' '" + volumes.Extract(v) + "' 2>/dev/null");
            WalkHost(dump, "/", expected);
        }
        ExpectSameTree(WithoutLostFound(seen), expected);
    }
    // The first disk's own partitions went with its first temporary device: only the numbers
    // the handlers made are left (1 to 3 for ext2, ext3 and XFS).
    EXPECT_EQ(TemporaryDevices::UsedSet(volumes.Loop(0).node()), 0x7u);
    EXPECT_FALSE(
        std::filesystem::exists(SysfsOf(volumes.Loop(0), volumes.Loop(0).device() + "p8")));
    // p4 was the extended partition, which holds no file system but was among the kernel's own
    // partitions too.
    EXPECT_FALSE(
        std::filesystem::exists(SysfsOf(volumes.Loop(0), volumes.Loop(0).device() + "p4")));
}

// Refuses every mount; unmounts pass to the kernel.
class RefusingMounts : public Platform::MountSeam {
public:
    int Mount(const char*, const char*, const char*, unsigned long, const char*) override {
        // The error a real mount gives when the kernel does not know the file system.
        // kernel_mount_locked looks only at the result, which must not be 0.
        errno = ENODEV;
        return -1;
    }
    int Unmount(const char* target, int flags) override {
        return Platform::SystemMounts().Unmount(target, flags);
    }
};

TEST(LinuxVolumes, TakingAKernelMountedVolumeUnmountsItUnlessAFileIsOpen) {
    MountTesting::RunWithPrivateMounts(
        "LinuxVolumesChild.DISABLED_TakingAKernelMountedVolumeUnmountsItUnlessAFileIsOpen");
}

// Follows one ext2 volume through a write, a refused lock while a file is open, a successful lock
// and a check of the bytes left on disk. After that, ext3 is opened while mounts are refused, to
// show the fallback to the program's driver.
TEST(LinuxVolumesChild, DISABLED_TakingAKernelMountedVolumeUnmountsItUnlessAFileIsOpen) {
    MountTesting::PrivateMounts guard;
    ASSERT_TRUE(guard.ok());
    LinuxVolumes volumes;
    ASSERT_TRUE(volumes.ready());
    const TestSupport::Sandbox& box = volumes.box();
    // These are positions in kVolumes, not the file-system codes of the same names in
    // LinuxMixedVolHandler.
    constexpr int kExt2 = 2;
    constexpr int kExt3 = 3;
    LinuxMixedVolHandler* handler = volumes.Handler(kExt2);
    {
        std::unique_ptr<rio_dir> drive = volumes.Drive(kExt2);
        ASSERT_NE(drive, nullptr);
        drive->make_dir(u"New", 0755);
        EXPECT_TRUE(drive->ok());
        std::unique_ptr<rio_dir> sub(drive->open_dir(u"New"));
        ASSERT_NE(sub, nullptr);
        EXPECT_TRUE(FatTesting::WriteWhole(*sub, u"note.txt", "written through the namespace\n"));
        // Checked only after the directory work, because the volume is mounted at the first
        // operation on the drive and not when Drive returns.
        ASSERT_TRUE(handler->kernel_mounted());
    }
    // Both values are kept now, since a successful unmount clears them in the handler and the
    // checks below need to know what should be gone.
    const std::string point = HostPath(box, handler->mount_point());
    const std::string node = handler->partition_device();
    ASSERT_TRUE(Mounted(point));
    {
        // A file open below the mount point keeps it busy.
        std::unique_ptr<rio_dir> drive = volumes.Drive(kExt2);
        ASSERT_NE(drive, nullptr);
        std::unique_ptr<ri_file> open(drive->open_file(u"top.txt"));
        ASSERT_NE(open, nullptr);
        // The kernel refuses to unmount a busy file system, and lock_volume then returns before it
        // takes the volume. The mount, the device and the untaken state all have to survive the
        // attempt.
        EXPECT_FALSE(handler->lock_volume());
        EXPECT_TRUE(Mounted(point));
        EXPECT_EQ(handler->partition_device(), node);
        EXPECT_FALSE(handler->taken());
    }
    // The scope above has closed the file and the drive, so the same call now succeeds.
    EXPECT_TRUE(handler->lock_volume());
    EXPECT_FALSE(Mounted(point));
    EXPECT_FALSE(std::filesystem::exists(point));
    EXPECT_FALSE(std::filesystem::exists("/dev/" + node.substr(node.rfind('/') + 1)));
    EXPECT_TRUE(handler->taken());
    // A taken volume must not be mounted again by the next access.
    EXPECT_EQ(volumes.Handler(kExt2)->open_directory(u"/"), nullptr);
    // Copied after the unmount, which has written the kernel's cached changes to the disk.
    const std::string copy = volumes.Extract(kVolumes[kExt2]);
    std::string fsck;
    // -f checks even a volume marked clean and -n changes nothing; exit status 0 means that no
    // errors were found.
    EXPECT_EQ(TestSupport::Shell("e2fsck -fn '" + copy + "' 2>&1", &fsck), 0) << fsck;
    std::string note;
    EXPECT_EQ(
        TestSupport::Shell("debugfs -R 'cat /New/note.txt' '" + copy + "' 2>/dev/null", &note), 0);
    EXPECT_EQ(note, "written through the namespace\n");
    // Nothing is mounted any more, so unmount_locked succeeds at once and the call goes on to the
    // base class.
    EXPECT_TRUE(handler->close_file_system());

    // A kernel that will not mount ext3: the program's own driver serves it.
    RefusingMounts refusing;
    // Declared after the fixture, so the refusal ends before the fixture is torn down.
    Platform::ScopedMountSeam seam(refusing);
    LinuxMixedVolHandler* ext3 = volumes.Handler(kExt3);
    std::unique_ptr<rio_dir> drive = volumes.Drive(kExt3);
    ASSERT_NE(drive, nullptr);
    std::map<std::string, std::string> seen;
    MountTesting::Walk(*drive, "/", seen);
    // open_directory tries the kernel first for ext3 and turns to driver_locked only when that
    // mount fails, so these two checks together show the fallback.
    EXPECT_FALSE(ext3->kernel_mounted());
    EXPECT_TRUE(ext3->driver_open());
    EXPECT_TRUE(ext3->partition_device().empty());
    EXPECT_TRUE(ext3->mount_point().empty());
    EXPECT_EQ(seen.count("/Data/Sub/b.bin"), 1u);
    // operator[] adds an empty entry for a missing name, so a lost file shows up as a mismatch and
    // not as a crash.
    EXPECT_EQ(seen["/top.txt"], "top of the drive\n");
    // The failed mount left no temporary device and no mount point behind.
    EXPECT_EQ(TestSupport::Shell("ls '" + box.File("mnt") + "' | grep -q volume_"), 1);
}

// Run inside the Linux guest by scripts/guest-linux-volumes-check, whose kernel mounts JFS and
// ReiserFS: CORVALEN_GUEST_DISK names the guest's disk (its table holds a JFS volume at sector
// 2048 and a ReiserFS one at 67584), CORVALEN_GUEST_LISTS a directory with "jfs.list" and
// "reiserfs.list", the entries the guest's own read-only mount shows (find, "/"-rooted,
// directories with a trailing "/").
TEST(LinuxGuestVolumes, DISABLED_JfsAndReiserFsListAsTheGuestsOwnMount) {
    // Both variables come from the script that starts the guest; without them the test fails at
    // once instead of touching some disk.
    const char* disk = std::getenv("CORVALEN_GUEST_DISK");
    const char* lists = std::getenv("CORVALEN_GUEST_LISTS");
    ASSERT_NE(disk, nullptr);
    ASSERT_NE(lists, nullptr);
    Fdisk::Testing::ContentStandIn content;
    content.linuxTypes = true;
    DaTesting::LocalMachine machine;
    const TestSupport::Sandbox& box = machine.box();
    box.MakeDir("mnt");
    box.MakeDir("dev");
    struct stat status {};
    ASSERT_EQ(::stat(disk, &status), 0);
    const std::string name = std::string(disk).substr(std::string(disk).rfind('/') + 1);
    // A block node with the same device number inside the sandbox reaches the guest's real disk.
    ASSERT_EQ(::mknod(box.File("dev/" + name).c_str(), S_IFBLK | 0600, status.st_rdev), 0);
    // These names have no "p" before the number, unlike those of loop disks, whose own names end
    // in a digit.
    for (int n = 1; n <= 4; ++n)
        Sh("ln -sf '/dev/" + name + std::to_string(n) + "' '" +
           box.File("dev/" + name + std::to_string(n)) + "'");
    // sysfs counts 512-byte units and the partitions list 1024-byte blocks, hence the division by
    // 2.
    const uint64_t kib = NumberOf(Sh("cat /sys/block/" + name + "/size")) / 2;
    box.WriteFile("proc/partitions", std::string(DaTesting::kPartitionsHeader) +
                                         std::to_string(major(status.st_rdev)) + " " +
                                         std::to_string(minor(status.st_rdev)) + " " +
                                         std::to_string(kib) + " " + name + "\n");
    box.MakeDir("sys/class/block/" + name);
    TemporaryDevices::ResetForTests();
    // Made before da_init, as in the fixture, so that the layer's volumes get handlers of this
    // manager; the cast below checks it.
    LinuxMountManager manager;
    da_init(kDaInitReal);
    (void)DaTesting::Settled();
    da_computer* local = da_local_computer();
    ASSERT_NE(local, nullptr);
    const auto disks = DaTesting::DisksByPath(*local);
    const auto it = disks.find("/dev/" + name);
    ASSERT_NE(it, disks.end());
    const struct {
        const char* list;
        uint64_t start;
        int32_t code;
    } volumes[] = {{"jfs.list", 2048, LinuxMixedVolHandler::kJfs},
                   {"reiserfs.list", 67584, LinuxMixedVolHandler::kReiserFs}};
    for (const auto& v : volumes) {
        SCOPED_TRACE(v.list);
        holder* h = PartitionAt(it->second, v.start);
        ASSERT_NE(h, nullptr);
        auto* handler = dynamic_cast<LinuxMixedVolHandler*>(h->volume());
        ASSERT_NE(handler, nullptr);
        // Opened through the handler itself, so no drive letter is needed.
        std::unique_ptr<rio_dir> root(handler->open_directory(u"/"));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(handler->detected_code(), v.code);
        EXPECT_TRUE(handler->kernel_mounted());
        std::map<std::string, std::string> seen;
        MountTesting::Walk(*root, "/", seen);
        std::set<std::string> names;
        for (const auto& [path, bytes] : seen)
            names.insert(path);
        // Only names are compared, as sets, so the order of the list file does not matter.
        std::set<std::string> expected;
        std::ifstream listed(std::string(lists) + "/" + v.list);
        for (std::string line; std::getline(listed, line);)
            if (!line.empty())
                expected.insert(line);
        EXPECT_EQ(names, expected);
        EXPECT_EQ(seen["/top.txt"], "top of the drive\n");
        // Given up before the lock, so that nothing the test holds can keep the mount point busy.
        root.reset();
        EXPECT_TRUE(handler->lock_volume());
        EXPECT_FALSE(handler->kernel_mounted());
        EXPECT_TRUE(handler->close_file_system());
    }
    (void)DaTesting::Settled();
    // The layer is stopped while manager and machine, declared above, still exist.
    da_shutdown();
}
}  // namespace CORVALEN_UNIT
}  // namespace
