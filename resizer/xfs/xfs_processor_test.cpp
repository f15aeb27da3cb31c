// The XFS processor on v4 volumes that mkfs.xfs made (content through a protofile, sparse
// images): detection against xfs_db's superblock, the used-block bitmap against xfs_db's free
// extents, copies into a larger partition of another image and moves on one image both ways
// with overlap (xfs_repair -n clean, every used block equal to the source's), the volumes that
// are refused, relabelling, and damaged free-space structures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "resizer/base/bitmap.h"
#include "resizer/base/error.h"
#include "resizer/entries.h"
#include "resizer/fsnone/fs_none.h"
#include "resizer/testing/copy_only.h"
#include "resizer/xfs/xfs_processor.h"
#include "tests/support/sandbox.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using namespace Testing;
using TestSupport::Shell;
using TestSupport::ShellChecked;
using TestSupport::ToolCommand;

// File-system types are selected by bit position, so the type code is the shift count.
constexpr int32_t kXfsOnly = 1 << kFsXFS;
constexpr uint64_t kVolumeBytes = 300ull << 20;
// 614400 sectors, or 76800 blocks of 4096 bytes.
constexpr uint64_t kVolumeSectors = kVolumeBytes / 512;

// A v4 volume with a few files and directories, in the file at path.
void MakeVolume(const TestSupport::Sandbox& box, const std::string& path,
                const std::string& extra = "") {
    const std::string content = box.File("content");
    // The random files span many blocks, about 733 and 18 at 4096 bytes, so a block copied to the
    // wrong place shows up as a difference.
    ShellChecked("mkdir -p " + Quote(content) + " && cd " + Quote(content) +
                 " && head -c 3000000 /dev/urandom > a.bin && head -c 70000 /dev/urandom > b.bin"
                 " && printf 'hello\\n' > c.txt");
    // The protofile names a boot file, then block and inode counts, then the root directory. Each
    // '$' closes the directory open at that point: the first ends sub, the second the empty deep,
    // the third the root.
    const std::string proto = box.File("proto");
    ShellChecked("printf '%s\\n' /dev/null '0 0' 'd--755 0 0' 'a.bin ---644 0 0 " + content +
                 "/a.bin' 'sub d--755 0 0' 'b.bin ---644 0 0 " + content +
                 "/b.bin' 'c.txt ---644 0 0 " + content +
                 "/c.txt' '$' 'deep d--755 0 0' '$' '$' > " + Quote(proto));
    MakeSparse(path, kVolumeBytes);
    // crc=0 selects the v4 format, since mkfs.xfs would otherwise make v5.
    ShellChecked(ToolCommand("mkfs.xfs -q -f -m crc=0 -L data -p " + Quote(proto) + " " + extra +
                             " " + Quote(path) + " 2>/dev/null"));
}

uint64_t SbField(const std::string& path, const std::string& field) {
    // xfs_db prints a line such as "dblocks = 76800". Parsing starts after the equals sign, and
    // base 0 accepts both decimal and 0x-prefixed values. Without an equals sign, npos + 1 is 0
    // and the whole text is parsed, which throws if it does not begin with a number.
    const std::string text =
        ShellChecked(ToolCommand("xfs_db -r -c 'sb 0' -c 'p " + field + "' " + Quote(path)));
    return std::stoull(text.substr(text.find('=') + 1), nullptr, 0);
}

// The processor opened on the image file at start.
struct Opened {
    Opened(const std::string& path, uint64_t start, uint64_t count, uint32_t sectorSize = 512)
        : disk(path, sectorSize) {
        // Places the processor directly, without the entry functions, so a test has to call
        // ReadSuperblock itself before GetBitmap, which needs the geometry.
        processor.SetPlacement(disk.get(), 0, start, count, nullptr, nullptr, nullptr);
    }
    // Declared before the processor so that it is destroyed after it; the processor works on this
    // disk through a pointer.
    SectorImage disk;
    XFSProcessor processor;
};

