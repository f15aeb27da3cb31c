// The journal replay over journals written by the test into a fresh mkfs.jfs aggregate left
// "mounted": where the scan starts and stops, which records count, the record types and lengths
// it refuses, and what check mode and repair mode leave behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_processor.h"
#include "resizer/jfs/testing/jfs_images.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

constexpr uint64_t kBlock = 4096;

// Records written forward from page 2, each its data and then its 36-byte descriptor, running on
// over page ends past the 16 bytes of trailer and header.
class Journal {
public:
    explicit Journal(uint32_t pages) : pages_(pages), bytes_(uint64_t{pages} * 4096) {}

    // The header and trailer of the page where the descriptor ends get the offset just past it. A
    // later record on that page overwrites them, so they mark the end of its last record: a lone
    // sync point, 36 bytes from offset 8, leaves 44.
    void Add(const std::vector<uint8_t>& data, const std::vector<uint8_t>& descriptor) {
        Put(data);
        Put(descriptor);
        jfs::PutLe16(&bytes_[page_ * 4096 + 6], static_cast<uint16_t>(offset_));
        jfs::PutLe16(&bytes_[page_ * 4096 + 4094], static_cast<uint16_t>(offset_));
    }
    // The journal address where the next record starts.
    [[nodiscard]] uint32_t Position() const { return page_ * 4096 + offset_; }
    // The page after the last record gets the next sequence number but no record.
    void OpenEmptyPage() { emptyPage_ = true; }

    // Pages 2 on into the image's journal; unused pages keep sequence 0 and no record.
    void Write(const std::string& image, uint64_t journalByte) {
        // Sequence numbers rise by one per page up to this one, which makes it the newest. With
        // records ending on page 3 and an empty page opened, pages 2 to 4 carry 102 to 104.
        const uint32_t last = page_ + (emptyPage_ ? 1 : 0);
        for (uint32_t p = 2; p < pages_; ++p) {
            uint8_t* at = &bytes_[uint64_t{p} * 4096];
            const uint32_t sequence = p <= last ? 100 + p : 0;
            jfs::PutLe32(at, sequence);
            jfs::PutLe32(at + 4088, sequence);
            // Offset 8 is the end of the bare page header, so a reader finds no record on these
            // pages.
            if (p > page_) {
                jfs::PutLe16(at + 6, 8);
                jfs::PutLe16(at + 4094, 8);
            }
        }
        // Pages 0 and 1 are left out, which keeps the journal superblock in page 1 as mkfs.jfs
        // wrote it.
        Testing::PatchBytes(image, journalByte + 2 * 4096,
                            std::vector<uint8_t>{bytes_.begin() + 2 * 4096, bytes_.end()});
    }

private:
    // The page turns only when another byte is waiting, so a record ending exactly at 4088 leaves
    // the position on its own page. Nothing looks for the journal's end: the records must fit in
    // pages_ pages.
    void Put(const std::vector<uint8_t>& data) {
        for (const uint8_t b : data) {
            if (offset_ == 4088) {
                ++page_;
                offset_ = 8;
            }
            bytes_[uint64_t{page_} * 4096 + offset_++] = b;
        }
    }

    uint32_t pages_;
    std::vector<uint8_t> bytes_;
    uint32_t page_ = 2;
    uint32_t offset_ = 8;
    bool emptyPage_ = false;
};

struct Fields {
    uint32_t transaction = 0;
    uint32_t backChain = 0;
    uint16_t type = 0;
    uint16_t length = 0;
    uint32_t fileset = 0;
    uint32_t inode = 0;
    uint16_t subtype = 0;
    uint16_t lineSize = 0;
    uint32_t extentLength = 0;
    uint32_t extentAddress = 0;
};

