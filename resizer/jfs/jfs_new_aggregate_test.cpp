// Format of a new aggregate, judged by fsck.jfs, by the superblock and inode maps jfs_debugfs
// shows next to those of mkfs.jfs at the same size, by the journal jfs_logdump reads and by the
// processor's own check; and the writers' edge cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/jfs/jfs_errors.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_processor.h"
#include "resizer/jfs/jfs_writers.h"
#include "resizer/jfs/testing/jfs_images.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using jfs::GetLe32;
using jfs::GetLe64;
using Testing::TextOf;

// Formats image files with the processor and compares the results with what the JFS tools report
// and with aggregates mkfs.jfs makes at the same size. The JfsFormatTest cases work on images in a
// sandbox, mostly through FormatImage, Debugfs and LogDump, and reopen them with the processor for
// its own check. Two of them start from a mkfs.jfs image instead and rebuild its inode map or
// block map from what the processor read. The JfsWritersTest cases need no image: they call the
// page builders on memory buffers and check single fields against worked values.
constexpr uint64_t kMiB = 1024 * 1024;

// Formats the whole image with the processor.
void FormatImage(const std::string& image, FsOptions options = {}) {
    Testing::ImageDisk disk(image);
    JFSProcessor p;
    // Sectors are numbered from 0, so the count is the last sector plus one.
    p.SetPlacement(disk.disk.get(), 512, 0, disk.disk->GetLastSector() + 1, nullptr, nullptr,
                   nullptr);
    // The layout has to be planned first, because Format reads block positions from the fields it
    // sets.
    p.CalculateParameters(options, nullptr);
    p.Format();
}

// What jfs_debugfs prints for the commands, one per line.
std::string Debugfs(const std::string& image, const std::string& commands) {
    // The commands travel inside single quotes as a printf format, so a line break is written as
    // backslash and n, and a single quote or percent sign would break them. The added quit ends
    // the session. The exit status is ignored; callers judge the text.
    std::string output;
    TestSupport::Shell(
        TestSupport::ToolCommand("printf '" + commands + "\\nquit\\n' | jfs_debugfs " +
                                 Testing::Quote(image) + " 2>&1"),
        &output);
    return output;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own sandbox.
class JfsFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.jfs");
        CORVALEN_REQUIRE_TOOL("fsck.jfs");
        CORVALEN_REQUIRE_TOOL("jfs_debugfs");
    }
    TestSupport::Sandbox box;
};

