// Catalog messages addressed by symbolic name, as the start page's markup names them
// ("TEXT_SHELL_CHOOSE_CLONE" for the task name "Disk Clone").
#pragma once

namespace Common {

// The catalog number of the message with exactly this name, or -1 when the name is unknown.
[[nodiscard]] int message_number_by_name(const char* name);

// The table in its order: the number of names, and the n-th name with its message number (null
// past the end).
[[nodiscard]] int message_name_count();
[[nodiscard]] const char* message_name_at(int index, int* number);

}  // namespace Common
