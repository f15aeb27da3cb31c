#include "processor/operation/operation.h"

namespace Processor {

Ref<> Operation::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<Operation>(this);
    }
    return Interface::QueryInterface(id);
}

}  // namespace Processor
