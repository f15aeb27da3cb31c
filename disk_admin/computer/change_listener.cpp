/*
 * Turns each message from the snapshot channel into a device table scan, a mark on the local
 * computer and a request for a notification. An atomic flag is claimed before the thread is made
 * and given back when the thread ends or cannot be started, which keeps a second listener off the
 * channel. The DA lock is held from the lookup of the local computer to the mark, and released
 * before the notification.
 */
#include "disk_admin/computer/change_listener.h"

#include <sys/select.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "common/platform_services.h"
#include "common/thread.h"
#include "disk_admin/computer/change_notification.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/computer/local_environment.h"
#include "disk_admin/device/change_message.h"
#include "disk_admin/device/device_table.h"
#include "disk_admin/disk/da_lock.h"

namespace {

// Set from the start of a listener until it ends.
std::atomic<bool> g_active{false};
std::atomic<uint32_t> g_starts{0};
std::atomic<uint64_t> g_applied{0};

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined. Low
// 0x10 and high 1 give 0x100000010.
uint64_t join_words(uint32_t low, uint32_t high) {
    return uint64_t{high} << 32 | low;
}

// Waits until the channel is readable; false when waiting failed for good.
bool wait_readable(int fd) {
    for (;;) {
        // select overwrites the set with its result, so the set is built again on each pass.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        const int result = ::select(fd + 1, &readable, nullptr, nullptr, nullptr);
        if (result > 0) {
            return true;
        }
        if (result == 0 || errno == EINTR) {
            continue;
        }
        // A shortage of memory is taken as passing; the pause keeps the retries from spinning.
        if (errno == ENOMEM) {
            Common::SleepMs(1000);
            continue;
        }
        return false;
    }
}

void listen(void* /*data*/) {
    const int fd = local_snapshot_channel();
    if (fd >= 0) {
        while (wait_readable(fd)) {
            change_message message{};
            if (::read(fd, &message, sizeof(message)) != static_cast<ssize_t>(sizeof(message))) {
                continue;
            }
            apply_change_message(message);
            // Counted after the message is applied, so a thread that sees the new count can rely
            // on the marks being made.
            g_applied.fetch_add(1);
        }
    }
    // Reached without a channel or after waiting failed; clearing the flag lets a later
    // ensure_change_listener start a new thread.
    g_active.store(false);
}

}  // namespace

void apply_change_message(const change_message& message) {
    da_lock(kDaLockLock);
    da_computer* local = da_local_computer();
    if (local == nullptr) {
        da_lock(kDaLockUnlock);
        return;
    }
    device_table& table = the_device_table();
    const uint32_t* words = message.words;
    switch (words[0]) {
        case change_message::kDisksChanged:
            (void)device_table_scan(table, device_table::kDiskMode);
            local->mark_disks_changed();
            break;
        case change_message::kVolumesChanged:
            (void)device_table_scan(table, device_table::kPartitionMode);
            local->mark_volumes_changed();
            break;
        case change_message::kDiskChanged:
        case change_message::kRangeChanged: {
            const uint32_t id = find_device_id(table.disks(), words[1], words[2]);
            // An unknown device has id 0: the scan is skipped and the mark adds no record, but it
            // still sets the changes-pending flag.
            if (id != 0) {
                (void)device_table_scan(table, device_table::kPartitionMode);
            }
            if (words[0] == change_message::kDiskChanged) {
                local->mark_disk_changed(id);
            } else {
                local->mark_range_changed(id, join_words(words[3], words[4]),
                                          join_words(words[5], words[6]));
            }
            break;
        }
        case change_message::kVolumeChanged: {
            const uint32_t id = find_device_id(table.partitions(), words[1], words[2]);
            if (id != 0) {
                (void)device_table_scan(table, device_table::kPartitionMode);
            }
            local->mark_volume_changed(id);
            break;
        }
        default:
            break;
    }
    da_lock(kDaLockUnlock);
    // Sent after the unlock because it may run the callback at once on this thread.
    da_notify_changed();
}

bool ensure_change_listener() {
    bool expected = false;
    // Only the caller that changes the flag from false to true goes on to create the thread.
    if (!g_active.compare_exchange_strong(expected, true)) {
        return true;
    }
    if (local_snapshot_channel() < 0) {
        // The claim is undone on failure, so that a later call can try again.
        g_active.store(false);
        return false;
    }
    Common::Thread* thread = Common::Thread::Create(listen, nullptr);
    if (thread == nullptr) {
        g_active.store(false);
        return false;
    }
    g_starts.fetch_add(1);
    Common::Thread::Release(thread);
    return true;
}

bool change_listener_running() {
    return g_active.load();
}

uint32_t change_listener_starts() {
    return g_starts.load();
}

uint64_t change_listener_messages_applied() {
    return g_applied.load();
}
