// The whole-disk operations: clearing a disk, copying the boot code and first track of one disk
// to another, copying a whole disk unchanged, and running an archive computer's own operation.
// The copies refuse, before anything changes, a source that is the target (or the disk that
// holds its data), has another sector size, or whose partitions and tables end past the target.
#pragma once

#include <cstdint>
#include <memory>

#include "fdisk/ver2/error.h"

class holder;
class stddisk;
class vol_handler;
class virt_fs;

// A target partition that a disk copy keeps (its range is in the source's table, but the
// source has no holder there): its identity, file system, volume handler and letter.
struct da_kept_volume {
    da_kept_volume* next = nullptr;
    da_kept_volume* prev = nullptr;
    uint32_t id = 0;
    uint64_t start = 0;
    uint64_t size = 0;
    std::unique_ptr<virt_fs> record;
    vol_handler* handler = nullptr;  // one counted reference, or none
    uint8_t letter = 0;

    da_kept_volume() = default;
    ~da_kept_volume();
    da_kept_volume(const da_kept_volume&) = delete;
    da_kept_volume& operator=(const da_kept_volume&) = delete;
};

// The list of one disk copy.
struct da_kept_volume_list {
    da_kept_volume* first = nullptr;
    da_kept_volume* last = nullptr;

    ~da_kept_volume_list() { clear(); }
    // A node of the holder: its file system detached from it, its handler when asked.
    da_kept_volume* add(holder& h, bool keep_handler);
    void clear();
};
[[nodiscard]] da_kept_volume_list& da_kept_volumes();

// For a disk of an archive computer the disk that holds its data, else the disk itself.
[[nodiscard]] stddisk* da_device_disk(stddisk* disk);

// Clears the disk: its partitions go, and with passes the whole disk is wiped and given a fresh
// master boot record. Silent: no DA message and no pending operation (the disk copy's own clear).
void da_clear_disk_with(stddisk& disk, uint32_t passes, bool silent);

// Zeroes both copies of a GUID partition table on the disk (headers and arrays), as found by
// their signatures in sector 1 and the last sector; nothing when the disk holds none. Answers
// the first error: a write's, or a read's of a sector that may hold a header (answered fail by
// the user, so that nothing is taken for absent that could not be read).
[[nodiscard]] Fdisk::Error da_erase_gpt(stddisk& disk);