// Bytes 12 to 15 and 31 stay zero. The extent length takes three bytes, low byte first, so only
// its lower 24 bits are kept.
std::vector<uint8_t> Descriptor(const Fields& f) {
    std::vector<uint8_t> d(36);
    jfs::PutLe32(&d[0], f.transaction);
    jfs::PutLe32(&d[4], f.backChain);
    jfs::PutLe16(&d[8], f.type);
    jfs::PutLe16(&d[10], f.length);
    jfs::PutLe32(&d[16], f.fileset);
    jfs::PutLe32(&d[20], f.inode);
    jfs::PutLe16(&d[24], f.subtype);
    jfs::PutLe16(&d[26], f.lineSize);
    d[28] = static_cast<uint8_t>(f.extentLength);
    d[29] = static_cast<uint8_t>(f.extentLength >> 8);
    d[30] = static_cast<uint8_t>(f.extentLength >> 16);
    jfs::PutLe32(&d[32], f.extentAddress);
    return d;
}

// The changed time word of the root directory's inode that the redo record carries.
constexpr uint32_t kTimeAt = 72;
constexpr uint32_t kReplayedTime = 0x5A5A5A5A;

// The members are public because the case lambdas use them through a JfsReplayTest reference, and
// a class derived by TEST_F may not reach protected members through its base type.
class JfsReplayTest : public ::testing::Test {
public:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.jfs");
        RegisterJFSProcessor();
        image = Testing::MakeJfs(box, "replay.img", 16 << 20);
        Testing::OpenedJfs opened(image);
        table = opened.processor.inodeTableBlock;
        journalByte = uint64_t{opened.processor.journalBlock} * kBlock;
        pages = opened.processor.journalBlocks;
        rootInode = Testing::ReadBytes(image, table * kBlock + 2 * 512, 512);
    }

    // The address at byte 16 stays 0 as well, so the scan ends at this record and needs nothing
    // older.
    void SyncPoint(Journal& journal) const {
        journal.Add({}, Descriptor({.type = jfs::kLogSyncPoint}));
    }
    // The root directory's base line with a new time, as the kernel logs it: an inode record
    // under the inode-map file's inode, line 8 of the table's first page (slot 2, line 0).
    void RootInodeRecord(Journal& journal, uint32_t transaction) const {
        std::vector<uint8_t> data(rootInode.begin(), rootInode.begin() + 128);
        jfs::PutLe32(&data[kTimeAt], kReplayedTime);
        data.insert(data.end(), {8, 0, 1, 0});
        journal.Add(data, Descriptor({.transaction = transaction,
                                      .type = jfs::kLogRedoPage,
                                      .length = 132,
                                      .fileset = 1,
                                      .inode = 16,
                                      .subtype = jfs::kPageInode,
                                      .lineSize = 7,
                                      .extentLength = 1,
                                      .extentAddress = table}));
    }
    // A redo record is applied only if a commit with the same transaction number follows it in the
    // journal.
    void Commit(Journal& journal, uint32_t transaction) const {
        journal.Add({}, Descriptor({.transaction = transaction, .type = jfs::kLogCommit}));
    }
    // The journal into the image, the volume left mounted (with dirty: also marked dirty) and
    // the journal not replayed.
    void Install(Journal& journal, bool dirty) const {
        journal.Write(image, journalByte);
        // CheckJournal replays only when the superblock says mounted and bit 0 of the journal's
        // state is clear, so both words are set here. State 1 is mounted, 3 mounted and dirty.
        Testing::PatchLittleEndian(image, 0x8000 + 40, dirty ? 3 : 1, 4);
        Testing::PatchLittleEndian(image, journalByte + 4096 + 28, 0, 4);
    }
    // This reads the image file itself and not the replay's overlay, so it shows only what was
    // really written.
    [[nodiscard]] uint32_t RootTime(const std::string& path) const {
        return jfs::GetLe32(Testing::ReadBytes(path, table * kBlock + 2 * 512 + kTimeAt, 4).data());
    }

    TestSupport::Sandbox box;
    std::string image;
    uint32_t table = 0;
    uint64_t journalByte = 0;
    uint32_t pages = 0;
    std::vector<uint8_t> rootInode;
};

struct ReplayCase {
    const char* name;
    std::function<void(const JfsReplayTest&, Journal&)> records;
    // "" when the replay succeeds.
    std::string error;
    // The root inode's line is replayed.
    bool replayed = false;
};

