// The sector copier on image files: type-0 copies to another start, between sector sizes, into
// larger and smaller destinations, overlapping moves on one disk and past sector 2^32, each
// checked with cmp against a dd copy taken first and with a journal of the transfers; boot
// sectors of FAT and NTFS copies fixed for their new place; formatting that leaves no signature.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "disk_admin/testing/loop_device.h"
#include "fdisk/ver2/image_file_disk.h"
#include "fdisk/ver2/testing/open_image.h"
#include "file/testing/counting_disk.h"
#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/fsnone/fs_none.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::TextOf;

using TestSupport::Shell;
using TestSupport::ShellChecked;
using TestSupport::ToolCommand;

// Single quotes keep spaces in a path together for the shell, as in the case name "another start"
// that becomes a file name. The path itself must hold no single quote.
std::string Q(const std::string& path) {
    return "'" + path + "'";
}

// A disk image opened as a sector device, with a journal of every transfer in front of it.
struct Disk {
    // A constructor cannot return a failure, so a failed open is recorded with EXPECT and journal
    // stays null. Tests that assert on journal stop there instead of dereferencing it.
    Disk(const std::string& hostPath, uint32_t sectorSize = 512) : path(hostPath) {
        Fdisk::Error error;
        image = Fdisk::Testing::OpenImage(hostPath, error, sectorSize);
        EXPECT_TRUE(image != nullptr) << TextOf(error);
        if (image) {
            journal = std::make_unique<FileTesting::CountingDisk>(*image);
        }
    }
    std::string path;
    std::unique_ptr<Fdisk::ImageFileDisk> image;
    // Declared after image, so it is destroyed before the disk it was built on.
    std::unique_ptr<FileTesting::CountingDisk> journal;
};

// start and count are in sectors of this disk, since sectorSize is taken from it: 10 means byte
// 5120 on a 512-byte disk and byte 40960 on a 4096-byte one.
PartitionParameters Record(Fdisk::SimpleDisk* disk, uint64_t start, uint64_t count,
                           int32_t fsType = 0) {
    PartitionParameters record;
    record.disk = disk;
    record.sectorSize = disk->GetSectorSize();
    record.start = start;
    record.sectorCount = count;
    record.fsType = fsType;
    return record;
}

// dd of count sectors of size bytes at first from the image into a file.
std::string Extract(const TestSupport::Sandbox& box, const std::string& image, uint32_t size,
                    uint64_t first, uint64_t count, const std::string& name) {
    const std::string out = box.File(name);
    // skip and count are in units of bs, so first and count must be in sectors of the given size.
    // An existing file of the same name is replaced, which lets loops reuse one name.
    ShellChecked("dd if=" + Q(image) + " of=" + Q(out) + " bs=" + std::to_string(size) + " skip=" +
                 std::to_string(first) + " count=" + std::to_string(count) + " status=none");
    return out;
}

void FillRandom(const std::string& image, uint32_t size, uint64_t first, uint64_t count) {
    // conv=notrunc keeps the rest of the image. Without it dd would cut the file off after the
    // last sector written, and a destination further on would lie past its end.
    ShellChecked("dd if=/dev/urandom of=" + Q(image) + " bs=" + std::to_string(size) +
                 " seek=" + std::to_string(first) + " count=" + std::to_string(count) +
                 " conv=notrunc status=none");
}

// No sector of the source range is written before it has been read, on a journal that saw both.
void ExpectNoWriteBeforeRead(const std::vector<FileTesting::CountingDisk::Request>& requests,
                             uint64_t sourceStart, uint64_t sourceCount) {
    // One flag for each source sector, indexed from the start of the range. For a copy of 1000
    // sectors from 100 to 400, a write to sector 400 needs flag 300 to be set already.
    std::vector<bool> read(sourceCount, false);
    for (const auto& request : requests) {
        for (uint64_t s = request.first; s < request.first + request.count; ++s) {
            // Writes outside the source range destroy nothing that still has to be read.
            if (s < sourceStart || s >= sourceStart + sourceCount) {
                continue;
            }
            if (request.operation == Fdisk::SimpleDisk::kRead) {
                read[s - sourceStart] = true;
            } else if (!read[s - sourceStart]) {
                // Stops at the first such sector, so one wrong batch does not print a failure for
                // each of its sectors.
                ADD_FAILURE() << "sector " << s << " written before it was read";
                return;
            }
        }
    }
}

