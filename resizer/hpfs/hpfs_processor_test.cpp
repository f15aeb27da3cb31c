// The HPFS processor on a hand-built volume (boot sector, superblock and spare block): detection
// reports size, label and serial number, the check refuses, damaged structures are not
// recognised, and a copy as type 0 moves the partition sector by sector.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "resizer/base/error.h"
#include "resizer/entries.h"
#include "resizer/fsnone/fs_none.h"
#include "resizer/hpfs/hpfs_processor.h"
#include "resizer/testing/copy_only.h"
#include "tests/support/sandbox.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using namespace Testing;
using TestSupport::ShellChecked;

// A mask with one bit per type code; only the HPFS bit is set.
constexpr int32_t kHpfsOnly = 1 << kFsHPFS;
// Small enough for the boot sector's 16-bit total.
constexpr uint64_t kSectors = 4096;

// An HPFS volume of kSectors sectors at the start of a larger image: its boot sector with the
// 16-bit total, serial 0x1234ABCD and label "OS2 DATA", the superblock with 7 bad sectors and a
// directory band of 8 sectors, and the spare block; the rest random.
std::string MakeVolume(const TestSupport::Sandbox& box, const std::string& name) {
    const std::string path = box.File(name);
    // The 512 extra sectors leave room for a partition larger than the volume.
    ShellChecked("dd if=/dev/urandom of=" + Quote(path) +
                 " bs=512 count=" + std::to_string(kSectors + 512) + " status=none");
    // The packed boot fields start at byte 11, which puts the total 4096 at byte 19. The rest of
    // the boot sector is zero, so the 32-bit total at byte 32 is 0; the damage cases rely on that.
    // The band 100 to 107 agrees with its length of 8.
    ShellChecked("python3 - " + Quote(path) + R"( <<'EOF'
import struct, sys
f = open(sys.argv[1], 'r+b')
boot = bytearray(512)
boot[0:3] = b'\xeb\x3c\x90'
boot[3:11] = b'IBM 20.0'
struct.pack_into('<HBHBHH', boot, 11, 512, 8, 1, 0, 0, 4096)
struct.pack_into('<I', boot, 39, 0x1234ABCD)
boot[43:54] = b'OS2 DATA   '
boot[54:62] = b'HPFS    '
boot[510:512] = b'\x55\xaa'
f.seek(0); f.write(boot)
f.seek(16 * 512); f.write(bytes(512))
f.seek(16 * 512)
f.write(struct.pack('<IIBBBB', 0xF995E849, 0xFA53E9C5, 2, 2, 0, 0))
f.seek(16 * 512 + 16); f.write(struct.pack('<II', 4096, 7))
f.seek(16 * 512 + 48); f.write(struct.pack('<III', 8, 100, 107))
f.seek(17 * 512); f.write(bytes(512))
f.seek(17 * 512); f.write(struct.pack('<II', 0xF9911849, 0xFA5229C5))
EOF
)");
    return path;
}

class HPFSProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterNoFSProcessor();
        RegisterHPFSProcessor();
    }
    TestSupport::Sandbox box;
};

TEST_F(HPFSProcessorTest, DetectionGivesSizeLabelAndSerial) {
    SectorImage disk(MakeVolume(box, "hpfs.img"));
    // The partition is 100 sectors longer than the volume, so the sizes below must come from the
    // volume's structures.
    PartitionParameters record = RecordOn(disk.get(), 0, kSectors + 100, kHpfsOnly);
    const Common::Error error = DetectFileSystem(record);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(record.fsType, kFsHPFS);
    EXPECT_EQ(record.fsSize, kSectors);
    EXPECT_EQ(record.blockCount, kSectors);
    EXPECT_EQ(record.badBlocks, 7u);
    EXPECT_EQ(LabelOf(record.volumeLabel), "OS2 DATA   ");
    // The serial 0x1234ABCD in little-endian order; the twelve bytes not listed are 0, as
    // ReadSuperblock clears the field first.
    const uint8_t serial[16] = {0xCD, 0xAB, 0x34, 0x12};
    EXPECT_EQ(std::memcmp(record.volumeId, serial, 16), 0);
}