TEST_F(JfsFormatTest, FormatIsCleanAndLaidOutAsMkfsDoes) {
    // The sizes 4000 and 4200 MiB lie on either side of 4 GiB, and 9000 MiB lies above the 8 GB
    // mentioned below.
    const struct {
        const char* name;
        uint64_t bytes;
        // mkfs.jfs gives aggregates above 8 GB a journal above our 32 MB limit.
        bool sameJournal;
    } sizes[] = {{"small", 16 * kMiB, true},
                 {"below", 4000 * kMiB, true},
                 {"above", 4200 * kMiB, true},
                 {"large", 9000 * kMiB, false}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.name);
        const std::string ours = box.MakeImage(std::string(size.name) + ".img", size.bytes);
        FormatImage(ours);
        const Testing::JfsFsck fsck = Testing::RunJfsFsck(ours);
        // Stops the test here on failure, because the counts read next come from the same output.
        ASSERT_EQ(fsck.status, 0) << fsck.output;
        EXPECT_EQ(fsck.counts.at("File count"), 0u) << fsck.output;
        EXPECT_EQ(fsck.counts.at("Directory count"), 1u) << fsck.output;

        const std::string theirs =
            Testing::MakeJfs(box, std::string(size.name) + "-mkfs.img", size.bytes);
        // Both superblocks are compared, so a second copy that is missing or differs shows up as
        // well.
        for (const bool secondary : {false, true}) {
            const auto mine = Testing::DebugfsSuperblock(ours, secondary);
            const auto reference = Testing::DebugfsSuperblock(theirs, secondary);
            for (const char* field :
                 {"s_size", "s_bsize", "s_l2bsize", "s_l2bfactor", "s_pbsize", "s_l2pbsize",
                  "s_agsize", "s_flag", "s_state", "s_ait2.len", "s_ait2.address", "s_logpxd.len",
                  "s_logpxd.address", "s_fsckpxd.len", "s_fsckpxd.address", "s_version",
                  "s_compress", "s_logserial"}) {
                // Guards the at() calls below and reports a field name the tool does not print,
                // instead of letting it go uncompared.
                ASSERT_TRUE(reference.contains(field)) << field;
                const std::string name = field;
                // A journal of another length changes the aggregate size and moves the journal and
                // the fsck area. The remaining fields, such as s_agsize and s_fsckpxd.len, must
                // still match.
                if (!size.sameJournal && (name == "s_size" || name.starts_with("s_logpxd") ||
                                          name == "s_fsckpxd.address")) {
                    continue;
                }
                EXPECT_EQ(mine.at(field), reference.at(field)) << field;
            }
        }
        // The free blocks fsck.jfs counts are the free blocks of mkfs.jfs's aggregate.
        if (size.sameJournal) {
            const Testing::JfsFsck reference = Testing::RunJfsFsck(theirs);
            EXPECT_EQ(fsck.counts.at("Free block count"), reference.counts.at("Free block count"));
        }

        // The check also sets the processor's freeBlocks, so it has to run before that count is
        // compared with the one fsck.jfs found.
        Testing::OpenedJfs opened(ours);
        EXPECT_EQ(Testing::CheckFailure(opened.processor), "");
        EXPECT_EQ(opened.processor.freeBlocks, fsck.counts.at("Free block count"));
    }
}

TEST_F(JfsFormatTest, InodeMapsAndRootAreThoseOfMkfs) {
    const std::string ours = box.MakeImage("maps.img", 64 * kMiB);
    FormatImage(ours);
    const std::string theirs = Testing::MakeJfs(box, "maps-mkfs.img", 64 * kMiB);
    // The group pages of the file-set and aggregate inode maps and the root directory.
    const std::string commands = "ia 0\\nx\\nia 0 a\\nx\\ndir 2";
    const std::string mine = Debugfs(ours, commands);
    // One extent holds 32 inodes: the file set uses 4 and leaves 28, the aggregate uses 6 and
    // leaves 26. Looking for these texts first keeps two equal error messages from passing the
    // comparison below.
    EXPECT_NE(mine.find("nfreeinos:\t\t28"), std::string::npos) << mine;
    EXPECT_NE(mine.find("nfreeinos:\t\t26"), std::string::npos) << mine;
    EXPECT_NE(mine.find("Empty directory."), std::string::npos) << mine;
    EXPECT_EQ(mine, Debugfs(theirs, commands));
    Testing::OpenedJfs opened(ours);
    EXPECT_EQ(Testing::CheckFailure(opened.processor), "");
    // The processor counts the inodes of the file set here, not those of the aggregate table.
    EXPECT_EQ(opened.processor.inodeCount, 32u);
    EXPECT_EQ(opened.processor.freeInodes, 28u);
    EXPECT_EQ(opened.processor.directories, 1u);
}

// What jfs_logdump -a dumps of the image's journal, without the lines naming the image.
std::string LogDump(const TestSupport::Sandbox& box, const std::string& image) {
    std::string output;
    // The dump is read from jfslog.dmp in the working directory, so the command first changes into
    // the sandbox. The semicolon lets cat run whatever jfs_logdump returns.
    TestSupport::Shell("cd " + Testing::Quote(box.path()) + " && " +
                           TestSupport::ToolCommand("jfs_logdump -a " + Testing::Quote(image)) +
                           " >/dev/null 2>&1; cat jfslog.dmp",
                       &output);
    std::string kept;
    size_t from = 0;
    // Goes line by line and keeps the line breaks; a last line without one ends at the end of the
    // text. Lines with the image path are dropped because the two images have different names.
    while (from < output.size()) {
        size_t end = output.find('\n', from);
        end = end == std::string::npos ? output.size() : end + 1;
        const std::string line = output.substr(from, end - from);
        if (line.find(image) == std::string::npos) {
            kept += line;
        }
        from = end;
    }
    return kept;
}

