// Processor::OperationContextImpl: an operation context that owns the controls it holds and
// forwards the messenger operations to the messenger set on it.
#pragma once

#include <cstdint>
#include <map>

#include "processor/gc/member_ref.h"
#include "processor/operation/operation_context.h"

namespace Processor {

class OperationContextImpl : public virtual OperationContext {
public:
    OperationContextImpl();

    // The context itself for the operation context id, otherwise as a messenger.
    Ref<> QueryInterface(InterfaceId id) override;

    void SetControl(uint32_t id, Control* control) override;
    Control* GetControl(uint32_t id) override;
    void NotifyControls(Control* source) override;
    void SetMessenger(const Ref<Messenger>& messenger) override;
    Ref<Messenger> GetMessenger() override;
    void ControlChanged(Control* control, int32_t argument) override;

    // The held messenger's answer, or 0 without a messenger.
    int32_t ShowMessage(const Message& message) override;
    // Nothing without a messenger.
    void CloseMessage(uint32_t id) override;
    void CloseAllMessages() override;

protected:
    // Deletes every stored control.
    ~OperationContextImpl() override;

private:
    std::map<uint32_t, Control*> controls_;
    // Counted copy of the held messenger, or null.
    [[nodiscard]] ObjectRef<Messenger> HeldMessenger() const noexcept { return messenger_.Get(); }

    MemberRef<Messenger> messenger_;
};

}  // namespace Processor
