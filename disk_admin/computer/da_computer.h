// da_computer: a computer of the disk administration layer, the owner of a list of disks. All
// computers stand in one program-wide list (computer_list.h). What is declared here is what the
// sector disks and the holder trees rely on: the two lists, the id, the options, the default
// letter scheme, whether the computer allows changes and refreshes its holders, and the two change
// reports with which disks tell their computer what to re-read; the computer kinds implement the
// reports with their change records and notification.
#pragma once

#include <cstdint>

class stddisk;

class da_computer {
public:
    // Bits of options.
    static constexpr uint32_t kFreeMarkedLetters = 0x2;    // letters of marked partitions free
    static constexpr uint32_t kListsVolumes = 0x8;         // the computer lists its volumes
    static constexpr uint32_t kIdeFirst = 0x10;            // BIOS-order lists put IDE disks first
    static constexpr uint32_t kAssignedLetters = 0x20;     // letter queries use scheme 8
    static constexpr uint32_t kDeviceOrderInsert = 0x40;   // new disks go in device order
    static constexpr uint32_t kDynamicStub = 0x800;        // stub handlers on dynamic disks
    static constexpr uint32_t kLettersToVolumes = 0x1000;  // letter changes reach the volumes
    static constexpr uint32_t kGptStub = 0x8000;           // stub handlers on GPT disks
    // The letter scheme that letter queries use by default.
    static constexpr uint32_t kDefaultLetterScheme = 7;

    // Takes the next computer id (the first is 1).
    da_computer();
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

    // Whether the computer's disks keep their tables when the computer goes (the table trees
    // then belong to something else), and whether the holder refresh applies to it.
    [[nodiscard]] virtual bool keeps_tables() const { return false; }
    [[nodiscard]] virtual bool refreshes_holders() const { return true; }
    [[nodiscard]] virtual bool allows_changes() const { return false; }
    // Records that count sectors from first of the disk with the number changed, and notifies.
    virtual void mark_range_changed_and_notify(uint32_t disk_number, uint64_t first,
                                               uint64_t count) = 0;
    // Records that the volume with the number changed, and notifies.
    virtual void mark_volume_changed_and_notify(uint32_t volume_number) = 0;

    [[nodiscard]] uint32_t computer_id() const { return computer_id_; }
    [[nodiscard]] uint32_t options() const { return options_; }
    void set_options(uint32_t options) { options_ = options; }
    [[nodiscard]] uint32_t letter_scheme() const { return letter_scheme_; }
    void set_letter_scheme(uint32_t scheme) { letter_scheme_ = scheme; }
    // Some disk of the computer may get a new partition (set by the holder refresh).
    [[nodiscard]] bool can_create_somewhere() const { return can_create_somewhere_; }
    void set_can_create_somewhere(bool on) { can_create_somewhere_ = on; }
    // The drive letters may have changed outside the layer's knowledge (a disk could not
    // re-read its partition table while it was busy).
    [[nodiscard]] bool letters_changed() const { return letters_changed_; }
    void set_letters_changed(bool on) { letters_changed_ = on; }

private:
    friend void register_computer(da_computer* computer);
    friend void unregister_computer(da_computer* computer);

    da_computer* next_computer_ = nullptr;
    da_computer* prev_computer_ = nullptr;
    bool registered_ = false;
    stddisk* first_disk_ = nullptr;
    stddisk* last_disk_ = nullptr;
    uint32_t computer_id_;
    uint32_t options_ = 0;
    uint32_t letter_scheme_ = kDefaultLetterScheme;
    bool can_create_somewhere_ = false;
    bool letters_changed_ = false;
};
