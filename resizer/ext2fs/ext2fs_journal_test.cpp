// The in-memory replay of ext3 journals written by debugfs (jo, jw, jc) with the recovery flag
// left set: every block read through the replay equals that block of a copy that e2fsck -fy
// recovered, blocks logged twice, revoked or escaped included; an unfinished transaction and a
// log start of 0 change nothing; the source stays byte for byte as it was. Also the journal
// inode of a new journal and the indirect-block arithmetic.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/util/little_endian.h"
#include "resizer/base/bitmap.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/ext2fs/jbd_format.h"
#include "resizer/ext2fs/testing/ext2_images.h"
#include "resizer/fs_types.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::TextOf;
using TestSupport::ShellChecked;
using TestSupport::ToolCommand;

// The block numbers debugfs lists for a file or inode ("/data", "<8>").
std::vector<uint32_t> BlocksOf(const std::string& image, const std::string& file) {
    // debugfs prints its banner on stderr, which is dropped so that the numbers alone reach the
    // parser. A failing debugfs fails the test here but still returns the list, then perhaps
    // empty, so a caller that takes front() relies on the image being readable.
    std::string out;
    EXPECT_EQ(TestSupport::Shell(ToolCommand("debugfs -R 'blocks " + file + "' " +
                                             Testing::Quote(image) + " 2>/dev/null"),
                                 &out),
              0);
    std::istringstream words(out);
    std::vector<uint32_t> blocks;
    uint32_t b = 0;
    // Reading ends at the first word that is not a number, so any message on stdout cuts the list
    // short instead of adding a false block.
    while (words >> b) {
        blocks.push_back(b);
    }
    return blocks;
}

// The physical block of each of the first n logical blocks of the inode, by debugfs's bmap.
std::vector<uint32_t> MapOf(const std::string& image, const std::string& inode, uint32_t n) {
    // All requests go to a single debugfs process through a here-document, one bmap line for each
    // logical block, because starting the tool 1024 times would be slow. The inode is passed in
    // debugfs's own notation, such as "<8>".
    std::string requests;
    for (uint32_t i = 0; i < n; ++i) {
        requests += "bmap " + inode + " " + std::to_string(i) + "\n";
    }
    std::string out;
    TestSupport::Shell(ToolCommand("debugfs -f - " + Testing::Quote(image) +
                                   " 2>/dev/null <<'EOF'\n" + requests + "EOF"),
                       &out);
    std::istringstream lines(out);
    std::string line;
    std::vector<uint32_t> blocks;
    while (std::getline(lines, line)) {
        // With -f debugfs may echo each request among the answers, so a line counts as an answer
        // when it consists of digits alone. An echoed "bmap <8> 3" is passed over, a bare "517" is
        // kept.
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
            blocks.push_back(static_cast<uint32_t>(std::stoul(line)));
        }
    }
    // Callers use the index as the logical block number. One lost answer would shift every later
    // entry, so the count has to be exactly n.
    EXPECT_EQ(blocks.size(), n);
    return blocks;
}

// Fills a sandbox file with random bytes, so that a block read back can hardly match by chance.
// The length is a whole number of file system blocks, since debugfs logs the file block by block:
// 2 blocks of 4096 give 8192 bytes.
std::string WriteContent(const TestSupport::Sandbox& box, const std::string& name, uint32_t blocks,
                         bool escaped, uint32_t kBlockBytes) {
    const std::string path = box.File(name);
    ShellChecked("head -c " + std::to_string(blocks * kBlockBytes) + " /dev/urandom > " +
                 Testing::Quote(path));
    // The four bytes are the jbd magic in its big-endian order. A data block that begins with it
    // must not look like a journal header in the log, so it is logged with those bytes zeroed and
    // a flag in its tag, and a replay has to put them back.
    if (escaped) {
        Testing::PatchBytes(path, 0, {0xC0, 0x3B, 0x39, 0x98});
    }
    return path;
}

