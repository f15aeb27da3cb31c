#include "processor/operation/operation_context.h"

#include <utility>

#include "processor/operation/control.h"
#include "processor/operation/operation_context_impl.h"

namespace Processor {

Ref<> OperationContext::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<OperationContext>(this);
    }
    return Messenger::QueryInterface(id);
}

OperationContextImpl::OperationContextImpl() : messenger_(static_cast<RefObject*>(this)) {}

OperationContextImpl::~OperationContextImpl() {
    std::map<uint32_t, Control*> controls = std::move(controls_);
    controls_.clear();
    for (auto& [id, control] : controls) {
        delete control;
    }
}

Ref<> OperationContextImpl::QueryInterface(InterfaceId id) {
    return OperationContext::QueryInterface(id);
}

void OperationContextImpl::SetControl(uint32_t id, Control* control) {
    controls_[id] = control;
}

Control* OperationContextImpl::GetControl(uint32_t id) {
    auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

void OperationContextImpl::NotifyControls(Control* source) {
    for (auto& [id, control] : controls_) {
        if (control != nullptr && control->Refresh(source)) {
            control->Notify(source);
        }
    }
}

void OperationContextImpl::ControlChanged(Control* control, int32_t) {
    NotifyControls(control);
}

void OperationContextImpl::SetMessenger(const Ref<Messenger>& messenger) {
    messenger_.Assign(messenger.Get());
}

Ref<Messenger> OperationContextImpl::GetMessenger() {
    return Ref<Messenger>(HeldMessenger().Get());
}

int32_t OperationContextImpl::ShowMessage(const Message& message) {
    ObjectRef<Messenger> messenger = HeldMessenger();
    return messenger ? messenger->ShowMessage(message) : 0;
}

void OperationContextImpl::CloseMessage(uint32_t id) {
    if (ObjectRef<Messenger> messenger = HeldMessenger()) {
        messenger->CloseMessage(id);
    }
}

void OperationContextImpl::CloseAllMessages() {
    if (ObjectRef<Messenger> messenger = HeldMessenger()) {
        messenger->CloseAllMessages();
    }
}

}  // namespace Processor
