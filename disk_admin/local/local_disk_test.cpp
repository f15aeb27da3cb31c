/*
 * Exercises disk_u against loop devices, plain image files and scripted devices whose ioctl
 * answers the test picks. A Sandbox supplies a private directory and a ScopedRoot makes it the
 * root for the paths given to local_disk_open, so "/disk.img" there and box.File("disk.img") in a
 * shell command are the same file. What the disk wrote or computed is checked by outside tools
 * (dd, cmp, sfdisk, zlib through python3) rather than by the disk itself. The device table, the
 * local computer pointer and the device_environment instance are shared by the whole process, so a
 * test that changes one puts it back before it ends.
 */
#include "disk_admin/local/local_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/local_computer.h"
#include "disk_admin/device/bios_table.h"
#include "disk_admin/device/device_environment.h"
#include "disk_admin/device/device_table.h"
#include "disk_admin/local/mbr_geometry_guess.h"
#include "disk_admin/testing/raw_control.h"
#include "disk_admin/testing/test_computer.h"
#include "platform/devices.h"
#include "platform/testing/scripted_devices.h"
#include "tests/support/loop_device.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::Sandbox;
using TestSupport::ScopedRoot;
using TestSupport::Shell;

// Callers that run cmp ignore the returned text, so a mismatch counts only through what
// ShellChecked makes of the exit status. Other callers parse the output as a number or a geometry.
std::string Sh(const std::string& command) {
    return TestSupport::ShellChecked(command);
}

// A loop device over an image of the sandbox, shown in the sandbox as dev/<name>.
class Loop {
public:
    // Keeps a reference to the sandbox, which therefore has to outlive the loop device. The
    // options go to the loop setup as they are, for example "-r" or "--sector-size 4096".
    Loop(const Sandbox& box, const std::string& image, uint64_t bytes, const std::string& options)
        : box_(box) {
        // An image that already exists is kept as it is and the size is ignored;
        // BusyRereadSucceedsAndMarksTheLetters relies on this when it partitions the image first
        // and then passes 0 bytes.
        if (!std::ifstream(box.File(image)).good()) {
            box.MakeImage(image, bytes);
        }
        loop_ = TestSupport::AttachedLoop(box.File(image), options);
        // EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
        // constructor. With no device the path is empty, rfind gives npos, npos + 1 wraps to 0 and
        // the name is simply empty.
        EXPECT_FALSE(loop_.device().empty()) << loop_.error();
        name_ = device().substr(device().rfind('/') + 1);
        box.MakeDir("dev");
        // A second node with the loop device's own major and minor, so that opening it under the
        // sandbox root reaches the same device. Making a block node needs the privilege for mknod.
        EXPECT_EQ(::mknod(box.File("dev/" + name_).c_str(), S_IFBLK | 0600, rdev()), 0);
    }
    // The path on the host, for the shell tools. node() is the path under the sandbox root, for
    // local_disk_open; the two are not interchangeable.
    [[nodiscard]] const std::string& device() const { return loop_.device(); }
    [[nodiscard]] std::string node() const { return "/dev/" + name_; }
    [[nodiscard]] dev_t rdev() const { return loop_.rdev(); }

private:
    const Sandbox& box_;
    TestSupport::AttachedLoop loop_;
    std::string name_;
};

// The sequence of mt19937 is fixed by the C++ standard, so a seed gives the same bytes on every
// run and a failure can be repeated. Each byte is the low eight bits of one output.
std::vector<uint8_t> Random(size_t bytes, uint32_t seed) {
    std::mt19937 generator(seed);
    std::vector<uint8_t> data(bytes);
    for (auto& b : data)
        b = static_cast<uint8_t>(generator());
    return data;
}

