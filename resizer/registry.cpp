/*
 * Keeps the factories in a table indexed by type code, which CreateProcessor consults through
 * RegisteredProcessor.
 */
#include "resizer/registry.h"

#include "resizer/base/error.h"

namespace resizer {
namespace {

ProcessorFactory gFactories[kFsTypeCount] = {};

}  // namespace

ProcessorFactory RegisterProcessor(int32_t type, ProcessorFactory factory) {
    // Both bounds are checked because the code is signed. A refused code answers null, just as a
    // previously empty entry does.
    if (type < 0 || type >= kFsTypeCount) {
        return nullptr;
    }
    ProcessorFactory previous = gFactories[type];
    gFactories[type] = factory;
    return previous;
}

ProcessorFactory RegisteredProcessor(int32_t type) {
    return type < 0 || type >= kFsTypeCount ? nullptr : gFactories[type];
}

std::unique_ptr<FSProcessor> CreateProcessor(int32_t type) {
    ProcessorFactory factory = RegisteredProcessor(type);
    if (factory == nullptr) {
        RaiseInvalidFileSystem();
    }
    return factory();
}

}  // namespace resizer
