// The event loop of the application core: one cycle (timers, signals, resource changes, one
// step of the GUI update pass, input, one chore, then the wait), the stack of loop invocations
// that carries the modal and popup loops, suspension, and forgetting a window that goes away.
#include "graphics/display/gr_display.h"
#include "graphics/display/gr_wait_event.h"
#include "graphics/event/gr_event.h"
#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_window.h"

// Links an invocation for the length of a loop.
class FXAppCore::ScopedInvocation {
public:
    // The core keeps the address of the member invocation, so the object must stay where it is;
    // that is why copying is deleted below.
    ScopedInvocation(FXAppCore& core, FXWindow* window, int32_t modality) : core_(core) {
        core_.link(invocation, window, modality);
    }
    // Loops nest like the calls that run them, so this scope's invocation is the innermost again
    // when the destructor runs.
    ~ScopedInvocation() { core_.unlink(invocation); }
    ScopedInvocation(const ScopedInvocation&) = delete;
    ScopedInvocation& operator=(const ScopedInvocation&) = delete;

    Invocation invocation;

private:
    FXAppCore& core_;
};

// Puts the invocation on top of the stack. Its storage belongs to the caller: the C++ stack for a
// ScopedInvocation, the heap for pushModal. The window is told after the link, so its handler
// already sees the new modal state.
void FXAppCore::link(Invocation& invocation, FXWindow* window, int32_t modality) {
    invocation.outer = invocation_;
    invocation.window = window;
    invocation.modality = modality;
    invocation_ = &invocation;
    if (window != nullptr) {
        window->handle(nullptr, FXSEL(SEL_MODAL_STATE, 0), reinterpret_cast<void*>(intptr_t{1}));
    }
}

// Must be given the innermost invocation, because the stack is cut back to its outer one and
// whatever lay above would be lost. The window receives a message here, so it has to outlive its
// invocation.
void FXAppCore::unlink(Invocation& invocation) {
    invocation_ = invocation.outer;
    if (invocation.window != nullptr) {
        invocation.window->handle(nullptr, FXSEL(SEL_MODAL_STATE, 0), nullptr);
    }
}

FXAppCore::DrainScope::DrainScope(FXAppCore& core) : core_(core) {
    // Drains can nest; the outermost alone clears the flag, so an inner drain does not earn
    // another turn for the waiting threads.
    if (core_.drains_++ == 0) {
        core_.drainLetThrough_ = false;
    }
}

FXAppCore::DrainScope::~DrainScope() {
    --core_.drains_;
}

// One turn of the loop. True means that event was filled and the caller has to dispatch it; false
// means that other work was done or nothing came. Each stage that did something returns at once,
// so the calling loop can test its end condition before more handlers run.
bool FXAppCore::nextEvent(GrEvent& event, bool blocking) {
    // The loop may go without waiting for input for a long time (a timer always due, a slow
    // screen, a stream of events): threads waiting for the GUI lock get it between two turns.
    // Within a drain only once: each locked call may queue more work for the drain.
    if (drains_ == 0) {
        (void)GrLetLockedCallsThrough();
    } else if (!drainLetThrough_) {
        drainLetThrough_ = GrLetLockedCallsThrough();
    }
    if (app_->handleTimeouts() != 0) {
        return false;
    }
    if (app_->handleSignals() != 0) {
        return false;
    }
    FXResourceTable& resources = app_->resources();
    if (resources.hasChanges()) {
        FXResourceChange* changes = resources.takeChanges();
        if (root_ != nullptr) {
            root_->handle(app_, FXSEL(SEL_RESOURCES_CHANGED, 0), changes);
        }
        // The list is freed right after the root handled it, and also when there is no root, so a
        // handler must not keep a pointer into it.
        FXResourceTable::freeChanges(changes);
        return false;
    }
    if (updatePass()) {
        return false;
    }
    // A zero timeout polls, so input that is already there goes ahead of the chores below.
    const GrTimeout poll{0, 0};
    if (GrWaitEvent(event, &poll)) {
        return true;
    }
    // A handler that asked for an update pass (the chore's, say) is not kept waiting for input.
    if (app_->handleChore() == 0 && blocking && updating_ == nullptr && !refresh_ &&
        !app_->hasIdleWork()) {
        uint64_t left = 0;
        // Without a timer nothing but an event has to end the wait, so it has no limit.
        if (!timeToNextTimer(left)) {
            return GrWaitEvent(event, nullptr);
        }
        // The remaining time is split at a thousand: 2500 gives 2 and 500. When it runs out
        // without an event, false is returned and the next turn handles the timer.
        const GrTimeout timeout{static_cast<int32_t>(left / 1000),
                                static_cast<int32_t>(left % 1000)};
        return GrWaitEvent(event, &timeout);
    }
    return false;
}