class SectorCopy : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with an empty sandbox and with
    // the type 0 factory registered before the first copy.
    void SetUp() override { RegisterNoFSProcessor(); }
    TestSupport::Sandbox box;
};

// One row of the copy table, in sectors of 512 bytes. With oneDisk set, both ranges lie on the
// same image; otherwise each has an image of diskSectors sectors.
struct CopyCase {
    const char* name;
    bool oneDisk;
    uint64_t sourceStart, sourceCount;
    uint64_t destinationStart, destinationCount;
    uint64_t diskSectors;
};

TEST_F(SectorCopy, TypeZeroCopiesArriveIntact) {
    const uint64_t big = (3ull << 40) / 512;  // a sparse 3 TiB image
    // A start cut to 32 bits would become sector 77, so a lost high half shows up as a wrong
    // comparison. The image has 6442450944 sectors, which leaves room for both ranges above 2^32.
    const uint64_t high = (1ull << 32) + 77;
    // The overlapping rows need opposite directions. From 100 to 400 the ranges share sectors 400
    // to 1099, which a front-to-back copy in small batches would overwrite before reading; from
    // 400 to 100 the same holds for a back-to-front one. The row from 100 to 101 shares 19999 of
    // its 20000 sectors.
    const CopyCase cases[] = {
        {"another start", true, 100, 1000, 3000, 1000, 8192},
        {"another disk", false, 100, 1000, 300, 1000, 8192},
        {"larger destination", false, 100, 1000, 300, 1700, 8192},
        {"overlap towards the end", true, 100, 1000, 400, 1000, 8192},
        {"overlap towards the start", true, 400, 1000, 100, 1000, 8192},
        {"overlap by one sector", true, 100, 20000, 101, 20000, 40960},
        {"past sector 2^32", true, high, 3000, high + 1000, 3000, big},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string a = box.MakeImage(std::string(c.name) + "-a.img", c.diskSectors * 512);
        const std::string b =
            c.oneDisk ? a : box.MakeImage(std::string(c.name) + "-b.img", c.diskSectors * 512);
        FillRandom(a, 512, c.sourceStart, c.sourceCount);
        // Taken before the copy, because an overlapping move overwrites part of its own source.
        const std::string reference =
            Extract(box, a, 512, c.sourceStart, c.sourceCount, "reference");
        // Compared again after the copy, to show that the reference file itself did not change in
        // between.
        const std::string before = ShellChecked("md5sum < " + Q(reference));
        Disk source(a);
        std::unique_ptr<Disk> other = c.oneDisk ? nullptr : std::make_unique<Disk>(b);
        // On one disk both records use the same journal, so reads and writes appear in a single
        // sequence whose order can be checked.
        Disk& target = c.oneDisk ? source : *other;
        ASSERT_TRUE(source.journal && target.journal);

        PartitionParameters from = Record(source.journal.get(), c.sourceStart, c.sourceCount);
        PartitionParameters to =
            Record(target.journal.get(), c.destinationStart, c.destinationCount);
        FsOptions options;
        // Starts at a value other than 0, so the check below passes only if CopyPartition stored
        // its result.
        uint8_t damaged = 9;
        const Common::Error error = CopyPartition(to, from, options, &damaged);
        ASSERT_TRUE(error.IsEmpty()) << TextOf(error);
        EXPECT_EQ(damaged, 0);
        // The size is that of the content, not of the destination: 1000 in the row whose
        // destination has 1700 sectors.
        EXPECT_EQ(to.fsSize, c.sourceCount);
        EXPECT_EQ(to.fsType, 0);
        EXPECT_EQ(to.valid, 1);

        const std::string copied =
            Extract(box, b, 512, c.destinationStart, c.sourceCount, "copied");
        EXPECT_EQ(Shell("cmp -s " + Q(copied) + " " + Q(reference)), 0);
        EXPECT_EQ(ShellChecked("md5sum < " + Q(reference)), before);
        // An exact total: no sector is written twice, and the 700 spare sectors of the larger
        // destination get no write.
        EXPECT_EQ(target.journal->SectorsWritten(), c.sourceCount);
        if (c.oneDisk) {
            ExpectNoWriteBeforeRead(source.journal->Requests(), c.sourceStart, c.sourceCount);
        } else {
            EXPECT_EQ(source.journal->SectorsWritten(), 0u);
        }
    }
}

