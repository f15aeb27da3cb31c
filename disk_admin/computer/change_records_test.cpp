// Change marks of a computer, the deferred change notification and the DA lock.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/computer/change_notification.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/da_lock.h"

namespace {
namespace CORVALEN_UNIT {

// A computer with the layer's own marks.
class MarkingComputer : public da_computer {};

uint32_t g_notified = 0;
void CountNotification() {
    ++g_notified;
}

// Puts a counting callback in place of the current one for each test and restores it afterwards.
// The callback, the suspend counter and the changes-pending flag are shared by the whole process,
// so a test that left them changed would affect the next.
class Notifications : public ::testing::Test {
protected:
    void SetUp() override {
        kept_ = da_set_disks_changed_callback(CountNotification);
        g_notified = 0;
        (void)da_take_changes_pending();
    }
    void TearDown() override {
        // Back to -1, the depth that the first test here expects at its start.
        da_disable_notifications();
        (void)da_set_disks_changed_callback(kept_);
        (void)da_take_changes_pending();
    }
    da_disks_changed_callback kept_ = nullptr;
};

TEST(ChangeRecords, RangesAreAddedUnlessCovered) {
    struct Step {
        uint32_t disk;
        uint64_t first;
        uint64_t count;
        bool wholeDisk;
        // Whether the step must append a record; otherwise the list keeps its size.
        bool added;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A record covers a new range only when it contains all of it. Sectors 80 to 179 contain 100
    // to 149, so nothing is added; 120 to 219 leave 100 to 119 open, so the second range is added
    // whole, without merging. In the 32-bit case the first record ends at 0x1FFFFFFFF, one sector
    // before the last step's range. In the final case ten sectors from UINT64_MAX - 1 would wrap,
    // so the range ends at UINT64_MAX and covers that sector.
    const std::vector<Case> cases = {
        {"covered by a wider range", {{2, 80, 100, false, true}, {2, 100, 50, false, false}}},
        {"starts before the new one ends", {{2, 120, 100, false, true}, {2, 100, 50, false, true}}},
        {"other disk", {{2, 80, 100, false, true}, {3, 100, 50, false, true}}},
        {"whole disk after a range", {{2, 80, 100, false, true}, {2, 0, 1, true, false}}},
        {"whole disk first", {{2, 0, 1, true, true}, {2, 0, 1, true, false}}},
        {"disk number 0", {{0, 0, 10, false, false}, {0, 0, 1, true, false}}},
        {"past 32 bits",
         {{2, 0x100000000ULL, 0x100000000ULL, false, true},
          {2, 0x180000000ULL, 0x10, false, false},
          {2, 0x200000000ULL, 1, false, true}}},
        {"to the end of the numbers",
         {{2, UINT64_MAX - 1, 10, false, true}, {2, UINT64_MAX, 1, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new computer for each case, so that no record of an earlier case can cover a range.
        MarkingComputer computer;
        size_t expected = 0;
        for (const Step& s : c.steps) {
            (void)da_take_changes_pending();
            if (s.wholeDisk)
                computer.mark_disk_changed(s.disk);
            else
                computer.mark_range_changed(s.disk, s.first, s.count);
            // The flag was cleared before the step and must be set again even when no record was
            // added, as for disk number 0.
            EXPECT_TRUE(da_take_changes_pending());
            if (s.added) {
                ++expected;
                // Stops the test on a wrong size, since back() on an empty list is undefined.
                ASSERT_EQ(computer.change_records().size(), expected);
                EXPECT_EQ(computer.change_records().back(),
                          (change_record{s.disk, 0, nullptr, s.first, s.count}));
            }
            EXPECT_EQ(computer.change_records().size(), expected);
        }
    }
}

TEST(ChangeRecords, VolumesAndPendingBits) {
    MarkingComputer computer;
    computer.mark_volume_changed(7);
    computer.mark_volume_changed(7);
    computer.mark_volume_changed(0);
    computer.mark_volume_changed(8);
    // The repeated 7 and the number 0 add nothing, which leaves the records for 7 and 8.
    ASSERT_EQ(computer.change_records().size(), 2U);
    EXPECT_EQ(computer.change_records().front(), (change_record{0, 7, nullptr, 0, 0}));
    // Volume marks go into the records and leave the pending bits alone.
    EXPECT_EQ(computer.take_pending_changes(), 0U);
    computer.mark_disks_changed();
    computer.mark_volumes_changed();
    EXPECT_EQ(computer.take_pending_changes(), 3U);
    // Taking the bits clears them, so a second call finds none.
    EXPECT_EQ(computer.take_pending_changes(), 0U);
    EXPECT_TRUE(da_take_changes_pending());
    EXPECT_EQ(set_computer_options(&computer, 0x40 | 0x10, true), 0x50U);
    EXPECT_EQ(set_computer_options(&computer, 0x10, false), 0x40U);
}

TEST_F(Notifications, OneNotificationPerSuspendedStretch) {
    MarkingComputer computer;
    // Disabled at start: marks notify nothing, suspending changes nothing.
    EXPECT_EQ(da_notification_depth(), -1);
    // At depth -1 the request is kept as deferred, which is why enabling sends one notification
    // further down.
    computer.mark_disk_changed_and_notify(1);
    da_suspend_notifications(true);
    EXPECT_EQ(da_notification_depth(), -1);
    EXPECT_EQ(g_notified, 0U);
    // Enabling sends what was deferred while disabled.
    da_enable_notifications(true);
    EXPECT_EQ(da_notification_depth(), 0);
    EXPECT_EQ(g_notified, 1U);
    computer.mark_volume_changed_and_notify(3);
    EXPECT_EQ(g_notified, 2U);

    da_suspend_notifications(true);
    da_suspend_notifications(true);
    // Three changes at depth 2 set the same deferred flag. The first resume leaves depth 1 and
    // sends nothing; the second reaches 0 and sends one, from 2 to 3.
    computer.mark_range_changed_and_notify(1, 5, 5);
    computer.mark_disks_changed_and_notify();
    computer.mark_volumes_changed_and_notify();
    EXPECT_EQ(g_notified, 2U);
    da_suspend_notifications(false);
    EXPECT_EQ(g_notified, 2U);
    da_suspend_notifications(false);
    EXPECT_EQ(g_notified, 3U);
    // A stretch without changes sends nothing; resuming below 0 stays at 0.
    da_suspend_notifications(true);
    da_suspend_notifications(false);
    da_suspend_notifications(false);
    EXPECT_EQ(da_notification_depth(), 0);
    EXPECT_EQ(g_notified, 3U);
    // Enable (off) with notifications on is a suspension.
    da_enable_notifications(false);
    EXPECT_EQ(da_notification_depth(), 1);
    da_enable_notifications(true);
    EXPECT_EQ(da_notification_depth(), 0);
}

// Four threads mark one computer while this thread reads its list, with a single suspension held
// throughout.
TEST_F(Notifications, MarksFromOtherThreads) {
    MarkingComputer computer;
    da_lock(kDaLockCreate);
    da_suspend_notifications(true);  // disabled: no effect
    da_enable_notifications(true);
    // Must follow the enabling, because a suspension counts only from depth 0 upwards.
    da_suspend_notifications(true);
    std::vector<std::thread> threads;
    for (uint32_t t = 1; t <= 4; ++t) {
        threads.emplace_back([&computer, t] {
            for (uint64_t i = 0; i < 200; ++i) {
                // Each thread has its own disk, and its ranges touch without overlapping (0 to 9,
                // 10 to 19), so none covers another and all 200 are added.
                computer.mark_range_changed_and_notify(t, i * 10, 10);
                // i % 7 gives seven volume numbers per thread, such as 1000 to 1006 for thread 1;
                // repeats add nothing.
                computer.mark_volume_changed_and_notify(t * 1000 + i % 7);
                computer.mark_disks_changed_and_notify();
            }
        });
    }
    for (int i = 0; i < 100; ++i) {
        // The list is not synchronized by itself, so even reading its size needs the lock while
        // the threads append.
        const da_lock_scope lock;
        (void)computer.change_records().size();
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(g_notified, 0U);
    da_suspend_notifications(false);
    // The threads made 2400 requests, and ending the suspension sends one notification for them.
    EXPECT_EQ(g_notified, 1U);
    const da_lock_scope lock;
    // 800 ranges and 28 volumes.
    EXPECT_EQ(computer.change_records().size(), 4U * 200 + 4U * 7);
    // take_pending_changes locks again under the lock held here, which works because the lock is
    // recursive. Only the disks bit was set.
    EXPECT_EQ(computer.take_pending_changes(), 1U);
}

TEST(DaLock, CreateLockUnlockDestroy) {
    da_lock(kDaLockLock);  // created on demand
    // The layer depends on this nesting: apply_change_message holds the lock while it calls marks
    // that take it too.
    da_lock(kDaLockLock);  // recursive
    da_lock(kDaLockUnlock);
    da_lock(kDaLockUnlock);
    da_lock(kDaLockDestroy);
    da_lock(kDaLockUnlock);  // nothing to unlock
    da_lock(kDaLockCreate);
    // Creating the lock a second time must leave it usable, as the scope below checks.
    da_lock(kDaLockCreate);
    { const da_lock_scope lock; }
}

}  // namespace CORVALEN_UNIT
}  // namespace