// Each case runs with 1 KiB and 4 KiB blocks.
class Ext3JournalTest : public ::testing::TestWithParam<uint32_t> {
protected:
    // debugfs leaves a log holding no committed transaction empty and the file system clean:
    // mark it as needing recovery from the first log block, as a crash would.
    void ForceRecovery() {
        // The first block of inode 8 holds the journal superblock. Its first-log-block field is
        // copied into its start field, because a start of 0 means an empty log and would end the
        // replay before the walk.
        const uint32_t journalSuper = BlocksOf(image, "<8>").front();
        const std::vector<uint8_t> super = BlockOf(image, journalSuper);
        std::vector<uint8_t> word(4);
        jbd::Put(word.data(), 0, jbd::Get(super.data(), jbd::kFirstAt));
        Testing::PatchBytes(image, uint64_t{journalSuper} * kBlockBytes + jbd::kStartAt, word);
        // The ext2 superblock begins at byte 1024 whatever the block size, and its incompatible
        // features stand 96 bytes in. The old byte is read and OR-ed with 0x4, so the other
        // feature bits in it survive.
        const std::vector<uint8_t> incompat = Testing::ReadBytes(image, 1024 + 96, 4);
        Testing::PatchLittleEndian(image, 1024 + 96, incompat[0] | 0x4, 1);
    }

    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mke2fs");
        CORVALEN_REQUIRE_TOOL("debugfs");
        CORVALEN_REQUIRE_TOOL("e2fsck");
        RegisterExt2fsProcessor();
        RegisterExt3fsProcessor();
        // 81920 bytes make 80 data blocks of 1 KiB or 20 of 4 KiB. The cases log the blocks
        // data[0] to data[4], which the check for at least six entries at the end of SetUp covers
        // for both sizes.
        ShellChecked("mkdir -p " + Testing::Quote(box.File("tree")) +
                     " && head -c 81920 /dev/urandom > " + Testing::Quote(box.File("tree/data")));
        // The inode size is fixed at 128 bytes instead of being left to the defaults of the
        // installed mke2fs, and the tree directory is copied in while the file system is made, so
        // no mount is needed.
        image = Testing::MakeExt2(box, "fs.img", 16 << 20,
                                  "-I 128 -b " + std::to_string(kBlockBytes) + " -t ext3 -d " +
                                      Testing::Quote(box.File("tree")));
        data = BlocksOf(image, "/data");
        ASSERT_GE(data.size(), 6u);
    }

    // The processor opened and checked on the image.
    void Open(Ext3fsProcessor& processor) {
        // The disk is kept in the fixture and not in a local, because the processor is handed a
        // raw pointer and goes on reading through it in Replayed after Open has returned.
        ASSERT_NO_THROW(disk = std::make_unique<Testing::ImageDisk>(image));
        processor.SetPlacement(disk->disk.get(), 512, 0, disk->disk->GetLastSector() + 1, nullptr,
                               nullptr, nullptr);
        // The superblock is read first, then the control structures. FAIL leaves this helper and
        // not the test that called it, so a calling test goes on to its own checks after a failed
        // Open.
        try {
            processor.ReadSuperblock();
            processor.ReadControlStructures(0, nullptr);
        } catch (const Common::Error& error) {
            FAIL() << TextOf(error);
        }
    }

    // A transaction logging the first data block left without its commit block, on a file
    // system marked as needing recovery.
    void WriteUncommitted() {
        // The -c option makes debugfs leave out the commit block. ForceRecovery has to come after
        // jc, since closing the journal is what leaves the log marked as empty.
        const std::string a = WriteContent(box, "a", 1, false, kBlockBytes);
        Testing::Debugfs(image, "jo\njw -b " + std::to_string(data[0]) + " -c " + a + "\njc");
        ForceRecovery();
    }

    // The replay finds no committed block: the first data block reads as it is at home.
    void ExpectNothingReplayed() {
        // The expected bytes come straight from the image file, past the processor. Both checks
        // matter: the map must hold no entry, and a read through the replay must fall back to the
        // home block.
        const std::vector<uint8_t> home = BlockOf(image, data[0]);
        Ext3fsProcessor processor;
        Open(processor);
        EXPECT_EQ(processor.replayMap.SortedCount(), 0u);
        EXPECT_EQ(Replayed(processor, data[0]), home);
    }

    std::vector<uint8_t> Replayed(Ext3fsProcessor& processor, uint32_t block) {
        // The buffer holds exactly one block and dies with this call, so its bytes are copied into
        // the vector that is returned.
        SectorBuffer buffer(kBlockBytes, 512);
        processor.ReadBlocksReplayed(block, 1, buffer.Data());
        return std::vector<uint8_t>(buffer.Data(), buffer.Data() + kBlockBytes);
    }

    std::vector<uint8_t> BlockOf(const std::string& path, uint32_t block) {
        return Testing::ReadBytes(path, uint64_t{block} * kBlockBytes, kBlockBytes);
    }

    // gtest sets the parameter before it constructs the fixture, so the member initialiser can
    // read it. The helpers and the byte offsets of every case depend on this value.
    const uint32_t kBlockBytes = GetParam();
    // Members are destroyed in reverse order: the disk is closed before the sandbox that holds its
    // image file goes away. Keep box declared ahead of disk.
    TestSupport::Sandbox box;
    std::string image;
    std::vector<uint32_t> data;
    std::unique_ptr<Testing::ImageDisk> disk;
};

