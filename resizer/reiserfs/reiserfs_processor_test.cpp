// The ReiserFS processor on volumes that mkreiserfs made: the check against debugreiserfs,
// refusals of damaged and unsupported volumes as byte patches, relabelling, a format that
// reiserfsck passes, and copies into other partitions that reiserfsck passes with every used
// block's content carried over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file/testing/counting_disk.h"
#include "resizer/base/bitmap.h"
#include "resizer/base/error.h"
#include "resizer/entries.h"
#include "resizer/fsnone/fs_none.h"
#include "resizer/reiserfs/reiserfs_processor.h"
#include "resizer/reiserfs/testing/reiserfs_tools.h"
#include "resizer/testing/copy_only.h"
#include "tests/support/sandbox.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using namespace Testing;
using TestSupport::Shell;
using TestSupport::ShellChecked;
using TestSupport::ToolCommand;

// The mask has a single bit, at the position of the ReiserFS type code, and goes to RecordOn for
// volumes that are about to be checked.
constexpr int32_t kReiserOnly = 1 << kFsReiserFS;
// 48 MiB is 12288 blocks of 4 KiB, which one bitmap covers (32768 bits). With 1 KiB blocks it is
// 49152 blocks at 8192 bits per bitmap, so six bitmaps, and the cases with small blocks also
// exercise the later bitmap blocks.
constexpr uint64_t kVolumeBytes = 48ull << 20;
constexpr uint64_t kVolumeSectors = kVolumeBytes / 512;

// With sed -n only lines that the script prints explicitly come through, so a script that matches
// nothing gives an empty string. Trailing newlines are stripped to let callers compare the result
// with a bare number or label.
std::string Debug(const std::string& path, const std::string& sedScript) {
    std::string out = ShellChecked(
        ToolCommand("debugreiserfs " + Quote(path) + " 2>/dev/null | sed -n " + Quote(sedScript)));
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

std::string DebugFree(const std::string& path) {
    return Debug(path, "s/^Free blocks.*: //p");
}

// A volume whose report has no label line yields an empty string, which is what the 3.5 cases
// compare against.
std::string DebugLabel(const std::string& path) {
    return Debug(path, "s/^LABEL: //p");
}

// Runs Python on the image with helpers for blocks of B bytes.
void Python(const std::string& path, uint32_t blockBytes, const std::string& script) {
    // The script is kept beside the image under a name derived from it, so a later call on the
    // same image replaces the earlier script.
    const std::string file = path + ".py";
    // The quoted EOF keeps the shell from expanding anything in the script, so backslashes and
    // quotes reach Python as written. The setbit helper has block 17 built in as the bitmap, which
    // holds for 4 KiB blocks and block numbers below 32768: setbit(9000) sets bit 0 of byte 1125.
    ShellChecked("cat > " + Quote(file) +
                 " <<'EOF'\nimport struct, sys\nf = open(sys.argv[1], "
                 "'r+b')\nB = " +
                 std::to_string(blockBytes) +
                 "\ndef rd(n):\n    f.seek(n * B); return bytearray(f.read(B))\n"
                 "def wr(n, b):\n    f.seek(n * B); f.write(bytes(b))\n"
                 "def setbit(n):\n    b = rd(17); b[n // 8] |= 1 << (n % 8); wr(17, b)\n" +
                 script + "\nEOF\n");
    ShellChecked("python3 " + Quote(file) + " " + Quote(path));
}

// Fixture for one volume file. Make writes the file with mkreiserfs, Open puts a SectorImage over
// it, and Check dereferences that image, so a test has to call them in this order. Tests that let
// a tool read the file after a change close the image first.
class ReiserFSTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkreiserfs");
        RegisterNoFSProcessor();
        RegisterReiserFSProcessor();
        volume = box.File("r.img");
    }
    // The old file is removed first so that no block of an earlier case survives in the new sparse
    // one. mkreiserfs needs -f to accept a regular file instead of a block device, and -q keeps it
    // from printing its progress.
    void Make(const std::string& arguments, uint64_t bytes = kVolumeBytes) {
        ShellChecked("rm -f " + Quote(volume));
        MakeSparse(volume, bytes);
        ShellChecked(ToolCommand("mkreiserfs -q -f " + arguments + " " + Quote(volume) +
                                 " >/dev/null 2>&1"));
    }
    // The record is rebuilt on each call and doubles as the output: the check fills in block size,
    // counts and label. It spans kVolumeSectors whatever size Make was given, so tests with
    // volumes of other sizes build their own record.
    Common::Error Check(PartitionParameters& record) {
        record = RecordOn(image->get(), 0, kVolumeSectors, kReiserOnly);
        return CheckFileSystem(record);
    }
    void Open() { image = std::make_unique<SectorImage>(volume); }

    // Members are destroyed in reverse order, so the image closes before the sandbox that holds
    // its file goes away.
    TestSupport::Sandbox box;
    std::string volume;
    std::unique_ptr<SectorImage> image;
};

