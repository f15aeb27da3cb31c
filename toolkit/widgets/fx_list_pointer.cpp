// FXListPointer: the pointer and tip steps the scrolling lists share.
#include "toolkit/widgets/fx_list_pointer.h"

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/layout/fx_input_steps.h"
#include "toolkit/widgets/fx_widget_steps.h"

// Runs a list's pointer messages as a small state machine whose state lies in the list: press,
// drag and scroll are flags on the window, while the tip timer and grab point are references to
// the list's own fields. A press clears FLAG_UPDATE, and leftReleased, endScroll and ungrabbed set
// it again. In between, motion and autoScroll choose their action from those flags. Messages go to
// the target through tell, and a nonzero answer from it ends a press or a left release before the
// list's own steps.
int32_t FXListPointer::tell(FXWindow& list, uint32_t type, void* argument) {
    // Without a target the answer is 0, the same as from a target that declined, so callers need
    // no null test.
    return list.getTarget() != nullptr
               ? list.getTarget()->handle(&list, FXSEL(type, list.getSelector()), argument)
               : 0;
}

void FXListPointer::entered(FXObject* sender, FXSelector selector, void* argument) {
    // The qualified call runs FXScrollArea's own handler and not an override in the list, which
    // could otherwise come straight back here.
    list_.FXScrollArea::onEnter(sender, selector, argument);
    if (!tipTimer_) {
        startTip();
    }
}

void FXListPointer::left(FXObject* sender, FXSelector selector, void* argument) {
    list_.FXScrollArea::onLeave(sender, selector, argument);
    stopTip();
}

// The new handle overwrites tipTimer_, so no timer may be pending: entered tests for one and
// motion calls stopTip first.
void FXListPointer::startTip() {
    tipTimer_ = list_.getApp()->addTimeout(tipPause_, &list_, tipId_);
}

void FXListPointer::stopTip() {
    fxstoptimer(list_.getApp(), tipTimer_);
}

void FXListPointer::tipDue() {
    list_.setFlags(FLAG_TIP);
    // The timer has fired; a handle left here would make entered believe a tip is still due.
    tipTimer_ = FXTimer{};
}

bool FXListPointer::pressBegins(void* argument) {
    if (!fxpressbegins(&list_, argument)) {
        return false;
    }
    list_.clearFlags(FLAG_UPDATE);
    return true;
}

std::optional<int32_t> FXListPointer::pressTaken(void* argument, uint32_t type) {
    if (!pressBegins(argument)) {
        return 0;
    }
    if (tell(list_, type, argument) != 0) {
        return 1;
    }
    // Empty means the caller goes on with its own steps. A disabled list gives an optional holding
    // 0, so test for presence, not for the number.
    return std::nullopt;
}

std::optional<int32_t> FXListPointer::leftReleaseTaken(void* argument) {
    // Read before leftReleased clears the pressed and dragging flags that releaseEndsHere needs.
    const uint32_t was = list_.flags();
    if (!list_.isEnabled()) {
        return 0;
    }
    leftReleased();
    if (tell(list_, SEL_LEFT_BUTTON_RELEASE, argument) != 0 || releaseEndsHere(was, argument)) {
        return 1;
    }
    return std::nullopt;
}

void FXListPointer::leftReleased() {
    list_.ungrab();
    list_.stopAutoScroll();
    list_.setFlags(FLAG_UPDATE);
    list_.clearFlags(LIST_POINTER_PRESSED | LIST_POINTER_TRYDRAG | LIST_POINTER_DRAGGING);
}

bool FXListPointer::releaseEndsHere(uint32_t was, void* argument) {
    if ((was & LIST_POINTER_PRESSED) == 0 && !tracking_) {
        return true;
    }
    if ((was & LIST_POINTER_DRAGGING) != 0) {
        list_.handle(&list_, FXSEL(SEL_END_DRAG, 0), argument);
        return true;
    }
    return false;
}