TEST_F(JfsFormatTest, JournalHoldsOneSyncPointAsMkfsWritesIt) {
    CORVALEN_REQUIRE_TOOL("jfs_logdump");
    const std::string ours = box.MakeImage("log.img", 32 * kMiB);
    FormatImage(ours);
    const std::string mine = LogDump(box, ours);
    // A replayed journal whose end is just past the sync point at the start of page 2.
    EXPECT_NE(mine.find("end         : x 202c"), std::string::npos) << mine;
    EXPECT_NE(mine.find("state       : x 1"), std::string::npos) << mine;
    EXPECT_NE(mine.find("logrec d 0   Logaddr= x 202c"), std::string::npos) << mine;
    const std::string theirs = Testing::MakeJfs(box, "log-mkfs.img", 32 * kMiB);
    // mkfs.jfs sets more journal flags than the 0x900 a new journal of ours carries.
    std::string reference = LogDump(box, theirs);
    const size_t flag = reference.find("flag        : x 10200900");
    if (flag != std::string::npos) {
        // The searched text is 24 characters long, so exactly the label and its value are
        // replaced. If it was not found, the reference stays as it is and the comparison decides.
        reference.replace(flag, 24, "flag        : x 900");
    }
    EXPECT_EQ(mine, reference);
}

TEST_F(JfsFormatTest, BootAreaIsKeptOnlyWhenItIsJfsOwn) {
    for (const bool jfsBoot : {false, true}) {
        SCOPED_TRACE(jfsBoot);
        const std::string image = box.MakeImage("boot.img", 16 * kMiB);
        {
            // The stream lives in its own block so that its bytes are flushed and the file closed
            // before the format opens the image.
            std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
            std::vector<char> area(0x8000, '\x5A');
            if (jfsBoot) {
                std::memcpy(area.data() + 36, "JFS     ", 8);
            }
            f.write(area.data(), static_cast<std::streamsize>(area.size()));
        }
        FormatImage(image);
        std::ifstream f(image, std::ios::binary);
        std::vector<char> area(0x8000);
        f.read(area.data(), static_cast<std::streamsize>(area.size()));
        size_t kept = 0;
        for (const char c : area) {
            kept += c == '\x5A' ? 1 : 0;
        }
        // A kept area still has the fill byte everywhere except in the 8 signature bytes, which
        // gives 32760. A cleared area has none left.
        EXPECT_EQ(kept, jfsBoot ? 0x8000u - 8 : 0u);
        EXPECT_EQ(Testing::RunJfsFsck(image).status, 0);
    }
}