// Each volume is read twice, by the processor and by debugreiserfs, and both must agree on free
// blocks and label. The 3.5 case passes a label to mkreiserfs and still expects none, because that
// format has no field for it.
TEST_F(ReiserFSTest, CheckGivesFreeBlocksAndLabel) {
    struct Case {
        const char* arguments;
        uint32_t blockBytes;
        const char* label;
        bool oldFormat;
    } cases[] = {
        {"-l homes", 4096, "homes", false},
        {"-b 1024 -l small", 1024, "small", false},
        {"-b 2048", 2048, "", false},
        {"--format 3.5 -l old", 4096, "", true},
        {"--format 3.5 -b 1024", 1024, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Make(c.arguments);
        Open();
        PartitionParameters record;
        const Common::Error error = Check(record);
        ASSERT_FALSE(error) << TextOf(error);
        EXPECT_EQ(record.fsType, kFsReiserFS);
        // Records count the block size in sectors: 4096 bytes are 8, 1024 bytes are 2.
        EXPECT_EQ(record.blockSize, c.blockBytes / 512);
        EXPECT_EQ(std::to_string(record.freeBlocks), DebugFree(volume));
        EXPECT_EQ(LabelOf(record.volumeLabel), c.label);
        EXPECT_EQ(DebugLabel(volume), c.label);
        // A fresh volume holds just its root directory.
        EXPECT_EQ(record.directoryCount, 1u);
        EXPECT_EQ(record.fileCount, 0u);
        EXPECT_EQ(record.FSOptions, c.oldFormat ? 0x200u : 0u);
        if (c.oldFormat) {
            // Format 3.5 has no volume identifier either, so all 16 bytes have to be zero instead
            // of holding stray superblock bytes.
            EXPECT_EQ(std::vector<uint8_t>(record.volumeId, record.volumeId + 16),
                      std::vector<uint8_t>(16, 0));
        }
    }
}

// Every case breaks one rule and leaves the rest consistent, so that the expected error can come
// from that rule alone. The doubled root, for instance, builds a level 2 node in block 9000 whose
// two child pointers both name leaf 8211, and marks 9000 used so that the bitmap itself gives no
// cause for complaint.
TEST_F(ReiserFSTest, DamagedAndUnsupportedVolumesAreRefused) {
    // 4 KiB blocks: superblock in block 16, bitmap 17, journal 18-8210, header 8210, root 8211.
    struct Case {
        const char* name;
        // Python source run with the helpers f, B, rd, wr and setbit. The offsets follow the disk
        // layout: a node header takes 24 bytes and an item head another 24, with the item's
        // location at byte 20 of its head. 200 items would need 4800 bytes of heads in a block of
        // 4096.
        const char* script;
        // Compared with the whole error text, so a refusal for a different reason fails the case
        // as well.
        const char* error;
    } cases[] = {
        {"magic at 8 KiB (the old layout)",
         "b = rd(16); b[52:62] = bytes(10); wr(16, b)\n"
         "f.seek(8192 + 52); f.write(b'ReIsErFs')",
         "Unsupported FS version"},
        {"a journal on another device", "b = rd(16); b[52:62] = b'ReIsEr3Fs\\0'; wr(16, b)",
         "Unsupported FS version"},
        {"no magic anywhere", "b = rd(16); b[52:62] = bytes(10); wr(16, b)", "Invalid format"},
        {"block count beyond the partition",
         "b = rd(16); struct.pack_into('<I', b, 0, 20000); wr(16, b)", "Invalid partition size"},
        {"an unreferenced block marked used", "setbit(9000)", "Block bitmap corrupted"},
        {"the journal marked free", "b = rd(17); b[1000] = 0; wr(17, b)", "Block bitmap corrupted"},
        {"the root leaf referenced twice",
         "n = bytearray(B); struct.pack_into('<HH', n, 0, 2, 1)\n"
         "struct.pack_into('<IHH', n, 24 + 16, 8211, 4000, 0)\n"
         "struct.pack_into('<IHH', n, 24 + 16 + 8, 8211, 4000, 0)\n"
         "wr(9000, n); setbit(9000)\n"
         "b = rd(16); struct.pack_into('<I', b, 8, 9000); wr(16, b)",
         "Node corrupted"},
        {"a leaf with too many items",
         "n = rd(8211); struct.pack_into('<H', n, 2, 200); wr(8211, n)", "Node corrupted"},
        {"an item outside its leaf",
         "n = rd(8211); struct.pack_into('<H', n, 24 + 20, 4090); wr(8211, n)", "Node corrupted"},
        {"a journal of no blocks", "b = rd(16); struct.pack_into('<I', b, 20, 0); wr(16, b)",
         "Invalid format"},
        {"a node of level 7", "n = rd(8211); struct.pack_into('<H', n, 0, 7); wr(8211, n)",
         "Node corrupted"},
    };
    // mkreiserfs runs once; every case then starts from a copy of this volume, so patches never
    // add up from one case to the next.
    Make("-l homes");
    const std::string pristine = box.File("pristine.img");
    ShellChecked("cp --sparse=always " + Quote(volume) + " " + Quote(pristine));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellChecked("cp --sparse=always " + Quote(pristine) + " " + Quote(volume));
        Python(volume, 4096, c.script);
        Open();
        // Check is not used here because the type has to be set in the record before the check
        // runs.
        PartitionParameters record = RecordOn(image->get(), 0, kVolumeSectors, kReiserOnly);
        record.fsType = kFsReiserFS;
        EXPECT_EQ(TextOf(CheckFileSystem(record)), c.error);
    }
}

