// The Reiser4 processor on volumes that mkfs.reiser4 made: detection against debugfs.reiser4, a
// copy into a larger partition that fsck.reiser4 passes, damage as byte patches, and a hand-built
// unflushed transaction that the bitmap accounts and the boot-sector update flushes in place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "resizer/base/bitmap.h"
#include "resizer/base/error.h"
#include "resizer/base/number_array.h"
#include "resizer/entries.h"
#include "resizer/fsnone/fs_none.h"
#include "resizer/reiser4/reiser4_processor.h"
#include "resizer/testing/copy_only.h"
#include "tests/support/sandbox.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using namespace Testing;
using TestSupport::Shell;
using TestSupport::ShellChecked;
using TestSupport::ToolCommand;

// A mask with one bit for each file system type code, so that the records built with it allow
// Reiser4 alone.
constexpr int32_t kReiser4Only = 1 << kFsReiser4;
// 64 MiB is 131072 sectors, or 16384 blocks of 4 KiB. The bits of a bitmap block start after its
// four checksum bytes, so one block has room for 4092 * 8 = 32736 of them, which is why the
// scripts below patch block 18 only.
constexpr uint64_t kVolumeBytes = 64ull << 20;
constexpr uint64_t kVolumeSectors = kVolumeBytes / 512;

// Runs a Python script (the journal and bitmap helpers below come first) on the image.
const char* const kHelpers = R"(import struct, sys, zlib
path = sys.argv[1]
f = open(path, 'r+b')
B = 4096
def rd(n):
    f.seek(n * B); return bytearray(f.read(B))
def wr(n, b):
    f.seek(n * B); f.write(bytes(b))
def fix(b):
    struct.pack_into('<I', b, 0, zlib.adler32(bytes(b[4:])))
def tx(n, prev, log, count=1):
    b = bytearray(B); b[0:8] = b'TxMagic4'
    struct.pack_into('<QIIQQ', b, 8, 1, count, 0, prev, log)
    fmt = rd(17)
    struct.pack_into('<QQQ', b, 40, struct.unpack_from('<Q', fmt, 8)[0],
                     struct.unpack_from('<Q', fmt, 32)[0], struct.unpack_from('<Q', fmt, 24)[0])
    wr(n, b)
def log(n, nxt, pairs):
    b = bytearray(B); b[0:8] = b'LogMagc4'
    struct.pack_into('<Q', b, 24, nxt)
    for i, (home, wandered) in enumerate(pairs):
        struct.pack_into('<QQ', b, 32 + 16 * i, home, wandered)
    wr(n, b)
def commit(n):
    b = rd(19); struct.pack_into('<I', b, 0, n); wr(19, b)
)";

// The heredoc delimiter is quoted, so the shell passes backslashes, dollars and quotes of the
// script on to Python untouched. The script must not hold a line that is just EOF. A failing
// assert in it makes python3 exit with a nonzero status.
void Python(const std::string& path, const std::string& script) {
    const std::string file = path + ".py";
    ShellChecked("cat > " + Quote(file) + " <<'EOF'\n" + std::string(kHelpers) + script +
                 "\nEOF\n");
    ShellChecked("python3 " + Quote(file) + " " + Quote(path));
}

// The pattern is anchored at the line start and ends in the colon, so "blocks" does not pick up
// the line "free blocks:". Only tabs and newlines are stripped, and a field the tool does not
// print gives an empty string, which then fails the caller's comparison.
std::string DebugField(const std::string& path, const std::string& field) {
    const std::string out = ShellChecked(ToolCommand("debugfs.reiser4 -f " + Quote(path) +
                                                     " 2>/dev/null | grep -m1 '^" + field +
                                                     ":' | cut -f2- -d: | tr -d '\\t\\n'"));
    return out;
}

// Uses EXPECT, so a failed check is recorded with the tool's output and the test goes on; the
// result lets a caller stop if it needs to.
bool FsckClean(const std::string& path) {
    std::string out;
    const int status =
        Shell(ToolCommand("fsck.reiser4 --check -y -f " + Quote(path) + " 2>&1"), &out);
    EXPECT_EQ(status, 0) << out;
    return status == 0;
}

class Reiser4ProcessorTest : public ::testing::Test {
protected:
    // The image must have its full size before mkfs.reiser4 runs, since that size decides the
    // block count. The label "homes" is what the detection test expects back.
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.reiser4");
        RegisterNoFSProcessor();
        RegisterReiser4Processor();
        volume = box.File("r4.img");
        MakeSparse(volume, kVolumeBytes);
        ShellChecked(
            ToolCommand("mkfs.reiser4 -y -f -L homes " + Quote(volume) + " >/dev/null 2>&1"));
    }
    TestSupport::Sandbox box;
    std::string volume;
};