TEST_F(JfsReplayTest, JournalsOfEachShapeReplayInBothModes) {
    using T = JfsReplayTest;
    const std::vector<ReplayCase> cases = {
        {"a sync point of address 0 alone", [](const T& t, Journal& j) { t.SyncPoint(j); }, "",
         false},
        {"a committed inode record",
         [](const T& t, Journal& j) {
             t.SyncPoint(j);
             t.RootInodeRecord(j, 7);
             t.Commit(j, 7);
         },
         "", true},
        {"an uncommitted inode record",
         [](const T& t, Journal& j) {
             t.SyncPoint(j);
             t.RootInodeRecord(j, 7);
             // The commit names transaction 8, so 7 stays open: the replay succeeds but leaves the
             // inode record out.
             t.Commit(j, 8);
         },
         "", false},
        {"the newest page without a record",
         [](const T& t, Journal& j) {
             t.SyncPoint(j);
             t.RootInodeRecord(j, 7);
             t.Commit(j, 7);
             // The page with the highest sequence holds no record, so the scan has to step back
             // one page to find the commit.
             j.OpenEmptyPage();
         },
         "", true},
        {"the scan stops at the sync point",
         [](const T& t, Journal& j) {
             // Type 0x0001 is refused once the scan meets it, but the scan runs back from the
             // newest record and ends at the sync point, before reaching this one.
             j.Add({}, Descriptor({.type = 0x0001}));
             t.SyncPoint(j);
             t.RootInodeRecord(j, 7);
             t.Commit(j, 7);
         },
         "", true},
        {"a sync point that names the oldest record still needed",
         [](const T& t, Journal& j) {
             t.SyncPoint(j);
             j.Add({}, Descriptor({.type = 0x0001}));
             // Two descriptors of 36 bytes from offset 8 come first, so this is 2 * 4096 + 80 =
             // 8272.
             const uint32_t oldest = j.Position();
             t.RootInodeRecord(j, 7);
             t.Commit(j, 7);
             std::vector<uint8_t> sync = Descriptor({.type = jfs::kLogSyncPoint});
             // In a sync point the word at byte 16 is the address to scan back to. The scan goes
             // on past this sync point to the inode record and stops there, short of the unknown
             // type at offset 44.
             jfs::PutLe32(&sync[16], oldest);
             j.Add({}, sync);
             t.Commit(j, 9);
         },
         "", true},
        {"a record of an unknown type",
         [](const T& t, Journal& j) {
             t.SyncPoint(j);
             j.Add({}, Descriptor({.type = 0x0001}));
         },
         "Log replay: invalid log record", false},
        {"a record longer than the data buffer",
         [](const T& t, Journal& j) {
             t.SyncPoint(j);
             // The last case has a mount record of 6000 bytes that passes, so it is the length
             // that is refused here, not the type.
             j.Add(std::vector<uint8_t>(8196),
                   Descriptor({.type = jfs::kLogMount, .length = 8196}));
         },
         "Log replay: invalid log record", false},
        {"no sync point before the unused pages",
         [](const T& t, Journal& j) {
             t.RootInodeRecord(j, 7);
             t.Commit(j, 7);
         },
         "Log replay: invalid log record", false},
        {"an inode line past the page's end",
         [](const T& t, Journal& j) {
             t.SyncPoint(j);
             std::vector<uint8_t> data(128);
             data.insert(data.end(), {32, 0, 1, 0});
             j.Add(data, Descriptor({.transaction = 7,
                                     .type = jfs::kLogRedoPage,
                                     .length = 132,
                                     .inode = 16,
                                     .subtype = jfs::kPageInode,
                                     .lineSize = 7,
                                     .extentLength = 1,
                                     .extentAddress = t.table}));
             t.Commit(j, 7);
         },
         "Log replay: invalid log record", false},
        {"a directory-root slot past the root's nine",
         [](const T& t, Journal& j) {
             t.SyncPoint(j);
             std::vector<uint8_t> data(32);
             // Slots are 2^5 = 32 bytes and the root's nine are numbered 0 to 8, so 9 is the first
             // one out of range.
             data.insert(data.end(), {9, 0, 1, 0});
             j.Add(data, Descriptor({.transaction = 7,
                                     .type = jfs::kLogRedoPage,
                                     .length = 36,
                                     .inode = 2,
                                     .subtype = jfs::kPageRoot | jfs::kPageDtree,
                                     .lineSize = 5,
                                     .extentLength = 1,
                                     .extentAddress = t.table}));
             t.Commit(j, 7);
         },
         "Log replay: invalid offset in dtree root", false},
        {"an allocation of two extents in one descriptor",
         [](const T& t, Journal& j) {
             t.SyncPoint(j);
             // In a map update the field at byte 26, the line size of a redo record, carries the
             // number of extents.
             j.Add({}, Descriptor({.transaction = 7,
                                   .type = jfs::kLogUpdateMap,
                                   .subtype = jfs::kMapAllocPxd,
                                   .lineSize = 2,
                                   .extentLength = 1,
                                   .extentAddress = t.table + 100}));
             t.Commit(j, 7);
         },
         "Log replay: incorrect nxd", false},
        {"a record of more than 4096 data bytes across two pages",
         [](const T& t, Journal& j) {
             t.SyncPoint(j);
             t.RootInodeRecord(j, 7);
             t.Commit(j, 7);
             // The earlier records end at offset 248, so 3840 of the 6000 bytes fill page 2 and
             // 2160 go to page 3. The scan must walk back across the page end to reach the commit.
             j.Add(std::vector<uint8_t>(6000, 0xEE),
                   Descriptor({.type = jfs::kLogMount, .length = 6000}));
         },
         "", true},
    };
    const std::string fresh = box.File("fresh.img");
    TestSupport::ShellChecked("cp " + Testing::Quote(image) + " " + Testing::Quote(fresh));
    const uint32_t originalTime = RootTime(image);
    for (const ReplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::ShellChecked("cp " + Testing::Quote(fresh) + " " + Testing::Quote(image));
        Journal journal(pages);
        c.records(*this, journal);
        Install(journal, false);
        const std::string before = Testing::Md5Of(image);
        {
            Testing::OpenedJfs opened(image);
            EXPECT_EQ(Testing::CheckFailure(opened.processor), c.error);
            if (c.error.empty()) {
                // Replayed lines are keyed by block and byte offset within it; one record with one
                // line gives exactly one entry.
                const auto entry = opened.processor.ReplayInfoMap.find({table, 2 * 512});
                EXPECT_EQ(entry != opened.processor.ReplayInfoMap.end(), c.replayed);
                EXPECT_EQ(opened.processor.ReplayInfoMap.size(), c.replayed ? 1u : 0u);
                SectorBuffer page(kBlock, 512);
                // Check mode leaves the disk alone, so the new time can be seen only through the
                // overlay, which lays the replayed lines over what was read.
                opened.processor.OverlayRead(table, 1, page.Data());
                EXPECT_EQ(jfs::GetLe32(page.Data() + 2 * 512 + kTimeAt),
                          c.replayed ? kReplayedTime : originalTime);
            }
        }
        EXPECT_EQ(Testing::Md5Of(image), before);

        Testing::OpenedJfs opened(image);
        try {
            opened.processor.UpdateBootSector(FsOptions{});
            // This is reached only when nothing was raised, so a case that expects an error fails
            // here if the repair goes through.
            EXPECT_EQ(c.error, "");
        } catch (const Common::Error& error) {
            EXPECT_EQ(Testing::TextOf(error), c.error);
        }
        if (!c.error.empty()) {
            // Even in repair mode a bad journal has to be refused before the first write.
            EXPECT_EQ(Testing::Md5Of(image), before);
            continue;
        }
        EXPECT_EQ(RootTime(image), c.replayed ? kReplayedTime : originalTime);
        // Both superblocks, at 0x8000 and 0xF000, end up unmounted and the journal marked as
        // replayed; either state makes CheckJournal skip the replay next time.
        EXPECT_EQ(jfs::GetLe32(Testing::ReadBytes(image, 0x8000 + 40, 4).data()), 0u);
        EXPECT_EQ(jfs::GetLe32(Testing::ReadBytes(image, 0xF000 + 40, 4).data()), 0u);
        EXPECT_EQ(jfs::GetLe32(Testing::ReadBytes(image, journalByte + 4096 + 28, 4).data()), 1u);
        const Testing::JfsFsck fsck = Testing::RunJfsFsck(image);
        EXPECT_EQ(fsck.status, 0) << fsck.output;
    }
}