// The expected result per block: data[0] was logged from a and then from b, so b wins; data[1] has
// the second block of a; data[2] was logged and then revoked, so it keeps its home content;
// data[3] has e with its first four bytes restored; data[4] was never committed and stays as it
// was.
TEST_P(Ext3JournalTest, ReplayedReadsEqualWhatE2fsckRecovers) {
    const std::string a = WriteContent(box, "a", 2, false, kBlockBytes);
    const std::string b = WriteContent(box, "b", 1, false, kBlockBytes);
    const std::string c = WriteContent(box, "c", 1, false, kBlockBytes);
    const std::string e = WriteContent(box, "e", 1, true, kBlockBytes);
    const std::string u = WriteContent(box, "u", 1, false, kBlockBytes);
    const auto n = [&](size_t i) { return std::to_string(data[i]); };
    Testing::Debugfs(
        image,
        "jo\n"
        "jw -b " +
            n(0) + "," + n(1) + " " + a + "\n" +                                   // logged twice
            "jw -b " + n(0) + " " + b + "\n" + "jw -b " + n(2) + " " + c + "\n" +  // then revoked
            "jw -r " + n(2) + " " + c + "\n" + "jw -b " + n(3) + " " + e + "\n" +  // escaped
            "jw -b " + n(4) + " -c " + u + "\n" +  // never committed
            "jc");
    // debugfs writes to the log and not to the home blocks, so these two reads still give the
    // content from before the transactions.
    const std::vector<uint8_t> home2 = BlockOf(image, data[2]);
    const std::vector<uint8_t> home4 = BlockOf(image, data[4]);
    // The checksum is taken after the last debugfs write, so a difference at the end can come from
    // the processor alone. e2fsck works on a copy for the same reason.
    const std::string before = Testing::Md5Of(image);
    const std::string recovered = box.File("recovered.img");
    ShellChecked("cp " + Testing::Quote(image) + " " + Testing::Quote(recovered));
    std::string out;
    // The exit status is not checked, because e2fsck returns a nonzero status when it has
    // corrected something, as a recovery may do.
    TestSupport::Shell(ToolCommand("e2fsck -fy " + Testing::Quote(recovered) + " 2>&1"), &out);

    Ext3fsProcessor processor;
    Open(processor);
    // Without an entry in the map the comparisons below would test plain reads, so the case stops
    // here if nothing was replayed.
    ASSERT_GT(processor.replayMap.SortedCount(), 0u);
    EXPECT_EQ(Replayed(processor, data[0]), BlockOf(b, 0));
    EXPECT_EQ(Replayed(processor, data[1]), BlockOf(a, 1));
    EXPECT_EQ(Replayed(processor, data[2]), home2);
    EXPECT_EQ(Replayed(processor, data[3]), BlockOf(e, 0));
    EXPECT_EQ(Replayed(processor, data[4]), home4);

    // Every block outside the journal and the superblock, which e2fsck rewrites, reads as the
    // recovered copy has it.
    std::vector<bool> skip(processor.blockCount, false);
    for (const uint32_t j : BlocksOf(image, "<8>")) {
        skip[j] = true;
    }
    // The superblock lies at byte 1024: that is block 1 with 1 KiB blocks and inside block 0 with
    // 4 KiB blocks.
    skip[kBlockBytes == 1024 ? 1 : 0] = true;
    uint32_t differences = 0;
    for (uint32_t block = 0; block < processor.blockCount; ++block) {
        // The counter is the last operand, so it rises for each differing block and for no other.
        // The first ten are reported one by one and the total is checked after the loop.
        if (!skip[block] && Replayed(processor, block) != BlockOf(recovered, block) &&
            differences++ < 10) {
            ADD_FAILURE() << "block " << block << " differs from the recovered copy";
        }
    }
    EXPECT_EQ(differences, 0u);
    EXPECT_EQ(Testing::Md5Of(image), before) << "the replay wrote to its source";
}

