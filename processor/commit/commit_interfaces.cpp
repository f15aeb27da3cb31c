// Interface answers of the commit contract.
#include "processor/commit/commit.h"
#include "processor/commit/progress.h"
#include "processor/commit/reboot_handler.h"

namespace Processor {

Ref<> ProgressHandler::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<ProgressHandler>(this);
    }
    return Interface::QueryInterface(id);
}

void ProgressHandler::OnCancel() {}

Ref<> ProgressCommit::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<ProgressCommit>(this);
    }
    return ProgressHandler::QueryInterface(id);
}

Ref<> Commit::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<Commit>(this);
    }
    return ProgressCommit::QueryInterface(id);
}

Ref<> Progress::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<Progress>(this);
    }
    return Interface::QueryInterface(id);
}

Ref<> RebootHandler::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<RebootHandler>(this);
    }
    return Interface::QueryInterface(id);
}

}  // namespace Processor
