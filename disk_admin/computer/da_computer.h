// da_computer: a computer of the disk administration layer, the owner of a list of disks. All
// computers stand in one program-wide list (computer_list.h). What is declared here is what the
// sector disks rely on: the two lists, whether the computer allows changes, and the two change
// reports with which disks tell their computer what to re-read; the computer kinds implement the
// reports with their change records and notification.
#pragma once

#include <cstdint>

class stddisk;

class da_computer {
public:
    da_computer() = default;
    // Deletes the computer's disks and leaves the computer list.
    virtual ~da_computer();
    da_computer(const da_computer&) = delete;
    da_computer& operator=(const da_computer&) = delete;

    [[nodiscard]] da_computer* next_computer() const { return next_computer_; }
    [[nodiscard]] da_computer* prev_computer() const { return prev_computer_; }

    // The disk list, linked through the disks' own links; the computer owns its disks.
    [[nodiscard]] stddisk* first_disk() const { return first_disk_; }
    [[nodiscard]] stddisk* last_disk() const { return last_disk_; }
    // Puts a disk that belongs to no computer at the end of the list, or behind another disk of
    // this computer (at the front for null), and makes this its computer.
    void append_disk(stddisk* disk);
    void insert_disk_after(stddisk* disk, stddisk* after);
    // Takes a disk of this computer out of the list; the disk belongs to no computer afterwards.
    void unlink_disk(stddisk* disk);

    [[nodiscard]] virtual bool allows_changes() const { return false; }
    // Records that count sectors from first of the disk with the number changed, and notifies.
    virtual void mark_range_changed_and_notify(uint32_t disk_number, uint64_t first,
                                               uint64_t count) = 0;
    // Records that the volume with the number changed, and notifies.
    virtual void mark_volume_changed_and_notify(uint32_t volume_number) = 0;

private:
    friend void register_computer(da_computer* computer);
    friend void unregister_computer(da_computer* computer);

    da_computer* next_computer_ = nullptr;
    da_computer* prev_computer_ = nullptr;
    bool registered_ = false;
    stddisk* first_disk_ = nullptr;
    stddisk* last_disk_ = nullptr;
};
