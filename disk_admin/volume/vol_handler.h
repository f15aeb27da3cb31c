// vol_handler: the content of one partition as a sector device over the partition's range (a
// smart_op_disk, so its transfers retry as the disks' do), the place where the partition is taken
// for an operation, and the anchor of its volume id and drive letter. Holders refer to it through
// counted references: each holder that stands for the partition holds one, and the handler is
// deleted with the last. Every root table gets one for the whole disk.
//
// This class is the base of the handler kinds: the mount managers derive the handlers that give
// file access to a volume and override the file-access operations; the operations here answer as
// a handler without file access does (nothing open, nothing to lock).
#pragma once

#include <cstdint>
#include <memory>

#include "common/file/dir.h"
#include "disk_admin/holder/holder_volume.h"
#include "disk_admin/volume/model_bridge.h"
#include "fdisk/ver2/old_fdisk/older_layer.h"

class holder;
struct holder_extent;

class da_computer;
class volume_owner;

class vol_handler : public holder_volume, public Fdisk::Old::OlderVolHandler {
public:
    // Bits of flags.
    static constexpr uint32_t kTaken = 1;      // taken for an operation
    static constexpr uint32_t kKeptTaken = 2;  // taken until the run ends
    static constexpr uint32_t kIgnoreAll = 4;  // taken in ignore-all mode, without the lock
    static constexpr uint32_t kCheckOnly = 8;  // a check-only take
    // Added to the handler class in the lock question once the file system was closed.
    static constexpr uint32_t kClosedFileSystemWord = 0x4000;
    // Set in the lock question's word when the handler can dismount what keeps the volume.
    static constexpr uint32_t kDismountableWord = 0x1;
    // The holder id of a volume progress report that names no holder.
    static constexpr uint32_t kNoHolder = 0;
    // Values of open_mode.
    static constexpr uint32_t kLeaveOpenMode = 2;
    // Kinds answered by extents.
    static constexpr uint32_t kPlainExtents = 0;
    static constexpr uint32_t kVolumeSetExtents = 1;
    static constexpr uint32_t kRaidSetExtents = 2;

    // One reference (the creator's); 512-byte sectors; nothing taken unless the flags say so.
    explicit vol_handler(uint32_t flags = 0);
    // A handler destroyed while still taken in ignore-all mode gives its share of the ignore
    // counters back.
    ~vol_handler() override;

    // The transfer over the device's sectors, with the layer's retry.
    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override;
    [[nodiscard]] da_computer* computer() const override { return nullptr; }
    [[nodiscard]] uint32_t serial_id() const override { return disk_serial_; }
    [[nodiscard]] uint32_t question_word() const override { return volume_link(); }
    [[nodiscard]] uint64_t sector_offset() const override { return first_sector_; }

