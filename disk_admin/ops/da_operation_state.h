// The state the operations read and write, in two groups: the operation manager's fields that the
// operations use (the manager holds them under these names, beside the text its property queries
// answer), and the words of the layer's program-wide state that a replay, an execution and the
// backup runs use (the layer's state holds them likewise). The operations reach both through
// da_operations() and da_run_words(), which the numeric-id interface defines: the manager is
// read by every operation, edit step and replay step, and nearly every one of them is reached
// from a command, so a parameter would have to be threaded through hundreds of calls.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "disk_admin/fs/da_run_modes.h"
#include "disk_admin/holder/holder_references.h"
#include "fdisk/ver2/fs_options.h"
#include "fdisk/ver2/partition_parameters.h"

class da_backup_target;
class da_computer;
class holder;
class stddisk;
class virt_fs;
struct da_operation_record;

// The operation manager's fields and operations apart from the property text; the modes, the
// cancel flag and the holder pointers are the groups the lower rooms read.
class da_operation_state : public da_run_modes, public da_held_holders {
public:
    da_operation_state(const da_operation_state&) = delete;
    da_operation_state& operator=(const da_operation_state&) = delete;

    // Sets the modes; unless the selection is kept, clears the error code, the disk, the holder
    // and the user-interface value, selects the local computer, copies bit 12 of the option flags
    // and lets the open edit go.
    void reset(bool execute, uint32_t record_level, bool keep_selection);
    // The computer's id (0 for null) and its archive word.
    void select_computer(const da_computer* computer);
    // The disk's serial id (0 for null) and, with a disk, its computer.
    void select_disk(const stddisk* disk);
    // The holder and, with one, its disk.
    void select_holder(holder* h);

    // The file-system options of the edit.
    FsOptions fs_options;
    // Errors.
    uint32_t error_code = 0;
    Common::Error error_record;
    // Selection (the holder is current_holder), beside the modes' option flags.
    uint32_t current_disk = 0;
    uint32_t ui_value = 0;
    uint32_t current_computer = 0;
    uint8_t copied_option = 0;
    uint32_t computer_word = 0;
    // The open edit (its holders are edited_holder, source_holder, target_holder and
    // spare_holder).
    virt_fs* edited_record = nullptr;
    bool owns_edited_record = false;
    PartitionParameters placement;
    uint8_t keep_second_source = 0;
    virt_fs* second_record = nullptr;
    uint8_t new_partition = 0;
    PartitionParameters original;
    uint32_t edit_kind = 0;
    uint8_t edit_flags[9] = {};
    // The values the option commands (95 to 121) give the edit beside fs_options; live once an
    // option command opened the edit. Sectors are whole.
    uint8_t params_live = 0;
    uint8_t use_source = 0;        // 95
    uint32_t target_disk = 0;      // 97
    uint64_t requested_start = 0;  // 99
    // 100: the grow flag (the file system's flag_a once a content is chosen): the file system
    // grows with the partition, so the planner sets no upper size and a kept place may exceed it.
    uint8_t flag_100 = 0;
    uint8_t fs_flag_110 = 0;
    uint8_t primary = 0;          // 118
    uint8_t entry_index = 4;      // the table slot; 4 takes any free one
    uint64_t requested_size = 0;  // 120
    // 121: the caller's placement: non-zero, the requested start and size are taken as given
    // (for a partition whose content needs no planning) and the edit kind becomes 121.
    uint64_t value_121 = 0;
    uint8_t source_active = 0;  // taken over from the source by 95
    uint8_t source_letter = 0;  // the source's letter, 0x7F when it has none
    uint8_t letter = 0;         // the letter chosen for the new partition (0 none)
    // File relocation: whether a merge or split is set up or runs.
    uint8_t relocation_busy = 0;
    uint32_t relocation_results = 0;
    // Whether the caller of the execution gave an object (the boot-restore client): a disk copy
    // then keeps the source's disk signature.
    uint8_t client_present = 0;

protected:
    da_operation_state() = default;
    ~da_operation_state() = default;

private:
    void drop_edit();
};

[[nodiscard]] da_operation_state& da_operations();

// Sets the last-error code (the manager's error code).
void da_set_last_error(uint32_t code);

// The computer whose id is the selected computer id, the disk whose serial id is the selected
// disk id, the selected holder when it still exists (in a holder list or a current table); null
// when there is none.
[[nodiscard]] da_computer* da_selected_computer();
[[nodiscard]] stddisk* da_selected_disk();
[[nodiscard]] holder* da_selected_holder();

// Before a holder or its file-system record goes: the open edit lets go of the holder's record
// where it is the edited or the second source's record. For a disk, for every holder in its list.
void da_forget_holder_records(const holder& h);
void da_forget_disk_records(stddisk& disk);

// The backup state (commands 126, 129, 130, 132, 133 and 134). The option object is a caller's
// block (da_block_alloc) that the state owns; the target is the caller's, cleared after a run.
struct da_backup_words {
    uint32_t message_id = 0;
    uint32_t option_word = 0xFFFFFFFF;  // property 133
    uint8_t file_access = 0;
    uint8_t recorded = 0;
    void* option_object = nullptr;
    da_backup_target* target = nullptr;
};

// The words of the layer's state that the replay, the execution, the operation records and the
// backup runs read and write.
struct da_operation_words {
    // The flag word of the last accepted initialisation (da_init_flags.h).
    uint32_t flags = 0;
    uint8_t verify = 0;
    uint8_t no_auto_release = 0;
    da_operation_record* record_cursor = nullptr;
    // The serial number of the journal entry being replayed or executed.
    uint32_t replay_tag = 0;
    uint8_t model_rebuilt = 0;
    // Property 138: the id of the partition that held the disk's boot entry in the last disk copy.
    uint32_t boot_entry_partition = 0;
    da_backup_words backup;
};

[[nodiscard]] da_operation_words& da_run_words();

// The numeric-id interface's two calls as the operations make them: the replay runs its entries
// and reads the limits it guards, the file replacements select their partition and queue their
// texts through commands. The interface sits above the operations and defines these as its
// da_set_value and da_get_value.
uint64_t da_run_command(uint32_t id, uint64_t argument);
[[nodiscard]] uint64_t da_read_value(uint32_t id);