bool RepairClean(const std::string& path) {
    std::string out;
    // With -n the tool only reports and changes nothing, and a nonzero status means it found
    // damage or could not run. Its output becomes the failure message.
    const int status = Shell(ToolCommand("xfs_repair -n " + Quote(path) + " 2>&1"), &out);
    EXPECT_EQ(status, 0) << out;
    return status == 0;
}

class XFSProcessorTest : public ::testing::Test {
protected:
    // Runs for each test, so every test gets a fresh volume and may patch or relabel it.
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.xfs");
        RegisterNoFSProcessor();
        RegisterXFSProcessor();
        volume = box.File("v4.img");
        MakeVolume(box, volume);
    }
    TestSupport::Sandbox box;
    std::string volume;
};

TEST_F(XFSProcessorTest, DetectionGivesTheSuperblocksFigures) {
    SectorImage disk(volume);
    // The partition is 800 sectors longer than the volume, so the fsSize check below can tell the
    // partition's size from the superblock's.
    PartitionParameters record = RecordOn(disk.get(), 0, kVolumeSectors + 800, kXfsOnly);
    const Common::Error error = CheckFileSystem(record);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(record.fsType, kFsXFS);
    // Counted in sectors: 4096 / 512.
    EXPECT_EQ(record.blockSize, 8u);
    EXPECT_EQ(record.blockCount, SbField(volume, "dblocks"));
    EXPECT_EQ(record.freeBlocks, SbField(volume, "fdblocks"));
    EXPECT_EQ(record.JournalSize, SbField(volume, "logblocks"));
    EXPECT_EQ(record.fsSize, kVolumeSectors + 800);  // the partition's: the copy keeps it whole
    // Reported when the low four bits of the version are 4.
    EXPECT_EQ(record.FSOptions, 0x400u);
    EXPECT_EQ(LabelOf(record.volumeLabel), "data");
}

TEST_F(XFSProcessorTest, TheBitmapFreesExactlyTheFreeExtents) {
    // xfs_db lists the free extents (the free lists' blocks among them) per AG.
    const uint64_t agBlocks = SbField(volume, "agblocks");
    const uint64_t blocks = SbField(volume, "dblocks");
    // Starts all used, as the processor's own map does, and the listing then clears the free
    // blocks.
    std::vector<bool> expected(blocks, true);
    std::istringstream lines(
        ShellChecked(ToolCommand("xfs_db -r -c 'freesp -d' " + Quote(volume))));
    std::string line;
    uint64_t extents = 0;
    while (std::getline(lines, line)) {
        if (line.find("from") != std::string::npos) {
            break;  // the histogram follows the extents
        }
        std::istringstream fields(line);
        uint64_t ag = 0, start = 0, length = 0;
        // The extent lines consist of three numbers; headings do not parse and are skipped.
        if (!(fields >> ag >> start >> length)) {
            continue;
        }
        for (uint64_t b = 0; b < length; ++b) {
            // The listed start is relative to its group: group 2, start 10, with 19200 blocks per
            // group is block 38410.
            expected[ag * agBlocks + start + b] = false;
        }
        ++extents;
    }
    // Guards the parsing: if the listing's layout were not understood, the comparison would run
    // against a map with nothing free.
    ASSERT_GT(extents, 4u);
    Opened opened(volume, 0, kVolumeSectors);
    opened.processor.ReadSuperblock();
    Bitmap used;
    opened.processor.GetBitmap(used);
    // Equal sizes keep the loop below inside both maps.
    ASSERT_EQ(used.Count(), blocks);
    uint64_t wrong = 0;
    for (uint64_t b = 0; b < blocks; ++b) {
        // Adds 1 for each mismatch, which gives one total instead of thousands of failures.
        wrong += used.Test(static_cast<uint32_t>(b)) != expected[b];
    }
    EXPECT_EQ(wrong, 0u);
    // The log lies in the used blocks.
    const uint64_t log = opened.processor.logStart;
    EXPECT_TRUE(used.Test(static_cast<uint32_t>(log)));
    EXPECT_TRUE(used.Test(static_cast<uint32_t>(log + opened.processor.logBlocks - 1)));
}