// The transaction in this log is committed and would be replayed if the start word still pointed
// at it. Four zero bytes read as 0 in either byte order, so the word needs no jbd::Put.
TEST_P(Ext3JournalTest, LogStartZeroReplaysNothing) {
    const std::string a = WriteContent(box, "a", 1, false, kBlockBytes);
    Testing::Debugfs(image, "jo\njw -b " + std::to_string(data[0]) + " " + a + "\njc");
    // The journal superblock is the first block of inode 8; its start word goes to 0.
    const uint32_t journalSuper = BlocksOf(image, "<8>").front();
    Testing::PatchBytes(image, uint64_t{journalSuper} * kBlockBytes + jbd::kStartAt, {0, 0, 0, 0});
    ExpectNothingReplayed();
}

TEST_P(Ext3JournalTest, OnlyUnfinishedTransactionChangesNothing) {
    WriteUncommitted();
    ExpectNothingReplayed();
}

// A log whose every block carries the expected sequence and that never commits: the walk ends
// after one pass over the log area.
TEST_P(Ext3JournalTest, LogWithoutCommitEndsAfterOnePass) {
    WriteUncommitted();
    // MapOf is used instead of BlocksOf because the log is walked by logical block: journal[i]
    // must be the physical home of log block i, wherever that lies on the disk.
    const std::vector<uint32_t> journal = MapOf(image, "<8>", 1024);
    ASSERT_EQ(journal.size(), 1024u);
    const std::vector<uint8_t> super = BlockOf(image, journal[0]);
    const uint32_t sequence = jbd::Get(super.data(), jbd::kFirstSequenceAt);
    const uint32_t first = jbd::Get(super.data(), jbd::kFirstAt);
    // A revoke block that names no block: its count is in bytes and covers the header itself, 12
    // bytes of common header and 4 of count, which makes 16. Magic and sequence are those the walk
    // expects, so no block gives it a reason to stop.
    std::vector<uint8_t> revoke(kBlockBytes, 0);
    jbd::Put(revoke.data(), jbd::kMagicAt, jbd::kMagic);
    jbd::Put(revoke.data(), jbd::kBlockTypeAt, jbd::kRevoke);
    jbd::Put(revoke.data(), jbd::kSequenceAt, sequence);
    jbd::Put(revoke.data(), jbd::kRevokeCountAt, 16);
    // The fill starts at the first log block, which leaves the journal superblock in block 0 alone
    // and overwrites the descriptor from WriteUncommitted. At the last block the walk wraps to the
    // first and finds a matching block again, so it needs its own bound to end.
    for (size_t i = first; i < journal.size(); ++i) {
        Testing::PatchBytes(image, uint64_t{journal[i]} * kBlockBytes, revoke);
    }
    Ext3fsProcessor processor;
    Open(processor);
    EXPECT_EQ(processor.replayMap.SortedCount(), 0u);
}

