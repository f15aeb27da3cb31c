// The open edit as the edit commands keep it beside the manager's option values: its kind, the
// partition it changes or copies, where it was placed, the letter it holds, the partitions whose
// place or content it takes, and the pictures a rebuild records of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "disk_admin/edits/boot_entry_tracker.h"
#include "disk_admin/ops/da_edit_placement.h"
#include "disk_admin/ops/holder_snapshot.h"
#include "fdisk/ver2/partition_parameters.h"

class da_computer;
class holder;
class stddisk;
class virt_fs;

// Where a changed partition was when the edit was opened, so that a table change that does not
// go through can put it back.
struct da_edit_old_place {
    uint64_t start = 0;
    uint64_t lead = 0;  // the entry's LBA start for a primary, the EBR's distance for a logical
    uint64_t size = 0;
    bool primary = true;
    uint32_t type = 0;
    uint8_t slot = 4;
};

// The edit's own values while a target holder lends it its own.
struct da_edit_saved_values {
    bool saved = false;
    uint32_t disk = 0;
    uint64_t requested_start = 0;
    uint64_t requested_size = 0;
    uint8_t primary = 0;
    bool active = false;
    uint8_t slot = 4;
    uint8_t wanted_letter = 0;
    bool explicit_letter = false;
};

struct da_edit_state {
    uint32_t kind = 0;
    // The partition a change (kind 8 or 96) works on; it is the source of its own content.
    holder* edited = nullptr;
    da_edit_old_place old_place;
    // A change of a partition on a disk that cannot be written itself (a volume over writable
    // disks): its place stays, only its content changes.
    bool volume_edit = false;
    // The content may be resized where it lies (decided when the edit is closed).
    bool in_place_possible = false;
    bool in_place = false;
    holder* source = nullptr;
    uint32_t source_type = 0;
    // The content the edit starts from: the source's or the edited partition's parameters.
    PartitionParameters source_params;
    // The record the planning jobs plan into.
    PartitionParameters placement;
    da_placement result;
    bool placed = false;
    // The last placement ran outside model-only mode: closing applies the edit to the model. A
    // model-only edit only tries its parameters, and its partition never enters the model.
    bool placed_for_model = false;
    stddisk* disk = nullptr;
    uint32_t type = 0;  // 0: from the file-system type
    bool lba = false;
    bool active = false;
    uint32_t hide_code = 0;
    uint8_t holder_flags = 0;  // given to the new holder
    uint8_t wanted_letter = 0;
    bool explicit_letter = false;
    // The letter reserved for the edit and the computer it was taken from.
    uint8_t letter = 0;
    da_computer* letter_computer = nullptr;
    // The label text of the edited record: the edit's own copy, since the text handed in
    // belongs to the journal entry, which goes once it has run.
    std::u16string label;
    // A partition whose content is merged into the edited one (commands 107, 108), and whether
    // it goes once merged. Its holder is forgotten once it is deleted from the model.
    holder* second = nullptr;
    bool has_second = false;
    bool delete_second = false;
    PartitionParameters second_params;
    // An existing partition of a writable disk whose area the edit takes (marked for removal
    // while model-only), or a volume of a disk that cannot be written whose content it replaces.
    holder* replaced = nullptr;
    holder* target = nullptr;
    da_edit_saved_values saved;
    // The pictures of a rebuild: the partition before, after, and the second source before.
    std::unique_ptr<da_holder_snapshot> before;
    std::unique_ptr<da_holder_snapshot> after;
    std::unique_ptr<da_holder_snapshot> second_before;
    // Two NTFS file systems of different cluster sizes merged: the one with the larger clusters
    // as it was planned again (a rebuild records that step of its own), and whether it is the
    // edit's original partition (else the second source).
    std::unique_ptr<da_holder_snapshot> replanned;
    bool replanned_original = false;
    bool pair_replanned = false;
    // A model-only change asked to be formatted (its record keeps its analysed file system).
    bool format_requested = false;
    // The caller gave the placement (option 121): the edit is recorded as kind 121.
    bool caller_placement = false;
    // The disk's boot entry found in the copied content: looked for on the partition's boot
    // disk and on its own disk, moved to the content's new place once the copy has run.
    boot_entry_tracker boot_trackers[2] = {boot_entry_tracker(boot_entry_tracker::kModeBootDisk),
                                           boot_entry_tracker(boot_entry_tracker::kModeOwnDisk)};
};

[[nodiscard]] const da_edit_state& da_current_edit();
// The edit's partition type: the explicit one, else the type for the file-system type code.
[[nodiscard]] uint32_t da_edit_partition_type();
// Applies a placed edit to the disk model: the new entry, and in execute mode its content.
void da_edit_apply_to_model();
// Applies a placed edit and drops it.
void da_edit_close();
// Lets the edit go without touching what it points at (the manager's reset: the holders and
// computers it knew may be gone).
void da_edit_forget();

// The edit's range on the holder's disk: a logical partition's range widened to its extended
// boot record, so that the record's place is reused.
void da_holder_range_with_table(const holder& h, uint64_t& start, uint64_t& size);

// Whether a change may resize an NTFS file system where it lies: the new start at most 63
// sectors before the old one (never after it) and the new end not before the old end.
[[nodiscard]] bool da_in_place_range(uint64_t old_start, uint64_t old_size, uint64_t new_start,
                                     uint64_t new_size);

// Replaces the edited file-system record (null for none); the previous one goes when the edit
// owns it. A record given to an edit that has no edited holder or makes a partition is the
// edit's from then on (no holder carries it). The second source's record is only pointed at.
void da_edit_set_record(virt_fs* record);
void da_edit_set_second_record(virt_fs* record);
// Frees the edit's three pictures.
void da_edit_drop_snapshots();

// The edit's reserved letter given back, and taken again for its partition type.
void da_edit_release_letter();
void da_edit_assign_letter();

// The limit values of the placed edit (properties 195, 250 to 290); false for any other id.
[[nodiscard]] bool da_edit_limit(uint32_t id, uint64_t* value);

// The region the placed edit's partition may occupy: the free area it was placed in, with its
// own range counted free for a change. False (last error 1) while the edit is not placed.
[[nodiscard]] bool da_edit_region(uint64_t* start, uint64_t* length);

// Lets the open edit go without applying it: an edit opened only to read its figures changes
// neither the model nor the disks. The volume it took is given back; no edit stays open.
void da_edit_drop();

// The handle of the partition the last applied edit made or changed (a created partition, which
// the selection does not follow), 0 when none; valid until the model changes again.
[[nodiscard]] uint32_t da_edit_made_partition();

// Deletes the partition from the model (and in execute mode from its table): keep leaves the
// content where it is (the entry goes, the volume stays known), silent sends no message and
// records nothing. The partition's letter goes back to its computer.
void da_delete_partition_with(holder& h, bool keep, bool silent);