// Relabelling a 3.5 volume has to report success and leave every byte alone, which the checksum
// taken beforehand proves. On 3.6 the new label must show up in debugreiserfs, and reiserfsck must
// still accept the volume.
TEST_F(ReiserFSTest, RelabelChangesOnlyThe36Label) {
    for (const bool old : {false, true}) {
        SCOPED_TRACE(old ? "3.5" : "3.6");
        Make(old ? "--format 3.5" : "-l before");
        const std::string before = Md5(volume);
        Open();
        PartitionParameters record;
        ASSERT_FALSE(Check(record));
        FsOptions options;
        options.SetVolumeLabel = true;
        std::strcpy(options.VolumeLabel, "after");
        uint8_t damaged = 0;
        const Common::Error error = ChangeVolumeLabel(record, options, &damaged);
        ASSERT_FALSE(error) << TextOf(error);
        // The image is closed before the checksum and the tools read the file by its path.
        image.reset();
        if (old) {
            EXPECT_EQ(Md5(volume), before);
        } else {
            EXPECT_EQ(DebugLabel(volume), "after");
            ReiserfsckClean(volume);
        }
    }
}

// Formats with the default block size, with 1 KiB blocks, and at 200 MiB, where 51200 blocks of 4
// KiB need a second bitmap. The result is judged by reiserfsck, by debugreiserfs and by the
// processor's own check.
TEST_F(ReiserFSTest, FormatGivesACleanVolumeWithARootLeafOfTwoItems) {
    CORVALEN_REQUIRE_TOOL("reiserfsck");
    struct Case {
        uint64_t bytes;
        // In sectors: 2 asks for 1 KiB blocks, and 0 leaves the choice to CalculateParameters,
        // which starts from 4096 bytes unless the size is minimized.
        uint8_t blockSize;
        bool minimize;
    } cases[] = {
        {kVolumeBytes, 0, false},
        {kVolumeBytes, 2, false},
        {200ull << 20, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes, block size " + std::to_string(c.blockSize) +
                     (c.minimize ? ", minimized" : ""));
        ShellChecked("rm -f " + Quote(volume));
        MakeSparse(volume, c.bytes);
        {
            // The inner scope closes the image before reiserfsck opens the file.
            SectorImage disk(volume);
            PartitionParameters record = RecordOn(disk.get(), 0, c.bytes / 512);
            FsOptions options;
            options.FS = kFsReiserFS;
            options.BlockSize = c.blockSize;
            options.MinimizeSize = c.minimize;
            options.SetVolumeLabel = true;
            std::strcpy(options.VolumeLabel, "fresh");
            const Common::Error error = FormatPartition(record, options);
            ASSERT_FALSE(error) << TextOf(error);
            EXPECT_EQ(record.fsType, kFsReiserFS);
        }
        ReiserfsckClean(volume);
        EXPECT_EQ(DebugLabel(volume), "fresh");
        // grep -c prints the number of matching lines, so "1" with its newline means that exactly
        // one leaf holds two items.
        const std::string tree =
            ShellChecked(ToolCommand("debugreiserfs -d " + Quote(volume) +
                                     " 2>/dev/null | grep -c 'LEAF NODE.*nr_items=2'"));
        EXPECT_EQ(tree, "1\n");
        SectorImage disk(volume);
        PartitionParameters check = RecordOn(disk.get(), 0, c.bytes / 512, kReiserOnly);
        const Common::Error error = CheckFileSystem(check);
        ASSERT_FALSE(error) << TextOf(error);
        EXPECT_EQ(std::to_string(check.freeBlocks), DebugFree(volume));
    }
}

