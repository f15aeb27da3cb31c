// stddisk: a disk of the disk administration layer. It belongs to one computer's disk list, is
// named by its serial id in the numeric-id interface, owns the holders of its partitions, and
// carries the BIOS drive number, the device address, the read-throughput meter and the layer's
// hold on the disk. Its IoOp serves sector 0 from physical sector 1 while split_sector0 is set
// (a boot overlay keeps the real MBR there) and counts what it reads, then transfers through
// smart_op_disk's retry. The disk kinds (plain_disk and those below it, the volume pseudo-disk,
// the archive disk) override the virtual operations; the defaults here answer 0, false or null.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "disk_admin/disk/holder_list.h"
#include "disk_admin/disk/smart_op_disk.h"

struct bios_disk_entry;
class table_holder;

// The disk's stored boot entry, read from and written to the boot-entry record of its MBR.
struct da_boot_entry {
    uint64_t sector = 0;
    uint8_t drive = 0;  // the BIOS drive number the entry belongs to
    uint8_t extra[2] = {0, 0};
    uint8_t changed = 0;
};

class stddisk : public smart_op_disk {
public:
    // Bus kinds of the device address; values above kBusLast are stored as 0.
    static constexpr uint32_t kBusLast = 12;
    // Bits of state_flags.
    static constexpr uint32_t kStateGone = 2;
    static constexpr uint32_t kStateKeepSnapshot = 4;
    static constexpr uint8_t kBootDiskNumber = 0x80;

    // Every field zero, a fresh serial id, 1000 bytes per second, 512-byte sectors.
    stddisk();
    // Leaves the computer's disk list, gives the serial id back when it is the last one issued,
    // deletes the holders of both lists.
    ~stddisk() override;

    // IoOp as described above: operations 2 read, 3 write, 6 re-read the partition table.
    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override;

    // smart_op_disk's operations.
    [[nodiscard]] da_computer* computer() const override { return computer_; }
    [[nodiscard]] disk_owner* owner() const override { return owner_; }
    [[nodiscard]] uint32_t serial_id() const override { return serial_id_; }
    // Renames the disk: the operation state text gives disks back the ids it was written with.
    void set_serial_id(uint32_t id) { serial_id_ = id; }
    [[nodiscard]] uint64_t sector_offset() const override { return 0; }
    // Where discovery found the disk, for the disk model: the bus kind as the interface type
    // and the address words as host, bus and target.
    [[nodiscard]] uint32_t interface_type() const override { return bus_kind_; }
    [[nodiscard]] uint32_t interface_host() const override { return address_major_; }
    [[nodiscard]] uint32_t interface_bus() const override { return address_minor_; }
    [[nodiscard]] uint32_t interface_target() const override { return address_unit_; }

