// The trace environment: four variables through which the program and the processes it starts
// agree on the product, the task, the process identity and the storage folder of their traces.
#pragma once

#include "processor/string/string.h"

namespace Processor {

enum TraceEnvKey {
    kTraceEnvProductName = 0,  // "ENV_TRACE_PRODUCT_NAME"
    kTraceEnvTaskGuid = 1,     // "ENV_TRACE_TASK_GUID"
    kTraceEnvProcessGuid = 2,  // "ENV_TRACE_PROCESS_GUID"
    kTraceEnvStorageDir = 3,   // "ENV_TRACE_STORAGE_DIR"
};

// The variable's name; null for a key without a variable.
[[nodiscard]] const char* trace_env_name(int key);
// The default: the product's full name, empty, the process identity, and the resource string
// "storage_dir_name" or else the product's short name. Empty for any other key.
[[nodiscard]] String trace_env_default(int key);
// The variable's value, or the default when it is unset or empty.
[[nodiscard]] String trace_env_get(int key);
// Sets the variable; false for a key without a variable or when the environment refuses it.
[[nodiscard]] bool trace_env_set(int key, const String& value);
// Sets the product name, process identity and storage folder to their defaults, for the child
// processes started afterwards. The task identity is left as it is.
void trace_env_publish();

}  // namespace Processor