void FXAppCore::runOneEvent() {
    GrEvent event;
    if (nextEvent(event, true)) {
        (void)app_->dispatchEvent(event);
    }
}

// Looks for work without doing any. A waiting chore counts, so runWhileEvents goes on until the
// chores are used up as well.
bool FXAppCore::peekEvent() {
    return refresh_ || updating_ != nullptr || choreHead_ != nullptr ||
           app_->resources().hasChanges() || firstTimerDue() || GrHasEvent();
}

// The end conditions are tested between turns, so a handler that stops the loop or hides the
// window still finishes first. If the window is hidden without a stop, the invocation's code is
// returned as it stands.
int32_t FXAppCore::runInvocation(FXWindow* window, int32_t modality) {
    ScopedInvocation scope(*this, window, modality);
    while (!scope.invocation.done && (window == nullptr || window->shown())) {
        app_->runOneEvent();
    }
    return scope.invocation.code;
}

int32_t FXAppCore::run() {
    if (!displayOpen_) {
        return 0;
    }
    return runInvocation(nullptr, 0);
}

int32_t FXAppCore::runModal() {
    return runInvocation(nullptr, 1);
}

// A window already pushed modal gets no second invocation: its own is used again and stays linked
// until popModal. Otherwise a new one is made for the length of the loop.
int32_t FXAppCore::runModalFor(FXWindow* window) {
    for (Invocation* invocation = invocation_; invocation != nullptr;
         invocation = invocation->outer) {
        if (invocation->window == window && invocation->modality != 0) {
            invocation->code = 0;
            // An earlier stop may have left the mark set, and the loop would end before its first
            // turn.
            invocation->done = false;
            while (!invocation->done) {
                app_->runOneEvent();
            }
            return invocation->code;
        }
    }
    return runInvocation(window, 1);
}

// Modality 2 is narrower than 1: inputPermitted then lets input through just to windows whose
// shell saves under.
int32_t FXAppCore::runPopup(FXWindow* window) {
    return runInvocation(window, 2);
}

// Runs turns until no work is waiting. True means the work ran out; false means that a stop came
// in between, or that the pushed modal window was popped, and the caller should give up what it
// was doing.
bool FXAppCore::runWhileEvents(FXWindow* window) {
    const DrainScope draining(*this);
    auto drain = [this](Invocation& invocation) {
        while (!invocation.done && app_->peekEvent()) {
            app_->runOneEvent();
        }
        return !invocation.done;
    };
    if (invocation_ != nullptr && invocation_->modality == 1 && invocation_->window != nullptr) {
        // A window pushed modal can be popped by what the loop runs (its answer came among the
        // events): popping deletes its invocation, so the drain ends without looking at it.
        Invocation* const pushed = invocation_;
        while (invocation_ == pushed && !pushed->done && app_->peekEvent()) {
            app_->runOneEvent();
        }
        return invocation_ == pushed && !pushed->done;
    }
    // Without a pushed modal window at the top, a temporary invocation gives stop something to
    // mark and limits input to the given window.
    ScopedInvocation scope(*this, window, 1);
    return drain(scope.invocation);
}

// Waits for the condition to become nonzero. Without an invocation a stop cannot end the wait;
// with one it can, and the function then returns 0.
uint32_t FXAppCore::runUntil(const volatile uint32_t& condition, bool withInvocation) {
    if (!withInvocation) {
        while (condition == 0) {
            GrEvent event;
            if (nextEvent(event, true)) {
                (void)app_->dispatchEvent(event);
            }
        }
        return condition;
    }
    auto until = [&](Invocation& invocation) {
        while (!invocation.done && condition == 0) {
            app_->runOneEvent();
        }
    };
    if (invocation_ != nullptr && invocation_->modality == 1 && invocation_->window != nullptr) {
        until(*invocation_);
    } else {
        // Modality 0 leaves input open to all windows while this invocation is the innermost.
        ScopedInvocation scope(*this, nullptr, 0);
        until(scope.invocation);
    }
    return condition;
}

// Ends the whole stack, and the value goes to the outermost loop alone. With run, a modal loop and
// a popup nested, stop(5) makes the popup and the modal loop return 0 and run return 5.
void FXAppCore::stop(int32_t value) {
    for (Invocation* invocation = invocation_; invocation != nullptr;
         invocation = invocation->outer) {
        invocation->done = true;
        invocation->code = invocation->outer == nullptr ? value : 0;
    }
}

