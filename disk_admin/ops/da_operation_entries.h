// The entry points through which the numeric-id interface hands its operation commands to the
// operation manager: partition editing, the single-step partition and disk commands, the disk
// copies, file replacements, merge and split. The command checks the selection first (no disk 3,
// no holder 7, a disk that cannot be changed 22); the entry point does the rest by the common
// operation pattern (da_operation_pattern.h) and leaves its code in the last error. Each answers
// the command's result (0 where the command has none).
#pragma once

#include <cstdint>

class holder;
class stddisk;

// Partition editing. da_edit_begin opens an edit of the kind on the selected partition (no
// effect while an operation is being prepared); the option commands open kind 8 through it and
// have the edit placed again afterwards (da_edit_place). da_edit_command is commands 8 to 12 and
// answers the kind to journal (8 may become 96); da_edit_end is command 16.
void da_edit_begin(uint32_t kind);
void da_edit_place();
[[nodiscard]] uint32_t da_edit_command(uint32_t kind, bool reset_cluster_size);
void da_edit_end();
void da_edit_set_target_holder(uint32_t holder_id);
// The disk an edit of a new partition is to go on was chosen (option 97).
void da_edit_take_disk(stddisk* disk);
// Command 95 on an open copy: the new entry takes the source's type byte, hide code and active
// flag.
void da_edit_take_source_attributes();
// Command 62 while an edit makes a new partition: the label goes into the edit. False when no
// such edit is open (the label then belongs to the selected partition).
[[nodiscard]] bool da_edit_take_label(const uint8_t* label64);
// The edited partition is to be formatted (command 96): a change becomes kind 96, a copy a new
// partition (kind 12) that keeps the copy's place but not its content.
void da_edit_format();
void da_edit_set_second_source(uint32_t holder_id, bool delete_afterwards);
// The text belongs to the journal entry (or to the layer); the edit keeps its own copy.
void da_edit_set_label(const char16_t* label);

// Single-step commands on the selected partition (validated: h has a disk that can be changed).
void da_set_active(holder& h);
void da_delete_partition(holder& h);
void da_set_hidden(holder& h, uint32_t code);
void da_set_drive_letter(holder& h, uint32_t letter);
void da_set_volume_label(holder& h, const uint8_t* label64);
void da_set_partition_type(holder& h, uint32_t type);
void da_move_table_entry(holder& h, uint32_t slot);
void da_ui_operation(void* ui_object);
void da_wipe(uint32_t passes);

// Commands on the selected disk (validated: the disk exists and can be changed).
void da_set_disk_attribute(stddisk& disk, uint32_t value);
void da_copy_disk(stddisk& target, uint32_t source_serial);
void da_take_disk_geometry(stddisk& target, uint32_t source_serial);
void da_copy_boot_track(stddisk& target, uint32_t source_serial, bool boot_code_only);
void da_clear_disk(stddisk& disk, uint32_t passes);

// The archive computer's own operation (immediate: at once, without operation record).
void da_run_archive(bool immediate);
// File replacements: 55 the file to replace, 56 the one that takes its place.
void da_queue_replacement_text(bool replacement, const char16_t* path);
void da_apply_replacements();

// Merge and split of the selected partition.
[[nodiscard]] uint64_t da_merge_create(uint32_t second_holder_id);
void da_merge_set_options(const void* options);
void da_merge_add_path(const char16_t* path);
[[nodiscard]] uint64_t da_merge_run(void* ui_object);
[[nodiscard]] uint64_t da_split_create(uint64_t value);
void da_split_add_path(const char16_t* path, bool second_list);
void da_split_set_options(const void* options);
void da_split_set_ratio(uint64_t ratio);
[[nodiscard]] uint64_t da_split_run(void* ui_object);

// The journal's rebuild (commands 139 and 155): replays the active part on a freshly reverted
// model at the record level.
void da_rebuild(uint32_t record_level);