TEST_F(HPFSProcessorTest, TheCheckIsUnsupported) {
    SectorImage disk(MakeVolume(box, "hpfs.img"));
    PartitionParameters record = RecordOn(disk.get(), 0, kSectors, kHpfsOnly);
    EXPECT_EQ(TextOf(CheckFileSystem(record)), "Unsupported filesystem");
    EXPECT_EQ(record.valid, 0);
}

TEST_F(HPFSProcessorTest, DamagedStructuresAreNotRecognised) {
    // Each case patches bytes, given as hex in disk order, into a new volume. "1100" is a total of
    // 17, one below the minimum; "0000" falls back to the 32-bit total, which is 0 here;
    // "01100000" is 4097, one above the volume; "09000000" makes the band length 9 against 8 real
    // sectors. The two "eb" cases rewrite the byte already there, so only the partition size
    // differs.
    struct Case {
        const char* name;
        uint64_t offset;
        const char* hex;
        uint64_t partition;
        const char* error;
    } cases[] = {
        {"no boot signature", 510, "0000", kSectors, "Invalid format"},
        {"no type", 54, "46415431", kSectors, "Invalid format"},
        {"boot total below 18", 19, "1100", kSectors, "Invalid format"},
        {"32-bit total used when the 16-bit one is 0", 19, "0000", kSectors, "Invalid format"},
        {"superblock magic", 16 * 512, "00000000", kSectors, "Invalid format"},
        {"spare block magic", 17 * 512 + 4, "00000000", kSectors, "Invalid format"},
        {"superblock total above the volume", 16 * 512 + 16, "01100000", kSectors,
         "Invalid format"},
        {"directory band", 16 * 512 + 48, "09000000", kSectors, "Invalid format"},
        {"volume above the partition", 0, "eb", kSectors - 1, "Invalid partition size"},
        {"partition below 18 sectors", 0, "eb", 17, "Invalid format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew each time, so that the damage of one case does not carry over to the next.
        const std::string path = MakeVolume(box, "case.img");
        PatchBytes(path, c.offset, c.hex);
        SectorImage disk(path);
        PartitionParameters record = RecordOn(disk.get(), 0, c.partition, kHpfsOnly);
        record.fsType = kFsHPFS;
        EXPECT_EQ(TextOf(DetectFileSystem(record)), c.error);
    }
}

TEST_F(HPFSProcessorTest, ACopyAsTypeZeroMovesEverySector) {
    const std::string source = MakeVolume(box, "source.img");
    const std::string target = box.File("target.img");
    // Room for the copy at sector 100 and its 4096 sectors, with space left after it.
    MakeSparse(target, (kSectors + 1000) * 512);
    const std::string before = Md5(source);
    SectorImage from(source);
    SectorImage to(target);
    PartitionParameters sourceRecord = RecordOn(from.get(), 0, kSectors, kHpfsOnly);
    sourceRecord.fsType = kFsHPFS;
    PartitionParameters destination = RecordOn(to.get(), 100, kSectors);
    FsOptions options;
    // Type 0 asks for the sector copier, which needs neither the bitmap nor the resize that
    // HPFSProcessor refuses.
    options.FS = 0;
    uint8_t damaged = 0;
    const Common::Error error = CopyPartition(destination, sourceRecord, options, &damaged);
    ASSERT_FALSE(error) << TextOf(error);
    const std::string copied = box.File("copied.img");
    // Cuts the destination partition out of the target, so that its offsets line up with the
    // source's.
    ShellChecked("dd if=" + Quote(target) + " of=" + Quote(copied) +
                 " bs=512 skip=100 count=" + std::to_string(kSectors) + " status=none");
    // Every byte but the boot sector's geometry and hidden sectors (bytes 24-31), which the
    // sector copier sets for the new place.
    const std::string n = std::to_string(kSectors * 512 - 32);
    EXPECT_EQ(TestSupport::Shell("cmp -n 24 " + Quote(source) + " " + Quote(copied) + " >&2"), 0);
    EXPECT_EQ(TestSupport::Shell("cmp -i 32 -n " + n + " " + Quote(source) + " " + Quote(copied) +
                                 " >&2"),
              0);
    // The hidden-sector field at byte 28 must hold the partition's new start, sector 100.
    EXPECT_EQ(ShellChecked("od -An -tu4 -j28 -N4 " + Quote(copied) + " | tr -d ' \\n'"), "100");
    // The copy must leave the source image unchanged.
    EXPECT_EQ(Md5(source), before);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
