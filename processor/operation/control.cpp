#include "processor/operation/control.h"

#include <algorithm>

#include "processor/operation/operation_context.h"

namespace Processor {

// A control is no runtime object, so its reference has no holder of its own.
Control::Control(OperationContext* owner) : owner_(nullptr, owner) {}

Control::~Control() = default;

void Control::AddObserver(ControlObserver* observer) {
    observers_.push_back(observer);
}

void Control::RemoveObserver(ControlObserver* observer) {
    auto found = std::find(observers_.begin(), observers_.end(), observer);
    if (found != observers_.end()) {
        observers_.erase(found);
    }
}

void Control::Increase() {}

void Control::Decrease() {}

bool Control::CanIncrease() {
    return true;
}

bool Control::CanDecrease() {
    return true;
}

int32_t Control::GetMaximum() {
    return 0x7fffffff;
}

double Control::GetValue() {
    return 0.0;
}

void Control::SetValue(double) {}

void Control::Notify(Control* source) {
    // A copy: an observer may add or remove observers while it is told.
    const std::vector<ControlObserver*> observers = observers_;
    for (ControlObserver* observer : observers) {
        if (observer != nullptr) {
            observer->OnControlChanged(source);
        }
    }
}

bool Control::Refresh(Control*) {
    return false;
}

void Control::Changed(int32_t argument) {
    if (ObjectRef<OperationContext> owner = owner_.Get()) {
        owner->ControlChanged(this, argument);
    }
}

}  // namespace Processor