TEST_F(JfsFormatTest, CopyInodeMapOfDenseInodesIsTheMapMkfsWrote) {
    const std::string image = Testing::MakeJfs(box, "copymap.img", 64 * kMiB);
    const std::string commands = "ia 0\\nx\\ndi 0\\nx";
    const std::string before = Debugfs(image, commands);
    {
        Testing::OpenedJfs opened(image);
        JFSProcessor& p = opened.processor;
        // The check comes first because the rewrite relies on the counts and on the extents it
        // gathers.
        ASSERT_EQ(Testing::CheckFailure(p), "");
        // The new image has 32 inodes with 28 free, so 4 are passed as used. The map is rewritten
        // in place, and the dump taken after the processor is closed must equal the earlier one.
        p.WriteCopyInodeMap(p.inodeCount - p.freeInodes);
    }
    EXPECT_EQ(Debugfs(image, commands), before);
    const Testing::JfsFsck fsck = Testing::RunJfsFsck(image);
    EXPECT_EQ(fsck.status, 0) << fsck.output;

    // A group without the extent of its first inode cannot be described.
    Testing::OpenedJfs opened(image);
    JFSProcessor& p = opened.processor;
    ASSERT_EQ(Testing::CheckFailure(p), "");
    // Key 0 is the first inode of group 0, which WriteCopyInodeMap needs to place that group. It
    // raises before its first write, so the image keeps its map.
    p.ExtentByInode.erase(0);
    try {
        p.WriteCopyInodeMap(4);
        // FAIL returns from the test instead of throwing, so the handler below does not catch it.
        FAIL() << "accepted";
    } catch (const Common::Error& error) {
        EXPECT_NE(TextOf(error).find("I-node bitmap corrupted"), std::string::npos)
            << TextOf(error);
    }
}

TEST_F(JfsFormatTest, FormattedAggregateTakesATreeInTheGuest) {
    // The guest boots a kernel under emulation for minutes: run only when asked, with
    // LINUX_GUEST naming the guest runner.
    const char* guest = std::getenv("LINUX_GUEST");
    // An unset variable and a path that cannot be executed both skip the test.
    if (guest == nullptr || TestSupport::Shell("test -x " + Testing::Quote(guest)) != 0) {
        GTEST_SKIP() << "set LINUX_GUEST to the guest runner to compare in the guest";
    }
    const std::string image = box.MakeImage("guest.img", 64 * kMiB);
    FormatImage(image);
    const std::string script = box.File("tree.sh");
    // The printf in the host shell writes each quoted argument as one script line. The single
    // quotes keep the find command from running on the host, so it counts files in the guest.
    TestSupport::ShellChecked(
        "printf '%s\\n' 'mkdir -p /mnt/t' 'mount -t jfs /dev/vda /mnt/t || exit 1' "
        "'cp -a /bin /etc /mnt/t/' 'mkdir -p /mnt/t/data' "
        "'seq 1 200000 > /mnt/t/data/numbers' 'ln -s numbers /mnt/t/data/link' "
        "'echo files $(find /mnt/t -type f | wc -l)' 'umount /mnt/t' > " +
        Testing::Quote(script));
    std::string out;
    (void)TestSupport::Shell(Testing::Quote(guest) + " --modules virtio,jfs --disk " +
                                 Testing::Quote(image) + " " + Testing::Quote(script) + " 2>&1",
                             &out);
    const size_t at = out.find("files ");
    // A failed mount ends the script before the count is printed, so its absence shows up here
    // with the guest's output.
    ASSERT_NE(at, std::string::npos) << out;
    const Testing::JfsFsck fsck = Testing::RunJfsFsck(image);
    ASSERT_EQ(fsck.status, 0) << fsck.output;
    // Takes the digits after the six characters of the label up to the line end: for "files 120"
    // that is a length of 9 - 0 - 6 = 3.
    EXPECT_EQ(std::to_string(fsck.counts.at("File count")),
              out.substr(at + 6, out.find('\n', at) - at - 6));
    Testing::OpenedJfs opened(image);
    EXPECT_EQ(Testing::CheckFailure(opened.processor), "");
}

