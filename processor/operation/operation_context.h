// Processor::OperationContext: the container of the controls of an operation the user prepares
// (sizes, labels, the spaces before and after a partition). It holds them by numeric id, lets
// every control refresh itself when one of them changes, and passes messages and questions on to
// a messenger. It is used from the thread that runs the operation's page and takes no lock.
#pragma once

#include <cstdint>

#include "processor/messenger/messenger.h"

namespace Processor {

class Control;

class OperationContext : public virtual Messenger {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kOperationContext;

    Ref<> QueryInterface(InterfaceId id) override;

    // Stores the control under the id; an earlier control of that id is replaced, not deleted.
    virtual void SetControl(uint32_t id, Control* control) = 0;
    // The control stored under the id, or null.
    virtual Control* GetControl(uint32_t id) = 0;
    // Asks every stored control, in ascending id order, to refresh after `source` changed, and
    // notifies the observers of those that did.
    virtual void NotifyControls(Control* source) = 0;
    virtual void SetMessenger(const Ref<Messenger>& messenger) = 0;
    virtual Ref<Messenger> GetMessenger() = 0;
    // A control reports its own change: NotifyControls with the control as the source. The
    // second argument is not used.
    virtual void ControlChanged(Control* control, int32_t argument) = 0;

protected:
    ~OperationContext() override = default;
};

}  // namespace Processor
