// The program-wide state of the numeric-id interface beside the operation manager: the life-cycle
// flags, the views and options the commands set and the recorded-parameter table, with the group
// of words the operations share (da_operation_words: the flag word of the last accepted
// initialisation, the replay's words and the backup state's words).
#pragma once

#include <cstdint>
#include <string>

#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/types/da_error_codes.h"

class da_computer;

// The values of commands 163 to 171, as the first initialisation sets them.
struct da_option_record {
    uint8_t flag_163 = 0;
    uint8_t flag_171 = 0;
    uint8_t flag_165 = 0;
    uint8_t flag_169 = 0;
    uint32_t value_164 = 0;
    uint32_t value_166 = 0;
    uint32_t scheme_167 = 8;
    uint32_t index_170 = 0;
    uint32_t value_168 = 3;
};

// The computer-creation function of command 71: (creation argument, flag word).
using da_computer_factory = da_computer* (*)(void* argument, uint32_t flags);

// The last-error code is the operation manager's error code (da_operation_manager::error_code).
// The words the operations use are the group da_operation_words.
struct da_state : da_operation_words {
    uint8_t initialized = 0;
    uint32_t archive_disk_index = 0xFFFFFFFF;
    uint8_t walk_volume_disks = 0;
    uint8_t record_view = 0;
    uint8_t record_view_new = 0;
    uint8_t record_view_target = 0;
    uint8_t holder_copy_view = 0;
    uint8_t fs_capable_ntfs = 0;
    uint8_t fs_capable_fat32 = 0;
    da_option_record options;
    uint32_t boot_state_a = 0;
    uint32_t boot_state_b = 0;
    uint8_t recording = 0;
    // The recorded values are whole 64-bit words (sectors beyond 32 bits among them).
    struct recorded_parameter {
        uint8_t set = 0;
        uint64_t value = 0;
    } recorded[30];
    // The last error texts of ids 255 and 304.
    std::u16string error_text;
    // The last object path a property answered; valid until the next one.
    std::u16string path_text;
    da_computer_factory computer_factory = nullptr;
};

[[nodiscard]] da_state& da_api_state();
[[nodiscard]] inline bool da_has_computer_factory() {
    return da_api_state().computer_factory != nullptr;
}

// The last-error codes are in da_error_codes.h.
