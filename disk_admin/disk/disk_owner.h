// disk_owner: a computer as its disks see it: the list of its disks, linked through the disks' own
// links, whether it allows changes, the user's "go on and ask no more" to the disk-in-use question,
// and the change report through which a disk tells what to re-read. Every computer (da_computer)
// is one; the disks need nothing else of it, so that they do not depend on the computer kinds.
#pragma once

#include <cstdint>

class stddisk;

class disk_owner {
public:
    disk_owner(const disk_owner&) = delete;
    disk_owner& operator=(const disk_owner&) = delete;

    // The disk list; the owner owns its disks.
    [[nodiscard]] stddisk* first_disk() const { return first_disk_; }
    [[nodiscard]] stddisk* last_disk() const { return last_disk_; }
    // Takes a disk of this owner out of the list; the disk belongs to no computer afterwards.
    void unlink_disk(stddisk* disk);

    [[nodiscard]] virtual bool allows_changes() const { return false; }
    // Records that count sectors from first of the disk changed and sends the change
    // notification; safe from any thread.
    virtual void mark_range_changed_and_notify(uint32_t disk_number, uint64_t first,
                                               uint64_t count) = 0;

    // The user's "go on and ask no more" to the disk-in-use question: from then on a disk of this
    // owner that cannot be held is used without asking (da_hold_disk).
    [[nodiscard]] bool disk_in_use_ignore_all() const { return disk_in_use_ignore_all_; }
    void set_disk_in_use_ignore_all(bool on) { disk_in_use_ignore_all_ = on; }

protected:
    disk_owner() = default;
    virtual ~disk_owner() = default;
    // Puts a disk that belongs to no owner behind after, a disk of this owner (at the front for
    // null), and makes this its owner. False, with nothing changed, for any other disk or place.
    bool link_disk_after(stddisk* disk, stddisk* after);

private:
    stddisk* first_disk_ = nullptr;
    stddisk* last_disk_ = nullptr;
    bool disk_in_use_ignore_all_ = false;
};

// The owner that takes the change reports of sector devices that belong to none (the local
// computer), or null. The computer list keeps it.
[[nodiscard]] disk_owner* local_disk_owner();
void set_local_disk_owner(disk_owner* owner);
