// da_operation_manager: the one object that carries out the model-changing commands of the
// numeric-id interface, in live, rebuild or execute mode. It holds the interface's selection and
// error state and the modes; the open edit's fields are kept here as the edit commands will use
// them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "common/error.h"
#include "fdisk/ver2/fs_options.h"
#include "fdisk/ver2/partition_parameters.h"

class da_computer;
class holder;
class stddisk;
class virt_fs;

class da_operation_manager {
public:
    // The bit of the option flags that makes operations real, and the one copied into its own
    // byte by reset.
    static constexpr uint32_t kOptionReal = 1u << 8;
    static constexpr uint32_t kOptionSelectedAnalysis = 1u << 10;
    static constexpr uint32_t kOptionSelectedSpeedTest = 1u << 11;
    static constexpr uint32_t kOptionCopiedBit = 1u << 12;

    da_operation_manager() = default;
    da_operation_manager(const da_operation_manager&) = delete;
    da_operation_manager& operator=(const da_operation_manager&) = delete;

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

    // 1. The file-system options of the edit.
    FsOptions fs_options;
    // 2. Modes: 0 live or execute, 1 or 2 while a rebuild writes records.
    uint32_t record_level = 0;
    uint8_t model_only = 1;
    uint8_t execute = 0;
    // 3. Errors.
    uint32_t error_code = 0;
    Common::Error error_record;
    // 4. Selection.
    uint32_t current_disk = 0;
    holder* current_holder = nullptr;
    uint32_t ui_value = 0;
    uint32_t current_computer = 0;
    // The stop flag of the numeric-id interface (command and property 135) is this cancel flag:
    // long operations and the backup loops poll it between steps, and a journal replay or
    // execution ends when it is set. Commands given by the caller clear it as they start; the
    // commands of a replay do not (a cancel between two entries would be lost), the replay
    // clears it once when it starts.
    std::atomic<uint8_t> cancel{0};
    uint32_t option_flags = 0;
    uint8_t copied_option = 0;
    uint32_t computer_word = 0;
    // 5. The open edit.
    holder* edited_holder = nullptr;
    virt_fs* edited_record = nullptr;
    bool owns_edited_record = false;
    PartitionParameters placement;
    uint8_t keep_second_source = 0;
    virt_fs* second_record = nullptr;
    uint8_t new_partition = 0;
    holder* source_holder = nullptr;
    // The target of the operation being prepared (its own target while one is prepared), and a
    // further holder the edit keeps.
    holder* target_holder = nullptr;
    holder* spare_holder = nullptr;
    PartitionParameters original;
    uint32_t edit_kind = 0;
    uint8_t edit_flags[9] = {};
    // The values the option commands (95 to 121) give the edit beside fs_options; live once an
    // option command opened the edit. Sectors are whole.
    uint8_t params_live = 0;
    uint8_t use_source = 0;      // 95
    uint32_t target_disk = 0;    // 97
    uint64_t requested_start = 0;  // 99
    // 100: the grow flag (the file system's flag_a once a content is chosen): the file system
    // grows with the partition, so the planner sets no upper size and a kept place may exceed it.
    uint8_t flag_100 = 0;
    uint8_t fs_flag_110 = 0;
    uint8_t primary = 0;         // 118
    uint8_t entry_index = 4;     // the table slot; 4 takes any free one
    uint64_t requested_size = 0;   // 120
    // 121: the caller's placement: non-zero, the requested start and size are taken as given
    // (for a partition whose content needs no planning) and the edit kind becomes 121.
    uint64_t value_121 = 0;
    uint8_t source_active = 0;   // taken over from the source by 95
    uint8_t source_letter = 0;   // the source's letter, 0x7F when it has none
    uint8_t letter = 0;          // the letter chosen for the new partition (0 none)
    // 6. File relocation: whether a merge or split is set up or runs.
    uint8_t relocation_busy = 0;
    uint32_t relocation_results = 0;
    // 7. Whether the caller of the execution gave an object (the boot-restore client): a disk
    // copy then keeps the source's disk signature.
    uint8_t client_present = 0;
    // 8. The last text a property query answered.
    std::u16string text;

private:
    void drop_edit();
};

[[nodiscard]] da_operation_manager& da_manager();

// Before a holder or its file-system record goes: the open edit lets go of the holder's record
// where it is the edited or the second source's record. For a disk, for every holder in its list.
void da_forget_holder_records(const holder& h);
void da_forget_disk_records(stddisk& disk);