TEST_F(ReiserFSTest, FormattedVolumeTakesATreeInTheGuest) {
    // The guest boots a kernel under emulation for minutes: run only when asked, with
    // LINUX_GUEST naming the guest runner.
    const char* guest = std::getenv("LINUX_GUEST");
    // The test is skipped both when the variable is unset and when it names something that cannot
    // be executed.
    if (guest == nullptr || Shell("test -x " + Quote(guest)) != 0) {
        GTEST_SKIP() << "set LINUX_GUEST to the guest runner to compare in the guest";
    }
    const std::string tool = guest;
    // Make is not called: the volume that the guest mounts has to come from FormatPartition and
    // not from mkreiserfs.
    MakeSparse(volume, kVolumeBytes);
    {
        SectorImage disk(volume);
        PartitionParameters record = RecordOn(disk.get(), 0, kVolumeSectors);
        FsOptions options;
        options.FS = kFsReiserFS;
        const Common::Error error = FormatPartition(record, options);
        ASSERT_FALSE(error) << TextOf(error);
    }
    const std::string script = box.File("tree.sh");
    ShellChecked(
        "printf '%s\\n' 'mkdir -p /mnt/t' 'mount -t reiserfs /dev/vda /mnt/t || exit 1' "
        "'cp -a /bin /etc /mnt/t/' 'mkdir -p /mnt/t/data' "
        "'seq 1 200000 > /mnt/t/data/numbers' 'ln -s numbers /mnt/t/data/link' "
        "'echo files $(find /mnt/t -type f | wc -l)' 'umount /mnt/t' > " +
        Quote(script));
    // The runner's exit status is ignored. Success shows in the output instead, because the script
    // leaves before its echo when the mount fails, and then the word "files" never appears.
    std::string out;
    (void)Shell(Quote(tool) + " --modules virtio,reiserfs --disk " + Quote(volume) + " " +
                    Quote(script) + " 2>&1",
                &out);
    ASSERT_NE(out.find("files "), std::string::npos) << out;
    ReiserfsckClean(volume);
    SectorImage disk(volume);
    PartitionParameters record = RecordOn(disk.get(), 0, kVolumeSectors, kReiserOnly);
    const Common::Error error = CheckFileSystem(record);
    ASSERT_FALSE(error) << TextOf(error);
    // Every name of a regular file the guest found: one per file and one per extra link.
    const size_t at = out.find("files ");
    // find counts names, so a file with two links counts twice there, but once in fileCount and
    // once in HardLinkCount. Three files, one of them with a second name, give 3 + 1 = 4 on both
    // sides.
    EXPECT_EQ(std::to_string(record.fileCount + record.HardLinkCount),
              out.substr(at + 6, out.find('\n', at) - at - 6));
    // Guards against a run in which the guest copied nothing and the two counts agreed on next to
    // nothing.
    EXPECT_GT(record.fileCount, 1u);
    EXPECT_EQ(std::to_string(record.freeBlocks), DebugFree(volume));
}

