// da_operation_manager: the one object that carries out the model-changing commands of the
// numeric-id interface, in live, rebuild or execute mode. It holds the interface's selection and
// error state and the modes; the open edit's fields are kept here as the edit commands will use
// them. Its fields are grouped by the rooms that read them: the modes and the cancel flag
// (da_run_modes, read by the file-system rescan), the holder pointers (da_held_holders, read by
// the holders and the walker), the rest of the operations' state (da_operation_state), and here
// the text that only the property queries answer.
#pragma once

#include <string>

#include "disk_admin/ops/da_operation_state.h"

class da_operation_manager : public da_operation_state {
public:
    da_operation_manager() = default;

    // The last text a property query answered.
    std::u16string text;
};

[[nodiscard]] da_operation_manager& da_manager();
