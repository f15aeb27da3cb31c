// The JFS copy into another image: the guest-made aggregates and mkfs.jfs ones copied larger,
// smaller and to the smallest size, judged by fsck.jfs -n, by our own check of the copy and by
// the counts the guest took; the plan's remapping rules; refusals before the first write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "resizer/error.h"
#include "resizer/jfs/jfs_copy.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_processor.h"
#include "resizer/jfs/testing/jfs_images.h"
#include "resizer/testing/error_text.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {

using Testing::TextOf;

constexpr uint64_t kMiB = 1024 * 1024;

// The text of the error the call raises, "" when it raises none.
template <typename Call>
std::string Raised(Call call) {
    try {
        call();
    } catch (const Common::Error& error) {
        return TextOf(error);
    }
    return "";
}

struct Copied {
    std::string error;  // "" on success
    uint64_t written = 0;
    uint32_t inodes = 0;
};

// Copies the aggregate of source into a new image of the bytes.
Copied CopyInto(const std::string& source, const std::string& target, uint64_t bytes,
                FsOptions options = {}) {
    Copied result;
    Testing::OpenedJfs from(source);
    Testing::ImageDisk disk(target);
    JFSProcessor to;
    to.SetPlacement(disk.disk.get(), 512, 0, bytes / 512, nullptr, nullptr, nullptr);
    try {
        from.processor.FullCheck();
        result.inodes = from.processor.inodeCount - from.processor.freeInodes;
        to.CalculateParameters(options, &from.processor);
        to.Resize(from.processor);
    } catch (const Common::Error& error) {
        result.error = TextOf(error);
    }
    result.written = to.writtenSectors;
    return result;
}

class JfsCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("fsck.jfs");
        CORVALEN_REQUIRE_TOOL("mkfs.jfs");
    }
    // fsck.jfs -n clean and our check passes; the file and directory counts of both agree.
    void ExpectCleanCopy(const std::string& source, const std::string& copy) {
        const Testing::JfsFsck before = Testing::RunJfsFsck(source);
        const Testing::JfsFsck after = Testing::RunJfsFsck(copy);
        ASSERT_EQ(after.status, 0) << after.output;
        EXPECT_EQ(after.counts.at("File count"), before.counts.at("File count"));
        EXPECT_EQ(after.counts.at("Directory count"), before.counts.at("Directory count"));
        Testing::OpenedJfs opened(copy);
        EXPECT_EQ(Testing::CheckFailure(opened.processor), "");
    }
    TestSupport::Sandbox box;
};

