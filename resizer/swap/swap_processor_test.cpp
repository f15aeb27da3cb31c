// The swap processor on areas that mkswap made: detection with pages, bad pages, identifier and
// label; copies into larger, smaller and minimal partitions that blkid and swaplabel read as the
// source's area at the destination's size; the header cases as patches; one-sector pages on a
// disk of 4096-byte sectors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "resizer/base/error.h"
#include "resizer/entries.h"
#include "resizer/fsnone/fs_none.h"
#include "resizer/swap/swap_processor.h"
#include "resizer/testing/copy_only.h"
#include "tests/support/sandbox.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using namespace Testing;
using TestSupport::Shell;
using TestSupport::ShellChecked;
using TestSupport::ToolCommand;

constexpr int32_t kSwapOnly = 1 << kFsLinuxSwap;
constexpr const char* kUuid = "7d3c1a52-90e4-4b8e-a1f3-5c2d8e6b7a19";

class SwapProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkswap");
        RegisterNoFSProcessor();
        RegisterLinuxSwapProcessor();
    }
    // The arguments go into the command unquoted, so one string can carry several mkswap options;
    // the path is quoted.
    std::string MakeSwap(const std::string& name, uint64_t bytes, const std::string& args) {
        const std::string path = box.File(name);
        MakeSparse(path, bytes);
        ShellChecked(ToolCommand("mkswap -q " + args + " " + Quote(path) + " >/dev/null"));
        return path;
    }
    TestSupport::Sandbox box;
};

// A tag that blkid does not find makes it fail, and "|| true" turns that into empty output. The
// trailing newline is kept, so expected values end in one.
std::string Probe(const std::string& path, const char* tag) {
    return ShellChecked(
        ToolCommand("blkid -p -o value -s " + std::string(tag) + " " + Quote(path) + " || true"));
}

// Reads the last page field straight from the file, independently of the processor. The four bytes
// at 1028 are taken in the host's byte order, which matches the header on a little-endian machine.
uint32_t LastPageOf(const std::string& path) {
    return static_cast<uint32_t>(
        std::stoul(ShellChecked("od -An -tu4 -j1028 -N4 " + Quote(path) + " | tr -d ' \\n'")));
}

