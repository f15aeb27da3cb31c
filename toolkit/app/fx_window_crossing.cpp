// FXWindow's handlers of pointer crossings, focus changes and a lost grab. The dispatcher keeps
// the window under the pointer itself; these set the tip and help flags, pass the focus change
// on to the focus child (or tell the shell's default window), and forward to the target.
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_window.h"

namespace {

// Mouse buttons and the two modifiers that keep a tool tip from showing.
constexpr uint32_t kNoTipState = 0x385;

}  // namespace

int32_t FXWindow::onEnter(FXObject*, FXSelector selector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (event == nullptr || event->code != 1) {
        if (event == nullptr || (event->state & kNoTipState) == 0) {
            setFlags(FLAG_TIP);
        }
        setFlags(FLAG_HELP);
    }
    if (isEnabled()) {
        (void)forward(selector, argument);
    }
    return 1;
}

int32_t FXWindow::onLeave(FXObject*, FXSelector selector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (event == nullptr || event->code != 2) {
        clearFlags(FLAG_TIP | FLAG_HELP);
    }
    if (isEnabled()) {
        (void)forward(selector, argument);
    }
    return 1;
}

namespace {

// A focus change goes on to the focus child; without one, the shell's default window (when it
// is another window) is told it lost the focus.
void PassFocus(FXWindow* window, uint32_t type) {
    if (FXWindow* child = window->getFocusChild()) {
        child->handle(child, FXSEL(type, 0), nullptr);
    } else if (FXWindow* shell = window->getShell()) {
        FXWindow* standard = shell->findDefault();
        if (standard != nullptr && standard != window) {
            standard->handle(nullptr, FXSEL(SEL_FOCUS_OUT, 0), nullptr);
        }
    }
}

}  // namespace

int32_t FXWindow::onFocusIn(FXObject*, FXSelector selector, void* argument) {
    setFlags(FLAG_FOCUSED);
    PassFocus(this, SEL_FOCUS_IN);
    (void)forward(selector, argument);
    return 1;
}

int32_t FXWindow::onFocusOut(FXObject*, FXSelector selector, void* argument) {
    clearFlags(FLAG_FOCUSED);
    PassFocus(this, SEL_FOCUS_OUT);
    (void)forward(selector, argument);
    return 1;
}

int32_t FXWindow::onUngrabbed(FXObject*, FXSelector selector, void* argument) {
    (void)forward(selector, argument);
    return 1;
}