    // The operations of the handler kinds; the defaults are those of a handler without file
    // access. query_14, query_20, query_30, query_39 and query_40 answer 0 and op_37 and op_41 do
    // nothing in every handler kind of this system; the numeric-id interface reads query_39.
    [[nodiscard]] virtual uint32_t query_14() const { return 0; }
    // Whether the handler offers file access: its volume's file system can be opened as an object
    // (open_file_system).
    [[nodiscard]] virtual bool is_mountable() const { return false; }
    // The volume's file-system object opened with the mode (4 while the volumes are locked, 5
    // otherwise, plus 2 for file-level access): a new object, or null when the handler offers
    // none or refuses the mode.
    [[nodiscard]] virtual std::unique_ptr<rio_dir> open_file_system(uint32_t mode) {
        return nullptr;
    }
    // Called after the geometry was set (set_geometry) with the disk it came from.
    virtual void on_geometry(const Fdisk::SimpleDisk& other, uint64_t first, uint64_t count) {}
    [[nodiscard]] virtual uint32_t detach() { return 0; }
    [[nodiscard]] virtual uint32_t query_20() const { return 0; }
    // The class bits of the handler's kind; bit value 2 marks a volume that must be locked
    // before any other. No kind of this system has it.
    [[nodiscard]] virtual uint32_t handler_class() const { return 0; }
    // The word of the lock question after a failed lock: the handler class, plus
    // kDismountableWord when closing the file system (the question's "dismount and retry") can
    // free the volume.
    [[nodiscard]] virtual uint32_t lock_question_word() const { return handler_class(); }
    void set_volume_id(const uint8_t* id) override {}
    // A new 16-byte copy of the volume id, or null.
    [[nodiscard]] virtual std::unique_ptr<uint8_t[]> get_volume_id() const { return nullptr; }
    [[nodiscard]] virtual uint8_t letter() const { return 0; }
    // The extents of the volume in a new array (the caller's), their count and their kind
    // (kPlainExtents and so on); false when the handler does not know them.
    [[nodiscard]] virtual bool extents(std::unique_ptr<holder_extent[]>* array, uint32_t* count,
                                       uint32_t* kind) const;
    // The text shown with the lock question, or null.
    [[nodiscard]] virtual std::unique_ptr<char16_t[]> open_files_text() const { return nullptr; }
    [[nodiscard]] virtual std::unique_ptr<char16_t[]> letter_text() const { return nullptr; }
    [[nodiscard]] virtual uint64_t sector_count() const { return 0; }
    // The count of writes to the volume; false when the handler does not count them.
    [[nodiscard]] virtual bool write_count(uint64_t* count) const;
    [[nodiscard]] virtual uint32_t query_30() const { return 0; }
    // Takes the volume for exclusive use; false when it cannot.
    [[nodiscard]] virtual bool lock_volume() { return false; }
    // Whether the volume could be taken for exclusive use.
    [[nodiscard]] virtual bool check_volume() { return false; }
    virtual void set_letter(uint8_t letter) {}
    [[nodiscard]] virtual uint32_t apply_open_mode(bool flag) { return 0; }
    // Whether the volume's open state is known; *state is its byte.
    [[nodiscard]] virtual bool open_state(uint8_t* state) const;
    // Drops the program's own file-system object on the volume; false when there was none.
    [[nodiscard]] virtual bool close_file_system() { return false; }
    virtual void op_37() {}
    // Gives the exclusive use back; answers the handler's result.
    [[nodiscard]] virtual uint64_t unlock_volume(uint32_t flags) { return 0; }
    [[nodiscard]] virtual uint32_t query_39() const { return 0; }
    [[nodiscard]] virtual uint32_t query_40() const { return 0; }
    virtual void op_41() {}
    // Binds the handler to the range of the disk and the drive letter; false when it cannot.
    [[nodiscard]] virtual bool attach(smart_op_disk* disk, uint64_t first, uint64_t size,
                                      uint8_t letter) {
        return false;
    }

    // Binds the handler to a volume of the disk model for a holder: a model location over the
    // volume's range (512-byte sectors) made through the holder's model object and kept in the
    // holder, the volume's id, then attach at the volume's first sector. The second argument is
    // not read by any handler kind; callers pass 0.
    [[nodiscard]] virtual bool bind_volume(holder& h, uint32_t unused,
                                           const da_model_volume& volume);
    // Binds the handler to a dynamic volume of several pieces (the other binding, of the
    // bridge's easy-volume step): a device mapper built from the composite table over the
    // member disks, a composite disk over it (sector size 512, the table's 64-bit volume size)
    // appended to the computer's composite disks, the table's volume id, and attach to the whole
    // composite disk. Errors of the plex layer pass on; false when attach fails.
    bool bind_composite_volume(volume_owner& computer, const uint8_t* guid,
                               const Fdisk::Old::CompositeVolumeTable& table);

    // The bridge's view of the handler: attach to a range of a disk (as attach_to_holder does
    // for a holder's range), the flags, the reference.
    [[nodiscard]] bool attach_range(Fdisk::Old::OlderDisk& disk, uint64_t first,
                                    uint64_t length) override;
    // Clearing bit value 2 also clears kept_mark.
    void clear_flags(uint32_t bits) override;
    void release_reference() override { release(); }