TEST_F(XFSProcessorTest, ACopyIntoALargerPartitionOfAnotherImage) {
    CORVALEN_REQUIRE_TOOL("xfs_repair");
    // Taken before the copy, to show afterwards that the source was only read.
    const std::string before = Md5(volume);
    const std::string target = box.File("target.img");
    // 2 MiB into the target, so a copy that ignored the partition's start would land in the wrong
    // place.
    const uint64_t start = 4096;
    MakeSparse(target, kVolumeBytes + (64ull << 20));
    {
        // The block closes both images before the command-line tools read the files.
        SectorImage from(volume);
        SectorImage to(target);
        PartitionParameters source = RecordOn(from.get(), 0, kVolumeSectors, kXfsOnly);
        // 32 << 11 sectors are 32 MiB of extra room. The partition ends at 2 + 300 + 32 = 334 MiB,
        // inside the 364 MiB image.
        PartitionParameters destination = RecordOn(to.get(), start, kVolumeSectors + (32ull << 11));
        FsOptions options;
        options.FS = kFsXFS;
        uint8_t damaged = 0;
        const Common::Error error = CopyPartition(destination, source, options, &damaged);
        ASSERT_FALSE(error) << TextOf(error);
        // The file system keeps its own size in the larger partition, since the copy does not
        // resize.
        EXPECT_EQ(destination.fsSize, kVolumeSectors);
    }
    EXPECT_EQ(Md5(volume), before);
    const std::string copied = box.File("copied.img");
    ExtractSectors(target, start, kVolumeSectors, copied);
    RepairClean(copied);
    Opened opened(volume, 0, kVolumeSectors);
    opened.processor.ReadSuperblock();
    Bitmap used;
    opened.processor.GetBitmap(used);
    // The bitmap comes from the source, and only blocks it marks used must match; free blocks may
    // differ.
    ExpectUsedBlocksEqual(volume, 0, target, start * 512, used, 4096);
}

TEST_F(XFSProcessorTest, MovesOnOneImageWithOverlap) {
    CORVALEN_REQUIRE_TOOL("xfs_repair");
    Bitmap used;
    {
        // The map is taken from the original volume, before any move.
        Opened opened(volume, 0, kVolumeSectors);
        opened.processor.ReadSuperblock();
        opened.processor.GetBitmap(used);
    }
    const uint64_t home = 40960;   // 20 MiB
    // The volume occupies 20 to 320 MiB and moves to 28 to 328 or 12 to 312, so source and
    // destination share 292 MiB. A move that copied in the wrong direction would overwrite blocks
    // it had not read yet.
    const uint64_t shift = 16384;  // 8 MiB, well inside the used range
    for (const int64_t direction : {+1, -1}) {
        SCOPED_TRACE(direction > 0 ? "towards the end" : "towards the start");
        const std::string disk = box.File("disk.img");
        // Each direction starts from a new image, so nothing left by the first move can satisfy
        // the second.
        ShellChecked("rm -f " + Quote(disk));
        MakeSparse(disk, kVolumeBytes + (64ull << 20));
        // seek=20 with 1 MiB blocks matches home. notrunc keeps the image's full length, and
        // sparse leaves zero blocks unallocated.
        ShellChecked("dd if=" + Quote(volume) + " of=" + Quote(disk) + " bs=1M seek=20" +
                     " conv=notrunc,sparse status=none");
        const uint64_t to = direction > 0 ? home + shift : home - shift;
        {
            SectorImage image(disk);
            PartitionParameters source = RecordOn(image.get(), home, kVolumeSectors, kXfsOnly);
            PartitionParameters destination = RecordOn(image.get(), to, kVolumeSectors);
            FsOptions options;
            options.FS = kFsXFS;
            uint8_t damaged = 0;
            const Common::Error error = CopyPartition(destination, source, options, &damaged);
            ASSERT_FALSE(error) << TextOf(error);
            EXPECT_EQ(damaged, 0);
        }
        // Compared with the separate volume file, as the overlapping move may have overwritten the
        // original place on this disk.
        ExpectUsedBlocksEqual(volume, 0, disk, to * 512, used, 4096);
        const std::string moved = box.File("moved.img");
        ExtractSectors(disk, to, kVolumeSectors, moved);
        RepairClean(moved);
    }
}