    // The virtual operations of the disk kinds.
    virtual void forget_device() {}
    virtual void commit_pending_state() {}
    virtual void clear_holders() {}
    virtual void destroy_current_table() {}
    // Called when a signature taken from sector 0 equals another disk's of the same computer.
    virtual void on_duplicate_signature() {}
    virtual void revert_pending_state() {}
    [[nodiscard]] virtual const bios_disk_entry* bios_disk_text() const { return nullptr; }
    // The 16-byte value of the BIOS disk table's entry, or null.
    [[nodiscard]] virtual const uint8_t* bios_disk_id() const { return nullptr; }
    [[nodiscard]] virtual bool split_sector0() const { return false; }
    // The device's ATA identity (512 bytes), or null.
    [[nodiscard]] virtual const uint8_t* device_index() const { return nullptr; }
    [[nodiscard]] virtual uint64_t chs_limit_cached() const { return 0; }
    [[nodiscard]] virtual table_holder* current_root() const { return nullptr; }
    [[nodiscard]] virtual da_boot_entry* boot_entry() { return nullptr; }
    // The roots' own pointers, so that callers can replace a root.
    [[nodiscard]] virtual table_holder** current_table() { return nullptr; }
    [[nodiscard]] virtual table_holder** original_table() { return nullptr; }
    // Set when the disk is lettered on its own: the drive-letter pass gives its holders letters
    // from C on, apart from the other disks (numeric-id command and property 145).
    [[nodiscard]] virtual uint8_t aux_flag() const { return 0; }
    [[nodiscard]] virtual uint32_t nt_disk_signature() const { return 0; }
    // The disk's 1-based place in its computer's list.
    [[nodiscard]] virtual uint32_t chain_length() const;
    [[nodiscard]] virtual uint32_t state_flags() const { return 0; }
    [[nodiscard]] virtual uint32_t aux_word() const { return aux_word_; }
    [[nodiscard]] virtual bool foreign_volumes() const { return false; }
    [[nodiscard]] virtual uint8_t scheme_code() const { return 0; }
    [[nodiscard]] virtual uint8_t disk_type() const { return 0; }
    [[nodiscard]] virtual bool geometry_from_bios() const { return false; }
    [[nodiscard]] virtual bool has_partition_table() const { return false; }
    [[nodiscard]] virtual bool is_virtual() const { return false; }
    [[nodiscard]] virtual bool can_create() const { return false; }
    [[nodiscard]] virtual bool can_create_more() const { return false; }
    [[nodiscard]] virtual bool boot_entry_present() const { return false; }
    [[nodiscard]] virtual bool primary_slot_free() const { return false; }
    // Both the disk and its computer allow changes.
    [[nodiscard]] virtual bool is_modifiable() const;
    [[nodiscard]] virtual bool allows_changes() const { return false; }
    [[nodiscard]] virtual bool pending_state_unchanged() const { return false; }
    // Opens the device for the layer's own use before a hold; the open-files text (owned by the
    // caller of the hold) may say what keeps it busy.
    [[nodiscard]] virtual bool try_exclusive_open(const char16_t* open_files, bool owned) {
        return true;
    }
    // The name the disk-in-use question shows after try_exclusive_open failed: the open-files
    // text, unless the disk found who keeps it busy (null when that user has no name).
    [[nodiscard]] virtual const char16_t* busy_user_text(const char16_t* open_files) const {
        return open_files;
    }
    // For a long copy onto the disk: until end_unsynced_writes its writes go through a second
    // descriptor of the same device that does not wait for each write to reach the medium, and
    // end_unsynced_writes flushes them once and closes it. Answers whether such a descriptor is
    // open; a disk that cannot open one keeps writing through its own synchronous one.
    [[nodiscard]] virtual bool begin_unsynced_writes() { return false; }
    // The flush's failure (nothing when no such descriptor was open).
    [[nodiscard]] virtual Fdisk::Error end_unsynced_writes() { return {}; }
    virtual void set_split_sector0(bool on) {}
    virtual void set_can_create(bool on) {}
    virtual void set_can_create_more(bool on) {}
    virtual void set_boot_entry_present(bool on) {}
    virtual void set_aux_flag(uint8_t value) {}
    virtual void set_nt_disk_signature(uint32_t signature) {}
    virtual void set_primary_slot_free(bool on) {}
    virtual void set_state_flags(uint32_t flags) {}
    virtual void set_aux_word(uint32_t value) { aux_word_ = value; }
    virtual void set_foreign_volumes(bool on) {}
    virtual void set_scheme_code(uint8_t code) {}
    virtual void set_disk_type(uint8_t type) {}
    // Called when the last hold of the disk is released.
    virtual void on_hold_released() {}
    virtual void assign_letter(uint64_t start, uint64_t size, uint8_t letter, bool changed) {}
    // Called before a partition is created on a disk whose root table lacks the signature.
    virtual void before_new_partition() {}

    // The scheme code of the disk (see scheme_detection.h): found in sector 0 on first use while
    // it is undetected (0xBB), then kept.
    [[nodiscard]] uint8_t detect_scheme_code();