// Source and target are separate image files, so the ranges never overlap and the copy runs
// through the block writer. The cases cover growing, shrinking and minimizing for both formats and
// for two block sizes.
TEST_F(ReiserFSTest, CopiesToOtherPartitionsAreClean) {
    CORVALEN_REQUIRE_TOOL("reiserfsck");
    struct Case {
        const char* arguments;
        uint64_t targetBytes;
        bool minimize;
    } cases[] = {
        {"-l big", 96ull << 20, false},
        {"-b 1024", 40ull << 20, false},
        {"-l small", 40ull << 20, true},
        {"--format 3.5", 80ull << 20, false},
        {"--format 3.5 -b 1024", 40ull << 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Make(c.arguments);
        // A copy to another disk replays the journal in memory only, so the source's checksum must
        // be the same afterwards.
        const std::string before = Md5(volume);
        const std::string target = box.File("target.img");
        ShellChecked("rm -f " + Quote(target));
        MakeSparse(target, c.targetBytes + (1 << 20));
        // The target partition starts 1 MiB into its image and ends with it, so block numbers
        // cannot be confused with offsets on the disk.
        const uint64_t at = 2048;
        {
            SectorImage from(volume);
            SectorImage to(target);
            PartitionParameters source = RecordOn(from.get(), 0, kVolumeSectors, kReiserOnly);
            PartitionParameters destination = RecordOn(to.get(), at, c.targetBytes / 512);
            FsOptions options;
            options.FS = kFsReiserFS;
            options.MinimizeSize = c.minimize;
            uint8_t damaged = 0;
            const Common::Error error = CopyPartition(destination, source, options, &damaged);
            ASSERT_FALSE(error) << TextOf(error);
            EXPECT_EQ(destination.fsType, kFsReiserFS);
            if (c.minimize) {
                // Minimizing picks the smallest block count whose capacity holds the used blocks,
                // which leaves no free block at all.
                EXPECT_EQ(destination.freeBlocks, 0u);
            }
        }
        EXPECT_EQ(Md5(volume), before);
        const std::string copied = box.File("copied.img");
        ShellChecked("rm -f " + Quote(copied));
        // The tools expect a file system at offset 0, so the partition is cut out into a file of
        // its own.
        ExtractSectors(target, at, c.targetBytes / 512, copied);
        ReiserfsckClean(copied);
        // Relocate fills the destination's journal and its header block with zeros, so nothing of
        // the source's journal can be replayed over the moved blocks.
        EXPECT_EQ(JournalHeaderWords(copied), "(0, 0, 0)\n");
        EXPECT_EQ(DebugLabel(copied), DebugLabel(volume));
    }
}

// Both partitions start at the same sector and the new one is larger, so no used block has to
// move. The counting disk records each request and thereby shows that only metadata was written.
TEST_F(ReiserFSTest, GrowingInPlaceWritesOnlySuperblockAndBitmaps) {
    CORVALEN_REQUIRE_TOOL("reiserfsck");
    constexpr uint64_t kGrownBytes = 200ull << 20;
    Make("-l grow", kVolumeBytes);
    ShellChecked("truncate -s " + std::to_string(kGrownBytes) + " " + Quote(volume));
    // These 8194 blocks, 18 to 8211, are the journal with its header and the root leaf.
    const std::string tree =
        ShellChecked("dd if=" + Quote(volume) + " bs=4096 skip=18 count=8194 status=none | md5sum");
    Open();
    // Both records use the same counting disk, so that the copy counts as one on a single device
    // and all its writes are seen.
    FileTesting::CountingDisk journal(*image->get());
    PartitionParameters source = RecordOn(&journal, 0, kVolumeSectors, kReiserOnly);
    PartitionParameters destination = RecordOn(&journal, 0, kGrownBytes / 512);
    FsOptions options;
    options.FS = kFsReiserFS;
    uint8_t damaged = 0;
    const Common::Error error = CopyPartition(destination, source, options, &damaged);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(destination.blockCount, kGrownBytes / 4096);
    // Written: the superblock (block 16) and the bitmaps, the first one (block 17) holding the
    // old end and every one from there on (blocks at multiples of 32768).
    for (const auto& request : journal.Requests()) {
        if (request.operation != Fdisk::SimpleDisk::kWrite) {
            continue;
        }
        // A request can span several blocks, so each 4 KiB block it touches is looked at, with 8
        // sectors to a block.
        for (uint64_t block = request.first / 8; block <= (request.first + request.count - 1) / 8;
             ++block) {
            EXPECT_TRUE(block == 16 || block == 17 || block % 32768 == 0) << "block " << block;
        }
    }
    // 51200 blocks: the superblock and two bitmaps.
    EXPECT_EQ(journal.SectorsWritten(), 3u * 8);
    image.reset();
    ReiserfsckClean(volume);
    // The journal and the root leaf were not touched.
    EXPECT_EQ(
        ShellChecked("dd if=" + Quote(volume) + " bs=4096 skip=18 count=8194 status=none | md5sum"),
        tree);
    EXPECT_EQ(DebugLabel(volume), "grow");
    EXPECT_EQ(Debug(volume, "s/^Count of blocks on the device: //p"),
              std::to_string(kGrownBytes / 4096));
    EXPECT_EQ(DebugFree(volume), std::to_string(destination.freeBlocks));
}

// Covers three kinds of overlap on one disk. The last start is 57345, which is 1 modulo the 8
// sectors of a block while the source start is 0, and with fitting disabled the destination keeps
// that unaligned start, so the copy goes without a window.
TEST_F(ReiserFSTest, OldFormatCopiesOnOneDiskStayOldAndClean) {
    CORVALEN_REQUIRE_TOOL("reiserfsck");
    constexpr uint64_t kDiskSectors = (160ull << 20) / 512;
    constexpr uint64_t kSourceStart = 65536;
    constexpr uint64_t kMiB = 2048;
    struct Case {
        const char* name;
        uint64_t start;
        uint64_t sectors;
        bool disableFitting;
    } cases[] = {
        {"grown in place", kSourceStart, 100 * kMiB, false},
        {"shifted up", kSourceStart + kMiB, 60 * kMiB, false},
        {"shifted down, unaligned", kSourceStart - 4 * kMiB + 1, 60 * kMiB, true},
    };
    Make("--format 3.5");
    const std::string disk = box.File("disk.img");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellChecked("rm -f " + Quote(disk));
        MakeSparse(disk, kDiskSectors * 512);
        // conv=notrunc keeps the disk image at its full length. The zeros that sparse skips are
        // already there, because the image was just created.
        ShellChecked("dd if=" + Quote(volume) + " of=" + Quote(disk) + " bs=512 seek=" +
                     std::to_string(kSourceStart) + " conv=notrunc,sparse status=none");
        // First sector past both partitions. The checksum from here to the disk's end is taken
        // before and after, so a write beyond either volume is noticed.
        const uint64_t end = std::max(c.start + c.sectors, kSourceStart + kVolumeSectors);
        const std::string after =
            ShellChecked("dd if=" + Quote(disk) + " bs=512 skip=" + std::to_string(end) +
                         " status=none | md5sum");
        PartitionParameters destination;
        {
            SectorImage image(disk);
            PartitionParameters source =
                RecordOn(image.get(), kSourceStart, kVolumeSectors, kReiserOnly);
            destination = RecordOn(image.get(), c.start, c.sectors);
            FsOptions options;
            options.FS = kFsReiserFS;
            options.DisableFitting = c.disableFitting;
            uint8_t damaged = 0;
            const Common::Error error = CopyPartition(destination, source, options, &damaged);
            ASSERT_FALSE(error) << TextOf(error);
            EXPECT_EQ(damaged, 0);
        }
        EXPECT_EQ(destination.FSOptions, 0x200u);
        EXPECT_EQ(ShellChecked("dd if=" + Quote(disk) + " bs=512 skip=" + std::to_string(end) +
                               " status=none | md5sum"),
                  after);
        const std::string copy = box.File("copy.img");
        ShellChecked("rm -f " + Quote(copy));
        // The record's start is used instead of the requested one, because CalculateParameters may
        // move it up to align the block grids.
        ExtractSectors(disk, destination.start, destination.fsSize, copy);
        ReiserfsckClean(copy);
        EXPECT_NE(Debug(copy, "/of format 3.5 /p"), "");
        EXPECT_EQ(DebugFree(copy), std::to_string(destination.freeBlocks));
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