TEST_F(XFSProcessorTest, CopiesThatAreRefused) {
    const std::string target = box.File("small.img");
    MakeSparse(target, kVolumeBytes);
    SectorImage from(volume);
    SectorImage to(target);
    struct Case {
        const char* name;
        uint64_t destinationSectors;
        int32_t fs;
        uint8_t blockSize;
        // A null error marks the case that formats instead of copying.
        const char* error;
    } cases[] = {
        {"a smaller destination", kVolumeSectors - 8, kFsXFS, 0, "Resize impossible"},
        {"another block size", kVolumeSectors, kFsXFS, 4, "Resize impossible"},
        {"a format", kVolumeSectors, kFsXFS, 0, nullptr},
    };
    // The first destination is short by 8 sectors, exactly one 4096-byte block. The second has
    // room enough but asks for 4-sector blocks where the volume has 8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PartitionParameters source = RecordOn(from.get(), 0, kVolumeSectors, kXfsOnly);
        PartitionParameters destination = RecordOn(to.get(), 0, c.destinationSectors);
        FsOptions options;
        options.FS = c.fs;
        options.BlockSize = c.blockSize;
        uint8_t damaged = 0;
        if (c.error == nullptr) {
            EXPECT_EQ(TextOf(FormatPartition(destination, options)), "Format impossible");
        } else {
            EXPECT_EQ(TextOf(CopyPartition(destination, source, options, &damaged)), c.error);
        }
    }
    // Nothing was written: the sparse image has no block allocated.
    EXPECT_EQ(ShellChecked("stat -c %b " + Quote(target)), "0\n");
}

TEST_F(XFSProcessorTest, VolumesThatAreRefused) {
    struct Case {
        const char* name;
        const char* options;  // for mkfs.xfs; nullptr: the default v5 volume
        uint32_t sectorSize;
        const char* error;
    } cases[] = {
        {"default v5", nullptr, 512, "Unsupported FS version"},
        {"external log", "-l logdev=LOG", 512, "Unsupported FS version"},
        {"8 KiB blocks", "-b size=8192", 512, "Invalid format"},
        {"4096-byte sectors", "", 4096, "Invalid format"},
    };
    // Each volume stops at a different check in ReadSuperblock: v5 at the version, the external
    // log at a log start of zero, 8 KiB blocks at the 4096-byte limit, and the last at the sector
    // size before anything is read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = box.File("refused.img");
        MakeSparse(path, kVolumeBytes);
        if (c.options == nullptr) {
            ShellChecked(ToolCommand("mkfs.xfs -q -f " + Quote(path)));
        } else {
            std::string options = c.options;
            const size_t log = options.find("LOG");
            // LOG is a placeholder in the options, replaced by the path of a separate image that
            // holds the log.
            if (log != std::string::npos) {
                const std::string logPath = box.File("log.img");
                MakeSparse(logPath, 80ull << 20);
                options.replace(log, 3, logPath);
            }
            ShellChecked(ToolCommand("mkfs.xfs -q -f -m crc=0 " + options + " " + Quote(path) +
                                     " 2>/dev/null"));
        }
        // The image is the same size in every case; only the sector size it is presented with
        // changes, and the count follows: 76800 sectors of 4096 bytes.
        SectorImage disk(path, c.sectorSize);
        PartitionParameters record = RecordOn(disk.get(), 0, kVolumeBytes / c.sectorSize, kXfsOnly);
        record.fsType = kFsXFS;
        EXPECT_EQ(TextOf(DetectFileSystem(record)), c.error);
    }
}

TEST_F(XFSProcessorTest, ChangeVolumeLabel) {
    CORVALEN_REQUIRE_TOOL("xfs_admin");
    SectorImage disk(volume);
    PartitionParameters record = RecordOn(disk.get(), 0, kVolumeSectors, kXfsOnly);
    FsOptions options;
    options.SetVolumeLabel = true;
    // 17 characters, of which the 12 that the on-disk name field holds are kept.
    std::strcpy(options.VolumeLabel, "relabelled12extra");
    uint8_t damaged = 0;
    const Common::Error error = ChangeVolumeLabel(record, options, &damaged);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(LabelOf(record.volumeLabel), "relabelled12");
    // Reads the label back with the XFS tools, so the check does not depend on this code's own
    // reading.
    EXPECT_EQ(ShellChecked(ToolCommand("xfs_admin -l " + Quote(volume))),
              "label = \"relabelled12\"\n");
    // Covers the copies of the superblock in the other groups too.
    RepairClean(volume);
}

