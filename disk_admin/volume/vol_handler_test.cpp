// Taking and releasing volumes: the lock, the lock question and its answers, the ignore
// counters, the volume progress; the open mode; binding a handler to a holder.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "disk_admin/callbacks/da_progress.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/testing/scripted_callbacks.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/volume/volume_locks.h"
#include "disk_admin/walker/refresh_holders.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"
#include "fdisk/ver2/testing/sparse_disk.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::LockQuestion;
using DaTesting::ScriptedCallbacks;
using DaTesting::VolumeProgress;

// A handler whose volume is open with the handle given; its locks succeed or fail as scripted
// (false once the script runs out).
class TestHandler : public vol_handler {
public:
    // Handle 0 makes the volume a closed one, whose take needs no lock. The flags let a case start
    // with a volume that is already held.
    explicit TestHandler(uint64_t handle, uint32_t flags = 0)
        : vol_handler(flags), handle_(handle) {}
    [[nodiscard]] uint64_t device_handle() const override { return handle_; }
    // find_holder_by_volume_number matches against this number, so a test gives a holder its
    // volume by setting volumeNumber.
    [[nodiscard]] uint32_t disk_number() const override { return volumeNumber; }
    // Lock and check draw on the same script and the same counter, so an entry in locks answers
    // whichever of the two comes next.
    [[nodiscard]] bool lock_volume() override { return Next(); }
    [[nodiscard]] bool check_volume() override { return Next(); }
    [[nodiscard]] bool close_file_system() override {
        ++closes;
        return true;
    }
    // 77 differs from the handles 0, 1 and 3 used below, so a caller of release_volume can tell an
    // unlock's answer from a returned handle.
    [[nodiscard]] uint64_t unlock_volume(uint32_t flags) override {
        unlocks.push_back(flags);
        return 77;
    }
    // Three units hold "f1" and its terminating 0. TakeTable expects this text in the questions
    // asked.
    [[nodiscard]] std::unique_ptr<char16_t[]> open_files_text() const override {
        auto text = std::make_unique<char16_t[]>(3);
        text[0] = u'f';
        text[1] = u'1';
        text[2] = 0;
        return text;
    }
    // The state is written in both cases; knownState alone decides whether the caller may rely on
    // it.
    [[nodiscard]] bool open_state(uint8_t* state) const override {
        *state = 1;
        return knownState;
    }
    // The arguments are recorded before the answer is given, so a refused attach leaves them in
    // attached too.
    [[nodiscard]] bool attach(smart_op_disk* disk, uint64_t first, uint64_t size,
                              uint8_t letter) override {
        attached = {disk, first, size, letter};
        return attachSucceeds;
    }

    std::deque<bool> locks;
    uint32_t volumeNumber = 0;
    uint32_t lockCalls = 0;
    uint32_t closes = 0;
    std::vector<uint32_t> unlocks;
    bool knownState = false;
    bool attachSucceeds = true;
    struct Attached {
        smart_op_disk* disk = nullptr;
        uint64_t first = 0;
        uint64_t size = 0;
        uint8_t letter = 0;
    } attached;

private:
    // An empty script counts the call and fails it. That is why a case with locks {} and an open
    // handle is one where locking fails.
    bool Next() {
        ++lockCalls;
        if (locks.empty())
            return false;
        const bool result = locks.front();
        locks.pop_front();
        return result;
    }
    uint64_t handle_;
};

// The counters are shared by the whole process, so SetUp clears the ignore counts and TearDown
// demands that the test has brought them back to 0 by itself.
class VolumeTaking : public ::testing::Test {
protected:
    void SetUp() override { da_volume_ignore_counters() = {}; }
    // Fixture members are still alive here, so a handler attached to a holder has not yet been
    // destroyed: its test must release an ignore-all take beforehand. The resets afterwards keep a
    // failed test from spilling into the next.
    void TearDown() override {
        EXPECT_EQ(da_volume_ignore_counters().ignore_all, 0U);
        EXPECT_EQ(da_volume_ignore_counters().kept_in_ignore_all, 0U);
        da_volume_ignore_counters() = {};
        *da_volume_progress_counters() = {0, 0};
    }
    ScriptedCallbacks callbacks;
};