TEST_F(SectorCopy, ASmallerDestinationIsRefusedBeforeAnyWrite) {
    const std::string a = box.MakeImage("a.img", 4096 * 512);
    Disk disk(a);
    PartitionParameters from = Record(disk.journal.get(), 100, 1000);
    // One sector too few, and the smallest size that is not empty.
    for (uint64_t count : {999u, 1u}) {
        PartitionParameters to = Record(disk.journal.get(), 2000, count);
        const Common::Error error = CopyPartition(to, from, FsOptions(), nullptr);
        EXPECT_EQ(error.GetCode(), kResizeImpossibleCode);
        EXPECT_EQ(TextOf(error), "Resize impossible");
    }
    // Checked after both attempts; the journal is shared, so a write by either would count.
    EXPECT_EQ(disk.journal->Writes(), 0u);
}

TEST_F(SectorCopy, AnEmptyPartitionIsRefusedBeforeAnyIo) {
    const std::string a = box.MakeImage("a.img", 4096 * 512);
    Disk disk(a);
    // Only the source is empty. The destination has room, so the refusal comes from the source's
    // count.
    PartitionParameters from = Record(disk.journal.get(), 100, 0);
    PartitionParameters to = Record(disk.journal.get(), 2000, 100);
    const Common::Error error = CopyPartition(to, from, FsOptions(), nullptr);
    EXPECT_EQ(TextOf(error), "Invalid partition size");
    EXPECT_EQ(disk.journal->Reads() + disk.journal->Writes(), 0u);
}

// Between sector sizes: 1000 and 1001 sectors of 512 bytes into 4096-byte sectors (125 and 126,
// the last padded with zeros), and back.
TEST_F(SectorCopy, BetweenSectorSizes) {
    CORVALEN_REQUIRE_TOOL("losetup");
    for (uint64_t sectors : {1000u, 1001u}) {
        SCOPED_TRACE(sectors);
        // Rounds up, so that a partly filled last sector still counts: 1001 sectors give 1008 / 8
        // = 126, where plain division would give 125 and drop one.
        const uint64_t large = (sectors + 7) / 8;
        const std::string small = box.MakeImage("small.img", 8192 * 512);
        DaTesting::LoopDevice loop(box, "large.img", 4096 * 4096, 4096);
        FillRandom(small, 512, 64, sectors);
        const std::string reference = Extract(box, small, 512, 64, sectors, "reference");
        Disk from512(small);
        Disk on4096(loop.device());
        ASSERT_TRUE(from512.journal && on4096.journal);
        // Disk was given its default of 512, so this proves that the size came from the loop
        // device. With 512 here the test would not convert anything.
        ASSERT_EQ(on4096.image->GetSectorSize(), 4096u);

        PartitionParameters from = Record(from512.journal.get(), 64, sectors);
        // Start and count are in 4096-byte sectors, so 200 is more than the 125 or 126 needed.
        PartitionParameters to = Record(on4096.journal.get(), 10, 200);
        Common::Error error = CopyPartition(to, from, FsOptions(), nullptr);
        ASSERT_TRUE(error.IsEmpty()) << TextOf(error);
        EXPECT_EQ(to.fsSize, large);
        EXPECT_EQ(on4096.journal->SectorsWritten(), large);
        const std::string copied = Extract(box, loop.device(), 4096, 10, large, "copied");
        // The copy is a whole number of 4096-byte sectors and may be longer than the reference. It
        // is cut to the source's length first, since cmp also fails on files of different length.
        ShellChecked("dd if=" + Q(copied) + " of=" + Q(box.File("head")) +
                     " bs=512 count=" + std::to_string(sectors) + " status=none");
        EXPECT_EQ(Shell("cmp -s " + Q(box.File("head")) + " " + Q(reference)), 0);
        // tr drops the zero bytes and wc counts what is left, so 0 means that the padding is all
        // zeros. For 1001 sectors the tail is 7 sectors of 512 bytes; for 1000 it is empty.
        const std::string tail =
            ShellChecked("dd if=" + Q(copied) + " bs=512 skip=" + std::to_string(sectors) +
                         " status=none | tr -d '\\0' | wc -c");
        EXPECT_EQ(tail, "0\n");

        // And back: every 4096-byte sector becomes eight.
        to = Record(on4096.journal.get(), 10, large);
        // Sectors 4000 and up are clear of the original at 64, so the way back cannot pass by
        // finding the old data.
        PartitionParameters back = Record(from512.journal.get(), 4000, 2000);
        error = CopyPartition(back, to, FsOptions(), nullptr);
        ASSERT_TRUE(error.IsEmpty()) << TextOf(error);
        EXPECT_EQ(back.fsSize, large * 8);
        const std::string returned = Extract(box, small, 512, 4000, large * 8, "returned");
        // Compared with the large-sector copy, not the reference, because the padding comes back
        // too: 126 sectors return as 1008, not 1001.
        EXPECT_EQ(Shell("cmp -s " + Q(returned) + " " + Q(copied)), 0);
        // Too small a destination for the eight-fold count is refused.
        PartitionParameters tight = Record(from512.journal.get(), 7000, large * 8 - 1);
        // The copy back has already written to this disk, so the refusal is checked against the
        // count so far rather than against 0.
        const uint64_t writes = from512.journal->Writes();
        EXPECT_EQ(CopyPartition(tight, to, FsOptions(), nullptr).GetCode(), kResizeImpossibleCode);
        EXPECT_EQ(from512.journal->Writes(), writes);
    }
}

