// Catalog messages addressed by symbolic name, as the start page's markup names them
// ("TEXT_SHELL_CHOOSE_CLONE" for the task name "Disk Clone").
#pragma once

namespace Common {

// The catalog number of the message with exactly this name, or -1 when the name is unknown.
[[nodiscard]] int message_number_by_name(const char* name);

}  // namespace Common
