// da_computer: a computer of the disk administration layer, the owner of a list of disks. All
// computers stand in one program-wide list (computer_list.h). What is declared here is what the
// sector disks and the holder trees rely on: the two lists, the id, the options, the default
// letter scheme, whether the computer allows changes and refreshes its holders, and the two change
// reports with which disks tell their computer what to re-read; the computer kinds implement the
// reports with their change records and notification. The part of it that the disks themselves
// use is their owner (disk_owner).
#pragma once

#include <cstdint>
#include <list>

#include "disk_admin/computer/fdisk_object.h"
#include "disk_admin/volume/volume_owner.h"

class holder_list;
class stddisk;

// What a disk or volume reported as changed: a range of a disk (disk_number not 0) or a volume
// (disk_number 0). update binds each record to the disk it concerns and re-reads that disk.
struct change_record {
    uint32_t disk_number = 0;
    uint32_t volume_number = 0;
    stddisk* disk = nullptr;  // the bound disk
    uint64_t first = 0;
    uint64_t count = 0;
    bool operator==(const change_record&) const = default;
};

class da_computer : public fdisk_object, public volume_owner {
public:
    // Takes the next computer id (the first is 1).
    da_computer();
    // Deletes the computer's change records, spare disks and disks and leaves the computer
    // list; the local computer's pointer no longer names it.
    ~da_computer() override;
    // Throws both tables of every disk away (unless the computer keeps its tables), leaves the
    // computer list and deletes the computer.
    void destroy() override;

    // The links of the computer list (its owners' list).
    [[nodiscard]] da_computer* next_computer() const {
        return static_cast<da_computer*>(next_owner());
    }
    [[nodiscard]] da_computer* prev_computer() const {
        return static_cast<da_computer*>(prev_owner());
    }

    // Puts a disk that belongs to no computer at the end of the list, or behind another disk of
    // this computer (at the front for null), and makes this its computer. The list itself is the
    // disks' owner's (first_disk, last_disk, unlink_disk).
    void append_disk(stddisk* disk) override;
    void insert_disk_after(stddisk* disk, stddisk* after);

    // The operations of the computer kinds.
    // Whether the computer's disks keep their tables when the computer goes (the table trees
    // then belong to something else); whether the holder refresh applies to it is the holders'
    // (refreshes_holders).
    [[nodiscard]] virtual bool keeps_tables() const { return false; }
    // Whether the analysis of the partitions' file systems goes to the program-wide callback.
    [[nodiscard]] virtual bool delegates_file_systems() const { return false; }

    // Bits of pending_changes.
    static constexpr uint32_t kDisksChanged = 1;
    static constexpr uint32_t kVolumesChanged = 2;
    // The change marks, safe from any thread: each takes the DA lock and sets the program-wide
    // changes-pending flag. mark_disk_changed records the whole disk, mark_range_changed the
    // count sectors from first, mark_volume_changed the volume (none for number 0).
    virtual void mark_disks_changed();
    virtual void mark_volumes_changed();
    virtual void mark_disk_changed(uint32_t disk_number);
    virtual void mark_range_changed(uint32_t disk_number, uint64_t first, uint64_t count);
    virtual void mark_volume_changed(uint32_t volume_number);
    // Finds disks that appeared since the last discovery; true when some were added.
    [[nodiscard]] virtual bool discover_disks(uint32_t flags) { return false; }
    [[nodiscard]] virtual bool probe(uint32_t flags) { return true; }
    // Brings the computer's volume holders up to date; true when volumes changed.
    [[nodiscard]] virtual bool rescan_volumes() { return false; }
    // The number of disks the computer can create; false when it cannot tell.
    [[nodiscard]] virtual bool disk_count(uint32_t* count) {
        *count = 0;
        return false;
    }
    // A new disk for the number (1 and up), or null.
    [[nodiscard]] virtual stddisk* create_disk(uint32_t number) { return nullptr; }
    [[nodiscard]] virtual uint32_t letter_mask() const { return 0; }
    // The platform's own list of volumes (the number of the volume at a location is the holders',
    // volume_number_of; a volume's handler the volumes', volume_handler). The number of the
    // volume that a host path (a directory prefix) lies on; 0 for none.
    [[nodiscard]] virtual uint32_t volume_number_of_path(const char16_t* path) { return 0; }
    // The count of the platform's volumes.
    [[nodiscard]] virtual bool volume_count(uint32_t* count) {
        *count = 0;
        return false;
    }
    // The same marks, each followed by the change notification.
    virtual void mark_disks_changed_and_notify();
    virtual void mark_volumes_changed_and_notify();
    virtual void mark_disk_changed_and_notify(uint32_t disk_number);
    void mark_range_changed_and_notify(uint32_t disk_number, uint64_t first,
                                       uint64_t count) override;
    virtual void mark_volume_changed_and_notify(uint32_t volume_number);

    // Called after drive letters were applied.
    virtual void after_letters() {}

    // Under the DA lock: the pending bits, cleared. The records stay the caller's to bind.
    [[nodiscard]] uint32_t take_pending_changes();
    // The change records; read and changed under the DA lock.
    [[nodiscard]] std::list<change_record>& change_records() { return change_records_; }
    // While not 0, update changes nothing.
    [[nodiscard]] uint32_t update_blocked() const { return update_blocked_; }
    void set_update_blocked(uint32_t value) { update_blocked_ = value; }
    // Masks of free drive letters, bit 0 for C up to Z.
    [[nodiscard]] uint32_t free_letters() const { return free_letters_; }
    void set_free_letters(uint32_t mask) { free_letters_ = mask; }
    [[nodiscard]] uint32_t free_letters_working() const { return free_letters_working_; }
    void set_free_letters_working(uint32_t mask) { free_letters_working_ = mask; }
    // A letter change was applied to a mounted volume, or the letters may have changed outside
    // the layer's knowledge (a disk could not re-read its partition table while it was busy).
    [[nodiscard]] bool letters_changed() const { return letters_changed_; }
    void set_letters_changed(bool on) { letters_changed_ = on; }
    [[nodiscard]] uint32_t archive_word() const { return archive_word_; }
    void set_archive_word(uint32_t value) { archive_word_ = value; }

    // The volumes of the pseudo-disk before the running volume rescan, null outside one: a volume
    // found again takes its earlier holder's id (volume_rescan.h).
    [[nodiscard]] holder_list* previous_volumes() const { return previous_volumes_; }
    void set_previous_volumes(holder_list* list) { previous_volumes_ = list; }

protected:
    // Deletes the spare disks, then the disks of the list. A composite disk's mapper holds plain
    // pointers to disks of the list: it goes first, so that it never outlives its members.
    void delete_disks();

private:
    friend void register_computer(da_computer* computer);
    friend void unregister_computer(da_computer* computer);

    bool registered_ = false;
    holder_list* previous_volumes_ = nullptr;
    std::list<change_record> change_records_;
    uint32_t pending_changes_ = 0;
    uint32_t update_blocked_ = 0;
    uint32_t free_letters_ = 0;
    uint32_t free_letters_working_ = 0;
    bool letters_changed_ = false;
    uint32_t archive_word_ = 0;
};

// Sets or clears bits of the computer's options; answers the new options.
uint32_t set_computer_options(da_computer* computer, uint32_t bits, bool on);
