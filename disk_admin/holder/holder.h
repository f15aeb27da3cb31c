// holder: the layer's object for one place on a disk (a partition, a partition table, a free
// space, a volume). Each disk keeps its holders in a list sorted by first sector (holder_list,
// which links the holders' listed_holder part) and in its partition-table trees (table_holder,
// partition_holder); free spaces and plain copies are holders of this class itself. A holder
// carries what the user interface shows and edits: type, active flag, hidden state, drive letters,
// partition numbers, the partition id, and the counted volume handler through which the partition's
// content is reached.
//
// Sector numbers and counts are 64-bit here; the 32-bit fields of the table entries are checked
// where a table is written.
#pragma once

#include <cstdint>
#include <memory>

#include "disk_admin/disk/holder_list.h"
#include "disk_admin/letters/letter_scheme.h"

namespace Fdisk {
class SimpleDisk;
}

class stddisk;
class table_holder;
class holder_volume;
class vol_handler;
class user_holder_data;
struct partition_entry;
struct removal_record;

// A drive letter of a letter scheme that gives none.
inline constexpr uint8_t kNoLetter = 127;
// The first and last letter a scheme can give, and the last one of scheme 0.
inline constexpr uint8_t kFirstLetter = 'C';
inline constexpr uint8_t kLastLetter = 'Z';
inline constexpr uint8_t kLastDosLetter = 'X';
inline constexpr uint32_t kLetterSchemes = 9;
inline constexpr uint32_t kAssignedScheme = scheme_number(da_letter_scheme::kAssigned);
// A partition number that is not set.
inline constexpr uint32_t kNoNumber = 0xFFFF;
inline constexpr uint32_t kPartitionNumbers = 3;

// Where a partition lies: a partition has one extent, a volume over several disks more.
struct holder_extent {
    uint32_t disk_serial = 0;
    uint32_t disk_number = 0;  // 0 once the serial id is resolved
    uint64_t first = 0;
    uint64_t count = 0;
    bool operator==(const holder_extent&) const = default;
};

class holder : public listed_holder {
public:
    // Bits of flags.
    static constexpr uint32_t kMatched = 1;        // matched by the last walk
    static constexpr uint32_t kReadError = 2;      // the table sector could not be read
    static constexpr uint32_t kNoSignature = 4;    // the table sector lacks 0xAA55
    static constexpr uint32_t kWriteError = 8;     // the table sector could not be written
    static constexpr uint32_t kDamagedChain = 16;  // the table links back into its own tree
    // Values of removal_mark.
    static constexpr uint32_t kTableMarked = 1;      // a table whose entries are all marked
    static constexpr uint32_t kPartitionMarked = 2;  // the partition is marked for removal

    // A holder of no disk and no range.
    holder() : listed_holder(this, 0, 0) {}
    // A holder of the range on the disk, in slot index of its parent table (none for a root
    // table, a free space or a copy).
    holder(stddisk* disk, uint64_t start, uint64_t size, uint8_t index, table_holder* parent);
    // A plain copy: start, size, index and disk of the other holder, without parent or volume.
    struct plain_copy_t {};
    holder(plain_copy_t, const holder& other);
    // A copy into another table: start, size, index and flags of the other holder; it shares
    // the other's volume when it lies on the same disk.
    holder(stddisk* disk, const holder& other, table_holder* parent);
    // Releases the volume.
    ~holder() override;
    holder(const holder&) = delete;
    holder& operator=(const holder&) = delete;