// The first sector of the partition after a type-0 copy of a file system made by a real tool.
struct BootCase {
    const char* name;
    const char* make;  // makes the file system in the file $F of 16 MiB
    // Goes into the source record and also selects the tool to look for: 9 mkfs.fat, 7 mkntfs,
    // otherwise mkfs.ext2.
    int32_t fsType;
    // Whether the copy is expected to change the boot sector; if false the whole volume must
    // arrive byte for byte.
    bool fixed;
};

// Reads a little-endian 32-bit value; at + 3 must lie inside bytes. The casts to uint8_t stop a
// signed char of 0x80 or more from filling the upper bits with ones, and the top byte is widened
// before its shift to stay out of the sign bit of int. Bytes 3F 00 FF 00 give 0x00FF003F.
uint32_t Le32(const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
           static_cast<uint8_t>(bytes[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

TEST_F(SectorCopy, BootSectorsFollowTheNewPlace) {
    const BootCase cases[] = {
        {"fat", "mkfs.fat -F 16 -h 2048 -S 512 \"$F\" >/dev/null", 9, true},
        {"ntfs", "mkntfs -F -q -Q -s 512 -p 2048 -H 16 -S 32 \"$F\" >/dev/null", 7, true},
        {"ext2", "mkfs.ext2 -q -F \"$F\"", 5, false},
    };
    const uint64_t sourceStart = 2048;
    // 32768 sectors of 512 bytes, the 16 MiB that truncate gives the file below.
    const uint64_t sectors = 16 * 2048;
    for (const BootCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!TestSupport::HaveTool(c.fsType == 7   ? "mkntfs"
                                   : c.fsType == 9 ? "mkfs.fat"
                                                   : "mkfs.ext2")) {
            // A missing tool fails the test in CI and skips just this file system elsewhere; the
            // other cases still run.
            if (TestSupport::InCi()) {
                ADD_FAILURE() << "tool missing";
            }
            continue;
        }
        // The expected hidden sectors are the distance from this start: 50000 - 0 = 50000 and
        // 50000 - 40000 = 10000.
        for (uint64_t extStart : {0u, 40000u}) {
            const std::string fs = box.File(std::string(c.name) + ".fs");
            // The file is removed first because truncate keeps the contents of an existing file of
            // the same size, and the second pass would start from the first one's file system. F
            // is the variable that the make commands refer to.
            ShellChecked("rm -f " + Q(fs) + "; truncate -s 16M " + Q(fs) + " && F=" + Q(fs) + "; " +
                         ToolCommand(c.make));
            // Room for the source at 2048 to 34815 and the copy at 50000 to 82767, which do not
            // overlap.
            const std::string disk = box.MakeImage(std::string(c.name) + ".img", 200000ull * 512);
            ShellChecked("dd if=" + Q(fs) + " of=" + Q(disk) + " bs=512 seek=" +
                         std::to_string(sourceStart) + " conv=notrunc status=none");
            Disk image(disk);
            PartitionParameters from = Record(image.journal.get(), sourceStart, sectors, c.fsType);
            // The NTFS backup boot sector, the last of the partition, is tracked.
            from.trackedSectors[0] = sourceStart + sectors - 1;
            const uint64_t destinationStart = 50000;
            PartitionParameters to = Record(image.journal.get(), destinationStart, sectors);
            FsOptions options;
            options.ExtPartitionStart = extStart;
            const Common::Error error = CopyPartition(to, from, options, nullptr);
            ASSERT_TRUE(error.IsEmpty()) << TextOf(error);

            const std::string copy = Extract(box, disk, 512, destinationStart, sectors, "copy.fs");
            // The file made by the tool was only read to fill the image, so it still shows the
            // state before the copy.
            const std::string before = TestSupport::ReadFile(fs);
            const std::string after = TestSupport::ReadFile(copy);
            ASSERT_EQ(after.size(), before.size());
            if (!c.fixed) {
                // Covered by the full comparison below as well, but a failure here points straight
                // at the boot sector.
                EXPECT_EQ(after.compare(0, 512, before, 0, 512), 0);
                EXPECT_EQ(after, before);
                EXPECT_EQ(to.trackedSectors[0], 0u);
                continue;
            }
            // Sectors per track are at bytes 24-25 and heads at 26-27, so one 32-bit read checks
            // 63 and 255 together.
            EXPECT_EQ(Le32(after, 24), 255u << 16 | 63u);
            EXPECT_EQ(Le32(after, 28), destinationStart - extStart);
            // With the comparison from byte 32 on, this leaves only the eight bytes 24 to 31 free
            // to change.
            EXPECT_EQ(after.compare(0, 24, before, 0, 24), 0);
            EXPECT_EQ(after.compare(32, 480, before, 32, 480), 0);
            if (c.fsType == 9) {
                // fsck.fat -n ends with status 0 only when it found nothing to mend.
                ShellChecked(ToolCommand("fsck.fat -n " + Q(copy)));
                // A second reader of the field, independent of Le32. The variable turns off the
                // consistency checks of mtools, which could otherwise reject the image before
                // printing it.
                const std::string info =
                    ShellChecked("MTOOLS_SKIP_CHECK=1 minfo -i " + Q(copy) + " ::");
                EXPECT_NE(
                    info.find("hidden sectors: " + std::to_string(destinationStart - extStart)),
                    std::string::npos)
                    << info;
                // The last sector of a FAT volume is no boot sector: the tracked sector is dropped.
                EXPECT_EQ(to.trackedSectors[0], 0u);
            } else {
                // The backup boot sector moved with the partition and names its start.
                EXPECT_EQ(to.trackedSectors[0], destinationStart + sectors - 1);
                // The backup holds the full start, 50000, in both passes, while the first sector
                // holds 10000 when the extended partition starts at 40000.
                EXPECT_EQ(Le32(after, after.size() - 512 + 28), destinationStart);
            }
        }
    }
}

// Bytes 28-31 hold 32 bits: a boot sector moved past sector 2^32 gets 0 there ("not known")
// rather than the start's low bits, which would name a wrong place; geometry is still set.
TEST_F(SectorCopy, HiddenSectorsPastTheirFieldBecomeZero) {
    // The two sides of the limit: the largest value that fits is kept, the next one becomes 0.
    EXPECT_EQ(NoFSProcessor::HiddenSectorsField(0xFFFFFFFFull), 0xFFFFFFFFu);
    EXPECT_EQ(NoFSProcessor::HiddenSectorsField(1ull << 32), 0u);
    const std::string a = box.MakeImage("big.img", 3ull << 40);
    const uint64_t from = 2048;
    // Its low 32 bits are 4096, the wrong place that a plain cut to the field's width would name.
    const uint64_t to = (1ull << 32) + 4096;
    // Random bytes, not a FAT volume: the fields are set because the source record says type 9.
    FillRandom(a, 512, from, 64);
    Disk disk(a);
    PartitionParameters source = Record(disk.journal.get(), from, 64, 9);
    PartitionParameters destination = Record(disk.journal.get(), to, 64);
    ASSERT_TRUE(CopyPartition(destination, source, FsOptions(), nullptr).IsEmpty());
    const std::string first = TestSupport::ReadFile(Extract(box, a, 512, to, 1, "first"));
    EXPECT_EQ(Le32(first, 24), 255u << 16 | 63u);
    EXPECT_EQ(Le32(first, 28), 0u);
}

TEST_F(SectorCopy, FormatLeavesNoSignature) {
    CORVALEN_REQUIRE_TOOL("wipefs");
    const struct {
        const char* tool;
        const char* make;
    } cases[] = {
        {"mkfs.ext2", "mkfs.ext2 -q -F \"$F\""},
        {"mkswap", "mkswap \"$F\" >/dev/null"},
        {"mkfs.fat", "mkfs.fat -F 32 \"$F\" >/dev/null"},
        {"mkntfs", "mkntfs -F -q -Q \"$F\" >/dev/null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        if (!TestSupport::HaveTool(c.tool)) {
            if (TestSupport::InCi()) {
                ADD_FAILURE() << "tool missing";
            }
            continue;
        }
        const std::string fs = box.File("format.fs");
        ShellChecked("rm -f " + Q(fs) + "; truncate -s 40M " + Q(fs) + " && F=" + Q(fs) + "; " +
                     ToolCommand(c.make));
        // Proves that there is a signature to remove; without it the empty output expected below
        // would mean nothing.
        ASSERT_NE(ShellChecked(ToolCommand("wipefs -n " + Q(fs))), "");
        Disk disk(fs);
        // 81920 sectors, the whole 40 MiB file, so the signatures near its end belong to the
        // partition too.
        PartitionParameters record = Record(disk.journal.get(), 0, 40 * 2048);
        const Common::Error error = FormatPartition(record, FsOptions());
        ASSERT_TRUE(error.IsEmpty()) << TextOf(error);
        // The same total for all four file systems, since the source of the old signatures makes
        // no difference to what is wiped.
        EXPECT_EQ(disk.journal->SectorsWritten(), 137u);
        EXPECT_EQ(ShellChecked(ToolCommand("wipefs -n " + Q(fs))), "");
        // blkid ends with status 2 when it identifies nothing; -p makes it probe the contents
        // instead of using its cache.
        EXPECT_EQ(Shell(ToolCommand("blkid -p " + Q(fs) + " >/dev/null 2>&1")), 2);
    }
}

TEST_F(SectorCopy, FormatOfAHundredSectorsZeroesThemAllAtTheStart) {
    const std::string a = box.MakeImage("a.img", 400 * 512);
    // The whole image is random, so zeros found later can only come from the format.
    FillRandom(a, 512, 0, 400);
    Disk disk(a);
    PartitionParameters record = Record(disk.journal.get(), 50, 100);
    ASSERT_TRUE(FormatPartition(record, FsOptions()).IsEmpty());
    const auto requests = disk.journal->Requests();
    // The journal lists reads as well, so a single request means one write and nothing read. The
    // partition is shorter than the 137 sectors wiped on a large one, and the write must stop at
    // its end, sector 149.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, 50u);
    EXPECT_EQ(requests[0].count, 100u);
    const std::string zeros = ShellChecked(
        "dd if=" + Q(a) + " bs=512 skip=50 count=100 status=none | tr -d '\\0' | wc -c");
    EXPECT_EQ(zeros, "0\n");
}

TEST_F(SectorCopy, UpdateBootSectorFixesInPlaceUnlessTold) {
    if (!TestSupport::HaveTool("mkfs.fat")) {
        GTEST_SKIP();
    }
    const std::string fs = box.File("fat.fs");
    ShellChecked("truncate -s 16M " + Q(fs) + " && " +
                 ToolCommand("mkfs.fat -F 16 " + Q(fs) + " >/dev/null"));
    const std::string disk = box.MakeImage("disk.img", 100000ull * 512);
    ShellChecked("dd if=" + Q(fs) + " of=" + Q(disk) +
                 " bs=512 seek=70000 conv=notrunc status=none");
    Disk image(disk);
    // The pass that keeps the geometry has to come first. Both use the same image, and after a
    // fixing pass the value 1000 would already be there, so the keeping pass would seem to have
    // written it.
    for (bool keep : {true, false}) {
        PartitionParameters record = Record(image.journal.get(), 70000, 32768, 9);
        FsOptions options;
        // Gives 70000 - 69000 = 1000 hidden sectors when the fix is made.
        options.ExtPartitionStart = 69000;
        options.DoNotFixGeometry = keep;
        ASSERT_TRUE(UpdatePartitionBootSector(record, options).IsEmpty());
        const std::string first = TestSupport::ReadFile(Extract(box, disk, 512, 70000, 1, "first"));
        // One check for both passes: the field must be 1000 after the fix and must differ from it
        // when the fix is turned off.
        EXPECT_EQ(Le32(first, 28) == 1000u, !keep);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
