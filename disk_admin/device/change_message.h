// change_message: the 32-byte record the layer posts to itself through the snapshot channel when
// disks or volumes change (eight 32-bit words in host order: the type, six arguments, the
// sender's process id), and the snapshot driver's requests that go with it.
#pragma once

#include <cstdint>

struct device_record;

struct change_message {
    static constexpr uint32_t kDisksChanged = 1;
    static constexpr uint32_t kVolumesChanged = 2;
    static constexpr uint32_t kDiskChanged = 3;
    static constexpr uint32_t kRangeChanged = 4;
    static constexpr uint32_t kVolumeChanged = 5;
    static constexpr uint32_t kRereadStarts = 6;
    static constexpr uint32_t kRereadDone = 7;

    uint32_t words[8];
};
static_assert(sizeof(change_message) == 32);

// Posting on the channel of the scan settings; nothing happens while it is closed. After the
// message the snapshot driver is asked up to three times, 100 ms apart, whether work is pending.
void post_change_message(uint32_t type);
void post_change_message(uint32_t type, uint32_t major, uint32_t minor);
void post_change_message(uint32_t type, uint32_t major, uint32_t minor, uint64_t first,
                         uint64_t count);

// Tells the snapshot driver that the device is about to be written; false when the channel is
// closed or no driver answers.
[[nodiscard]] bool announce_disk_write(const device_record& record);
