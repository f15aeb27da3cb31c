// The processor registry: one factory per file-system type code, filled at start-up by each
// processor's registration function and only read afterwards. An empty entry means the file
// system is not supported.
#pragma once

#include <cstdint>
#include <memory>

#include "resizer/fs_processor.h"
#include "resizer/fs_types.h"

namespace resizer {

using ProcessorFactory = std::unique_ptr<FSProcessor> (*)();

// Stores the factory under the type code and answers the one that was there (tests put it
// back). Codes outside 0-11 are ignored.
ProcessorFactory RegisterProcessor(int32_t type, ProcessorFactory factory);
[[nodiscard]] ProcessorFactory RegisteredProcessor(int32_t type);
// A new processor of the type; InvalidFileSystem when the type is unknown or not registered.
[[nodiscard]] std::unique_ptr<FSProcessor> CreateProcessor(int32_t type);

}  // namespace resizer
