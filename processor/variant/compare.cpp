/*
 * Answers each interface's own id with a reference to the object, and other ids with an empty
 * reference.
 */
#include "processor/variant/compare.h"
#include "processor/variant/value_provider.h"

namespace Processor {

Ref<> Compare::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<Compare>(this);
    }
    return Ref<>();
}

Ref<> ValueProvider::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<ValueProvider>(this);
    }
    return Ref<>();
}

}  // namespace Processor