TEST_F(JfsFormatTest, BlockMapFromTheUsedBitmapIsTheMapMkfsWrote) {
    for (const uint64_t bytes : {16 * kMiB, 300 * kMiB}) {
        SCOPED_TRACE(bytes);
        const std::string image = Testing::MakeJfs(box, "bitmap.img", bytes);
        Testing::OpenedJfs opened(image);
        JFSProcessor& p = opened.processor;
        ASSERT_EQ(Testing::CheckFailure(p), "");
        const uint64_t pages = jfs::BlockMapPages(p.blockCount);
        // The processor reads only into sector-aligned buffers.
        const SectorBuffer read(pages * jfs::kPageBytes, 512);
        p.Read(jfs::kBlockMapOffset / 512, read.Size() / 512, read.Data());
        const std::vector<uint8_t> disk(read.Data(), read.Data() + read.Size());
        Bitmap used;
        p.GetBitmap(used);
        // Cuts the bitmap to the blocks of the aggregate, so that the search below cannot find a
        // set bit past its end.
        used.Shrink(static_cast<uint32_t>(p.blockCount));
        // Ends as the highest used block, which FinishBlockMap takes as its last argument.
        uint32_t last = 0;
        for (uint32_t b = 0; b < used.Count(); ++b) {
            last = used.Test(b) ? b : last;
        }
        std::vector<uint8_t> built(disk.size());
        jfs::FillDmapsFromBitmap(built.data(), p.blockCount, used);
        jfs::FinishBlockMap(built.data(), p.blockCount, p.agSize, p.BlockBytes(), last);
        // A dmap covers 8192 blocks and a partial one counts in full: 9000 blocks need 17191 /
        // 8192 = 2.
        const uint64_t dmaps = (p.blockCount + 8191) / 8192;
        for (uint64_t k = 0; k < dmaps; ++k) {
            const uint64_t at = jfs::DmapPageIndex(k) * jfs::kPageBytes;
            EXPECT_EQ(std::memcmp(built.data() + at, disk.data() + at, jfs::kPageBytes), 0) << k;
        }
        // The level-0 control page and the counts of the map's control page.
        EXPECT_EQ(std::memcmp(built.data() + 3 * jfs::kPageBytes, disk.data() + 3 * jfs::kPageBytes,
                              jfs::kPageBytes),
                  0);
        EXPECT_EQ(
            std::memcmp(built.data(), disk.data(), jfs::BlockMapControlLayout::kMaxFreeBuddy + 1),
            0);
    }
}

TEST(JfsWritersTest, JournalPagesAreNumberedFromTheSyncPage) {
    // 4096-byte blocks and a 4 MB journal: 1024 pages, 1 to 1023 written.
    const uint32_t pages = 1024;
    std::vector<uint8_t> out(uint64_t{pages - 1} * jfs::kPageBytes);
    const uint8_t id[16] = {1, 2, 3};
    const uint8_t label[16] = {'v'};
    jfs::BuildJournal(out.data(), pages, 4096, id, label);
    // The buffer starts at journal page 1, so page k lies k - 1 pages in. Page 0 has no place in
    // it.
    const auto page = [&](uint32_t k) { return jfs::LogPageView{out.data() + (k - 1) * 4096ull}; };
    const jfs::JournalSuperblockView super{out.data()};
    EXPECT_EQ(super.magic(), jfs::kJournalMagic);
    EXPECT_EQ(super.pages(), pages);
    EXPECT_EQ(GetLe32(out.data() + jfs::JournalSuperblockView::kEnd), 8236u);
    // Pages from 3 on carry their number minus 3, so page 1023 has 1020. Page 2, which holds the
    // sync point, gets the highest sequence, 1021, and so counts as the newest.
    EXPECT_EQ(page(2).headSequence(), 1021u);
    EXPECT_EQ(page(2).tailSequence(), 1021u);
    EXPECT_EQ(page(2).headEnd(), 44u);
    EXPECT_EQ(page(3).headSequence(), 0u);
    EXPECT_EQ(page(3).headEnd(), jfs::kLogRecordStart);
    EXPECT_EQ(page(pages - 1).tailSequence(), 1020u);
    // One page into the buffer is journal page 2, where the sync point is the first record and
    // carries no data.
    const jfs::LogRecordView sync{out.data() + 4096 + jfs::kLogRecordStart};
    EXPECT_EQ(sync.type(), jfs::kLogSyncPoint);
    EXPECT_EQ(sync.length(), 0u);
}

