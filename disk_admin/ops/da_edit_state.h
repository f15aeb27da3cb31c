// The open edit that makes a new partition, as the edit commands keep it beside the manager's
// option values: its kind, the source, where it was placed, the letter it holds.
#pragma once

#include <cstdint>
#include <string>

#include "disk_admin/ops/da_edit_placement.h"
#include "fdisk/ver2/partition_parameters.h"

class da_computer;
class holder;
class stddisk;

struct da_edit_state {
    uint32_t kind = 0;
    holder* source = nullptr;
    uint32_t source_type = 0;
    PartitionParameters source_params;
    // The record the planning jobs plan into.
    PartitionParameters placement;
    da_placement result;
    bool placed = false;
    stddisk* disk = nullptr;
    uint32_t type = 0;  // 0: from the file-system type
    bool lba = false;
    uint8_t wanted_letter = 0;
    bool explicit_letter = false;
    // The letter reserved for the edit and the computer it was taken from.
    uint8_t letter = 0;
    da_computer* letter_computer = nullptr;
    // The label text of the edited record: the edit's own copy, since the text handed in
    // belongs to the journal entry, which goes once it has run.
    std::u16string label;
};

[[nodiscard]] const da_edit_state& da_current_edit();
// The edit's partition type: the explicit one, else the type for the file-system type code.
[[nodiscard]] uint32_t da_edit_partition_type();
// Applies a placed edit to the disk model: the new entry, and in execute mode its content.
void da_edit_apply_to_model();
// Applies a placed edit and drops it.
void da_edit_close();

// Deletes the partition from the model (and in execute mode from its table): keep leaves the
// content where it is (the entry goes, the volume stays known), silent sends no message and
// records nothing. The partition's letter goes back to its computer.
void da_delete_partition_with(holder& h, bool keep, bool silent);