TEST_F(Reiser4ProcessorTest, DetectionGivesSizeFreeBlocksAndLabel) {
    SectorImage disk(volume);
    // The partition is recorded 64 sectors longer than the volume, so a size taken from the
    // partition instead of the superblock would show in fsSize.
    PartitionParameters record = RecordOn(disk.get(), 0, kVolumeSectors + 64, kReiser4Only);
    const Common::Error error = CheckFileSystem(record);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(record.fsType, kFsReiser4);
    // Block sizes are counted in sectors here: 4096 / 512 = 8.
    EXPECT_EQ(record.blockSize, 8u);
    EXPECT_EQ(std::to_string(record.blockCount), DebugField(volume, "blocks"));
    EXPECT_EQ(std::to_string(record.freeBlocks), DebugField(volume, "free blocks"));
    EXPECT_EQ(record.fsSize, record.blockCount * 8);
    EXPECT_EQ(LabelOf(record.volumeLabel), "homes");
    EXPECT_EQ(DebugField(volume, "label"), "homes");
}

TEST_F(Reiser4ProcessorTest, ACopyIntoALargerPartition) {
    CORVALEN_REQUIRE_TOOL("fsck.reiser4");
    const std::string before = Md5(volume);
    const std::string target = box.File("target.img");
    // The target has 80 MiB, or 163840 sectors; the destination ends at 2048 + 131072 + 8192 =
    // 141312 and so fits.
    MakeSparse(target, kVolumeBytes + (16ull << 20));
    const uint64_t start = 2048;
    {
        SectorImage from(volume);
        SectorImage to(target);
        PartitionParameters source = RecordOn(from.get(), 0, kVolumeSectors, kReiser4Only);
        PartitionParameters destination = RecordOn(to.get(), start, kVolumeSectors + 8192);
        FsOptions options;
        options.FS = kFsReiser4;
        uint8_t damaged = 0;
        const Common::Error error = CopyPartition(destination, source, options, &damaged);
        ASSERT_FALSE(error) << TextOf(error);
        // The partition offers 8192 sectors more, but this type is copied without resizing, so the
        // file system keeps its size.
        EXPECT_EQ(destination.fsSize, kVolumeSectors);
    }
    EXPECT_EQ(Md5(volume), before);
    const std::string copied = box.File("copied.img");
    // The tools expect the volume at offset 0 of a file, so it is cut out of the target first.
    ExtractSectors(target, start, kVolumeSectors, copied);
    FsckClean(copied);
    // Every used block equal.
    SectorImage disk(volume);
    Reiser4Processor processor;
    // The processor is driven directly here. It needs its placement before it can read the
    // superblock, and the superblock before it can locate the bitmap blocks.
    processor.SetPlacement(disk.get(), 0, 0, kVolumeSectors, nullptr, nullptr, nullptr);
    processor.ReadSuperblock();
    Bitmap used;
    processor.GetBitmap(used);
    ExpectUsedBlocksEqual(volume, 0, copied, 0, used, 4096);
}