void FXAppCore::stopModal(FXWindow* window, int32_t value) {
    // Checked first because the walk below marks loops on its way; for a window that is not modal
    // it would end the entire stack.
    if (!isModal(window)) {
        return;
    }
    for (Invocation* invocation = invocation_; invocation != nullptr;
         invocation = invocation->outer) {
        // Loops inside the window's own must end too, since its loop cannot continue before they
        // return. With run, modal A and popup B nested, stopModal(A, 3) gives B 0 and A 3, and run
        // goes on.
        invocation->done = true;
        if (invocation->window == window && invocation->modality != 0) {
            invocation->code = value;
            return;
        }
        invocation->code = 0;
    }
}

// Ends the innermost loop with a nonzero modality and the modality 0 loops nested inside it. If
// the stack has no modal loop, all of its loops end with 0.
void FXAppCore::stopModal(int32_t value) {
    for (Invocation* invocation = invocation_; invocation != nullptr;
         invocation = invocation->outer) {
        invocation->done = true;
        if (invocation->modality != 0) {
            invocation->code = value;
            return;
        }
        invocation->code = 0;
    }
}

// Makes the window modal without running a loop. The invocation stays on the heap until popModal
// deletes it, so the two calls must be paired.
void FXAppCore::pushModal(FXWindow* window) {
    link(*new Invocation, window, 1);
}

int32_t FXAppCore::popModal(FXWindow* window, bool raise, bool focus) {
    Invocation* invocation = invocation_;
    // Just the innermost invocation can be popped, so pushed windows have to be popped in reverse
    // order; otherwise nothing changes and 0 is returned.
    if (invocation == nullptr || invocation->window != window) {
        return 0;
    }
    // The code is copied before the invocation is deleted, and the owner is looked up before the
    // window hears that it is no longer modal.
    const int32_t code = invocation->code;
    FXWindow* shell = window != nullptr ? window->getShell() : nullptr;
    FXWindow* owner = shell != nullptr ? shell->getOwner() : nullptr;
    unlink(*invocation);
    delete invocation;
    Invocation* inner = invocation_;
    // From here on it concerns the invocation that has become innermost: is there a modal window
    // to hand the focus to?
    const bool modal = inner != nullptr && inner->modality != 0 && inner->window != nullptr;
    if (raise) {
        if (modal) {
            FXWindow* modalShell = inner->window->getShell();
            modalShell->raise();
            modalShell->setFocus();
        }
    } else if (focus) {
        if (modal) {
            FXWindow* modalWindow = inner->window;
            // The focus is handed over only when nobody has it, so a window that took it in the
            // meantime keeps it.
            if (modalWindow->shown() && focus_ == nullptr && modalWindow->isShell()) {
                if (modalWindow->doesSaveUnder()) {
                    // A window that saves under becomes the focus window directly and is told so
                    // by message, without going through setFocus.
                    focus_ = modalWindow;
                    modalWindow->handle(modalWindow, FXSEL(SEL_FOCUS_IN, 0), nullptr);
                } else {
                    modalWindow->setFocus();
                }
            }
        } else if (inner == nullptr && owner != nullptr) {
            // Reached when no loop at all is left on the stack; inside run the outer invocation
            // remains, and the owner is not raised here.
            owner->raise();
            owner->setFocus();
        }
    }
    return code;
}

bool FXAppCore::isModal(FXWindow* window) const {
    for (const Invocation* invocation = invocation_; invocation != nullptr;
         invocation = invocation->outer) {
        if (invocation->window == window && invocation->modality != 0) {
            return true;
        }
    }
    return false;
}

FXWindow* FXAppCore::getModalWindow() const {
    return invocation_ != nullptr ? invocation_->window : nullptr;
}

int32_t FXAppCore::getModality() const {
    return invocation_ != nullptr ? invocation_->modality : 0;
}

// The innermost invocation alone decides. One without a window, such as that of runModal, opens
// input to all windows even if a modal window lies further out.
bool FXAppCore::inputPermitted(FXWindow* window) const {
    if (invocation_ == nullptr || invocation_->modality == 0 || invocation_->window == nullptr) {
        return true;
    }
    FXWindow* modal = invocation_->window;
    if (window == nullptr) {
        return false;
    }
    FXWindow* shell = window->getShell();
    // Allowed beside the modal window are its descendants, the other windows of its shell if it is
    // one, and shells it owns directly.
    if (invocation_->modality == 1 &&
        (window == modal || window->isChildOf(modal) || shell == modal ||
         (shell != nullptr && shell->getOwner() == modal))) {
        return true;
    }
    // Shells that save under get through in both modalities, so a popup opened above a modal
    // window can still be used.
    return shell != nullptr && shell->doesSaveUnder();
}