// An area of 4 MiB holds 1024 pages of 4096 bytes, or 8192 sectors of 512. The header takes one
// page, so 1023 are free before bad pages are subtracted.
TEST_F(SwapProcessorTest, DetectionGivesPagesBadPagesIdentifierAndLabel) {
    struct Case {
        const char* name;
        const char* args;
        const char* patch;  // bad-page count at 1032 and the list at 1536, or none
        uint64_t bad;
    } cases[] = {
        {"plain", "", nullptr, 0},
        {"identifier and label", "-U 7d3c1a52-90e4-4b8e-a1f3-5c2d8e6b7a19 -L swapper", nullptr, 0},
        {"bad pages", "-L bad", "03000000", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeSwap(std::string(c.name) + ".img", 4 << 20, c.args);
        if (c.patch != nullptr) {
            PatchBytes(path, 1032, c.patch);
            // Three little-endian page numbers: 5, 9 and 768, all below the 1024 pages of the
            // area.
            PatchBytes(path, 1536, "050000000900000000030000");
        }
        SectorImage disk(path);
        PartitionParameters record = RecordOn(disk.get(), 0, 8192, kSwapOnly);
        const Common::Error error = DetectFileSystem(record);
        ASSERT_FALSE(error) << TextOf(error);
        EXPECT_EQ(record.fsType, kFsLinuxSwap);
        EXPECT_EQ(record.blockSize, 8u);
        EXPECT_EQ(record.blockCount, 1024u);
        EXPECT_EQ(record.badBlocks, c.bad);
        EXPECT_EQ(record.freeBlocks, 1023u - c.bad);
        EXPECT_EQ(record.fsSize, 8192u);
        // Only the case that passes -U sets the label and identifier compared here.
        if (std::string(c.args).find("-U") != std::string::npos) {
            EXPECT_EQ(LabelOf(record.volumeLabel), "swapper");
            // The first four bytes of the UUID, which is stored in the order it is written in
            // text.
            const uint8_t expected[4] = {0x7d, 0x3c, 0x1a, 0x52};
            EXPECT_EQ(std::memcmp(record.volumeId, expected, 4), 0);
        }
    }
}

// The expected page counts follow from the destination: 16 MiB / 4096 is 4096 pages, 2 MiB is 512,
// and the minimal copy has 2 pages whatever the room. Results are checked in the returned record,
// in the raw header and through blkid and swaplabel.
TEST_F(SwapProcessorTest, CopiesKeepIdentifierAndLabelAtTheDestinationsSize) {
    CORVALEN_REQUIRE_TOOL("swaplabel");
    struct Case {
        const char* name;
        uint64_t destinationBytes;
        bool minimize;
        uint32_t pages;
    } cases[] = {
        {"larger", 16 << 20, false, 4096},
        {"smaller", 2 << 20, false, 512},
        {"minimal", 16 << 20, true, 2},
    };
    const std::string source =
        MakeSwap("source.img", 4 << 20, "-U " + std::string(kUuid) + " -L resume");
    // Taken before the copies and compared after the last one, to show that copying leaves the
    // source unchanged.
    const std::string before = Md5(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = box.File(std::string(c.name) + ".img");
        MakeSparse(target, c.destinationBytes);
        SectorImage from(source);
        SectorImage to(target);
        PartitionParameters sourceRecord = RecordOn(from.get(), 0, 8192, kSwapOnly);
        PartitionParameters destination = RecordOn(to.get(), 0, c.destinationBytes / 512);
        FsOptions options;
        options.FS = kFsLinuxSwap;
        options.MinimizeSize = c.minimize ? 1 : 0;
        uint8_t damaged = 0;
        const Common::Error error = CopyPartition(destination, sourceRecord, options, &damaged);
        ASSERT_FALSE(error) << TextOf(error);
        EXPECT_EQ(destination.blockCount, c.pages);
        EXPECT_EQ(LastPageOf(target), c.pages - 1);
        EXPECT_EQ(Probe(target, "TYPE"), "swap\n");
        EXPECT_EQ(Probe(target, "UUID"), std::string(kUuid) + "\n");
        EXPECT_EQ(Probe(target, "LABEL"), "resume\n");
        const std::string shown = ShellChecked(ToolCommand("swaplabel " + Quote(target)));
        EXPECT_NE(shown.find(kUuid), std::string::npos) << shown;
        EXPECT_NE(shown.find("resume"), std::string::npos) << shown;
    }
    EXPECT_EQ(Md5(source), before);
}

// Formatting has no source, so carryIdentity_ stays false and Format leaves both fields as the
// fresh header has them.
TEST_F(SwapProcessorTest, ANewAreaCarriesNoIdentifierOrLabel) {
    const std::string target = box.File("new.img");
    MakeSparse(target, 4 << 20);
    SectorImage to(target);
    PartitionParameters destination = RecordOn(to.get(), 0, 8192);
    FsOptions options;
    options.FS = kFsLinuxSwap;
    const Common::Error error = FormatPartition(destination, options);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(LastPageOf(target), 1023u);
    EXPECT_EQ(Probe(target, "TYPE"), "swap\n");
    // The 32 bytes from 1036 are the identifier and the label, 16 each. tr removes spaces,
    // newlines and zero digits, so any byte other than zero would leave a digit behind. Without
    // -v, od would shorten repeated lines to an asterisk, which would remain too.
    EXPECT_EQ(ShellChecked("od -v -An -tx1 -j1036 -N32 " + Quote(target) + " | tr -d ' 0\\n'"), "");
}

// Each case makes a fresh 1024-page area and overwrites header fields with little-endian bytes.
// Several values sit just past a limit: 0x27e is 638 bad pages where 637 fit, and bad page 0x400
// is 1024, one beyond the last page 1023. A last page of 0x800 gives 2049 pages, more than the
// partition holds.
TEST_F(SwapProcessorTest, HeaderCases) {
    struct Patch {
        uint64_t offset;
        const char* hex;
    };
    struct Case {
        const char* name;
        std::vector<Patch> patches;
        const char* error;  // nullptr: detected
        // Used only by cases that are detected. For the old format, the bytes ae 03 form 0x03ae,
        // with bits 1, 2, 3, 5, 7, 8 and 9 set: highest page 9, so 10 pages, and 4 and 6 bad.
        uint64_t pages, bad;
    } cases[] = {
        {"bad page listed twice",
         {{1032, "02000000"}, {1536, "0700000007000000"}},
         "Invalid format",
         0,
         0},
        {"bad page zero", {{1032, "01000000"}, {1536, "00000000"}}, "Invalid format", 0, 0},
        {"bad page past the end", {{1032, "01000000"}, {1536, "00040000"}}, "Invalid format", 0, 0},
        {"638 bad pages", {{1032, "7e020000"}}, "Invalid format", 0, 0},
        {"version 2", {{1024, "02000000"}}, "Unsupported FS version", 0, 0},
        {"version 0", {{1024, "00000000"}}, "Invalid format", 0, 0},
        {"one page", {{1028, "00000000"}}, "Invalid format", 0, 0},
        {"last page past the partition", {{1028, "00080000"}}, "Invalid partition size", 0, 0},
        {"no signature", {{4086, "00"}}, "Invalid format", 0, 0},
        // Old format: pages 1 to 9 usable except 4 and 6.
        {"old format",
         {{0, "ae03"}, {4086, "535741502d5350414345"}, {1024, "0000000000000000"}},
         nullptr,
         10,
         2},
        {"old format without a usable page",
         {{0, "0000"}, {4086, "535741502d5350414345"}},
         "Invalid format",
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeSwap("case.img", 4 << 20, "");
        for (const Patch& patch : c.patches) {
            PatchBytes(path, patch.offset, patch.hex);
        }
        // Matches both cases whose names begin with "old format".
        if (std::string(c.name).rfind("old format", 0) == 0) {
            // Clear the rest of the first page's bitmap.
            ShellChecked("dd if=/dev/zero of=" + Quote(path) +
                         " bs=1 seek=2 count=4084 conv=notrunc status=none");
        }
        SectorImage disk(path);
        PartitionParameters record = RecordOn(disk.get(), 0, 8192, kSwapOnly);
        record.fsType = kFsLinuxSwap;
        const Common::Error error = DetectFileSystem(record);
        if (c.error != nullptr) {
            EXPECT_EQ(TextOf(error), c.error);
            // A case that expects an error has no page counts to compare.
            continue;
        }
        ASSERT_FALSE(error) << TextOf(error);
        EXPECT_EQ(record.blockCount, c.pages);
        EXPECT_EQ(record.badBlocks, c.bad);
        // The header page is neither bad nor free, hence the extra one: 10 - 2 - 1 gives 7 in the
        // old format case.
        EXPECT_EQ(record.freeBlocks, c.pages - c.bad - 1);
    }
}

// With 4096-byte sectors a page is one sector, so the 4 MiB image has 1024 sectors and sizes in
// sectors equal sizes in pages.
TEST_F(SwapProcessorTest, FourKibSectorsGiveOneSectorPages) {
    const std::string path = MakeSwap("4k.img", 4 << 20, "");
    SectorImage disk(path, 4096);
    PartitionParameters record = RecordOn(disk.get(), 0, 1024, kSwapOnly);
    const Common::Error error = DetectFileSystem(record);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(record.fsType, kFsLinuxSwap);
    EXPECT_EQ(record.blockSize, 1u);
    EXPECT_EQ(record.blockCount, 1024u);
    EXPECT_EQ(record.fsSize, 1024u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
