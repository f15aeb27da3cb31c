/*
 * Answers a query for its own interface id itself and leaves others to the base.
 */
#include "processor/diskadm/da_operation.h"

namespace DaProcessor {

Processor::Ref<> Operation::QueryInterface(Processor::InterfaceId id) {
    if (id == kInterfaceId) {
        return Processor::Ref<Operation>(this);
    }
    return Processor::Operation::QueryInterface(id);
}

}  // namespace DaProcessor