    // The virtual operations of the holder kinds.
    virtual void sync_state(bool restore) {}
    // Removing a partition is a table edit of the partition holder.
    virtual void remove(bool apply, bool take_volume, removal_record* record, bool force) {}
    [[nodiscard]] virtual uint32_t id() const { return 0; }
    [[nodiscard]] virtual stddisk* disk() const { return disk_; }
    // The disk whose holder list holds this holder: its disk, except for holders whose sectors
    // lie on no disk of the model (an archive's partitions), which name their disk here.
    [[nodiscard]] virtual stddisk* listing_disk() const { return disk(); }
    // A new sector device of the holder's own holding just its sectors (an image of the
    // partition, sector 0 its first), the caller's; null for a holder whose sectors are reached
    // only through its disk.
    [[nodiscard]] virtual std::unique_ptr<Fdisk::SimpleDisk> open_own_device() const;
    // The 16-byte volume id, or null.
    [[nodiscard]] virtual const uint8_t* volume_guid() const { return nullptr; }
    // The letter of a scheme (a blank for a holder that takes none).
    [[nodiscard]] virtual uint8_t letter(da_letter_scheme scheme) const { return ' '; }
    [[nodiscard]] virtual uint32_t number(da_letter_scheme scheme) const { return 0; }
    [[nodiscard]] virtual uint8_t letter_override() const { return 0; }
    [[nodiscard]] virtual uint8_t stored_letter() const { return 0; }
    [[nodiscard]] virtual uint32_t partition_number(uint32_t index) const { return 0; }
    // The four entries of a table, null for any other holder.
    [[nodiscard]] virtual partition_entry* entries() { return nullptr; }
    [[nodiscard]] const partition_entry* entries() const {
        return const_cast<holder*>(this)->entries();
    }
    // The type byte of the holder's entry in its parent (the real type while hidden); for a
    // disk's root table the disk's type; 0 for anything else.
    [[nodiscard]] virtual uint32_t type() const;
    [[nodiscard]] virtual uint8_t aux_state() const { return 0; }
    [[nodiscard]] virtual uint32_t origin_id() const { return 0; }
    [[nodiscard]] virtual user_holder_data* user_data() const { return nullptr; }
    [[nodiscard]] virtual uint8_t assigned_letter() const { return 0; }
    // The extents: count 0 and null for a holder that has none.
    [[nodiscard]] virtual uint32_t extents(const holder_extent** array) const;
    // The volume handler's name, null without one.
    [[nodiscard]] virtual const char* label_text() const;
    [[nodiscard]] virtual bool is_modified() const { return false; }
    // A primary partition whose entry has bit 7 of its boot indicator.
    [[nodiscard]] virtual bool is_active() const;
    [[nodiscard]] virtual bool is_easy_volume() const { return false; }
    // The entry's hide code; 0 without a parent.
    [[nodiscard]] virtual uint32_t hide_code() const;
    [[nodiscard]] virtual bool is_volume() const { return false; }
    // In a table that has no parent itself.
    [[nodiscard]] virtual bool is_primary() const;
    [[nodiscard]] virtual bool is_table() const { return false; }
    [[nodiscard]] virtual bool is_read() const { return false; }
    [[nodiscard]] virtual bool is_used() const { return false; }
    virtual void set_active(bool apply) {}
    virtual void set_tag(uint32_t value) { tag_ = value; }
    virtual void set_id(uint32_t id) {}
    // Gives the scheme the running letter and advances it (see partition_holder).
    virtual void assign_next_letter(da_letter_scheme scheme, uint8_t& counter, uint32_t value) {}
    virtual void set_letter(da_letter_scheme scheme, uint8_t letter, uint32_t value) {}
    virtual void set_flags(uint32_t flags) { flags_ = flags; }
    virtual void set_stored_letter(uint8_t letter) {}
    virtual void set_origin_id(uint32_t id) {}
    virtual void mark_for_removal(bool on) {}
    // Takes the object over; a holder that keeps none deletes it.
    virtual void set_user_data(user_holder_data* object);
    virtual void set_assigned_letter(uint8_t letter) {}
    virtual void change_letter(uint8_t letter) { set_assigned_letter(letter); }
    virtual void set_modified(bool on) {}
    // A table whose sector lacked the signature counts as read from now on.
    virtual void accept_table() {}
    // Takes over one reference to the handler (null detaches) and keeps the word, which this
    // layer stores for its callers without reading it. Binding the handler to the holder's range
    // (apply) is the handler's own operation.
    virtual void attach_volume(bool apply, holder_volume* handler, uint32_t word);
    virtual void set_letter_and_apply(uint8_t letter, bool apply) {}
    [[nodiscard]] virtual uint32_t archive_state() const { return 0; }
    virtual void reset_letters() {}
    virtual void set_number(uint32_t index, uint32_t value) {}
    // Stores counters[index] as the number and advances that counter.
    virtual void take_number(uint32_t index, uint32_t counters[kPartitionNumbers]) {}
    virtual void mark_read() {}

    [[nodiscard]] uint8_t index() const { return index_; }
    [[nodiscard]] table_holder* parent() const { return parent_; }
    [[nodiscard]] uint32_t tag() const { return tag_; }
    [[nodiscard]] uint32_t flags() const { return flags_; }
    [[nodiscard]] uint32_t order() const { return order_; }
    [[nodiscard]] uint32_t removal_mark() const { return removal_mark_; }
    [[nodiscard]] bool in_use_mark() const { return in_use_mark_; }
    [[nodiscard]] vol_handler* volume() const;
    // The same volume as the holder keeps it.
    [[nodiscard]] holder_volume* held_volume() const { return volume_; }
    // The word handed to attach_volume with the volume: kept and copied along with it, never
    // interpreted by the layer.
    [[nodiscard]] uint32_t volume_word() const { return volume_word_; }

    // Moves the holder to another slot or table of its tree.
    void set_place(uint8_t index, table_holder* parent) {
        index_ = index;
        parent_ = parent;
    }
    void add_flags(uint32_t flags) { flags_ |= flags; }
    void clear_flags(uint32_t flags) { flags_ &= ~flags; }
    void set_order(uint32_t order) { order_ = order; }
    void set_removal_mark(uint32_t mark) { removal_mark_ = mark; }
    void set_in_use_mark(bool on) { in_use_mark_ = on; }
    // The entry in the parent table that points to this holder; null without a parent.
    [[nodiscard]] partition_entry* own_entry() const;

private:
    friend void attach_volume_handler(holder& target, holder_volume* handler);

    uint8_t index_ = 0;
    table_holder* parent_ = nullptr;
    uint32_t tag_ = 0;
    stddisk* disk_ = nullptr;
    uint32_t flags_ = 0;
    uint32_t order_ = 0;
    uint32_t removal_mark_ = 0;
    bool in_use_mark_ = false;
    holder_volume* volume_ = nullptr;  // one counted reference
    uint32_t volume_word_ = 0;
};

// Releases the holder's handler, takes over one reference to the new one (null detaches) and
// tells the new one the holder's id.
void attach_volume_handler(holder& target, holder_volume* handler);

// Whether [start1, start1 + size1) and [start2, start2 + size2) meet; a range whose end passes
// the last sector number reaches the end.
[[nodiscard]] bool ranges_overlap(uint64_t start1, uint64_t size1, uint64_t start2, uint64_t size2);