// The journal superblock must describe a journal of this file system.
TEST_P(Ext3JournalTest, ForeignJournalSuperblockIsUnfinishedTransactions) {
    const std::string a = WriteContent(box, "a", 1, false, kBlockBytes);
    Testing::Debugfs(image, "jo\njw -b " + std::to_string(data[0]) + " " + a + "\njc");
    const uint32_t journalSuper = BlocksOf(image, "<8>").front();
    // One field is wrong in each round: a block size twice that of the file system (2048 for
    // 1024), two users, a log that would begin on the journal superblock itself, an incompatible
    // feature bit, and a header of descriptor type where a superblock belongs.
    const struct {
        size_t at;
        uint32_t value;
    } patches[] = {{jbd::kBlockSizeAt, kBlockBytes * 2},
                   {jbd::kUsersAt, 2},
                   {jbd::kFirstAt, 0},
                   {jbd::kFeatureIncompatAt, 0x2},
                   {jbd::kBlockTypeAt, jbd::kDescriptor}};
    const std::string pristine = box.File("pristine.img");
    ShellChecked("cp " + Testing::Quote(image) + " " + Testing::Quote(pristine));
    for (const auto& patch : patches) {
        // The image is restored before each patch, so that the fields are tested one at a time,
        // and the disk is opened after the patch is in place.
        ShellChecked("cp " + Testing::Quote(pristine) + " " + Testing::Quote(image));
        std::vector<uint8_t> word(4);
        // Journal fields are big-endian, unlike the little-endian ext2 superblock, so the value
        // goes through jbd::Put and not through a little-endian helper.
        jbd::Put(word.data(), 0, patch.value);
        Testing::PatchBytes(image, uint64_t{journalSuper} * kBlockBytes + patch.at, word);
        Testing::ImageDisk d(image);
        PartitionParameters record = d.Record();
        const Common::Error error = CheckFileSystem(record);
        // All five patches must end in the same error code. The printed offset tells which field
        // was let through.
        EXPECT_EQ(error.GetCode(), 0x7001eu) << patch.at << " " << TextOf(error);
    }
}

