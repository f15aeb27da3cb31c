// The core of the GUI's verb processor, its widget control and its target-as-handler.
#include "widgetlib/FXQTextLayout/fxq_verb_processor_core.h"

#include "platform/hook_slot.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_window.h"

namespace {

const FXMapEntry FXQVerbProcessorCoreMap[] = {
    FXMAPFUNCS(SEL_UPDATE, 1, FXQVerbProcessorCore::kLastVerbId, FXQVerbProcessorCore::onUpdVerb),
    FXMAPFUNCS(SEL_COMMAND, 1, FXQVerbProcessorCore::kLastVerbId, FXQVerbProcessorCore::onCmdVerb),
};

Platform::HookSlot<FXQVerbHandlerDelegator::LockedCall> g_lockedCall;

}  // namespace

FXIMPLEMENT(FXQVerbProcessorCore, FXObject, FXQVerbProcessorCoreMap,
            ARRAYNUMBER(FXQVerbProcessorCoreMap))

FXQVerbProcessorCore::FXQVerbProcessorCore()
    : processor_(Processor::MakeObject<Processor::VerbProcessorImpl>()) {}

FXQVerbProcessorCore::~FXQVerbProcessorCore() = default;

void FXQVerbProcessorCore::bindDirect(uint16_t verbId, FXObject* target, uint16_t messageId) {
    directBindings_[verbId] = DirectBinding{target, messageId};
}

void FXQVerbProcessorCore::bindWeak(uint16_t verbId, FXWindow** cell, uint16_t messageId) {
    weakBindings_[verbId] = WeakBinding{cell, messageId};
}

bool FXQVerbProcessorCore::findBinding(int32_t verbId, FXObject*& target,
                                       uint32_t& messageId) const {
    if (verbId < 0 || verbId > 0xFFFF) {
        return false;
    }
    const auto id = static_cast<uint16_t>(verbId);
    if (const auto direct = directBindings_.find(id); direct != directBindings_.end()) {
        target = direct->second.target;
        messageId = direct->second.messageId;
        return true;
    }
    if (const auto weak = weakBindings_.find(id); weak != weakBindings_.end()) {
        target = weak->second.cell != nullptr ? *weak->second.cell : nullptr;
        messageId = weak->second.messageId;
        return true;
    }
    return false;
}

int32_t FXQVerbProcessorCore::onUpdVerb(FXObject* sender, FXSelector selector, void* data) {
    const auto id = static_cast<uint16_t>(FXSELID(selector));
    if (const auto direct = directBindings_.find(id); direct != directBindings_.end()) {
        if (direct->second.target == nullptr) {
            return 1;
        }
        return direct->second.target->handle(sender, FXSEL(SEL_UPDATE, direct->second.messageId),
                                             data);
    }
    if (const auto weak = weakBindings_.find(id); weak != weakBindings_.end()) {
        FXWindow* window = weak->second.cell != nullptr ? *weak->second.cell : nullptr;
        if (window == nullptr) {
            return 1;
        }
        return window->handle(sender, FXSEL(SEL_UPDATE, weak->second.messageId), data);
    }
    FXQVerbControl control(sender);
    processor_->Update(static_cast<int32_t>(id), control);
    return 1;
}

int32_t FXQVerbProcessorCore::onCmdVerb(FXObject* sender, FXSelector selector, void* data) {
    const auto id = static_cast<uint16_t>(FXSELID(selector));
    if (const auto direct = directBindings_.find(id);
        direct != directBindings_.end() && direct->second.target != nullptr) {
        return direct->second.target->handle(sender, FXSEL(SEL_COMMAND, direct->second.messageId),
                                             data) != 0
                   ? 1
                   : 0;
    }
    if (const auto weak = weakBindings_.find(id); weak != weakBindings_.end()) {
        if (FXWindow* window = weak->second.cell != nullptr ? *weak->second.cell : nullptr) {
            return window->handle(sender, FXSEL(SEL_COMMAND, weak->second.messageId), data) != 0
                       ? 1
                       : 0;
        }
    }
    // Without a binding (or with a window that is gone) only a widget's command runs the verb:
    // a command that no widget sent is refused.
    if (sender == nullptr) {
        return 0;
    }
    return processor_->Execute(static_cast<int32_t>(id), std::string());
}

// ---- FXQVerbControl

void FXQVerbControl::send(uint32_t id) {
    if (widget_ != nullptr) {
        (void)widget_->handle(nullptr, FXSEL(SEL_COMMAND, id), nullptr);
    }
}

void FXQVerbControl::Enable(bool on) {
    send(on ? kEnable : kDisable);
}

void FXQVerbControl::Check(bool on) {
    send(on ? kCheck : kUncheck);
}

void FXQVerbControl::SetDefault(bool on) {
    send(on ? kSetDefault : kClearDefault);
}

void FXQVerbControl::Show(bool on) {
    send(on ? kShow : kHide);
}

// ---- FXQVerbHandlerDelegator

namespace {

// The call records run under the GUI lock: the object, the operation and its argument (a copy of
// the text, the control as it is).
struct ExecuteCall {
    FXQVerbHandlerDelegator* handler;
    std::string argument;
    static int32_t run(void* record) {
        auto* call = static_cast<ExecuteCall*>(record);
        return call->handler->doExecute(call->argument);
    }
};

struct UpdateCall {
    FXQVerbHandlerDelegator* handler;
    Processor::VerbControl* control;
    static int32_t run(void* record) {
        auto* call = static_cast<UpdateCall*>(record);
        return call->handler->doUpdate(*call->control);
    }
};

int32_t RunLocked(FXApp* app, FXQVerbHandlerDelegator::Function function, void* argument) {
    const FXQVerbHandlerDelegator::LockedCall locked = g_lockedCall.Get();
    return locked != nullptr ? locked(app, function, argument) : function(argument);
}

}  // namespace

void FXQVerbHandlerDelegator::setLockedCall(LockedCall call) {
    (void)g_lockedCall.Set(call);
}

int32_t FXQVerbHandlerDelegator::Execute(const std::string& argument) {
    ExecuteCall call{this, argument};
    return RunLocked(app_, &ExecuteCall::run, &call);
}

void FXQVerbHandlerDelegator::Update(Processor::VerbControl& control) {
    UpdateCall call{this, &control};
    (void)RunLocked(app_, &UpdateCall::run, &call);
}

int32_t FXQVerbHandlerDelegator::doExecute(const std::string& argument) {
    if (target_ == nullptr) {
        return 0;
    }
    // The wait cursor goes while the target handles the command (which may ask the user) and
    // comes back with its count afterwards. Only a shown one: ending a wait cursor that was
    // never made is a fatal error of the toolkit.
    const bool waiting = app_ != nullptr && app_->waitCursorShown();
    const int32_t kept = waiting ? app_->endWaitCursor(2) : 0;
    const int32_t answer = target_->handle(nullptr, FXSEL(SEL_COMMAND, messageId_),
                                           const_cast<char*>(argument.c_str()));
    if (waiting) {
        (void)app_->beginWaitCursor(kept);
    }
    return answer;
}

int32_t FXQVerbHandlerDelegator::doUpdate(Processor::VerbControl& control) {
    if (target_ == nullptr) {
        return 0;
    }
    return target_->handle(nullptr, FXSEL(SEL_UPDATE, messageId_), &control);
}
