/*
 * Answers its own id with a counted reference and others with null.
 */
#include "processor/reflection/readable_value.h"

namespace Processor {

Ref<> ReadableValue::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<ReadableValue>(this);
    }
    return Ref<>();
}

}  // namespace Processor