// A transaction that logged the superblock: a copy of this file system hands over its free
// counts and label; one describing another layout is refused.
TEST_P(Ext3JournalTest, LoggedSuperblockIsTakenOverOrRefused) {
    // Block number and offset together name byte 1024: block 1 at offset 0 with 1 KiB blocks,
    // block 0 at offset 1024 with 4 KiB blocks. The log takes whole blocks, so the edits are made
    // inside a copy of the full block.
    const uint32_t superBlock = kBlockBytes == 1024 ? 1 : 0;
    const uint64_t offset = kBlockBytes == 1024 ? 0 : 1024;
    const std::vector<uint8_t> home = BlockOf(image, superBlock);
    std::vector<uint8_t> logged = home;
    // The literal has 12 letters, three written zeros and its closing zero: exactly the 16 bytes
    // copied. The zeros also end the string when the label is compared below.
    std::memcpy(&logged[offset + 120], "logged-label\0\0\0", 16);
    little_endian::PutLe32(&logged[offset + 12], 1234);  // free blocks
    const std::string pristine = box.File("pristine.img");
    ShellChecked("cp " + Testing::Quote(image) + " " + Testing::Quote(pristine));
    const std::string file = box.File("super");
    TestSupport::WriteFile(file, std::string(logged.begin(), logged.end()));
    Testing::Debugfs(image, "jo\njw -b " + std::to_string(superBlock) + " " + file + "\njc");
    {
        // The reading steps are called one by one and end with ReplayJournal, so the label and the
        // free count are looked at right after the replay, before any later step could touch them.
        Ext3fsProcessor processor;
        Testing::ImageDisk d(image);
        processor.SetPlacement(d.disk.get(), 512, 0, d.disk->GetLastSector() + 1, nullptr, nullptr,
                               nullptr);
        processor.ReadSuperblock();
        processor.ReadGroupDescriptors();
        processor.MarkGroupMetadata();
        processor.ReplayJournal();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(processor.volumeLabel)),
                  "logged-label");
        EXPECT_EQ(processor.freeBlocks, 1234u);
    }

    // Back to the image without a log entry, so that the second transaction is the only one in the
    // journal. The buffer still carries the label and free count from above; the group size is
    // what is new.
    ShellChecked("cp " + Testing::Quote(pristine) + " " + Testing::Quote(image));
    little_endian::PutLe32(&logged[offset + 32], 4096);  // blocks per group
    TestSupport::WriteFile(file, std::string(logged.begin(), logged.end()));
    Testing::Debugfs(image, "jo\njw -b " + std::to_string(superBlock) + " " + file + "\njc");
    Testing::ImageDisk d(image);
    PartitionParameters record = d.Record();
    const Common::Error error = CheckFileSystem(record);
    EXPECT_EQ(error.GetCode(), 0x7001eu) << TextOf(error);
}

// A transaction whose descriptor stands in the last journal block: its data block is the first
// log block, its commit the next.
TEST_P(Ext3JournalTest, LogWalkWrapsToTheFirstLogBlock) {
    const std::string a = WriteContent(box, "a", 1, false, kBlockBytes);
    Testing::Debugfs(image, "jo\njw -b " + std::to_string(data[0]) + " " + a + "\njc");
    const std::vector<uint32_t> journal = MapOf(image, "<8>", 1024);
    ASSERT_EQ(journal.size(), 1024u);
    const std::vector<uint8_t> super = BlockOf(image, journal[0]);
    // debugfs put the transaction at the start of the log: descriptor, data and commit at first,
    // first + 1 and first + 2. With 1024 journal blocks the last one is 1023.
    const uint32_t first = jbd::Get(super.data(), jbd::kFirstAt);
    const uint32_t last = jbd::Get(super.data(), jbd::kMaxLenAt) - 1;
    ASSERT_EQ(last, 1023u);
    // All three blocks are read before any is written, because the new places overlap the old
    // ones: the data goes where the descriptor was and the commit where the data was.
    const std::vector<uint8_t> descriptor = BlockOf(image, journal[first]);
    const std::vector<uint8_t> logged = BlockOf(image, journal[first + 1]);
    const std::vector<uint8_t> commit = BlockOf(image, journal[first + 2]);
    ASSERT_EQ(jbd::Get(descriptor.data(), jbd::kBlockTypeAt), jbd::kDescriptor);
    ASSERT_EQ(jbd::Get(commit.data(), jbd::kBlockTypeAt), jbd::kCommit);
    Testing::PatchBytes(image, uint64_t{journal[last]} * kBlockBytes, descriptor);
    Testing::PatchBytes(image, uint64_t{journal[first]} * kBlockBytes, logged);
    Testing::PatchBytes(image, uint64_t{journal[first + 1]} * kBlockBytes, commit);
    // The old commit block is cleared, so that no journal header follows the moved commit and the
    // log ends there. The start word then points at the last block, from which the walk has to
    // wrap to find its data.
    Testing::PatchBytes(image, uint64_t{journal[first + 2]} * kBlockBytes,
                        std::vector<uint8_t>(kBlockBytes, 0));
    std::vector<uint8_t> word(4);
    jbd::Put(word.data(), 0, last);
    Testing::PatchBytes(image, uint64_t{journal[0]} * kBlockBytes + jbd::kStartAt, word);
    Ext3fsProcessor processor;
    Open(processor);
    ASSERT_EQ(processor.replayMap.SortedCount(), 1u);
    EXPECT_EQ(Replayed(processor, data[0]), BlockOf(a, 0));
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, Ext3JournalTest, ::testing::Values(1024u, 4096u));