// Runs one take per row and compares flags, counters, questions and closes. In "answer close, then
// fail" the first lock fails and asks with word 0, answer 6 closes the file system once, the
// second lock fails and asks with word 0x4000, and answer 1 refuses the take, leaving flags 0.
TEST_F(VolumeTaking, TakeTable) {
    const uint32_t holderId = 301;
    struct Case {
        const char* name;
        uint64_t handle;
        uint32_t flags;
        uint32_t request;
        std::deque<bool> locks;
        std::deque<uint32_t> answers;
        bool result;
        uint32_t flagsAfter;
        uint32_t ignoreAll;
        std::vector<uint32_t> questionWords;
        uint32_t closes;
        bool ignoredAfter;
    };
    // In these rows answer 1 refuses, 3 ignores this volume, 4 ignores all, 5 tries again and 6
    // closes the file system before trying again. Request 8 is the check-only take: it works
    // alone, not combined as in 9, and not on a volume held with flag 1.
    const std::vector<Case> cases = {
        {"closed volume", 0, 0, 1, {}, {}, true, 1, 0, {}, 0, false},
        {"lock obtained", 1, 0, 1, {true}, {}, true, 1, 0, {}, 0, false},
        {"answer fail", 1, 0, 1, {}, {1}, false, 0, 0, {0}, 0, false},
        {"answer ignore", 1, 0, 1, {}, {3}, true, 1, 0, {0}, 0, true},
        {"answer ignore all", 1, 0, 1, {}, {4}, true, 5, 1, {0}, 0, false},
        {"answer retry", 1, 0, 1, {false, true}, {5}, true, 1, 0, {0}, 0, false},
        {"answer close, then fail", 1, 0, 1, {}, {6, 1}, false, 0, 0, {0, 0x4000}, 1, false},
        {"answer close, then lock", 1, 0, 1, {false, true}, {6}, true, 1, 0, {0}, 1, false},
        {"other answer goes on", 1, 0, 1, {}, {9}, true, 1, 0, {0}, 0, false},
        {"kept take is not asked", 1, 0, 2, {}, {}, false, 0, 0, {}, 0, false},
        {"check-only, check fails", 1, 0, 8, {}, {}, false, 0, 0, {}, 0, false},
        {"check-only, check works", 1, 0, 8, {true}, {}, true, 8, 0, {}, 0, false},
        {"check-only with another bit", 0, 0, 9, {}, {}, false, 0, 0, {}, 0, false},
        {"check-only of a taken volume", 0, 1, 8, {}, {}, false, 1, 0, {}, 0, false},
        {"check-only of a checked volume", 1, 8, 8, {}, {}, true, 8, 0, {}, 0, false},
        {"taken again needs no lock", 1, 1, 1, {}, {}, true, 1, 0, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created with new because release() at the end of the round drops the handler's first
        // reference and destroys it.
        auto* handler = new TestHandler(c.handle, c.flags);
        handler->locks = c.locks;
        callbacks.lockAnswers = c.answers;
        callbacks.lockQuestions.clear();
        EXPECT_EQ(handler->take_volume(c.request, holderId, false), c.result);
        EXPECT_EQ(handler->flags(), c.flagsAfter);
        // Ignore all adds bit value 4 to the request, so 1 becomes 5, and raises this counter. A
        // single ignore leaves both alone and sets the ignored mark instead.
        EXPECT_EQ(da_volume_ignore_counters().ignore_all, c.ignoreAll);
        EXPECT_EQ(da_volume_ignore_counters().kept_in_ignore_all, 0U);
        std::vector<uint32_t> words;
        for (const LockQuestion& q : callbacks.lockQuestions) {
            words.push_back(q.word);
            EXPECT_EQ(q.holderId, holderId);
            EXPECT_EQ(q.openFiles, u"f1");
        }
        EXPECT_EQ(words, c.questionWords);
        EXPECT_EQ(handler->closes, c.closes);
        EXPECT_EQ(handler->ignored(), c.ignoredAfter);
        // A leftover answer means that fewer questions were asked than the row scripts, so it
        // fails the row.
        EXPECT_TRUE(callbacks.lockAnswers.empty());
        // Releasing what was taken unlocks a locked volume once, and gives the ignore counts
        // back.
        (void)handler->release_volume(c.flagsAfter);
        // The counter is not reset between rows. Without this return to 0, the row after "answer
        // ignore all" would start in ignore-all mode and ask nothing.
        EXPECT_EQ(da_volume_ignore_counters().ignore_all, 0U);
        handler->release();
    }
}

// The total is preset to 2, so the two takes of the open volume complete it. The closed volume is
// taken as well, but neither reports nor counts.
TEST_F(VolumeTaking, ProgressOnlyWhenLocking) {
    const uint32_t holderId = 301;
    auto* open = new TestHandler(1);
    open->locks = {true};
    auto* closed = new TestHandler(0);
    *da_volume_progress_counters() = {0, 2};
    EXPECT_TRUE(closed->take_volume(1, holderId, false));
    EXPECT_TRUE(callbacks.volumeProgress.empty());
    EXPECT_TRUE(open->take_volume(1, holderId, false));
    // The report goes out with the number done before this volume, 0 of 2; the count rises to 1
    // afterwards.
    EXPECT_EQ(callbacks.volumeProgress, (std::vector<VolumeProgress>{{holderId, 0, 2}}));
    EXPECT_EQ(da_volume_progress_counters()->done, 1U);
    // The last of the total reports the range complete and clears the counters.
    EXPECT_EQ(open->release_volume(1), 77U);
    // The first take used up the script's one entry, and the release unlocked the volume, so the
    // next take needs a new lock result.
    open->locks = {true};
    EXPECT_TRUE(open->take_volume(1, holderId, false));
    EXPECT_EQ(callbacks.volumeProgress,
              (std::vector<VolumeProgress>{{holderId, 0, 2}, {holderId, 1, 2}, {0, 2, 2}}));
    EXPECT_EQ(da_volume_progress_counters()->done, 0U);
    EXPECT_EQ(da_volume_progress_counters()->total, 0U);
    // A total of 0 counts as one volume.
    auto* third = new TestHandler(1);
    third->locks = {true};
    EXPECT_TRUE(third->take_volume(1, holderId, false));
    // The finished range left the total at 0, so this take runs as 0 of 1 and closes with 1 of 1,
    // under holder 0.
    EXPECT_EQ(callbacks.volumeProgress.back(), (VolumeProgress{0, 1, 1}));
    open->release();
    closed->release();
    third->release();
}

// Follows two volumes through ignore-all mode, in which flag 4 stays on a handler after its other
// bits are gone. The counters follow the takes, not that flag, so a handler with flags 4 alone has
// no share in them.
TEST_F(VolumeTaking, IgnoreAllCoversLaterVolumesAndCountersReturnToZero) {
    const uint32_t holderId = 301;
    auto* first = new TestHandler(1);
    auto* second = new TestHandler(1);
    callbacks.lockAnswers = {4};
    ASSERT_TRUE(first->take_volume(1, holderId, false));
    // The second volume's lock fails too: no question, it joins the ignore-all mode.
    ASSERT_TRUE(second->take_volume(1, holderId, false));
    EXPECT_EQ(callbacks.lockQuestions.size(), 1U);
    EXPECT_EQ(second->flags(), 5U);
    EXPECT_EQ(da_volume_ignore_counters().ignore_all, 2U);
    // Keeping a volume that is in ignore-all mode counts in the second counter; every take
    // starts from the flags without bit value 1.
    ASSERT_TRUE(first->take_volume(2, holderId, false));
    // From flags 5 the take drops bit value 1, keeps 4 and adds 2, which gives 6. The first
    // counter stays at 2 because this handler was already counted.
    EXPECT_EQ(first->flags(), 6U);
    EXPECT_TRUE(first->kept_mark());
    EXPECT_EQ(da_volume_ignore_counters().ignore_all, 2U);
    EXPECT_EQ(da_volume_ignore_counters().kept_in_ignore_all, 1U);
    // Bit value 4 overrides the others: flags 6 do not count as taken, although 2 alone does.
    EXPECT_FALSE(is_taken(first->flags()));

    // The last bit besides ignore-all gives both counts back, without an unlock.
    EXPECT_EQ(first->release_volume(2), 0U);
    EXPECT_FALSE(first->kept_mark());
    EXPECT_EQ(first->flags(), 4U);
    EXPECT_EQ(da_volume_ignore_counters().ignore_all, 1U);
    EXPECT_EQ(da_volume_ignore_counters().kept_in_ignore_all, 0U);
    // With flags 4 nothing is held any more, so a repeated release must not lower the counter a
    // second time. It would otherwise take away the share of the second handler.
    EXPECT_EQ(first->release_volume(1), 0U);
    EXPECT_EQ(da_volume_ignore_counters().ignore_all, 1U);
    EXPECT_TRUE(first->unlocks.empty());
    // Taken again while still in the mode: counted again, and no lock is tried.
    ASSERT_TRUE(first->take_volume(1, holderId, false));
    EXPECT_EQ(da_volume_ignore_counters().ignore_all, 2U);
    // The one call is the failed try that led to the question; the takes made in ignore-all mode
    // added none.
    EXPECT_EQ(first->lockCalls, 1U);
    EXPECT_EQ(first->release_volume(1), 0U);
    EXPECT_EQ(da_volume_ignore_counters().ignore_all, 1U);
    // A handler destroyed while still taken in ignore-all mode gives its count back once.
    second->release();
    first->release();
}

// The stub reports handle 1, so it passes as an open volume, and its lock fails in both rounds.
// Answer 3 lets the take through each time.
TEST_F(VolumeTaking, StubHandlerAlwaysAsks) {
    const uint32_t holderId = 301;
    auto* stub = new ldm_stub_vol_handler;
    EXPECT_EQ(stub->device_handle(), 1U);
    for (int round = 0; round < 2; ++round) {
        callbacks.lockAnswers = {3};
        EXPECT_TRUE(stub->take_volume(1, holderId, true));
        (void)stub->release_volume(1);
        // Answer 3 leaves the ignored mark on the handler. Clearing it makes the second round
        // start like the first, so that a second question is due.
        stub->set_ignored(false);
    }
    EXPECT_EQ(callbacks.lockQuestions.size(), 2U);
    // Check-only takes never ask.
    EXPECT_FALSE(stub->take_volume(8, holderId, true));
    EXPECT_EQ(callbacks.lockQuestions.size(), 2U);
    stub->release();
}

// A release answers the unlock's result when the last bit goes, and otherwise the device handle.
// With flags 3 and request 1, bit value 2 remains, so the answer is handle 3 and nothing is
// unlocked.
TEST(VolumeRelease, Table) {
    struct Case {
        const char* name;
        uint64_t handle;
        uint32_t flags;
        uint32_t request;
        uint64_t answer;
        uint32_t flagsAfter;
        std::vector<uint32_t> unlocks;
    };
    const std::vector<Case> cases = {
        {"last bit unlocks", 3, 1, 1, 77, 0, {1}},   {"still kept", 3, 3, 1, 3, 2, {}},
        {"check-only unlocks", 3, 8, 8, 77, 0, {8}}, {"check-only bit not held", 3, 1, 8, 3, 1, {}},
        {"closed volume", 0, 1, 1, 0, 0, {}},        {"nothing held", 3, 0, 1, 3, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This handler lives on the stack, so its scope ends it and release() must not be called
        // to drop its last reference.
        TestHandler handler(c.handle, c.flags);
        EXPECT_EQ(handler.release_volume(c.request), c.answer);
        EXPECT_EQ(handler.flags(), c.flagsAfter);
        EXPECT_EQ(handler.unlocks, c.unlocks);
        // The kept mark has to follow bit value 2 after the release, whichever bits the request
        // named.
        EXPECT_EQ(handler.kept_mark(), (c.flagsAfter & 2) != 0);
    }
}

// Mode 1 is accepted when the open state can be read; otherwise the call fails and the mode
// becomes 2. Modes 0 and 2 need no known state.
TEST(VolumeHandler, OpenMode) {
    TestHandler handler(0);
    EXPECT_EQ(handler.open_mode(), vol_handler::kLeaveOpenMode);
    EXPECT_FALSE(handler.set_open_mode(1));
    EXPECT_EQ(handler.open_mode(), 2U);
    handler.knownState = true;
    EXPECT_TRUE(handler.set_open_mode(1));
    handler.knownState = false;
    EXPECT_TRUE(handler.set_open_mode(0));
    EXPECT_TRUE(handler.set_open_mode(2));
    // The earlier success with a known state is not remembered: the state is asked for again on
    // each change to mode 1.
    EXPECT_FALSE(handler.set_open_mode(1));
}

// Uses the base class itself, to fix what a handler answers when it overrides nothing.
TEST(VolumeHandler, Defaults) {
    vol_handler handler(2);
    EXPECT_TRUE(handler.kept_mark());
    EXPECT_EQ(handler.GetSectorSize(), 512U);
    EXPECT_EQ(handler.refcount(), 1U);
    std::unique_ptr<holder_extent[]> extents;
    // The outputs start at 9 so that the zeros below prove they were cleared by the failing calls.
    uint32_t count = 9;
    uint32_t kind = 9;
    EXPECT_FALSE(handler.extents(&extents, &count, &kind));
    EXPECT_EQ(extents, nullptr);
    EXPECT_EQ(count, 0U);
    EXPECT_EQ(kind, 0U);
    uint64_t writes = 9;
    EXPECT_FALSE(handler.write_count(&writes));
    EXPECT_EQ(writes, 0U);
    handler.set_volume_link(12);
    EXPECT_EQ(handler.question_word(), 12U);
    EXPECT_FALSE(is_taken(2 | 4));
    EXPECT_TRUE(is_taken(2));
    // No handler at all counts as not taken, the reverse of a holder without a volume, which
    // holder_volume_taken reports as taken.
    EXPECT_FALSE(volume_taken(nullptr));
    // Takes the flags off again, so that the destructor finds nothing held.
    handler.set_flags(0);
}

TEST(VolumeHandler, AttachToHolder) {
    using Fdisk::Mbr::Testing::MakeDisk;
    DaTesting::TestComputer computer;
    auto* disk = new DaTesting::SparsePlainDisk(MakeDisk(1 << 16, {{0, {{{0x83, 2048, 4096}}}}}));
    computer.append_disk(disk);
    ASSERT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
    holder* partition = nullptr;
    // The walk visits tables as well as partitions. The disk has one partition, so the last holder
    // that is not a table is the one wanted.
    for_each_tree_holder(disk->current_root(), [&](holder& h) {
        if (!h.is_table())
            partition = &h;
    });
    ASSERT_NE(partition, nullptr);
    // A holder without a volume counts as taken; a fresh volume is free.
    EXPECT_EQ(holder_volume_taken(*partition), partition->volume() == nullptr);

    TestHandler handler(0);
    handler.attachSucceeds = false;
    EXPECT_FALSE(handler.attach_to_holder(*partition));
    // A refused attach must leave the handler unbound, with no trace of the partition's start at
    // 2048.
    EXPECT_EQ(handler.first_sector(), 0U);
    handler.attachSucceeds = true;
    ASSERT_TRUE(handler.attach_to_holder(*partition));
    EXPECT_EQ(handler.attached.disk, disk);
    EXPECT_EQ(handler.attached.first, 2048U);
    EXPECT_EQ(handler.attached.size, 4096U);
    EXPECT_EQ(handler.sector_offset(), 2048U);
    EXPECT_EQ(handler.serial_id(), disk->serial_id());
    // Sectors are counted from the start of the volume: 4096 sectors end at 4095, not at the
    // disk's sector 6143. The geometry below is the disk's own.
    EXPECT_EQ(handler.GetLastSector(), 4095U);
    EXPECT_EQ(handler.GetSectorsPerTrack(), disk->GetSectorsPerTrack());
    EXPECT_EQ(handler.GetMaxHead(), disk->GetMaxHead());
}

// A disk with three partitions whose volumes are test handlers: the second is open and its lock
// fails.
class DiskVolumes : public VolumeTaking {
protected:
    // The base SetUp must run first, because it clears the ignore counters before a volume is
    // taken.
    void SetUp() override {
        VolumeTaking::SetUp();
        using Fdisk::Mbr::Testing::MakeDisk;
        disk = new DaTesting::SparsePlainDisk(MakeDisk(
            1 << 16, {{0, {{{0x83, 2048, 1000}, {0x07, 4096, 1000}, {0x0B, 8192, 1000}}}}}));
        computer.append_disk(disk);
        ASSERT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
        for_each_tree_holder(disk->current_root(), [&](holder& h) {
            if (h.is_table())
                return;
            // Only the partition at 4096 gets an open handle; the other two are closed and can be
            // taken without a lock.
            auto* handler = new TestHandler(h.start() == 4096 ? 1 : 0);
            attach_volume_handler(h, handler);  // the holder takes the reference over
            handlers.push_back(handler);
            partitions.push_back(&h);
            ids.push_back(h.id());
        });
        // The tests address the partitions by index: 0 starts at 2048, 1 at 4096 and 2 at 8192.
        ASSERT_EQ(handlers.size(), 3U);
    }
    DaTesting::TestComputer computer;
    DaTesting::SparsePlainDisk* disk = nullptr;
    std::vector<TestHandler*> handlers;
    std::vector<holder*> partitions;
    std::vector<uint32_t> ids;
};

// Answer 1 refuses the second volume, and the first, already taken, has to be given back. The run
// still ends with a report of 4 of 4, so a progress display is not left half way.
TEST_F(DiskVolumes, FailedLockReleasesWhatWasTaken) {
    callbacks.lockAnswers = {1};
    EXPECT_FALSE(lock_disk_volumes(*disk, vol_handler::kTaken, nullptr, false, 0));
    for (TestHandler* h : handlers)
        EXPECT_EQ(h->flags(), 0U);
    EXPECT_EQ(callbacks.volumeProgress.back(), (VolumeProgress{0, 4, 4}));
    EXPECT_EQ(da_volume_progress_counters()->total, 0U);

    // Without bit value 1 a failed lock does not end the run (a take until the run ends is never
    // asked about).
    EXPECT_TRUE(lock_disk_volumes(*disk, vol_handler::kKeptTaken, nullptr, true, 0));
    EXPECT_EQ(handlers[0]->flags(), vol_handler::kKeptTaken);
    // The call returns true although this volume was not taken, so with kKeptTaken the flags of a
    // handler tell more than the result.
    EXPECT_EQ(handlers[1]->flags(), 0U);
    unlock_disk_volumes(*disk, vol_handler::kKeptTaken, 0);
    EXPECT_EQ(handlers[0]->flags(), 0U);

    // The skipped holder and a stop word.
    handlers[1]->locks = {true};
    EXPECT_TRUE(lock_disk_volumes(*disk, vol_handler::kTaken, nullptr, true, ids[2]));
    EXPECT_EQ(handlers[2]->flags(), 0U);
    EXPECT_EQ(handlers[1]->flags(), vol_handler::kTaken);
    // Skip id 0 passes over no holder. The third volume, left out above, holds nothing, so
    // releasing it changes nothing.
    unlock_disk_volumes(*disk, vol_handler::kTaken, 0);
    const uint32_t stop = 1;
    // A non-zero stop word ends the run before a volume is taken, and the result is still true.
    EXPECT_TRUE(lock_disk_volumes(*disk, vol_handler::kTaken, &stop, true, 0));
    for (TestHandler* h : handlers)
        EXPECT_EQ(h->flags(), 0U);
}

// The lock question and the volume progress name the holder whose volume is taken by its id:
// a take until the run ends of a volume with a device and no flags reports the id, fails its lock
// and, counting as ignored, asks nothing; a take for an operation asks about that holder.
TEST_F(DiskVolumes, TakingAVolumeNamesItsHolderById) {
    holder* open = partitions[1];
    ASSERT_EQ(open->volume(), handlers[1]);
    ASSERT_NE(ids[1], 0U);
    ASSERT_EQ(handlers[1]->flags(), 0U);
    EXPECT_FALSE(da_lock_partition_volume(*open, vol_handler::kKeptTaken, false));
    // No total was set, so the single take counts as 0 of 1, and the closing report carries
    // kNoHolder in place of the id.
    EXPECT_EQ(callbacks.volumeProgress,
              (std::vector<VolumeProgress>{{ids[1], 0, 1}, {vol_handler::kNoHolder, 1, 1}}));
    EXPECT_TRUE(callbacks.lockQuestions.empty());

    // The script of this handler is empty, so the lock fails again. This time the question is
    // asked, and answer 3 lets the take succeed.
    callbacks.lockAnswers = {3};
    EXPECT_TRUE(da_lock_partition_volume(*open, vol_handler::kTaken, true));
    ASSERT_EQ(callbacks.lockQuestions.size(), 1U);
    EXPECT_EQ(callbacks.lockQuestions[0].holderId, ids[1]);
    unlock_partition_volume(*open, vol_handler::kTaken);
}

TEST_F(DiskVolumes, HolderByVolumeNumberAndClassTwoLock) {
    handlers[2]->volumeNumber = 9;
    holder* found = find_holder_by_volume_number(&computer, 9);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->volume(), handlers[2]);
    // The first two handlers have volumeNumber 0, yet a search for 0 finds nothing: 0 means no
    // volume.
    EXPECT_EQ(find_holder_by_volume_number(&computer, 0), nullptr);
    EXPECT_EQ(find_holder_by_volume_number(&computer, 8), nullptr);
    // No handler kind has class bit 2: nothing to lock.
    EXPECT_TRUE(lock_class2_volume(computer, true, vol_handler::kTaken));
}

// A volume whose open state is unknown stays at mode 2 for both values passed, even for 0, which
// set_open_mode itself accepts without a known state. Once the state is known, value 5 gives the
// second volume mode 1.
TEST_F(DiskVolumes, OpenModes) {
    handlers[0]->knownState = true;
    set_volume_modes(computer, 0);
    EXPECT_EQ(handlers[0]->open_mode(), 0U);
    EXPECT_EQ(handlers[1]->open_mode(), 2U);
    set_volume_modes(computer, 5);
    EXPECT_EQ(handlers[0]->open_mode(), 0U);
    EXPECT_EQ(handlers[1]->open_mode(), 2U);  // its open state is unknown
    handlers[1]->knownState = true;
    set_volume_modes(computer, 5);
    EXPECT_EQ(handlers[1]->open_mode(), 1U);
}

}  // namespace CORVALEN_UNIT
}  // namespace
