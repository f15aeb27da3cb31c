// The overlay read over the guest-made JFS content (tests/fixtures/jfs-content): journal data
// that replay_info entries name is laid over the blocks the check reads, the image stays as it
// was; the backward reader of journal data; the free-list rebuild of directory pages and roots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_processor.h"
#include "resizer/jfs/jfs_writers.h"
#include "resizer/jfs/testing/jfs_images.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::TextOf;

constexpr uint64_t kBlock = 4096;

class JfsOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterJFSProcessor();
        image = Testing::UnpackJfsContent(box, "content.img");
        Testing::OpenedJfs opened(image);
        opened.processor.ReadControlStructures(0, nullptr);
        journalBlock = opened.processor.journalBlock;
        journalPages = opened.processor.journalBlocks;
        for (const auto& [first, address] : opened.processor.ExtentByInode) {
            const std::vector<uint8_t> bytes = Testing::ReadBytes(image, address * kBlock, 16384);
            for (uint32_t i = 0; i < 32; ++i) {
                const jfs::InodeView inode{bytes.data() + i * 512};
                const uint32_t type = inode.mode() & jfs::kModeTypeMask;
                if (inode.links() == 0 || inode.number() < 4) {
                    continue;
                }
                if (type == jfs::kModeSymlink && inode.size() > 128 && slowLink == 0) {
                    slowLink = address * kBlock + i * 512;
                }
                if (type == jfs::kModeDirectory && inode.nextIndex() > 800) {
                    bigDir = address * kBlock + i * 512;
                }
            }
        }
        ASSERT_NE(slowLink, 0u);
        ASSERT_NE(bigDir, 0u);
    }

    // Puts the bytes into the journal so that they end at the page's offset; answers the
    // journal address of their end.
    uint32_t PutInJournal(uint32_t page, uint32_t offset, const std::vector<uint8_t>& bytes) {
        Testing::PatchBytes(image, journalBlock * kBlock + page * kBlock + offset - bytes.size(),
                            bytes);
        return page * 4096 + offset;
    }

    TestSupport::Sandbox box;
    std::string image;
    uint64_t journalBlock = 0;
    uint32_t journalPages = 0;
    uint64_t slowLink = 0;
    uint64_t bigDir = 0;
};

TEST_F(JfsOverlayTest, CheckSeesTheOverlaidInodeAndWritesNothing) {
    std::vector<uint8_t> inode = Testing::ReadBytes(image, slowLink, 512);
    std::vector<uint8_t> broken = inode;
    broken[240] = 0;  // a slow symlink without its tree root
    const uint32_t block = static_cast<uint32_t>(slowLink / kBlock);
    const auto offset = static_cast<uint32_t>(slowLink % kBlock);
    const replay_info entry{block, PutInJournal(5, 8 + 512, broken), 512, 0x0001, offset};
    const std::string before = Testing::Md5Of(image);
    {
        Testing::OpenedJfs opened(image);
        opened.processor.ReplayInfoMap[{block, offset}] = entry;
        EXPECT_EQ(Testing::CheckFailure(opened.processor), "I-node corrupted");
    }
    EXPECT_EQ(Testing::Md5Of(image), before);

    // The other way round: the damage on disk, the journal holding the sound inode.
    Testing::PatchBytes(image, slowLink + 240, std::vector<uint8_t>{0});
    const replay_info sound{block, PutInJournal(6, 8 + 512, inode), 512, 0x0001, offset};
    Testing::OpenedJfs opened(image);
    EXPECT_EQ(Testing::CheckFailure(opened.processor), "I-node corrupted");
    opened.processor.ReplayInfoMap[{block, offset}] = sound;
    EXPECT_EQ(Testing::CheckFailure(opened.processor), "");
}