    // Takes the volume for an operation with the request's bits (kTaken, kKeptTaken,
    // kCheckOnly): locks it when it is open, asking the lock question when that fails, and
    // reports the volume progress unless quiet. holder_id, the id of the holder the volume is
    // taken for, goes to the lock question and the volume progress.
    [[nodiscard]] bool take_volume(uint32_t request, uint32_t holder_id, bool quiet);
    // Gives the request's bits back; unlocks the volume when it is no longer taken. Answers the
    // unlock's result, or the device handle when nothing was unlocked.
    uint64_t release_volume(uint32_t request);
    // Sets the open mode when the current one is a mode to apply or the open state is known.
    [[nodiscard]] bool set_open_mode(uint32_t mode);
    // Binds to the holder's range with attach; then takes over the disk's geometry for the
    // range, its first sector and the disk's serial id.
    [[nodiscard]] bool attach_to_holder(const holder& h);
    // Sector size and CHS geometry of the disk, the last sector of a range of size sectors (of
    // sector_count when size is 0), then on_geometry.
    void set_geometry(const Fdisk::SimpleDisk& disk, uint64_t size);

    // The counted reference and the holder link are the holders' (holder_volume).
    [[nodiscard]] vol_handler* handler() override { return this; }

    [[nodiscard]] uint64_t first_sector() const { return first_sector_; }
    void set_first_sector(uint64_t sector) { first_sector_ = sector; }
    void set_disk_serial(uint32_t serial) { disk_serial_ = serial; }
    [[nodiscard]] bool ignored() const { return ignored_; }
    void set_ignored(bool on) { ignored_ = on; }
    [[nodiscard]] uint32_t flags() const { return flags_; }
    void set_flags(uint32_t flags) { flags_ = flags; }
    // 0 from construction on; release_all_volumes with kind bit value 4 clears it again. Nothing
    // in this system sets it otherwise.
    [[nodiscard]] uint32_t held_word() const { return held_word_; }
    void set_held_word(uint32_t value) { held_word_ = value; }
    [[nodiscard]] uint32_t open_mode() const { return open_mode_; }
    void set_open_mode_value(uint32_t mode) { open_mode_ = mode; }
    [[nodiscard]] bool kept_mark() const { return kept_mark_; }
    void set_kept_mark(bool on) { kept_mark_ = on; }

protected:
    // Binds the handler to size sectors of the disk from first (attach_range and
    // attach_to_holder): attach, then the range (set_range). A handler whose transfers may run
    // on other threads while it is bound again overrides it to keep the range and the bound disk
    // consistent for them.
    [[nodiscard]] virtual bool bind_range(smart_op_disk& disk, uint64_t first, uint64_t size,
                                          uint8_t letter);
    // The disk's geometry for the range, the range's first sector and the disk's serial id.
    void set_range(const smart_op_disk& disk, uint64_t first, uint64_t size);

private:
    uint64_t first_sector_ = 0;
    uint32_t disk_serial_ = 0;
    bool ignored_ = false;
    uint32_t flags_;
    uint32_t held_word_ = 0;
    uint32_t open_mode_ = kLeaveOpenMode;
    bool kept_mark_;
};

// The handler of a partition on a dynamic or GPT disk when the computer asks for one: its volume
// always counts as open, so that taking it always has to lock it.
class ldm_stub_vol_handler : public vol_handler {
public:
    ldm_stub_vol_handler() : vol_handler(0) {}
    [[nodiscard]] uint64_t device_handle() const override { return 1; }
};

// Taken for an operation: bit value 1 or 2, and not in ignore-all mode.
[[nodiscard]] bool is_taken(uint32_t flags);
// The flags word of the holder's volume, 2 for a holder without a volume.
[[nodiscard]] uint32_t holder_volume_state(const holder& h);
[[nodiscard]] bool holder_volume_taken(const holder& h);
[[nodiscard]] bool volume_taken(const vol_handler* handler);

// The handler the walker gives a partition it finds without one: a new ldm_stub_vol_handler when
// stub is set, else a new plain handler; one reference (the caller's).
[[nodiscard]] holder_volume* new_partition_volume(bool stub);
// Makes new_partition_volume the walker's maker (partition_volumes.h).
void install_partition_volumes();

// The program-wide ignore counters: the volumes taken in ignore-all mode, and the takes until
// the run ends of volumes already in that mode.
struct da_ignore_counters {
    uint32_t ignore_all = 0;
    uint32_t kept_in_ignore_all = 0;
};
[[nodiscard]] da_ignore_counters& da_volume_ignore_counters();