// The sectors written through the disk equal what dd reads back, and what the disk reads equals
// the bytes dd wrote; aligned and unaligned buffers, ranges at the device's ends.
void CheckTransfers(disk_u& disk, const Sandbox& box, const std::string& device) {
    const uint32_t size = disk.GetSectorSize();
    // The disk needs at least 400 sectors, since the range {100, 300} ends at sector 399. The
    // smallest one used has 2048 (8 MiB of 4096-byte sectors).
    const uint64_t last = disk.GetLastSector();
    struct Range {
        uint64_t first;
        uint64_t count;
    };
    // With 512-byte sectors, {3, 37} covers bytes 1536 to 20479, so it starts inside a page and
    // ends on a page boundary. {last - 40, 41} and {last, 1} both end exactly on the last sector,
    // which the disk may have to move by a separate request.
    const Range ranges[] = {{0, 1}, {1, 7}, {3, 37}, {last - 40, 41}, {last, 1}, {100, 300}};
    uint32_t seed = 1;
    for (const Range& r : ranges) {
        // Direct transfers need an aligned buffer. Offsets 1 and 3 break every useful alignment,
        // so the disk cannot hand such a buffer to a direct descriptor as it is.
        for (size_t misalign : {size_t{0}, size_t{1}, size_t{3}}) {
            SCOPED_TRACE(testing::Message()
                         << r.first << "+" << r.count << " misaligned " << misalign);
            const size_t bytes = r.count * size;
            // aligned_alloc wants a size that is a multiple of the alignment. Rounding down and
            // adding two pages leaves more than 4096 spare bytes, enough for the misalignment: 512
            // bytes get 8192, and 4096 bytes get 12288.
            std::unique_ptr<void, decltype(&std::free)> storage(
                std::aligned_alloc(4096, (bytes / 4096 + 2) * 4096), &std::free);
            auto* buffer = static_cast<uint8_t*>(storage.get()) + misalign;
            // A new seed for each buffer, because the ranges overlap and are written again for
            // each alignment; bytes left from an earlier round would otherwise pass the
            // comparison.
            const std::vector<uint8_t> data = Random(bytes, seed++);
            std::memcpy(buffer, data.data(), bytes);
            ASSERT_TRUE(disk.IoOp(3, r.first, buffer, r.count).IsEmpty());
            // Reading with iflag=direct goes past the page cache, so a stale cached page cannot
            // hide a wrong write. Direct transfers also have to be whole sectors, which is why the
            // block size is the disk's sector size.
            Sh("dd if=" + device + " of=" + box.File("back.bin") + " bs=" + std::to_string(size) +
               " skip=" + std::to_string(r.first) + " count=" + std::to_string(r.count) +
               " iflag=direct status=none");
            TestSupport::WriteFile(box.File("sent.bin"), std::string(data.begin(), data.end()));
            Sh("cmp " + box.File("sent.bin") + " " + box.File("back.bin"));
            // And the other way: dd writes, the disk reads.
            const std::vector<uint8_t> other = Random(bytes, seed++);
            TestSupport::WriteFile(box.File("other.bin"), std::string(other.begin(), other.end()));
            // Without conv=notrunc dd would cut an image file off at the place it seeks to, and
            // the sectors behind it would be lost for the following ranges.
            Sh("dd if=" + box.File("other.bin") + " of=" + device + " bs=" + std::to_string(size) +
               " seek=" + std::to_string(r.first) + " oflag=direct conv=notrunc status=none");
            // Clears what the write test left, so a read that reports success without moving
            // anything leaves zeros, which do not match the random bytes.
            std::memset(buffer, 0, bytes);
            ASSERT_TRUE(disk.IoOp(2, r.first, buffer, r.count).IsEmpty());
            EXPECT_EQ(std::memcmp(buffer, other.data(), bytes), 0);
        }
    }
}

TEST(LocalDisk, TransfersOnLoopDevicesOfBothSectorSizes) {
    for (int sector : {512, 4096}) {
        SCOPED_TRACE(sector);
        Sandbox box;
        ScopedRoot root(box.path());
        Loop loop(box, "disk.img", 8 << 20, sector == 512 ? "" : "--sector-size 4096");
        std::unique_ptr<disk_u> disk(local_disk_open(loop.node()));
        ASSERT_TRUE(disk);
        EXPECT_EQ(disk->GetSectorSize(), static_cast<uint32_t>(sector));
        // blockdev answers in bytes while GetLastSector counts from 0. The 8 MiB image gives 16384
        // sectors of 512 bytes or 2048 of 4096, hence last sectors 16383 and 2047.
        EXPECT_EQ(disk->GetLastSector() + 1,
                  std::stoull(Sh("blockdev --getsize64 " + loop.device())) / sector);
        EXPECT_TRUE(disk->read_write());
        CheckTransfers(*disk, box, loop.device());
        // Writing past the end fails and says so.
        uint8_t sector_data[4096] = {};
        // The buffer is 4096 bytes so that one sector of either size can be taken from it.
        EXPECT_FALSE(disk->IoOp(3, disk->GetLastSector() + 1, sector_data, 1).IsEmpty());
    }
}

TEST(LocalDisk, TransfersOnAnImageFile) {
    Sandbox box;
    ScopedRoot root(box.path());
    box.MakeImage("disk.img", 4 << 20);
    std::unique_ptr<disk_u> disk(local_disk_open("/disk.img"));
    ASSERT_TRUE(disk);
    // 4 MiB / 512 = 8192 sectors, so the last one is 8191.
    EXPECT_EQ(disk->GetLastSector(), (4u << 20) / 512 - 1);
    EXPECT_EQ(disk->GetSectorsPerTrack(), 63);
    CheckTransfers(*disk, box, box.File("disk.img"));
}