    // Sets the sector size: false, with nothing changed, for 0, a size that is no power of two,
    // or when the shared sector buffer cannot grow to it.
    [[nodiscard]] bool set_sector_size(uint32_t size);

    // The computer's list.
    [[nodiscard]] stddisk* next_disk() const { return next_disk_; }
    [[nodiscard]] stddisk* prev_disk() const { return prev_disk_; }

    // The sorted holder list and the holder snapshot (the free spaces at the last commit, or
    // the volumes of the last rescan of the volume pseudo-disk).
    [[nodiscard]] holder_list& holders() { return holders_; }
    [[nodiscard]] const holder_list& holders() const { return holders_; }
    [[nodiscard]] holder_list& holder_snapshot() { return holder_snapshot_; }

    // BIOS drive number: the detected pair from discovery, the assigned pair from the
    // numeric-id interface; the assigned one counts when use_assigned_bios is set.
    [[nodiscard]] uint8_t assigned_bios_number() const { return assigned_bios_number_; }
    [[nodiscard]] bool use_assigned_bios() const { return use_assigned_bios_; }
    [[nodiscard]] bool assigned_bios_visible() const { return assigned_bios_visible_; }
    [[nodiscard]] uint8_t detected_bios_number() const { return detected_bios_number_; }
    [[nodiscard]] bool detected_bios_visible() const { return detected_bios_visible_; }
    void set_assigned_bios_number(uint8_t number) { assigned_bios_number_ = number; }
    void set_use_assigned_bios(bool on) { use_assigned_bios_ = on; }
    void set_assigned_bios_visible(bool on) { assigned_bios_visible_ = on; }
    void set_detected_bios(uint8_t number, bool visible) {
        detected_bios_number_ = number;
        detected_bios_visible_ = visible;
    }
    [[nodiscard]] uint8_t effective_bios_number() const {
        return use_assigned_bios_ ? assigned_bios_number_ : detected_bios_number_;
    }
    [[nodiscard]] bool effective_bios_visible() const {
        return use_assigned_bios_ ? assigned_bios_visible_ : detected_bios_visible_;
    }

    // The device address that the BIOS-order heuristic compares.
    void set_device_address(uint32_t bus_kind, uint32_t major, uint32_t minor, uint32_t unit);
    [[nodiscard]] uint32_t bus_kind() const { return bus_kind_; }
    [[nodiscard]] uint32_t address_major() const { return address_major_; }
    [[nodiscard]] uint32_t address_minor() const { return address_minor_; }
    [[nodiscard]] uint32_t address_unit() const { return address_unit_; }

    // The device's name with every run of blanks and control bytes made one blank and the ends
    // trimmed; an empty result (or length 0) leaves none.
    void set_display_name(const char* bytes, size_t length);
    // Null when there is none.
    [[nodiscard]] const char* display_name() const {
        return display_name_.empty() ? nullptr : display_name_.c_str();
    }

    // The read-throughput meter: meter_start opens a window; meter_sample adds the window to
    // the measurement when it lasted more than 549 ms and read at least 100 sectors (answering
    // whether it did, true when the meter is off) and with final stops the meter. The window is
    // not restarted by a sample.
    void meter_start();
    [[nodiscard]] bool meter_sample(bool final);
    [[nodiscard]] bool measuring() const { return measuring_; }
    [[nodiscard]] uint64_t sectors_read() const { return sectors_read_; }
    [[nodiscard]] uint64_t measured_sectors() const { return measured_sectors_; }
    [[nodiscard]] uint64_t measured_ms() const { return measured_ms_; }
    // 1000 until the first measurement.
    [[nodiscard]] uint64_t bytes_per_second() const { return bytes_per_second_; }
    // The file-system rescan marks a disk whose measurement it takes (1001), so that it is
    // measured once.
    void mark_speed_test_taken() { bytes_per_second_ = kSpeedTestTaken; }
    static constexpr uint64_t kSpeedTestTaken = 1001;

