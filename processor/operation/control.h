// Processor::Control: one labelled value of an operation as the user interface shows it: a text,
// a numeric value with a maximum, and optional stepping up and down. A control belongs to an
// operation context (which it tells when it changes) and may be observed by other objects.
#pragma once

#include <cstdint>
#include <vector>

#include "processor/gc/member_ref.h"
#include "processor/operation/operation_context.h"
#include "processor/string/string.h"

namespace Processor {

class Control;

// An object told when a control it observes has changed.
class ControlObserver {
public:
    virtual void OnControlChanged(Control* source) = 0;

protected:
    ~ControlObserver() = default;
};

class Control {
public:
    // `owner` is the context that holds the control (may be null). The control holds it without
    // a count: once the context has gone the owner reads null.
    explicit Control(OperationContext* owner);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // The same observer may be added more than once; removing takes away its first entry.
    virtual void AddObserver(ControlObserver* observer);
    virtual void RemoveObserver(ControlObserver* observer);
    // Fills `out` with the control's text; returns a number the control defines.
    virtual int32_t GetText(String& out) = 0;
    virtual void SetText(const String& text) = 0;
    // Nothing in this class.
    virtual void Increase();
    virtual void Decrease();
    // True in this class.
    virtual bool CanIncrease();
    virtual bool CanDecrease();
    // 2147483647 in this class.
    virtual int32_t GetMaximum();
    // 0 in this class; SetValue does nothing.
    virtual double GetValue();
    virtual void SetValue(double value);
    // Tells every observer, in the order they were added, that `source` changed.
    virtual void Notify(Control* source);
    // Brings the control up to date after `source` changed; true when it changed. False in this
    // class.
    virtual bool Refresh(Control* source);

    // Reports a change of this control to its context, which refreshes every control it holds
    // and notifies those that changed. Nothing without a context.
    void Changed(int32_t argument);

    // A counted reference to the owning context; null without one or once it has gone.
    [[nodiscard]] ObjectRef<OperationContext> GetOwner() const noexcept { return owner_.Get(); }

private:
    std::vector<ControlObserver*> observers_;
    WeakMemberRef<OperationContext> owner_;
};

}  // namespace Processor