int32_t FXListPointer::motion(const FXEvent& event, const Track& track, const Hover& hover) {
    const uint32_t was = list_.flags();
    list_.clearFlags(FLAG_TIP);
    stopTip();
    auto* argument = const_cast<FXEvent*>(&event);
    if ((was & LIST_POINTER_SCROLLING) != 0) {
        list_.setPosition(event.win_x - grabX_, event.win_y - grabY_);
        return 1;
    }
    if ((was & LIST_POINTER_DRAGGING) != 0) {
        if (!list_.startAutoScroll(event.win_x, event.win_y, true)) {
            list_.handle(&list_, FXSEL(SEL_DRAGGED, 0), argument);
        }
        return 1;
    }
    if ((was & LIST_POINTER_TRYDRAG) != 0 && event.moved) {
        // Cleared before asking, so a refused drag is not offered again on the next move, which
        // tracks instead if the press still holds.
        list_.clearFlags(LIST_POINTER_TRYDRAG);
        if (list_.handle(&list_, FXSEL(SEL_BEGIN_DRAG, 0), argument) != 0) {
            list_.setFlags(LIST_POINTER_DRAGGING);
        }
        return 1;
    }
    if ((was & LIST_POINTER_PRESSED) != 0 || tracking_) {
        if (!list_.startAutoScroll(event.win_x, event.win_y, false)) {
            track(event.win_x, event.win_y);
        }
        return 1;
    }
    startTip();
    const bool changed = hover(event.win_x, event.win_y);
    // A tip that was up counts as a change even when the item under the pointer is the same.
    return changed || (was & FLAG_TIP) != 0 ? 1 : 0;
}

int32_t FXListPointer::autoScroll(FXObject* sender, FXSelector selector, void* argument,
                                  const Track& track) {
    list_.FXScrollArea::onAutoScroll(sender, selector, argument);
    if (tellDrag(argument)) {
        return 1;
    }
    if ((list_.flags() & LIST_POINTER_PRESSED) == 0 && !tracking_) {
        return 0;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    // With a viewport 60 high, a pointer at 75 tracks at 59. The inner max keeps the upper bound
    // at 0 for an empty viewport, since std::clamp needs ordered bounds.
    track(std::clamp<int32_t>(event->win_x, 0, std::max(list_.viewportWidth() - 1, 0)),
          std::clamp<int32_t>(event->win_y, 0, std::max(list_.viewportHeight() - 1, 0)));
    return 1;
}

void FXListPointer::beginScroll(const FXEvent& event) {
    list_.setFlags(LIST_POINTER_SCROLLING);
    int32_t x = 0;
    int32_t y = 0;
    list_.getPosition(x, y);
    // With the content at -25 and a press at 100, the offset is 125; moving to 60 then puts the
    // content at -65.
    grabX_ = event.win_x - x;
    grabY_ = event.win_y - y;
}

bool FXListPointer::endScroll() {
    if (!list_.isEnabled()) {
        return false;
    }
    list_.ungrab();
    list_.clearFlags(LIST_POINTER_SCROLLING);
    list_.setFlags(FLAG_UPDATE);
    return true;
}

int32_t FXListPointer::rightReleased(void* argument) {
    if (!endScroll()) {
        return 0;
    }
    (void)tell(list_, SEL_RIGHT_BUTTON_RELEASE, argument);
    return 1;
}

void FXListPointer::ungrabbed(uint32_t more) {
    list_.clearFlags(LIST_POINTER_PRESSED | LIST_POINTER_TRYDRAG | LIST_POINTER_DRAGGING |
                     LIST_POINTER_SCROLLING | more);
    list_.setFlags(FLAG_UPDATE);
    list_.stopAutoScroll();
}

bool FXListPointer::isModifierKey(uint32_t code) {
    switch (code) {
        case KEY_Shift_L:
        case KEY_Shift_R:
        case KEY_Control_L:
        case KEY_Control_R:
        case KEY_Alt_L:
        case KEY_Alt_R:
            return true;
        default:
            return false;
    }
}

bool FXListPointer::tellDrag(void* argument) {
    if ((list_.flags() & LIST_POINTER_DRAGGING) == 0) {
        return false;
    }
    list_.handle(&list_, FXSEL(SEL_DRAGGED, 0), argument);
    return true;
}

void FXListPointer::tellClicks(FXObject& list, int32_t clicks, int32_t most, void* item) {
    static constexpr uint32_t kClickTypes[] = {SEL_CLICKED, SEL_DOUBLE_CLICKED, SEL_TRIPLE_CLICKED};
    // The range test also guards the table index: 2 clicks read entry 1, and `most` must not
    // exceed 3.
    if (clicks >= 1 && clicks <= most) {
        list.handle(&list, FXSEL(kClickTypes[clicks - 1], 0), item);
    }
}
