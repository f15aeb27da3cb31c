// The modes the layer's commands run in and the caller's stop flag: the group of the operation
// manager's fields that the file-system rescan and the file-system records read. The manager
// holds this group under these names. The file-system room reaches it through
// da_manager_modes(), which the manager defines: the records' refresh is a virtual member that
// every holder walk reaches, and the rescan is called from the life cycle, the selection commands
// and the replay, so a parameter would have to be threaded through all of them.
#pragma once

#include <atomic>
#include <cstdint>

struct da_run_modes {
    // The bit of the option flags that makes operations real, the two that steer the
    // file-system rescan, and the one copied into its own byte by reset.
    static constexpr uint32_t kOptionReal = 1u << 8;
    static constexpr uint32_t kOptionSelectedAnalysis = 1u << 10;
    static constexpr uint32_t kOptionSelectedSpeedTest = 1u << 11;
    static constexpr uint32_t kOptionCopiedBit = 1u << 12;

    // 0 live or execute, 1 or 2 while a rebuild writes records.
    uint32_t record_level = 0;
    uint8_t model_only = 1;
    uint8_t execute = 0;
    // The stop flag of the numeric-id interface (command and property 135) is this cancel flag:
    // long operations and the backup loops poll it between steps, and a journal replay or
    // execution ends when it is set. Commands given by the caller clear it as they start; the
    // commands of a replay do not (a cancel between two entries would be lost), the replay
    // clears it once when it starts.
    std::atomic<uint8_t> cancel{0};
    uint32_t option_flags = 0;
};

[[nodiscard]] da_run_modes& da_manager_modes();