// Byte patches of the free-space structures of AG 0, each answered with a clear error.
TEST_F(XFSProcessorTest, DamagedFreeSpaceStructures) {
    // AG 0: the AGF at byte 512; the by-block root's block from it.
    const uint64_t root =
        std::stoull(ShellChecked("od -An -tu1 -j528 -N4 " + Quote(volume) +
                                 " | awk '{print $1*16777216+$2*65536+$3*256+$4}'"));
    // A root of 0 would turn the leaf offsets below into offsets within the superblock.
    ASSERT_GT(root, 0u);
    // Group 0 starts at byte 0, so its group-relative block number gives the file offset directly.
    // The patches take the root to be a leaf, meaning a tree of one level.
    const uint64_t leaf = root * 4096;
    // The index of the first free-list entry in use, read from the AGF at 512 + 40. The entry
    // patched below is thus one that the walk visits.
    const uint64_t firstFree =
        std::stoull(ShellChecked("od -An -tu1 -j552 -N4 " + Quote(volume) +
                                 " | awk '{print $1*16777216+$2*65536+$3*256+$4}'"));
    struct Case {
        const char* name;
        // The AGF starts at byte 512 and the free list at 1536, which is sector 3. In the leaf,
        // the record count is at 6, and the first record's start and length are at 16 and 20.
        uint64_t offset;
        // Big-endian bytes as they lie on disk: 00000080 is 128, the first index past the list,
        // and 00000081 is a count of 129.
        const char* hex;
        const char* error;
    } cases[] = {
        {"AGF magic", 512, "00000000", "Unsupported filesystem"},
        {"AGF length beyond the AG", 512 + 12, "7fffffff", "Invalid partition size"},
        {"tree level 0", 512 + 28, "00000000", "Block bitmap corrupted"},
        {"tree level 2 over a leaf", 512 + 28, "00000002", "Block bitmap corrupted"},
        {"tree root in the headers", 512 + 16, "00000000", "Block bitmap corrupted"},
        {"tree root beyond the AG", 512 + 16, "7fffffff", "Block bitmap corrupted"},
        {"free-list first beyond 128", 512 + 40, "00000080", "Block bitmap corrupted"},
        {"free-list last beyond 128", 512 + 44, "00000200", "Block bitmap corrupted"},
        {"free-list count beyond 128", 512 + 48, "00000081", "Block bitmap corrupted"},
        {"free-list entry beyond the AG", 1536 + 4 * firstFree, "7fffffff",
         "Block bitmap corrupted"},
        {"leaf magic", leaf, "00000000", "Internal error: Bad magic in XFS SBtree block"},
        {"leaf record count", leaf + 6, "ffff", "Block bitmap corrupted"},
        {"extent beyond the AG", leaf + 20, "7fffffff", "Block bitmap corrupted"},
        {"extent of no blocks", leaf + 20, "00000000", "Block bitmap corrupted"},
        {"extent over the headers", leaf + 16, "00000000", "Block bitmap corrupted"},
    };
    const std::string pristine = box.File("pristine.img");
    ShellChecked("cp --sparse=always " + Quote(volume) + " " + Quote(pristine));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the volume before each patch, so a case shows the effect of its own damage
        // alone.
        ShellChecked("cp --sparse=always " + Quote(pristine) + " " + Quote(volume));
        PatchBytes(volume, c.offset, c.hex);
        SectorImage disk(volume);
        PartitionParameters record = RecordOn(disk.get(), 0, kVolumeSectors, kXfsOnly);
        // The extent over the headers passes the range checks and is caught only by the closing
        // test of the group's first blocks; the other tree cases fail during the walk or before
        // it.
        EXPECT_EQ(TextOf(CheckFileSystem(record)), c.error);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