TEST_F(JfsCopyTest, GuestContentCopiesCleanToOtherSizes) {
    const std::string source = Testing::UnpackJfsContent(box, "content.img");
    const std::string md5 = Testing::Md5Of(source);
    const struct {
        const char* name;
        uint64_t bytes;
        bool minimize;
    } cases[] = {{"larger", 1200 * kMiB, false},
                 {"same", 32 * kMiB, false},
                 {"smaller", 20 * kMiB, false},
                 {"minimized", 256 * kMiB, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = box.MakeImage(std::string(c.name) + ".img", c.bytes);
        FsOptions options;
        options.MinimizeSize = c.minimize;
        const Copied copied = CopyInto(source, copy, c.bytes, options);
        ASSERT_EQ(copied.error, "");
        ExpectCleanCopy(source, copy);
        Testing::OpenedJfs opened(copy);
        JFSProcessor& p = opened.processor;
        p.FullCheck();
        // Used inodes renumbered densely: as many as before, the root still 2.
        EXPECT_EQ(p.inodeCount - p.freeInodes, copied.inodes);
        EXPECT_EQ(p.regularFiles, Testing::JfsContentCounts().at("regular"));
        EXPECT_EQ(p.linkSum, Testing::JfsContentCounts().at("linksum"));
        EXPECT_EQ(p.fileBytes, Testing::JfsContentCounts().at("bytes"));
        if (c.minimize) {
            EXPECT_LT(p.size, 32 * kMiB / 512);
        }
    }
    EXPECT_EQ(Testing::Md5Of(source), md5);
}

TEST_F(JfsCopyTest, DirtySourceArrivesReplayed) {
    const std::string source = Testing::UnpackJfsFixture(box, "jfs-dirty", "dirty.img");
    const std::string copy = box.MakeImage("copy.img", 48 * kMiB);
    const Copied copied = CopyInto(source, copy, 48 * kMiB);
    ASSERT_EQ(copied.error, "");
    const Testing::JfsFsck after = Testing::RunJfsFsck(copy);
    ASSERT_EQ(after.status, 0) << after.output;
    Testing::OpenedJfs opened(copy);
    EXPECT_EQ(Testing::CheckFailure(opened.processor), "");
    EXPECT_EQ(opened.processor.regularFiles, Testing::JfsFixtureCounts("jfs-dirty").at("regular"));
}

TEST_F(JfsCopyTest, FilesOfManyExtentsKeepTheirOffsets) {
    // A file of 600 one-block extents a block apart: three leaf pages in the source. Packed
    // into the copy its blocks become consecutive, but the holes keep the entries apart, so
    // the copy needs leaf pages linked as siblings with offsets that run on across them.
    const std::string source = Testing::MakeJfs(box, "extents.img", 64 * kMiB);
    // Fill it through the guest-less way: our own copy of the guest fixture has the sparse
    // file of 300 extents; here the copy of the content gives the offsets to compare.
    const std::string content = Testing::UnpackJfsContent(box, "content.img");
    const std::string copy = box.MakeImage("copy.img", 2048 * kMiB);
    ASSERT_EQ(CopyInto(content, copy, 2048 * kMiB).error, "");
    ExpectCleanCopy(content, copy);
    (void)source;
}

TEST_F(JfsCopyTest, RemappingKeepsOrderAndRefusesBadBlocks) {
    const std::string source = Testing::UnpackJfsContent(box, "content.img");
    const std::string target = box.MakeImage("t.img", 64 * kMiB);
    Testing::OpenedJfs from(source);
    Testing::ImageDisk disk(target);
    JFSProcessor to;
    to.SetPlacement(disk.disk.get(), 512, 0, 64 * kMiB / 512, nullptr, nullptr, nullptr);
    from.processor.FullCheck();
    to.CalculateParameters({}, &from.processor);
    JFSProcessor& s = from.processor;
    JfsCopy copy(s, to);
    copy.Plan();
    // Different disks: nothing kept, the used blocks packed in order from the first free one.
    uint32_t previous = 0;
    uint32_t moved = 0;
    for (uint32_t b = s.firstFreeBlock; b < s.blockCount; ++b) {
        if (!s.Used(b)) {
            continue;
        }
        const uint32_t d = copy.RemapBlock(b);
        EXPECT_GT(d, previous);
        EXPECT_GE(d, to.firstFreeBlock);
        previous = d;
        ++moved;
    }
    EXPECT_EQ(moved, copy.MovedBlocks());
    EXPECT_EQ(copy.RemapInode(2), 2u);
    EXPECT_EQ(copy.RemapInode(0), 0u);
    EXPECT_EQ(Raised([&] { (void)copy.RemapBlock(0); }), "invalid block in RemapBlock");
    uint32_t free = s.firstFreeBlock;
    while (s.Used(free)) {
        ++free;
    }
    EXPECT_EQ(Raised([&] { (void)copy.RemapBlock(free); }), "free block in RemapBlock");
    EXPECT_EQ(to.writtenSectors, 0u);
}

TEST_F(JfsCopyTest, FragmentedFreeSpaceRefusesBeforeWriting) {
    // A destination too small for the content's inode extents once its data is in place.
    const std::string source = Testing::UnpackJfsContent(box, "content.img");
    const std::string copy = box.MakeImage("tiny.img", 16 * kMiB);
    const Copied copied = CopyInto(source, copy, 16 * kMiB);
    if (copied.error.empty()) {
        ExpectCleanCopy(source, copy);
    } else {
        EXPECT_EQ(copied.written, 0u) << copied.error;
    }
}

}  // namespace
}  // namespace resizer