TEST_F(JfsOverlayTest, JournalDataIsReadBackwardsAcrossPages) {
    std::vector<uint8_t> words(400);
    for (size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    // 40 bytes at the start of page 3's records, 360 at the end of page 2's.
    PutInJournal(3, 8 + 40, {words.begin() + 360, words.end()});
    PutInJournal(2, 4088, {words.begin(), words.begin() + 360});
    Testing::OpenedJfs opened(image);
    uint32_t page = 3;
    uint32_t offset = 8 + 40;
    std::vector<uint8_t> out(400);
    opened.processor.ReadJournalBackwards(100, page, offset, out.data());
    EXPECT_EQ(out, words);
    EXPECT_EQ(page, 2u);
    EXPECT_EQ(offset, 4088u - 360);

    // From page 2 the records continue on the journal's last page.
    PutInJournal(journalPages - 1, 4088, {words.begin(), words.begin() + 360});
    PutInJournal(2, 8 + 40, {words.begin() + 360, words.end()});
    page = 2;
    offset = 8 + 40;
    opened.processor.ReadJournalBackwards(100, page, offset, out.data());
    EXPECT_EQ(out, words);
    EXPECT_EQ(page, journalPages - 1);

    for (const auto& [words_, offset_] :
         {std::pair<uint32_t, uint32_t>{1, 8}, std::pair<uint32_t, uint32_t>{1031, 48}}) {
        page = 3;
        offset = offset_;
        try {
            opened.processor.ReadJournalBackwards(words_, page, offset, out.data());
            ADD_FAILURE() << words_ << " words before " << offset_;
        } catch (const Common::Error& error) {
            EXPECT_EQ(TextOf(error), "Log replay: invalid log record");
        }
    }
}

// A directory page's free list as the kernel keeps it for a page that only grew: every slot
// not named by the sorted table or a continuation, in ascending order.
TEST_F(JfsOverlayTest, DirectoryPageRepairRebuildsTheFreeList) {
    const std::vector<uint8_t> root = Testing::ReadBytes(image, bigDir + 224, 288);
    const jfs::Extent child = jfs::ExtentAt(root.data() + root[24] * 32);
    std::vector<uint8_t> page = Testing::ReadBytes(image, child.address * kBlock, kBlock);
    Testing::OpenedJfs opened(image);
    std::vector<uint8_t> repaired = page;
    repaired[18] = 0;
    repaired[19] = 0xFF;
    opened.processor.RepairDirectoryPage(repaired.data(), false);
    EXPECT_EQ(repaired[18], page[18]);
    // The same free slots, in ascending order.
    std::vector<int> kernel;
    std::vector<int> ours;
    for (int s = static_cast<int8_t>(page[19]); s != -1 && kernel.size() < 200;
         s = static_cast<int8_t>(page[s * 32])) {
        kernel.push_back(s);
    }
    for (int s = static_cast<int8_t>(repaired[19]); s != -1 && ours.size() < 200;
         s = static_cast<int8_t>(repaired[s * 32])) {
        ours.push_back(s);
    }
    std::sort(kernel.begin(), kernel.end());
    EXPECT_EQ(ours, kernel);

    // A continuation that names a slot already taken.
    std::vector<uint8_t> chained = page;
    const uint8_t entry = page[page[21] * 32];
    const int nextAt = (page[16] & jfs::kTreeLeaf) != 0 ? 4 : 8;
    chained[entry * 32 + nextAt] = page[page[21] * 32 + 1];
    uint64_t entryTag = 0;
    try {
        opened.processor.RepairDirectoryPage(chained.data(), false);
        ADD_FAILURE() << "a slot taken twice";
    } catch (const Common::Error& error) {
        EXPECT_EQ(TextOf(error), "invalid dir entry");
        entryTag = error.GetTag();
    }
    // Another fault than the new inode map's misplaced table, so another site tag.
    std::vector<uint8_t> pages(2 * jfs::kPageBytes);
    try {
        jfs::BuildNewInodeMap(pages.data(), jfs::kFileset, 128 * 8192, 8192, 4, 4096);
        ADD_FAILURE() << "an inode table past group 127";
    } catch (const Common::Error& error) {
        EXPECT_NE(error.GetTag(), entryTag);
    }
}

// An overlay of a new directory root repairs the root of the inode whose bytes it laid, not
// the place where its data ends.
TEST_F(JfsOverlayTest, NewRootOverlayRepairsThatInodesRoot) {
    const std::vector<uint8_t> inode = Testing::ReadBytes(image, bigDir, 512);
    const uint32_t block = static_cast<uint32_t>(bigDir / kBlock);
    const auto offset = static_cast<uint32_t>(bigDir % kBlock);
    // The journal's copy of the inode has lost its root's free count.
    std::vector<uint8_t> logged = inode;
    logged[224 + 18] = 0x55;
    const replay_info entry{block, PutInJournal(4, 8 + 512, logged), 512, kSubtypeNewDtreeRoot,
                            offset};
    Testing::OpenedJfs opened(image);
    opened.processor.ReplayInfoMap[{block, offset}] = entry;
    SectorBuffer buffer(kBlock, 512);
    opened.processor.OverlayRead(block, 1, buffer.Data());
    const std::vector<uint8_t> read(buffer.Data(), buffer.Data() + kBlock);
    EXPECT_EQ(read[offset + 224 + 18], inode[224 + 18]);
    EXPECT_EQ(read[offset + 224 + 19], inode[224 + 19]);
    // Everything else is the journal's copy: the inode as it was, and its neighbours untouched.
    EXPECT_TRUE(std::equal(inode.begin(), inode.end(), read.begin() + offset));
    const std::vector<uint8_t> disk = Testing::ReadBytes(image, block * kBlock, kBlock);
    EXPECT_TRUE(std::equal(disk.begin(), disk.begin() + offset, read.begin()));
    EXPECT_TRUE(std::equal(disk.begin() + offset + 512, disk.end(), read.begin() + offset + 512));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
