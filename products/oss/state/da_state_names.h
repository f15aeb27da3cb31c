// The name tables of the operation state text: the command names by which the text lists the
// journal's commands and the file-system names by which it writes file-system codes. Both are
// looked up by a linear scan in either direction.
#pragma once

#include <cstdint>

struct da_command_name {
    uint32_t id;
    const char* name;
};

struct da_fs_name {
    const char* name;
    uint32_t code;
};

// The 307 command rows, then the terminator (id 0, null name).
extern const da_command_name da_command_names[];
inline constexpr uint32_t kDaCommandNameCount = 307;
// The 13 file-system rows, then the terminator (null name, code 0xFFFFFFFF).
extern const da_fs_name da_fs_names[];
inline constexpr uint32_t kDaFsNameCount = 13;
inline constexpr uint32_t kDaUnknownFsCode = 0xFFFFFFFF;

// How a command's argument stands in the text: none (ids 1 to 36), a text of code units, the
// 64-byte label, a block that begins with its own length, a command id or a file-system code by
// name, or a number.
enum class da_state_argument { kNone, kText, kLabel, kSizedBlock, kCommandId, kFsCode, kNumber };
[[nodiscard]] da_state_argument da_state_argument_of(uint32_t id);

// The first row with the id; null when none has it.
[[nodiscard]] const char* da_command_name_of(uint32_t id);
// The id of the row with exactly this name; 0 for an unknown name or null.
[[nodiscard]] uint32_t da_command_id_of(const char* name);
// The first row with the code; null when none has it.
[[nodiscard]] const char* da_fs_name_of(uint32_t code);
// The code of the row with exactly this name; 0xFFFFFFFF for an unknown name or null.
[[nodiscard]] uint32_t da_fs_code_of(const char* name);