// Visits one window per call, so input and timers get their turn between two windows. The order is
// parent first, then children, then siblings: a root with A (holding a1 and a2) and B gives root,
// A, a1, a2, B. True means that a step was taken.
bool FXAppCore::updatePass() {
    if (updating_ == nullptr) {
        if (!refresh_) {
            return false;
        }
        updating_ = root_;
        if (suspended_ && invocation_ != nullptr && invocation_->modality == 1 &&
            invocation_->window != nullptr) {
            updating_ = invocation_->window;
        }
        // Cleared at the start, so a request made by a handler during the pass leads to another
        // pass after this one.
        refresh_ = false;
        return true;
    }
    FXWindow* window = updating_;
    if (window->isCreated() || (window->flags() & FLAG_WINDOWLESS) != 0) {
        window->handle(app_, FXSEL(SEL_UPDATE, 0), event_);
        if (updating_ != window) {
            // The handler made the core forget the window: the pass goes on from its parent.
            return updating_ != nullptr;
        }
    }
    if (window->shown() && (window->flags() & FLAG_DIRTY) == 0 && window->surface() != nullptr &&
        !window->surface()->mapped()) {
        // The window counts as shown but its surface is not mapped; the flag is dropped so that
        // show() begins from a hidden window.
        window->clearFlags(FLAG_SHOWN);
        window->show();
    }
    if (window->getFirst() != nullptr) {
        updating_ = window->getFirst();
        return true;
    }
    // Climbs from a finished branch to the nearest ancestor that has a next sibling; reaching the
    // root ends the pass.
    while (window != nullptr && window != root_ && window->getNext() == nullptr) {
        window = window->getParent();
    }
    updating_ = window == nullptr || window == root_ ? nullptr : window->getNext();
    return true;
}

// Starts at the window at once, dropping the place of a pass under way. The flag stays set, so a
// complete pass from the root follows.
void FXAppCore::refresh(FXWindow* window) {
    updating_ = window != nullptr ? window : root_;
    refresh_ = true;
}

namespace {

// The next sibling is read after the child's handler has run, so an update handler must not delete
// its own window during this walk.
void UpdateTree(FXApp* app, FXWindow* window, void* event) {
    window->handle(app, FXSEL(SEL_UPDATE, 0), event);
    for (FXWindow* child = window->getFirst(); child != nullptr; child = child->getNext()) {
        UpdateTree(app, child, event);
    }
}

}  // namespace

// Updates the tree before it returns, and leaves the position and the request of the stepwise pass
// as they are.
void FXAppCore::forceRefresh() {
    if (root_ != nullptr) {
        UpdateTree(app_, root_, event_);
    }
}

// Finishes the update pass first and then dispatches the input that is waiting, without blocking.
// Timers, signals and chores are not run here.
void FXAppCore::flush() {
    while (updatePass()) {
    }
    GrEvent event;
    const GrTimeout poll{0, 0};
    while (GrWaitEvent(event, &poll)) {
        (void)app_->dispatchEvent(event);
    }
}

void FXAppCore::suspend() {
    if (suspended_) {
        return;
    }
    if (focus_ != nullptr) {
        // The handler runs while focus_ still names its window; a nonzero answer asks for an
        // update pass.
        if (focus_->handle(app_, FXSEL(SEL_FOCUS_OUT, 0), event_) != 0) {
            refresh_ = true;
        }
        focus_ = nullptr;
    }
    if (popup_ != nullptr) {
        popup_->handle(app_, FXSEL(SEL_COMMAND, 39), reinterpret_cast<void*>(intptr_t{1}));
        popup_ = nullptr;
    }
    grab_ = nullptr;
    suspendQueues();
}

void FXAppCore::resume() {
    resumeQueues();
}

// Called for a window that goes away, so that no pointer of the core is left to it. No focus or
// grab message is sent to it here.
void FXAppCore::forgetWindow(FXWindow* window) {
    if (window == nullptr) {
        return;
    }
    if (focus_ == window) {
        focus_ = nullptr;
    }
    if (cursor_ == window) {
        // The pointer is then over the parent, so the parent takes over instead of a null.
        cursor_ = window->getParent();
    }
    for (FXWindow** slot : {&grab_, &popup_, &active_, &root_, &rootClient_, &windowMenu_}) {
        if (*slot == window) {
            *slot = nullptr;
        }
    }
    for (uint32_t origin = 0; origin < 3; ++origin) {
        if (exchange_[origin].owner == window) {
            clearExchange(origin);
        }
    }
    // A drag from the window ends; a drag over it forgets it as the target.
    if (drag_.source == window) {
        drag_ = DragState{};
    } else if (drag_.target != nullptr && drag_.target->owner == window) {
        drag_.target = nullptr;
    }
    if (updating_ == window) {
        // updatePass compares this pointer after each handler and sees from the change that the
        // window it was visiting must not be touched again.
        updating_ = window->getParent();
    }
    // Held timers and chores too: nothing may reach the window after a resume.
    forgetTarget(window);
}