// A real ext3 left mounted when its system was reset (tests/fixtures/ext3-dirty): the replayed
// file system is the one e2fsck recovers, block for block, and checks with e2fsck's counts.
TEST(Ext3DirtyFixtureTest, ReplayOfAKernelJournalEqualsE2fsckRecovery) {
    CORVALEN_REQUIRE_TOOL("e2fsck");
    RegisterExt2fsProcessor();
    RegisterExt3fsProcessor();
    TestSupport::Sandbox box;
    const Testing::DirtyExt3 dirty = Testing::UnpackDirtyExt3(box);
    const std::string& image = dirty.image;
    const std::string& recovered = dirty.recovered;
    const Testing::FsckCounts fsck = Testing::RunFsck(recovered);
    // The recovered copy must already be clean: its counts are the reference for the processor,
    // and they would mean little if e2fsck still had something to repair.
    ASSERT_EQ(fsck.status, 0) << fsck.output;
    const std::string before = Testing::Md5Of(image);

    Testing::ImageDisk disk(image);
    Ext3fsProcessor processor;
    processor.SetPlacement(disk.disk.get(), 512, 0, disk.disk->GetLastSector() + 1, nullptr,
                           nullptr, nullptr);
    try {
        processor.ReadSuperblock();
        processor.ReadControlStructures(0, nullptr);
    } catch (const Common::Error& error) {
        FAIL() << TextOf(error);
    }
    ASSERT_GT(processor.replayMap.SortedCount(), 0u);
    std::vector<bool> skip(processor.blockCount, false);
    for (const uint32_t j : BlocksOf(image, "<8>")) {
        skip[j] = true;
    }
    // This fixture has 1 KiB blocks, so its superblock is block 1 and the sizes below are fixed at
    // 1024.
    skip[1] = true;
    SectorBuffer buffer(1024, 512);
    uint32_t differences = 0;
    for (uint32_t block = 0; block < processor.blockCount; ++block) {
        processor.ReadBlocksReplayed(block, 1, buffer.Data());
        const std::vector<uint8_t> replayed(buffer.Data(), buffer.Data() + 1024);
        if (!skip[block] &&
            replayed != Testing::ReadBytes(recovered, uint64_t{block} * 1024, 1024) &&
            differences++ < 10) {
            ADD_FAILURE() << "block " << block << " differs from the recovered copy";
        }
    }
    EXPECT_EQ(differences, 0u);
    EXPECT_EQ(processor.fileCount, fsck.Of("regular files"));
    EXPECT_EQ(processor.directoryCount, fsck.Of("directories"));
    // e2fsck words its summary in the singular for a count of one, so both spellings are looked up
    // and added.
    EXPECT_EQ(processor.hardLinkCount, fsck.Of("links") + fsck.Of("link"));
    EXPECT_EQ(processor.symLinkCount, fsck.Of("symbolic links") + fsck.Of("symbolic link"));
    const Testing::DumpedImage dumped = Testing::Dump(recovered);
    EXPECT_EQ(processor.freeBlocks, dumped.freeBlocks);
    EXPECT_EQ(processor.freeInodes, dumped.freeInodes);

    // The bitmap after the check: the recovered bitmaps less the later groups' copies.
    Bitmap bitmap;
    try {
        processor.GetBitmap(bitmap);
    } catch (const Common::Error& error) {
        FAIL() << TextOf(error);
    }
    EXPECT_EQ(Testing::ExpectCopyBitmap(bitmap, dumped), 0u);
    EXPECT_EQ(Testing::Md5Of(image), before) << "the replay wrote to its source";
}

