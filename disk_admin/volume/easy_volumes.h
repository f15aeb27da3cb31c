// The volume pseudo-disk and its volume holders. Volumes that are no partition of one MBR table
// (dynamic-disk volumes, RAID sets, GPT partitions) stand as holder_easy_vol objects on their
// computer's disk_easy_vol: its holder list holds the holders the user interface sees, its
// snapshot those the latest rescan found. The pseudo-disk has no sectors.
#pragma once

#include <cstdint>
#include <memory>

#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/partition_holder.h"
#include "fdisk/ver2/old_fdisk/older_layer.h"

class volume_owner;

// The pseudo-disk is also what the disk model's bridge hands its easy volumes to
// (Fdisk::Old::EasyVolumeDisk): it finds the holder of a volume in the holder list (the one the
// user interface sees) by id and pieces, and fills the snapshot that the volume rescan reconciles
// with that list. A volume found again is entered into the snapshot as a copy of its listed
// holder (same id, letter and user data) with the new handler, so that the reconciliation keeps
// the listed holder; a new volume gets a new holder with a new odd id.
class disk_easy_vol : public stddisk, public Fdisk::Old::EasyVolumeDisk, public da_disk_directory {
public:
    // Belongs to the computer from the start (appended to its list).
    explicit disk_easy_vol(volume_owner* computer);

    // Only the re-read of the partition table succeeds.
    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override;
    [[nodiscard]] bool is_virtual() const override { return true; }
    // Committing copies the holder list into the snapshot and keeps each holder's state for
    // reverting; reverting copies the snapshot back and restores that state.
    void commit_pending_state() override;
    void revert_pending_state() override;

    // The bridge's operations (older_layer.h); the handlers are the computer's.
    Fdisk::Old::OlderVolHandler* new_vol_handler() override;
    void bind_composite_volume(Fdisk::Old::OlderVolHandler& handler, const uint8_t* guid,
                               const Fdisk::Old::CompositeVolumeTable& table) override;
    uint32_t find_easy_volume(const uint8_t* id, uint32_t count,
                              const Fdisk::Old::EasyVolumePiece* pieces) override;
    void set_vol_handler(uint32_t holder_number, Fdisk::Old::OlderVolHandler* handler) override;
    uint32_t add_easy_volume(uint32_t count, std::unique_ptr<Fdisk::Old::EasyVolumePiece[]> pieces,
                             Fdisk::Old::OlderVolHandler* handler) override;
};

class holder_easy_vol : public partition_holder {
public:
    // A volume of the pseudo-disk: start 0, the handler's sector count as size, a new odd id,
    // the extents (taken over) and one reference to the handler taken over; the handler's
    // letter is its assigned letter.
    holder_easy_vol(stddisk* pseudo_disk, uint32_t extent_count,
                    std::unique_ptr<holder_extent[]> extents, vol_handler* handler);

    // Keeps (restore false) or restores the assigned letter and the user data.
    void sync_state(bool restore) override;
    [[nodiscard]] const uint8_t* volume_guid() const override { return guid_.get(); }
    [[nodiscard]] uint32_t type() const override { return 0; }
    [[nodiscard]] bool is_easy_volume() const override { return true; }
    [[nodiscard]] bool is_used() const override { return false; }
    // Also keeps a clone for reverting when there is none yet.
    void set_user_data(user_holder_data* object) override;
    // Also kept for reverting.
    void change_letter(uint8_t letter) override;

    [[nodiscard]] uint8_t saved_letter() const { return saved_letter_; }
    [[nodiscard]] const user_holder_data* saved_user_data() const { return saved_user_data_.get(); }

private:
    friend holder_easy_vol* copy_volume_holder(const holder& other);
    // A copy of another volume holder: same extents, id and assigned letter, one more reference
    // to its volume.
    explicit holder_easy_vol(const holder& other);

    uint8_t saved_letter_ = 0;
    std::unique_ptr<user_holder_data> saved_user_data_;
    std::unique_ptr<uint8_t[]> guid_;
};

[[nodiscard]] holder_easy_vol* copy_volume_holder(const holder& other);
// Deletes the target's holders and appends copies of the source's.
void copy_volume_holders(holder_list& target, const holder_list& source);
// The first holder of the list with the id, or null.
[[nodiscard]] holder* find_holder_by_id(const holder_list& list, uint32_t id);
// The first holder of the list whose volume id is the 16 bytes (any when guid is null) and whose
// extents are count records equal to those given.
[[nodiscard]] holder* find_volume_holder(const holder_list& list, const uint8_t* guid,
                                         uint32_t count, const holder_extent* extents);
// The letter of the lowest set bit (bit 0 is C) up to Z; 0 for none.
[[nodiscard]] uint8_t first_free_letter(uint32_t mask);