TEST(JfsWritersTest, LastDmapTailIsUsedInBothMaps) {
    // The second dmap covers just 1000 blocks. With 8192 blocks to an allocation group, each dmap
    // is also one group.
    const uint64_t blocks = 8192 + 1000;
    std::vector<uint8_t> pages(jfs::BlockMapPages(blocks) * jfs::kPageBytes);
    jfs::FillNewDmaps(pages.data(), blocks, 100);
    jfs::FinishBlockMap(pages.data(), blocks, 8192, 4096, 99);
    const uint8_t* last = pages.data() + jfs::DmapPageIndex(1) * jfs::kPageBytes;
    EXPECT_EQ(GetLe32(last + jfs::DmapLayout::kCovered), 1000u);
    EXPECT_EQ(GetLe32(last + jfs::DmapLayout::kFree), 1000u);
    EXPECT_EQ(GetLe64(last + jfs::DmapLayout::kFirstBlock), 8192u);
    // Block 1000 is bit 8 of word 31; everything from there on is set.
    EXPECT_EQ(GetLe32(last + jfs::DmapLayout::kWorkingMap + 4 * 31), 0x00FFFFFFu);
    EXPECT_EQ(GetLe32(last + jfs::DmapLayout::kPersistentMap + 4 * 31), 0x00FFFFFFu);
    EXPECT_EQ(GetLe32(last + jfs::DmapLayout::kWorkingMap + 4 * 255), 0xFFFFFFFFu);
    EXPECT_EQ(GetLe32(last + jfs::DmapLayout::kWorkingMap + 4 * 30), 0u);
    const uint8_t* first = pages.data() + jfs::DmapPageIndex(0) * jfs::kPageBytes;
    EXPECT_EQ(GetLe32(first + jfs::DmapLayout::kFree), 8092u);
    // Word 3 covers blocks 96 to 127. Blocks 96 to 99 are the last of the 100 used ones, and the
    // lowest block is the highest bit.
    EXPECT_EQ(GetLe32(first + jfs::DmapLayout::kWorkingMap + 4 * 3), 0xF0000000u);
    EXPECT_EQ(GetLe64(pages.data() + jfs::BlockMapControlLayout::kFree), 8092u + 1000u);
    // Group counts are 8 bytes each, so an offset of 8 selects the second group.
    EXPECT_EQ(GetLe64(pages.data() + jfs::BlockMapControlLayout::kGroupFree + 8), 1000u);
}

TEST(JfsWritersTest, InodeTableBeyondGroup127IsRefused) {
    std::vector<uint8_t> pages(2 * jfs::kPageBytes);
    try {
        // The table's block divided by the group size gives group 128, one past the last of the
        // 128 entries.
        jfs::BuildNewInodeMap(pages.data(), jfs::kFileset, 128 * 8192, 8192, 4, 4096);
        FAIL() << "accepted";
    } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetCode(), jfs::kTextErrorCode);
        EXPECT_NE(TextOf(error).find("inode table location invalid"), std::string::npos);
    }
    jfs::BuildNewInodeMap(pages.data(), jfs::kFileset, 127 * 8192 + 5, 8192, 4, 4096);
    // Any block inside group 127 is accepted. Entries are 16 bytes long with the inode count at
    // byte 8, and the one new extent brings 32 inodes.
    EXPECT_EQ(GetLe32(pages.data() + jfs::InodeMapControlLayout::kGroups + 127 * 16 + 8), 32u);
}

TEST(JfsWritersTest, UnknownTreeKindIsRefused) {
    std::vector<uint8_t> table(jfs::kInodeExtentBytes);
    jfs::InodeSpec spec;
    // The field is a plain integer, so a value that names no InodeTree kind can reach BuildInode,
    // which must throw.
    spec.tree = 4;
    EXPECT_THROW(jfs::BuildInode(table.data(), spec, 4096), Common::Error);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