// With 256 addresses, 12 blocks are direct and one indirect block serves 256 more, up to 268.
// Block 269 needs a double indirect block and one below it: 269 + 3 = 272. For 1024, 756 blocks
// lie past 268 and need three below the double one: 1 + 1 + 3 = 5. The double level ends at 65804,
// after which a triple one adds three at once.
TEST(Ext2JournalArithmeticTest, BlocksWithIndirectCountsEveryLevel) {
    Ext2fsProcessor processor;
    processor.addressesPerBlock = 256;
    const struct {
        uint32_t n;
        uint32_t total;
    } cases[] = {{0, 0},
                 {12, 12},
                 {13, 14},
                 {268, 269},
                 {269, 272},
                 {1024, 1029},
                 {65804, 65804 + 258},
                 {65805, 65805 + 261}};
    for (const auto& c : cases) {
        EXPECT_EQ(processor.BlocksWithIndirect(c.n), c.total) << c.n;
    }
    // With one address per block the inode reaches 12 + 1 + 1 + 1 = 15 blocks, so 100 cannot be
    // mapped and must raise an error.
    processor.addressesPerBlock = 1;
    EXPECT_THROW((void)processor.BlocksWithIndirect(100), Common::Error);
}

TEST(Ext2JournalInodeTest, NewJournalInodeNamesItsBlocks) {
    Ext2fsProcessor processor;
    processor.addressesPerBlock = 256;
    processor.sectorSize = 512;
    processor.blockSize = 2;
    processor.journalDataBlocks = 1024;
    processor.journalTotalBlocks = processor.BlocksWithIndirect(1024);
    processor.superblock.SetU32(roziri_ext2::Superblock::kLastCheck, 12345);
    roziri_ext2::InodeRecord inode;
    // The block list is still empty here while 1029 blocks are needed, and this must be refused.
    // The list filled next runs from 5000 to 6028.
    EXPECT_THROW(processor.BuildJournalInode(inode), Common::Error);
    for (uint32_t i = 0; i < processor.journalTotalBlocks; ++i) {
        processor.journalBlockList.push_back(5000 + i);
    }
    processor.BuildJournalInode(inode);
    // 0x8180 is a regular file with read and write for its owner alone.
    EXPECT_EQ(inode.mode(), 0x8180);
    EXPECT_EQ(inode.links_count(), 1);
    EXPECT_EQ(inode.size_low(), 1024u * 1024);
    EXPECT_EQ(inode.mtime(), 12345u);
    // The block count of an inode is in 512-byte units and includes the indirect blocks: 1029
    // blocks of 1 KiB are 2058.
    EXPECT_EQ(inode.blocks(), 1029u * 2);
    EXPECT_EQ(inode.block(0), 5005u);  // after the five indirect blocks
    EXPECT_EQ(inode.block(11), 5016u);
    // Slot 12 is the single indirect block and slot 13 the double one, which was given the first
    // number of the list. Slot 14, the triple one, stays 0 because 1024 blocks do not reach it.
    EXPECT_EQ(inode.block(12), 5001u);
    EXPECT_EQ(inode.block(13), 5000u);
    EXPECT_EQ(inode.block(14), 0u);
    EXPECT_EQ(processor.superblock.U8(roziri_ext2::Superblock::kJournalBackupType), 1);
    // The superblock keeps a copy of the journal inode's block slots, so word 12 equals slot 12 of
    // the inode. Word 16, after the 15 slots and one more word, holds the size in bytes.
    EXPECT_EQ(processor.superblock.U32(roziri_ext2::Superblock::kJournalBlocks + 12 * 4), 5001u);
    EXPECT_EQ(processor.superblock.U32(roziri_ext2::Superblock::kJournalBlocks + 16 * 4),
              1024u * 1024);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