// Between begin_unsynced_writes and end_unsynced_writes the disk's writes go through a second
// descriptor and its reads through its own: every transfer still lands and reads back (on loop
// devices of both sector sizes, and on an image file), a write past the disk's end is refused
// (the image keeps its size), and the end flushes once. A disk whose node is no longer the file
// it opened, or a read-only device, opens no second descriptor; a flush that fails is answered
// with the system's error.
TEST(LocalDisk, UnsyncedWritesKeepTheDisksRules) {
    enum Kind { kLoop512, kLoop4096, kImage, kReplacedImage, kReadOnly, kVanished };
    for (const Kind kind : {kLoop512, kLoop4096, kImage, kReplacedImage, kReadOnly, kVanished}) {
        SCOPED_TRACE(kind);
        Sandbox box;
        ScopedRoot root(box.path());
        Platform::ScriptedDevices devices;
        // The seam, the sandbox and the loop device are declared before the disk, so they are
        // destroyed after it and the disk still finds them when it closes.
        Platform::ScopedDeviceSeam seam(devices);
        std::unique_ptr<Loop> loop;
        std::string node = "/disk.img";
        if (kind == kLoop512 || kind == kLoop4096 || kind == kReadOnly) {
            loop = std::make_unique<Loop>(box, "disk.img", 8 << 20,
                                          kind == kLoop4096   ? "--sector-size 4096"
                                          : kind == kReadOnly ? "-r"
                                                              : "");
            node = loop->node();
        } else {
            box.MakeImage("disk.img", 4 << 20);
        }
        // Scripted without faults, so that its flushes are counted.
        (void)devices.Script(node);
        std::unique_ptr<disk_u> disk(local_disk_open(node));
        ASSERT_TRUE(disk);
        // The rename happens after the open: the disk's descriptor still refers to the old file
        // while the path now names another one. A second descriptor opened by path would send the
        // writes to the wrong file, so begin has to notice the difference and refuse.
        if (kind == kReplacedImage) {
            box.MakeImage("other.img", 4 << 20);
            ASSERT_EQ(std::rename(box.File("other.img").c_str(), box.File("disk.img").c_str()), 0);
        }
        const bool opened = kind != kReplacedImage && kind != kReadOnly;
        EXPECT_EQ(disk->begin_unsynced_writes(), opened);
        if (!opened) {
            // An end without a successful begin is allowed: it answers no error and flushes
            // nothing, so a caller need not remember whether begin worked.
            EXPECT_TRUE(disk->end_unsynced_writes().IsEmpty());
            EXPECT_EQ(devices.Syncs(node), 0u);
            continue;
        }
        // A second begin keeps the descriptor.
        EXPECT_TRUE(disk->begin_unsynced_writes());
        if (kind == kVanished) {
            // The device vanishes only after the second descriptor is open, so the failure comes
            // from the flush and not from the opening.
            devices.Script(node).Vanish();
            const Fdisk::Error failed = disk->end_unsynced_writes();
            bool enodev = false;
            // Walks from the outermost error down its causes until the empty one. The system error
            // may sit at any depth, so the test asks for ENODEV somewhere in the chain and not at
            // its top.
            for (Common::Error e = failed; !e.IsEmpty(); e = e.GetCause())
                enodev = enodev || (e.GetTag() == Common::kSystemErrorTag &&
                                    e.GetNumberField("code") == static_cast<uint64_t>(ENODEV));
            EXPECT_TRUE(enodev);
            continue;
        }
        CheckTransfers(*disk, box, loop ? loop->device() : box.File("disk.img"));
        std::vector<uint8_t> data(disk->GetSectorSize(), 0x5A);
        EXPECT_FALSE(disk->IoOp(3, disk->GetLastSector() + 1, data.data(), 1).IsEmpty());
        // Starts on the last valid sector but runs one past the end, so checking the first sector
        // alone would not be enough to refuse it.
        EXPECT_FALSE(disk->IoOp(3, disk->GetLastSector(), data.data(), 2).IsEmpty());
        if (!loop) {
            // A regular file grows when it is written past its end, where a block device would
            // refuse. An unchanged size shows that nothing of the two refused writes got through.
            EXPECT_EQ(std::stoull(Sh("stat -c %s " + box.File("disk.img"))), 4u << 20);
        }
        // None of the transfers so far may have flushed; the data is made durable by the one flush
        // in end_unsynced_writes, which the next count shows.
        EXPECT_EQ(devices.Syncs(node), 0u);
        EXPECT_TRUE(disk->end_unsynced_writes().IsEmpty());
        EXPECT_EQ(devices.Syncs(node), 1u);
        // Closed: a second end flushes nothing, and writes go through the disk's own descriptor.
        EXPECT_TRUE(disk->end_unsynced_writes().IsEmpty());
        EXPECT_EQ(devices.Syncs(node), 1u);
        EXPECT_TRUE(disk->IoOp(3, 0, data.data(), 1).IsEmpty());
    }
}