// With the dirty bit set, repair applies the logged lines and nothing more. The state words stay
// too, so the volume still counts as mounted with its journal pending.
TEST_F(JfsReplayTest, AVolumeMarkedDirtyKeepsItsMapsAndSuperblocks) {
    Journal journal(pages);
    SyncPoint(journal);
    RootInodeRecord(journal, 7);
    Commit(journal, 7);
    Install(journal, true);
    // The superblocks, the aggregate inode map and the block map; the file set's inode map; the
    // journal superblock.
    const auto maps = Testing::ReadBytes(image, 0x8000, 0x10000 - 0x8000 + 6 * kBlock);
    const auto fileSetMap = Testing::ReadBytes(image, (table + 4) * kBlock, 2 * kBlock);
    const auto logSuper = Testing::ReadBytes(image, journalByte + 4096, 4096);
    {
        Testing::OpenedJfs opened(image);
        EXPECT_EQ(Testing::CheckFailure(opened.processor), "");
        EXPECT_EQ(opened.processor.ReplayInfoMap.size(), 1u);
    }
    Testing::OpenedJfs opened(image);
    opened.processor.UpdateBootSector(FsOptions{});
    EXPECT_EQ(RootTime(image), kReplayedTime);
    EXPECT_EQ(Testing::ReadBytes(image, 0x8000, 0x10000 - 0x8000 + 6 * kBlock), maps);
    EXPECT_EQ(Testing::ReadBytes(image, (table + 4) * kBlock, 2 * kBlock), fileSetMap);
    EXPECT_EQ(Testing::ReadBytes(image, journalByte + 4096, 4096), logSuper);
    EXPECT_EQ(opened.processor.sbState, 3u);
}