    // The layer's hold on the disk, taken before anything on it changes. The first hold opens
    // the device for exclusive use (try_exclusive_open); a held disk answers true at once.
    // release_hold answers the remaining count.
    [[nodiscard]] bool hold(const char16_t* open_files, bool owned);
    uint32_t release_hold();
    [[nodiscard]] bool held() const { return held_; }
    [[nodiscard]] uint32_t hold_count() const { return hold_count_; }

    // A request wrote sector 0 or a partition table was written since the last re-read.
    [[nodiscard]] bool sector0_written() const { return sector0_written_; }
    void set_sector0_written(bool on) { sector0_written_ = on; }
    // When sector 0 was written, asks the device to re-read its partition table; the mark is
    // cleared only when that succeeds. Answers whether a re-read was asked.
    bool reread_partition_table();

    [[nodiscard]] bool present() const { return present_; }
    void set_present(bool on) { present_ = on; }
    [[nodiscard]] bool in_use_mark() const { return in_use_mark_; }
    void set_in_use_mark(bool on) { in_use_mark_ = on; }

    // What the partition-scheme readers said of the disk when the volume rescan last had them
    // read it: the error that made one refuse the disk's scheme data (an unreadable or damaged
    // table), else the warning of a damaged copy one read past (a GPT read from its backup), the
    // check that failed as its cause. Empty when the scheme data read cleanly or was not read.
    [[nodiscard]] const Common::Error& scheme_record() const { return scheme_record_; }
    void set_scheme_record(const Common::Error& record) { scheme_record_ = record; }

    // A word and a pointer that the numeric-id interface keeps for its caller (command and property
    // 128, command and property 52); the layer itself never reads them.
    [[nodiscard]] uint32_t caller_word() const { return caller_word_; }
    void set_caller_word(uint32_t value) { caller_word_ = value; }
    [[nodiscard]] void* caller_pointer() const { return caller_pointer_; }
    void set_caller_pointer(void* value) { caller_pointer_ = value; }

protected:
    // Two memory blocks the disk kinds may keep, freed with the disk; the numeric-id interface
    // reads their addresses (properties 217 and 223). No disk kind of this system fills them.
    std::unique_ptr<uint8_t[]> owned_buffer_a_;
    std::unique_ptr<uint8_t[]> owned_buffer_b_;

private:
    friend class da_computer;
    friend class disk_owner;

    stddisk* next_disk_ = nullptr;
    stddisk* prev_disk_ = nullptr;
    // The computer and its part that the disks use, set and cleared together.
    da_computer* computer_ = nullptr;
    disk_owner* owner_ = nullptr;
    holder_list holders_;
    holder_list holder_snapshot_;
    bool held_ = false;
    uint32_t hold_count_ = 0;
    uint32_t caller_word_ = 0;
    void* caller_pointer_ = nullptr;
    uint8_t assigned_bios_number_ = 0;
    bool use_assigned_bios_ = false;
    bool assigned_bios_visible_ = false;
    uint8_t detected_bios_number_ = 0;
    bool detected_bios_visible_ = false;
    uint64_t measured_ms_ = 0;
    uint64_t window_start_ms_ = 0;
    uint64_t measured_sectors_ = 0;
    uint64_t sectors_read_ = 0;
    uint64_t bytes_per_second_ = 1000;
    bool measuring_ = false;
    uint32_t serial_id_;
    uint32_t address_minor_ = 0;
    uint32_t address_major_ = 0;
    uint32_t address_unit_ = 0;
    uint32_t bus_kind_ = 0;
    std::string display_name_;
    bool present_ = false;
    uint32_t aux_word_ = 0;
    bool in_use_mark_ = false;
    bool sector0_written_ = false;
    Common::Error scheme_record_;
};

// The disk's serial id; 0 for none.
[[nodiscard]] uint32_t da_disk_serial(const stddisk* disk);