// A program that ends with its local computer still there: the computer list destroys it at exit,
// and its disks still find the device table then.
TEST(LocalDisk, DestroyedAtExitWithItsComputer) {
    // In the "threadsafe" style gtest runs the test binary again for the child, so the exit
    // sequence is not affected by static objects that earlier tests created in this process. The
    // old style is put back at the end for the other tests.
    const std::string saved = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit runs the destructors of static objects but not those of the block's locals, so the
    // disk is taken down by way of the registered computer. A failed open leaves with _Exit(2),
    // which skips those destructors and cannot be mistaken for the expected code 0.
    EXPECT_EXIT(
        {
            // The computer first, as the program makes it: what its disks use comes later.
            da_computer* computer = make_local_computer(0);
            register_computer(computer);
            Sandbox box;
            ScopedRoot root(box.path());
            box.MakeImage("disk.img", 4 << 20);
            disk_u* disk = local_disk_open("/disk.img");
            if (disk == nullptr)
                std::_Exit(2);
            device_record record;
            record.path = "/disk.img";
            disk->attach_record(1, record);
            record.disk = disk;
            the_device_table().disks()[1] = record;
            computer->append_disk(disk);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, saved);
}

TEST(LocalDisk, ReadOnlyDeviceOpensReadOnly) {
    Sandbox box;
    ScopedRoot root(box.path());
    Loop loop(box, "disk.img", 1 << 20, "-r");
    std::unique_ptr<disk_u> disk(local_disk_open(loop.node()));
    ASSERT_TRUE(disk);
    // allows_changes returns the same flag as read_write, so a disk that had to be opened
    // read-only also refuses changes to its partitions.
    EXPECT_FALSE(disk->read_write());
    EXPECT_FALSE(disk->allows_changes());
}

TEST(LocalDisk, SectorSizeFromTheDevice) {
    // BLKGETSIZE counts units of 512 bytes whatever the sector size, so 16384 means 8 MiB: 2048
    // sectors of 4096 bytes (last 2047) or 8192 of 1024 (last 8191). The answers 0 and 65536 are
    // not taken as sector sizes and fall back to 512.
    const struct {
        int answer;
        uint32_t size;
        uint64_t last;
    } cases[] = {{4096, 4096, 2047},
                 {512, 512, 16383},
                 {65536, 512, 16383},
                 {1024, 1024, 8191},
                 {0, 512, 16383}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Sandbox box;
        ScopedRoot root(box.path());
        box.MakeImage("dev/sdx", 8 << 20);
        Platform::ScriptedDevices devices;
        // The file in the sandbox is a regular one; reporting it as block device 8:0 sends the
        // disk down the path for devices, where it asks the ioctls. The refused BLKROGET must not
        // make the open fail.
        devices.Script("/dev/sdx")
            .ReportAs(S_IFBLK, makedev(8, 0))
            .Answer(BLKGETSIZE, static_cast<unsigned long>(16384))
            .Answer(BLKSSZGET, c.answer)
            .Refuse(BLKROGET, ENOTTY);
        Platform::ScopedDeviceSeam seam(devices);
        std::unique_ptr<disk_u> disk(local_disk_open("/dev/sdx"));
        ASSERT_TRUE(disk);
        EXPECT_EQ(disk->GetSectorSize(), c.size);
        EXPECT_EQ(disk->GetLastSector(), c.last);
    }
}

TEST(LocalDisk, OpenFailures) {
    Sandbox box;
    ScopedRoot root(box.path());
    EXPECT_EQ(local_disk_open("/dev/none"), nullptr);
    // An image of 0 bytes opens but has no sector at all, so there is no last sector to report and
    // the disk is refused.
    box.MakeImage("empty.img", 0);
    EXPECT_EQ(local_disk_open("/empty.img"), nullptr);
}

TEST(LocalDisk, BusyRereadSucceedsAndMarksTheLetters) {
    Sandbox box;
    ScopedRoot root(box.path());
    box.MakeImage("disk.img", 16 << 20);
    Sh("printf '2048,4096,83\\n' | sfdisk -q " + box.File("disk.img"));
    Loop loop(box, "disk.img", 0, "-P");
    // Makes the kernel list the partition, whose p1 node is held open further down to keep the
    // disk busy.
    Sh("partx -a " + loop.device());
    std::unique_ptr<disk_u> disk(local_disk_open(loop.node()));
    ASSERT_TRUE(disk);
    device_table& table = the_device_table();
    device_record record;
    record.major = major(loop.rdev());
    record.minor = minor(loop.rdev());
    record.path = loop.node();
    record.set(device_record::kRemovable);  // kept in the table when the disk goes
    table.disks()[77] = record;
    uint32_t number_major = 0, number_minor = 0;
    // Before attach_record the disk has no device numbers to give and answers false, even though
    // it was opened from a node that has them.
    EXPECT_FALSE(disk->device_numbers(number_major, number_minor));
    // The table's own entry is attached and not the local copy, since the destructor is later
    // expected to clear the disk pointer in the table.
    disk->attach_record(77, table.disks()[77]);
    // The record's device numbers reach the disk model (the MD driver finds members by them).
    ASSERT_TRUE(disk->device_numbers(number_major, number_minor));
    EXPECT_EQ(number_major, major(loop.rdev()));
    EXPECT_EQ(number_minor, minor(loop.rdev()));

    // Without a local computer a failed re-read is a failure.
    const int held = ::open((loop.device() + "p1").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    EXPECT_FALSE(disk->IoOp(6, 0, nullptr, 0).IsEmpty());
    DaTesting::TestComputer local;
    set_local_computer_pointer(&local);
    // The same refusal now counts as success, because there is a computer that can record that the
    // drive letters are out of date.
    EXPECT_TRUE(disk->IoOp(6, 0, nullptr, 0).IsEmpty());
    EXPECT_TRUE(local.letters_changed());
    ::close(held);
    // Cleared so that the next check shows that a re-read the kernel accepts does not set the
    // mark.
    local.set_letters_changed(false);
    // Not busy: the kernel re-reads (and this kernel then lists no partitions).
    EXPECT_TRUE(disk->IoOp(6, 0, nullptr, 0).IsEmpty());
    EXPECT_FALSE(local.letters_changed());
    // The pointer refers to a local object, so it has to be cleared before the function ends.
    set_local_computer_pointer(nullptr);
    disk.reset();
    EXPECT_EQ(table.disks()[77].disk, nullptr);
    // The table outlives the test, and a removable record stays in it when its disk goes, so it is
    // erased by hand.
    table.disks().erase(77);
}

// How a refused re-read counts, by its error number, with and without a local computer: a
// plain image file (the C library's own ENOTTY) and a node the kernel keeps no partitions for
// (EINVAL) have nothing out of date; any other refusal (busy, not allowed) leaves the kernel's
// old partitions in place.
TEST(LocalDisk, RefusedRereadMarksTheLettersUnlessTheKernelKeepsNoPartitions) {
    struct Case {
        const char* name;
        int error;  // -1: the request goes to the C library (a plain file); 0: it succeeds
        bool marks;
    };
    const Case cases[] = {
        {"an image file", -1, false},         {"re-read", 0, false},
        {"no partition scan", EINVAL, false}, {"busy", EBUSY, true},
        {"not allowed", EACCES, true},
    };
    Sandbox box;
    ScopedRoot root(box.path());
    box.MakeImage("disk.img", 1 << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::ScriptedDevices devices;
        if (c.error > 0)
            devices.Script("/disk.img").Refuse(BLKRRPART, c.error);
        else if (c.error == 0)
            devices.Script("/disk.img").Handle(BLKRRPART, [](void*) { return 0; });
        Platform::ScopedDeviceSeam seam(devices);
        std::unique_ptr<disk_u> disk(local_disk_open("/disk.img"));
        ASSERT_TRUE(disk);
        // The errors that mark the letters are the very ones that fail without a local computer;
        // the harmless refusals succeed either way.
        EXPECT_EQ(disk->IoOp(6, 0, nullptr, 0).IsEmpty(), !c.marks) << "without a local computer";
        DaTesting::TestComputer local;
        set_local_computer_pointer(&local);
        EXPECT_TRUE(disk->IoOp(6, 0, nullptr, 0).IsEmpty());
        EXPECT_EQ(local.letters_changed(), c.marks);
        set_local_computer_pointer(nullptr);
    }
}

// Sector 0 with the entries given as (start LBA, sectors) and a geometry for their CHS fields.
std::vector<uint8_t> TableSector(uint32_t heads, uint32_t sectors,
                                 const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
    // The sector starts as zeros, so there is no boot code, no active flag and no used entry
    // beyond those given. At most four entries fit: 446 + 4 * 16 = 510, where the signature
    // begins.
    std::vector<uint8_t> sector(512, 0);
    // Packs an LBA into the three CHS bytes of a partition entry. Sectors count from 1, heads and
    // cylinders from 0: LBA 63 with 255 heads and 63 sectors is cylinder 0, head 1, sector 1,
    // stored as 01 01 00.
    auto chs = [&](uint32_t lba, uint8_t* out) {
        const uint32_t c = lba / (heads * sectors);
        const uint32_t h = (lba / sectors) % heads;
        const uint32_t s = lba % sectors + 1;
        out[0] = static_cast<uint8_t>(h);
        // The low six bits hold the sector and the top two hold bits 8 and 9 of the cylinder.
        // Cylinder 677 (0x2A5) puts 0x80 here and 0xA5 in the next byte; bits above the tenth are
        // dropped.
        out[1] = static_cast<uint8_t>(s | ((c >> 2) & 0xC0));
        out[2] = static_cast<uint8_t>(c);
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* e = sector.data() + 446 + 16 * i;
        e[4] = 0x83;
        chs(entries[i].first, e + 1);
        // The end address is inclusive, hence the - 1: an entry at 63 with 100000 sectors ends at
        // LBA 100062.
        chs(entries[i].first + entries[i].second - 1, e + 5);
        // Copies the host's byte order, which is the little-endian order of the partition table on
        // a little-endian machine.
        std::memcpy(e + 8, &entries[i].first, 4);
        std::memcpy(e + 12, &entries[i].second, 4);
    }
    sector[510] = 0x55;
    sector[511] = 0xAA;
    return sector;
}

TEST(GeometryGuess, MatchesSfdiskOnMultiCylinderTables) {
    Sandbox box;
    const std::string image = box.MakeImage("disk.img", 4ull << 30);
    Sh("printf '63,4000000,83\\n4000063,300000,7\\n,,c\\n' | sfdisk -q " + image);
    std::string geometry = Sh("sfdisk --show-geometry " + image);
    unsigned heads = 0, sectors = 0;
    // sfdisk prints the image path first, and that may contain digits, so parsing starts behind
    // the ": ".
    const size_t colon = geometry.find(": ");
    ASSERT_NE(colon, std::string::npos);
    // The cylinders are read but not stored (%*u), so sscanf counts two conversions.
    ASSERT_EQ(std::sscanf(geometry.c_str() + colon + 2,
                          "%*u cylinders, %u heads, %u "
                          "sectors/track",
                          &heads, &sectors),
              2)
        << geometry;
    Sh("dd if=" + image + " of=" + box.File("mbr.bin") + " bs=512 count=1 status=none");
    const std::string sector0 = TestSupport::ReadFile(box.File("mbr.bin"));
    uint32_t guessed_heads = 0, guessed_sectors = 0;
    ASSERT_TRUE(guess_mbr_geometry(reinterpret_cast<const uint8_t*>(sector0.data()), guessed_heads,
                                   guessed_sectors));
    EXPECT_EQ(guessed_heads, heads);
    EXPECT_EQ(guessed_sectors, sectors);
}

TEST(GeometryGuess, Cases) {
    struct Case {
        const char* name;
        std::vector<uint8_t> sector;
        bool found;
        uint32_t heads, sectors;
    };
    std::vector<Case> cases = {
        {"255x63", TableSector(255, 63, {{63, 2000000}, {2000000 + 63 * 255 * 10, 500000}}), true,
         255, 63},
        {"16x63", TableSector(16, 63, {{63, 100000}, {200000, 50000}}), true, 16, 63},
        {"64x32", TableSector(64, 32, {{32, 500000}}), true, 64, 32},
        {"empty", std::vector<uint8_t>(512, 0), false, 0, 0},
    };
    // Entries that disagree.
    std::vector<uint8_t> mixed = TableSector(255, 63, {{63, 2000000}});
    // The {0, 0} entry only moves the real one to the second slot. Its end LBA wraps around, but
    // it is not used: just the 16 bytes at 462 (446 + 16) are copied, next to a first entry
    // written for 255 heads.
    const std::vector<uint8_t> other = TableSector(16, 63, {{0, 0}, {3000000, 10000}});
    std::memcpy(mixed.data() + 462, other.data() + 462, 16);
    cases.push_back({"disagreeing", mixed, false, 0, 0});
    // An entry at cylinder 0, head 0 that solves to H = 0 leaves nothing to divide by.
    std::vector<uint8_t> zero(512, 0);
    uint8_t* e = zero.data() + 446;
    e[4] = 0x83;
    e[1] = 0;
    e[2] = 1;
    e[3] = 0;  // start C/H/S 0/0/1
    e[5] = 0;
    e[6] = 2;
    e[7] = 0;  // end 0/0/2
    // Start LBA 0 and length 2 put the end at LBA 1. The addresses 0/0/1 and 0/0/2 fit those LBAs
    // for any number of heads and any track of two or more sectors, so the entry does not fix a
    // geometry.
    const uint32_t start = 0, length = 2;
    std::memcpy(e + 8, &start, 4);
    std::memcpy(e + 12, &length, 4);
    cases.push_back({"both equations equal", zero, false, 0, 0});
    std::vector<uint8_t> divide(512, 0);
    e = divide.data() + 446;
    e[4] = 0x83;
    e[1] = 0;
    e[2] = 1;
    e[3] = 0;  // start 0/0/1 at LBA 0
    e[5] = 0;
    e[6] = 1;
    e[7] = 1;  // end cylinder 1, head 0, sector 1
    // Start LBA 10 at cylinder 0, head 0 solves to 0 heads: nothing to divide by.
    const uint32_t len2 = 1, start2 = 10;
    std::memcpy(e + 8, &start2, 4);
    std::memcpy(e + 12, &len2, 4);
    cases.push_back({"zero divisor", divide, false, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t heads = 0, sectors = 0;
        EXPECT_EQ(guess_mbr_geometry(c.sector.data(), heads, sectors), c.found);
        // The two outputs are compared only after a successful guess; nothing is asked of their
        // values after a failed one.
        if (c.found) {
            EXPECT_EQ(heads, c.heads);
            EXPECT_EQ(sectors, c.sectors);
        }
    }
}

TEST(LocalDisk, AttachGuessesTheGeometryAndTakesTheRecordsBiosNumber) {
    Sandbox box;
    ScopedRoot root(box.path());
    // With 16 heads and 63 sectors this entry ends at LBA 100062, which is cylinder 99, head 4,
    // sector 19: (99 * 16 + 4) * 63 + 18 = 100062. The guess has to find the 16 and the 63 again
    // from such pairs.
    const std::vector<uint8_t> sector = TableSector(16, 63, {{63, 100000}});
    box.MakeImage("disk.img", 64 << 20);
    {
        // "r+b" overwrites the first sector in place; "wb" would cut the image to 512 bytes and
        // change the disk's size.
        std::FILE* f = std::fopen(box.File("disk.img").c_str(), "r+b");
        ASSERT_TRUE(f);
        ASSERT_EQ(std::fwrite(sector.data(), 1, 512, f), 512u);
        std::fclose(f);
    }
    std::unique_ptr<disk_u> disk(local_disk_open("/disk.img"));
    ASSERT_TRUE(disk);
    device_record record;
    record.path = "/disk.img";
    record.display_name = "disk.img";
    record.bus_kind = device_record::kBusIde;
    record.host = 0;
    record.channel = 1;
    record.target = 1;
    record.bios_number = 0x81;
    record.description = "Plain image";
    record.set(device_record::kRemovable);
    disk->attach_record(5, record);
    EXPECT_EQ(disk->GetSectorsPerTrack(), 63);
    EXPECT_EQ(disk->GetMaxHead(), 15);
    // 64 MiB is 131072 sectors, so the last is 131071, and 131071 / 16 / 63 = 130. Heads and
    // cylinders are given as highest numbers counted from 0 (15 for 16 heads), sectors per track
    // as a count.
    EXPECT_EQ(disk->GetMaxCylinder(), ((64u << 20) / 512 - 1) / 16 / 63);
    EXPECT_EQ(disk->detected_bios_number(), 0x81);
    EXPECT_TRUE(disk->detected_bios_visible());
    // The names cross over: the record's display_name becomes name_text, its path becomes
    // info_text, and display_name() on the disk gives the record's description.
    EXPECT_STREQ(disk->name_text(), "disk.img");
    EXPECT_STREQ(disk->info_text(), "/disk.img");
    EXPECT_STREQ(disk->display_name(), "Plain image");
    EXPECT_EQ(disk->bus_kind(), device_record::kBusIde);
    EXPECT_EQ(disk->device_id(), 5u);
}

TEST(LocalDisk, BiosEntriesGoToOneDiskEach) {
    Sandbox box;
    ScopedRoot root(box.path());
    // Two disks with the same sector 0, one other; the list names the clone's checksum twice.
    const std::vector<uint8_t> sector = TableSector(255, 63, {{63, 100000}});
    for (const char* name : {"a.img", "b.img", "c.img"}) {
        box.MakeImage(name, 32 << 20);
        std::FILE* f = std::fopen(box.File(name).c_str(), "r+b");
        ASSERT_TRUE(f);
        std::vector<uint8_t> own = sector;
        // Changes a byte ahead of the partition table, so the third image gets another checksum
        // while its partition entries stay the same.
        if (std::string(name) == "c.img")
            own[0] = 0x33;
        ASSERT_EQ(std::fwrite(own.data(), 1, 512, f), 512u);
        std::fclose(f);
    }
    // The checksum comes from zlib and not from mbr_adler32, so the match does not depend on the
    // code under test. The later substr(0, 8) drops the line end from the eight hex digits.
    const std::string sum_ab =
        Sh("python3 -c 'import zlib,sys; print(\"%08x\" % "
           "zlib.adler32(open(sys.argv[1],\"rb\").read(512)))' " +
           box.File("a.img"));
    const std::string sum_c =
        Sh("python3 -c 'import zlib,sys; print(\"%08x\" % "
           "zlib.adler32(open(sys.argv[1],\"rb\").read(512)))' " +
           box.File("c.img"));
    // BIOS entries: 0x80 and 0x81 at 255x63 over 32 MiB; 0x82 with 16 heads.
    std::string table = "BIOS";
    // Layout of the header: the four letters, this count of entries, then four checksum bytes at
    // offsets 5 to 8. The entries of 53 bytes each follow from offset 9.
    table.push_back(3);
    table.append(4, '\0');
    // The highest cylinder number: 32 MiB is 65536 sectors, 65536 / 16065 = 4 full cylinders,
    // minus 1 gives 3.
    const uint32_t cylinders = (32u << 20) / 512 / (255 * 63) - 1;
    for (int i = 0; i < 3; ++i) {
        std::string entry(53, '\0');
        // Stored as the highest head number, so 254 means 255 heads and 15 means 16.
        entry[1] = static_cast<char>(i == 2 ? 15 : 254);
        entry[2] = static_cast<char>(63 | ((cylinders >> 2) & 0xC0));
        entry[3] = static_cast<char>(cylinders & 0xFF);
        table += entry;
    }
    // The sum is taken over the whole table while its own four bytes are still zero; filling them
    // in first would change the result. They are then stored lowest byte first.
    const uint32_t adler = adler32_of(reinterpret_cast<const uint8_t*>(table.data()), table.size());
    for (int k = 0; k < 4; ++k)
        table[5 + k] = static_cast<char>(adler >> (8 * k));
    box.WriteFile("dev/mem", std::string(0x700, '\0') + table);
    const std::string ab = sum_ab.substr(0, 8);
    // The position in the list ties a checksum to a BIOS disk: the first is for 0x80, the second
    // for 0x81, the third for 0x82.
    box.WriteFile("proc/cmdline", "MBRCRCS=" + ab + "," + ab + "," + sum_c.substr(0, 8) + "\n");
    // Created after the table and the command line are written under the sandbox root, since it
    // takes its checksum list from them.
    device_environment environment;
    ASSERT_EQ(environment.checksum_list().size(), 3u);
    // The replacement is a local object, so the earlier instance has to be put back before the
    // function returns.
    device_environment* before = device_environment::replace_instance(&environment);
    std::vector<std::unique_ptr<disk_u>> disks;
    const uint8_t expected[] = {0x80, 0x81, 0x82};
    int i = 0;
    for (const char* name : {"/a.img", "/b.img", "/c.img"}) {
        disks.emplace_back(local_disk_open(name));
        ASSERT_TRUE(disks.back());
        device_record record;
        record.path = name;
        disks.back()->attach_record(static_cast<uint32_t>(10 + i), record);
        EXPECT_EQ(record.bios_match_done, 1u);
        // The images a and b have the same checksum, yet a gets 0x80 and b gets 0x81: an entry
        // given to one disk is not offered to the next, so the order of attaching decides.
        EXPECT_EQ(disks.back()->detected_bios_number(), expected[i]) << name;
        EXPECT_EQ(record.mbr_checksum, mbr_adler32(disks.back().get()));
        ++i;
    }
    // The partition table of c.img was written for 255 heads, but its BIOS entry says 16, and the
    // entry wins over the guess.
    EXPECT_EQ(disks[2]->GetMaxHead(), 15);
    // A fourth clone finds no entry left: it keeps the guessed geometry and no BIOS number.
    box.MakeImage("d.img", 32 << 20);
    Sh("dd if=" + box.File("a.img") + " of=" + box.File("d.img") +
       " bs=512 count=1 conv=notrunc status=none");
    std::unique_ptr<disk_u> clone(local_disk_open("/d.img"));
    ASSERT_TRUE(clone);
    device_record record;
    record.path = "/d.img";
    clone->attach_record(20, record);
    EXPECT_EQ(record.bios_match_done, 0u);
    EXPECT_EQ(clone->detected_bios_number(), 0);
    device_environment::replace_instance(before);
}

TEST(LocalDisk, Adler32OfSectorZeroMatchesZlib) {
    Sandbox box;
    ScopedRoot root(box.path());
    box.MakeImage("disk.img", 1 << 20);
    // Random bytes instead of a partition table: the sum covers all 512 bytes whatever they hold.
    // conv=notrunc keeps the image at its full size.
    Sh("head -c 512 /dev/urandom | dd of=" + box.File("disk.img") + " conv=notrunc status=none");
    std::unique_ptr<disk_u> disk(local_disk_open("/disk.img"));
    ASSERT_TRUE(disk);
    const std::string expected =
        Sh("python3 -c 'import zlib,sys; print(zlib.adler32(open("
           "sys.argv[1],\"rb\").read(512)))' " +
           box.File("disk.img"));
    EXPECT_EQ(mbr_adler32(disk.get()), std::stoul(expected));
    EXPECT_EQ(mbr_adler32(nullptr), 0u);
}

// On a 2.4 kernel the disk goes through the first free raw device; a virtual device bound so
// moves whole pages only, reading and rewriting the pages that a request covers in part.
TEST(LocalDisk, RawBoundVirtualDeviceMovesWholePages) {
    Sandbox box;
    ScopedRoot root(box.path());
    Platform::ScriptedDevices devices;
    // The release has to be set before the environment is created, because the environment decides
    // there whether the kernel counts as 2.6.
    devices.SetKernelRelease("2.4.27");
    box.MakeImage("dev/md0", 1 << 20);
    // The raw node is where the data lands: an image of its own.
    box.MakeImage("dev/raw/raw1", 1 << 20);
    // Random content, with a copy kept as orig.bin, makes damage to bytes outside the request
    // visible; zeros written over zeros would go unnoticed.
    Sh("head -c 1048576 /dev/urandom | dd of=" + box.File("dev/raw/raw1") +
       " conv=notrunc status=none");
    Sh("cp " + box.File("dev/raw/raw1") + " " + box.File("orig.bin"));
    devices.Script("/dev/md0")
        .ReportAs(S_IFBLK, makedev(9, 0))
        .Answer(BLKGETSIZE, static_cast<unsigned long>(2048));
    DaTesting::RawControl control;
    control.Install(devices, box);
    Platform::ScopedDeviceSeam seam(devices);
    device_environment environment;
    device_environment* before = device_environment::replace_instance(&environment);
    ASSERT_FALSE(environment.is_kernel_2_6());
    {
        // The inner block destroys the disk before the binding is checked and before the
        // environment is put back.
        std::unique_ptr<disk_u> disk(local_disk_open("/dev/md0"));
        ASSERT_TRUE(disk);
        EXPECT_EQ(disk->raw_number(), 1);
        EXPECT_EQ(control.bound[1], (std::pair<uint64_t, uint64_t>{9, 0}));
        device_record record;
        record.major = 9;
        record.path = "/dev/md0";
        record.set(device_record::kVirtualDevice);
        the_device_table().disks()[91] = record;
        disk->attach_record(91, the_device_table().disks()[91]);
        EXPECT_TRUE(disk->is_virtual());
        // Drops the transfers made while opening and attaching, so that the alignment checks see
        // those of the write alone.
        devices.ClearLog("/dev/raw/raw1");
        // 37 sectors from sector 5 are bytes 2560 to 21503, within the six pages 0 to 24575. The
        // first page is covered from 2560 on and the last only up to 21504, so both must be read
        // before they are written back.
        const std::vector<uint8_t> data = Random(37 * 512, 9);
        std::vector<uint8_t> buffer(data);
        ASSERT_TRUE(disk->IoOp(3, 5, buffer.data(), 37).IsEmpty());
        for (const Platform::DeviceTransfer& t : devices.Transfers("/dev/raw/raw1")) {
            EXPECT_EQ(t.offset % 4096, 0u);
            EXPECT_EQ(t.length % 4096, 0u);
        }
        TestSupport::WriteFile(box.File("sent.bin"), std::string(data.begin(), data.end()));
        Sh("cmp -n " + std::to_string(data.size()) + " " + box.File("sent.bin") + " " +
           box.File("dev/raw/raw1") + " 0 " + std::to_string(5 * 512));
        // The rest of the pages written is as it was.
        Sh("cmp -n 2560 " + box.File("orig.bin") + " " + box.File("dev/raw/raw1"));
        // Skips 21504 bytes (42 * 512) in both files and compares the rest up to the end, which
        // includes the untouched tail of the last page.
        Sh("cmp -i 21504 " + box.File("orig.bin") + " " + box.File("dev/raw/raw1"));
        std::vector<uint8_t> back(37 * 512);
        ASSERT_TRUE(disk->IoOp(2, 5, back.data(), 37).IsEmpty());
        EXPECT_EQ(back, data);
        the_device_table().disks().erase(91);
    }
    // The binding went with the disk.
    EXPECT_EQ(control.bound.count(1), 0u);
    device_environment::replace_instance(before);
}

}  // namespace CORVALEN_UNIT
}  // namespace