// Above 2^20 blocks: many dmaps and allocation groups of 2^(ceil(log2 B) - 7) blocks whose
// free counts and summary trees the repair rebuilds.
TEST_F(JfsReplayTest, RepairOfAnAggregateAboveTwoToTheTwentyBlocksLeavesAVolumeFsckPasses) {
    CORVALEN_REQUIRE_TOOL("fsck.jfs");
    // SetUp built a 16 MiB image; the members are read again below because the table and the
    // journal move with the size. 4200 MiB is 1075200 blocks, which must stay above 2^20 = 1048576
    // once the fsck area and the journal are taken off.
    image = Testing::MakeJfs(box, "large.img", uint64_t{4200} << 20);
    {
        Testing::OpenedJfs opened(image);
        ASSERT_GT(opened.processor.blockCount, uint64_t{1} << 20);
        table = opened.processor.inodeTableBlock;
        journalByte = uint64_t{opened.processor.journalBlock} * kBlock;
        pages = opened.processor.journalBlocks;
        rootInode = Testing::ReadBytes(image, table * kBlock + 2 * 512, 512);
    }
    Journal journal(pages);
    SyncPoint(journal);
    RootInodeRecord(journal, 7);
    Commit(journal, 7);
    Install(journal, false);
    uint64_t freeBlocks = 0;
    {
        Testing::OpenedJfs opened(image);
        ASSERT_EQ(Testing::CheckFailure(opened.processor), "");
        // The count is taken before the repair; the maps rebuilt on disk must give fsck.jfs the
        // same number.
        freeBlocks = opened.processor.freeBlocks;
        opened.processor.UpdateBootSector(FsOptions{});
    }
    EXPECT_EQ(RootTime(image), kReplayedTime);
    const Testing::JfsFsck fsck = Testing::RunJfsFsck(image);
    EXPECT_EQ(fsck.status, 0) << fsck.output;
    EXPECT_EQ(fsck.counts.at("Free block count"), freeBlocks);
    // The repair has cleared the mounted state, so this check gets no replay overlay and must pass
    // on what is on disk alone.
    Testing::OpenedJfs clean(image);
    EXPECT_EQ(Testing::CheckFailure(clean.processor), "");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