// Each script breaks one rule and leaves the rest intact. Where bitmap bits are cleared, fix()
// renews the Adler-32, so the checksum passes and the check of the bits themselves has to refuse.
// For a root block of 23, the bit cleared is bit 7 of byte 4 + 2 = 6. The last case claims 20000
// blocks where the partition holds 16384.
TEST_F(Reiser4ProcessorTest, DamageIsRefused) {
    struct Case {
        const char* name;
        const char* script;
        const char* error;
    } cases[] = {
        {"bitmap checksum", "b = rd(18); b[0] ^= 1; wr(18, b)", "Block bitmap corrupted"},
        {"a reserved block marked free", "b = rd(18); b[4] &= 0xFE; fix(b); wr(18, b)",
         "Block bitmap corrupted"},
        {"the root block marked free",
         "b = rd(18); r = struct.unpack_from('<Q', rd(17), 16)[0]; "
         "b[4 + r // 8] &= ~(1 << (r % 8)) & 0xFF; fix(b); wr(18, b)",
         "Block bitmap corrupted"},
        {"a looping transaction chain", "tx(1000, 1001, 1002); tx(1001, 1000, 1003); commit(1000)",
         "Internal error: Log replay: invalid log format"},
        {"a transaction outside the data blocks", "commit(5)",
         "Internal error: Log replay: invalid log format"},
        {"a log block used twice",
         "log(1002, 0, [(30, 1003)]); tx(1000, 0, 1002); tx(1001, 1000, 1002); commit(1001)",
         "Journal contains unfinished transactions"},
        {"a log block without its magic", "tx(1000, 0, 1002); commit(1000)",
         "Journal contains unfinished transactions"},
        {"a home block used twice",
         "log(1002, 0, [(30, 1003), (30, 1004)]); tx(1000, 0, 1002); commit(1000)",
         "Journal contains unfinished transactions"},
        {"free blocks above the block count",
         "b = rd(17); struct.pack_into('<Q', b, 8, 1 << 40); wr(17, b)", "Invalid format"},
        {"the root block outside", "b = rd(17); struct.pack_into('<Q', b, 16, 1 << 30); wr(17, b)",
         "Invalid format"},
        {"8 KiB blocks", "b = rd(16); struct.pack_into('<H', b, 18, 8192); wr(16, b)",
         "Invalid format"},
        {"format magic", "b = rd(17); b[52] = 0; wr(17, b)", "Unsupported FS version"},
        {"status block magic", "b = rd(21); b[0] = 0; wr(21, b)", "Unsupported FS version"},
        {"block count beyond the partition",
         "b = rd(17); struct.pack_into('<Q', b, 0, 20000); wr(17, b)", "Invalid partition size"},
    };
    // The scripts patch the volume in place, so each case starts from this copy again; otherwise
    // the damage of an earlier case could answer for a later one.
    const std::string pristine = box.File("pristine.img");
    ShellChecked("cp --sparse=always " + Quote(volume) + " " + Quote(pristine));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellChecked("cp --sparse=always " + Quote(pristine) + " " + Quote(volume));
        Python(volume, c.script);
        // Opened only after the script has run, so that the processor reads the patched blocks.
        SectorImage disk(volume);
        PartitionParameters record = RecordOn(disk.get(), 0, kVolumeSectors, kReiser4Only);
        record.fsType = kFsReiser4;
        EXPECT_EQ(TextOf(CheckFileSystem(record)), c.error);
    }
}

TEST_F(Reiser4ProcessorTest, AnUnflushedTransactionIsAccountedAndFlushed) {
    CORVALEN_REQUIRE_TOOL("fsck.reiser4");
    // Transaction 1000 with log block 1001, whose one entry puts wandered block 1002 (the format
    // superblock with its flush count set to 7) over block 17.
    Python(volume,
           "w = rd(17); struct.pack_into('<Q', w, 40, 7); wr(1002, w)\n"
           "log(1001, 1000, [(17, 1002)]); tx(1000, 0, 1001); commit(1000)");
    SectorImage disk(volume);
    {
        PartitionParameters whole = RecordOn(disk.get(), 0, kVolumeSectors, kReiser4Only);
        whole.fsType = kFsReiser4;
        Bitmap used;
        NumberArray bounds;
        const Common::Error error = GetPartitionBitmap(whole, 1, used, bounds);
        ASSERT_FALSE(error) << TextOf(error);
        // The three journal blocks must be counted as used although the bitmap on disk need not
        // show them: after the flush below, their bits are expected to be clear there.
        for (const uint32_t b : {1000u, 1001u, 1002u, 17u}) {
            EXPECT_TRUE(used.Test(b)) << "block " << b;
        }
    }
    PartitionParameters record = RecordOn(disk.get(), 0, kVolumeSectors, kReiser4Only);
    // The check fills the record that the boot-sector update then works from, so it has to come
    // first.
    Common::Error error = CheckFileSystem(record);
    ASSERT_FALSE(error) << TextOf(error);
    FsOptions options;
    options.FS = kFsReiser4;  // opened as its own type, not as a sector copy
    error = UpdatePartitionBootSector(record, options);
    ASSERT_FALSE(error) << TextOf(error);

    // Block 17 must now hold the wandered copy with its 7, and block 20 must name transaction 1000
    // as flushed. The bitmap block must carry a valid checksum and show the journal's blocks as
    // free: block 1000 is bit 0 of byte 4 + 125 = 129, and 1001 and 1002 are the next two bits.
    Python(volume,
           "assert struct.unpack_from('<Q', rd(17), 40)[0] == 7, 'home block'\n"
           "assert struct.unpack_from('<I', rd(20), 0)[0] == 1000, 'footer'\n"
           "b = rd(18); assert struct.unpack_from('<I', b, 0)[0] == zlib.adler32(bytes(b[4:]))\n"
           "for n in (1000, 1001, 1002): assert not (b[4 + n // 8] >> (n % 8)) & 1, n\n");
    FsckClean(volume);
    // Flushed: a second check sees a clean journal.
    PartitionParameters again = RecordOn(disk.get(), 0, kVolumeSectors, kReiser4Only);
    // An error object converts to true when it holds an error, so false means that the check
    // passed.
    EXPECT_FALSE(CheckFileSystem(again));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
