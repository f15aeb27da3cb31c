/*
 * Turns mouse, wheel and timer events into a scroll position, reports it to a target and paints
 * the bar. The position is the master value: the thumb's size and place are derived from it and
 * from the range, page and window size, except while a thumb drag or middle press lets the pointer
 * place the thumb. Presses and the wheel share one timer handle and one drag point, so a press
 * first cancels whatever timer runs. Setters move the bar silently; the event handlers do the
 * telling, after storing the new position. A press ends by release or by a lost grab, and both put
 * the thumb back in step with the position.
 */
#include "toolkit/layout/fx_scrollbar.h"

#include <algorithm>
#include <cstdlib>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_value_steps.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/stream/fx_stream.h"

namespace {

// Pointer events arrive with id 0. A timeout arrives with the id given to startTimer(), so each
// repeat kind needs its own entry here to reach the handler that knows its step.
const FXMapEntry FXScrollbarMap[] = {
    FXMAPFUNC(SEL_ENTER, 0, FXScrollbar::onEnter),
    FXMAPFUNC(SEL_LEAVE, 0, FXScrollbar::onLeave),
    FXMAPFUNC(SEL_MOTION, 0, FXScrollbar::onMotion),
    FXMAPFUNC(SEL_MOUSE_WHEEL, 0, FXScrollbar::onMouseWheel),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXScrollbar::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXScrollbar::onLeftBtnRelease),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_PRESS, 0, FXScrollbar::onMiddleBtnPress),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_RELEASE, 0, FXScrollbar::onMiddleBtnRelease),
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXScrollbar::onRightBtnPress),
    FXMAPFUNC(SEL_RIGHT_BUTTON_RELEASE, 0, FXScrollbar::onRightBtnRelease),
    FXMAPFUNC(SEL_UNGRABBED, 0, FXScrollbar::onUngrabbed),
    FXMAPFUNC(SEL_TIMEOUT, ID_TIMEWHEEL, FXScrollbar::onTimeWheel),
    FXMAPFUNC(SEL_TIMEOUT, ID_AUTOINC_LINE, FXScrollbar::onAutoIncLine),
    FXMAPFUNC(SEL_TIMEOUT, ID_AUTODEC_LINE, FXScrollbar::onAutoDecLine),
    FXMAPFUNC(SEL_TIMEOUT, ID_AUTOINC_PAGE, FXScrollbar::onAutoIncPage),
    FXMAPFUNC(SEL_TIMEOUT, ID_AUTODEC_PAGE, FXScrollbar::onAutoDecPage),
    FXMAPFUNC(SEL_TIMEOUT, ID_AUTOINC_PIX, FXScrollbar::onAutoIncPix),
    FXMAPFUNC(SEL_TIMEOUT, ID_AUTODEC_PIX, FXScrollbar::onAutoDecPix),
    FXMAPFUNC(SEL_COMMAND, ID_SETVALUE, FXScrollbar::onCmdSetValue),
    FXMAPFUNC(SEL_COMMAND, ID_SETINTVALUE, FXScrollbar::onCmdSetIntValue),
    FXMAPFUNC(SEL_COMMAND, ID_GETINTVALUE, FXScrollbar::onCmdGetIntValue),
    FXMAPFUNC(SEL_COMMAND, ID_SETINTRANGE, FXScrollbar::onCmdSetIntRange),
    FXMAPFUNC(SEL_COMMAND, ID_GETINTRANGE, FXScrollbar::onCmdGetIntRange),
};

// Event-state bits that turn a thumb drag into a fine drag: Shift, Control and Alt.
constexpr uint32_t kFineDragState = 0xD;
// Mouse buttons held: the wheel leaves the bar alone meanwhile.
constexpr uint32_t kButtonsHeld = 0x380;
// In milliseconds. A 30 unit scroll in steps of 1 thus takes 30 ticks, 150 ms.
constexpr uint32_t kWheelTick = 5;

// Packs the number itself into the pointer argument, so a receiver casts it back and must not
// dereference it. Going through intptr_t keeps the sign where pointers are wider than 32 bits.
void* AsArgument(int32_t value) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

// lo when hi < lo: a bar too short for its thumb keeps the thumb at the arrow.
int32_t Between(int64_t value, int32_t lo, int32_t hi) {
    // The max is applied last, which is what lets lo win: Between(50, 15, 10) is max(15, min(50,
    // 10)) = 15. The value comes in as 64 bits, so callers can add or subtract before the result
    // is cut to range.
    return static_cast<int32_t>(std::max<int64_t>(lo, std::min<int64_t>(value, hi)));
}

}  // namespace

// The corner has no message map of its own (nullptr, 0), so its messages go to the handlers of
// FXWindow.
FXIMPLEMENT(FXScrollbar, FXWindow, FXScrollbarMap, ARRAYNUMBER(FXScrollbarMap))
FXIMPLEMENT(FXScrollCorner, FXWindow, nullptr, 0)

FXScrollbar::FXScrollbar() {
    // Unlike the public constructor this takes no colours from the application; load() fills them
    // in together with the range, page, line and position.
    setFlags(FLAG_ENABLED | FLAG_SHOWN);
}

// The colour members can call getApp() in the initialiser list because the base class, which
// receives the parent, is constructed first. The thumb keeps the header's starting values until a
// setter or layout() places it.
FXScrollbar::FXScrollbar(FXWindow* parent, FXObject* target, uint32_t message, uint32_t options,
                         int32_t x, int32_t y, int32_t w, int32_t h)
    : FXIntValued(parent, options, x, y, w, h),
      hiliteColor_(getApp()->getColor(FX_COLOR_HILITE)),
      shadowColor_(getApp()->getColor(FX_COLOR_SHADOW)),
      arrowColor_(getApp()->getColor(FX_COLOR_BORDER)) {
    setFlags(FLAG_ENABLED | FLAG_SHOWN);
    setBackColor(getApp()->getBaseColor());
    setTarget(target);
    setSelector(message);
}

// A pending timeout is registered with this object as its receiver, so it has to go before the
// object does.
FXScrollbar::~FXScrollbar() {
    removeTimer();
}

int32_t FXScrollbar::length() const {
    return horizontal() ? getWidth() : getHeight();
}

// A vertical bar caps the arrow at half its height so that the two zones cannot overlap: 15 x 20
// gives min(15, 10) = 10. A horizontal bar uses its height as it is.
int32_t FXScrollbar::arrowLength() const {
    return horizontal() ? getHeight() : std::min(getWidth(), getHeight() / 2);
}

// Takes 64 bits so that a position plus or minus a page can be passed before it is known to fit.
// setPage() holds the page to at most the range, which keeps the upper end from falling below 0.
int32_t FXScrollbar::clampPosition(int64_t position) const {
    return Between(position, 0, maxPosition());
}

// The handle is reset even when there is no application left to ask, so timerPending() turns false
// in either case.
void FXScrollbar::removeTimer() {
    if (timer_ && getApp() != nullptr) {
        getApp()->removeTimeout(timer_);
    }
    timer_ = FXTimer{};
}

// Overwrites the handle without cancelling the old timeout. Callers must have called
// removeTimer(), or be inside the handler of the timeout that just fired; otherwise the earlier
// one could no longer be cancelled.
void FXScrollbar::startTimer(uint32_t milliseconds, uint32_t id) {
    timer_ = getApp()->addTimeout(milliseconds, this, id);
}

// Sends the stored position, so pos_ must be updated before the call. Without a target nothing
// happens.
void FXScrollbar::tell(uint32_t type) {
    if (getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(type, getSelector()), AsArgument(pos_));
    }
}

// A range below 1 becomes 1, which keeps the division in setPosition() defined.
void FXScrollbar::setRange(int32_t range) {
    range = std::max(range, 1);
    if (range == range_) {
        return;
    }
    range_ = range;
    const int32_t page = page_;
    // Zeroing the page defeats the early return in setPage(), so the page is fitted to the new
    // range and the position and thumb are redone even if the page stays the same. With page 100
    // and position 500, setRange(160) ends at position 60.
    page_ = 0;
    setPage(page);
}

// Limits the page to the current range, so a caller setting both must set the range first: with
// range 100, setPage(200) stores 100, and a later larger range does not bring the 200 back.
void FXScrollbar::setPage(int32_t page) {
    page = std::min(std::max(page, 1), range_);
    if (page == page_) {
        return;
    }
    page_ = page;
    setPosition(pos_);
}

// At least 1, so that an arrow press or a line repeat has a distance to move. The thumb does not
// depend on the line step.
void FXScrollbar::setLine(int32_t line) {
    line_ = std::max(line, 1);
}

// Does not tell the target. Calling it with the unchanged position is useful too: the thumb is
// worked out anew, which layout() and endPress() rely on. For a 200 x 15 bar with range 1000, page
// 100 and position 500, the trough is 170, the thumb 100 * 170 / 1000 = 17 and its place 15 + 500
// * 153 / 900 = 100.
void FXScrollbar::setPosition(int32_t position) {
    pos_ = clampPosition(position);
    // Along the bar W, across it H.
    const int64_t w = length();
    const int64_t h = horizontal() ? getHeight() : getWidth();
    const int64_t trough = w - 2 * h;
    // The product is taken in 64 bits since page and trough together can exceed 32. Small pages
    // would shrink the thumb to nothing, so 8 pixels is the least: page 1 of 5000 over 170 pixels
    // gives 0, raised to 8.
    const int32_t size =
        static_cast<int32_t>(std::max<int64_t>(8, int64_t{page_} * trough / range_));
    int32_t place = static_cast<int32_t>(h);
    // With the page equal to the range the divisor would be 0; the thumb then stays at the end of
    // the first arrow.
    if (page_ < range_) {
        place = static_cast<int32_t>(h + int64_t{pos_} * (trough - size) / (range_ - page_));
    }
    if (size != thumbsize_ || place != thumbpos_) {
        thumbsize_ = size;
        thumbpos_ = place;
        update();
    }
}

void FXScrollbar::setScrollbarStyle(uint32_t style) {
    restyle(SCROLLBAR_HORIZONTAL, style, true);
}

void FXScrollbar::setHiliteColor(FXColor color) {
    hiliteColor_.setValue(color);
    update();
}

void FXScrollbar::setShadowColor(FXColor color) {
    shadowColor_.setValue(color);
    update();
}

void FXScrollbar::setArrowColor(FXColor color) {
    arrowColor_.setValue(color);
    update();
}

// load() reads these fields in the same order, so both must change together. The thumb is not
// stored, being derived.
void FXScrollbar::save(FXStream& store) const {
    FXWindow::save(store);
    store << hiliteColor_ << shadowColor_ << arrowColor_;
    store << range_ << page_ << line_ << pos_;
}

// Assigns the fields directly, without the setters' limits and without placing the thumb; layout()
// does the placing from the loaded values.
void FXScrollbar::load(FXStream& store) {
    FXWindow::load(store);
    store >> hiliteColor_ >> shadowColor_ >> arrowColor_;
    store >> range_ >> page_ >> line_ >> pos_;
}

// The position is unchanged here, but a new window size calls for a new thumb size and place.
void FXScrollbar::layout() {
    setPosition(pos_);
    clearFlags(FLAG_DIRTY);
}

namespace {

// The 15 stands when there is no application or theme; otherwise the theme gets the chance to
// replace it.
int32_t BarSize(FXApp* app) {
    int32_t size = 15;
    if (app != nullptr && app->getTheme() != nullptr) {
        app->getTheme()->getScrollbarSize(size);
    }
    return size;
}

}  // namespace

// Along the axis the bar asks for two square arrows and the smallest thumb: 2 * 15 + 8 = 38 at the
// fallback size.
int32_t FXScrollbar::getDefaultWidth() {
    const int32_t size = BarSize(getApp());
    return horizontal() ? 2 * size + 8 : size;
}

int32_t FXScrollbar::getDefaultHeight(int32_t) {
    const int32_t size = BarSize(getApp());
    return horizontal() ? size : 2 * size + 8;
}

int32_t FXScrollbar::onEnter(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onEnter(sender, selector, argument);
    if (fxhottracking(this)) {
        update();
    }
    return 1;
}

int32_t FXScrollbar::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onLeave(sender, selector, argument);
    if (fxhottracking(this)) {
        update();
    }
    return 1;
}

// Tests the zones from the outside in: the arrows first, then the trough on either side, and what
// remains is the thumb. With a 17 pixel thumb at 100, c = 99 pages back, 100 to 116 grabs the
// thumb and 117 pages forward. Arrow and trough presses step once at once and start the timer that
// autoStep() carries on.
int32_t FXScrollbar::press(void* argument, uint32_t type, bool fine) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (!isEnabled()) {
        return 0;
    }
    grab();
    // A wheel scroll still running would go on moving the position under the press, and its handle
    // would be lost when the press starts its own timer.
    removeTimer();
    // The target is offered the press first. If it takes it, no mode is set and the bar does not
    // move, though the grab remains until the release.
    if (fxtargettakes(this, type, argument)) {
        return 1;
    }
    clearFlags(FLAG_UPDATE);
    const int32_t arrow = arrowLength();
    const int32_t c = horizontal() ? event->win_x : event->win_y;
    const uint32_t delay = getApp()->getScrollDelay();
    // 64 bits, as adding a page to a position near the top of the range could overflow 32.
    int64_t next = pos_;
    if (c < arrow) {
        mode_ = kLineBack;
        startTimer(delay, fine ? ID_AUTODEC_PIX : ID_AUTODEC_LINE);
        next = int64_t{pos_} - (fine ? 1 : line_);
    } else if (c >= length() - arrow) {
        mode_ = kLineForward;
        startTimer(delay, fine ? ID_AUTOINC_PIX : ID_AUTOINC_LINE);
        next = int64_t{pos_} + (fine ? 1 : line_);
    } else if (c < thumbpos_) {
        mode_ = kPageBack;
        startTimer(delay, fine ? ID_AUTODEC_LINE : ID_AUTODEC_PAGE);
        next = int64_t{pos_} - (fine ? line_ : page_);
    } else if (c >= thumbpos_ + thumbsize_) {
        mode_ = kPageForward;
        startTimer(delay, fine ? ID_AUTOINC_LINE : ID_AUTOINC_PAGE);
        next = int64_t{pos_} + (fine ? line_ : page_);
    } else if (fine) {
        mode_ = kFineDrag;
        dragpoint_ = c;
        setFlags(FLAG_PRESSED);
    } else {
        // On a vertical bar a modifier held at the press starts the fine drag at once; a
        // horizontal bar changes over in onMotion().
        mode_ = !horizontal() && (event->state & kFineDragState) != 0 ? kFineDrag : kThumbDrag;
        // Remembers where inside the thumb it was caught, so it does not jump to the pointer:
        // caught at 105 with the thumb at 100 the offset is 5, and moving to 120 places it at 115.
        dragpoint_ = c - thumbpos_;
        setFlags(FLAG_PRESSED);
    }
    update();
    const int32_t p = clampPosition(next);
    // A step at the end of the range, or a press on the thumb, leaves the position as it was.
    // Nothing is sent then, and without FLAG_CHANGED the release sends no command either.
    if (p != pos_) {
        setPosition(p);
        tell(SEL_CHANGED);
        setFlags(FLAG_CHANGED);
    }
    return 1;
}

int32_t FXScrollbar::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    return press(argument, SEL_LEFT_BUTTON_PRESS, false);
}

int32_t FXScrollbar::onRightBtnPress(FXObject*, FXSelector, void* argument) {
    return press(argument, SEL_RIGHT_BUTTON_PRESS, true);
}

int32_t FXScrollbar::onMiddleBtnPress(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (!isEnabled()) {
        return 0;
    }
    grab();
    removeTimer();
    if (fxtargettakes(this, SEL_MIDDLE_BUTTON_PRESS, argument)) {
        return 1;
    }
    mode_ = kThumbDrag;
    setFlags(FLAG_PRESSED);
    clearFlags(FLAG_UPDATE);
    const int32_t arrow = arrowLength();
    const int32_t c = horizontal() ? event->win_x : event->win_y;
    // Half the thumb becomes the drag offset, so motion after the jump continues like a thumb drag
    // caught at its middle.
    dragpoint_ = thumbsize_ / 2;
    const int32_t place =
        Between(int64_t{c} - thumbsize_ / 2, arrow, length() - arrow - thumbsize_);
    fxrepaintvalue(this, thumbpos_, place);
    // Pixels the thumb can move between the arrows. For a 200 x 15 bar with a 17 pixel thumb it is
    // 153, and a thumb at 92 gives (92 - 15) * 900 / 153 = 452.
    const int64_t travel = int64_t{length()} - 2 * arrow - thumbsize_;
    int64_t p = 0;
    // Without room to move there is no ratio to compute and the division by travel must be
    // avoided; the position becomes 0.
    if (travel >= 1) {
        p = std::min<int64_t>(int64_t{thumbpos_ - arrow} * maxPosition() / travel, maxPosition());
    }
    if (p != pos_) {
        // Stored directly and not through setPosition(), which would shift the thumb from under
        // the pointer to the place computed from the rounded position.
        pos_ = static_cast<int32_t>(p);
        tell(SEL_CHANGED);
        setFlags(FLAG_CHANGED);
    }
    return 1;
}

int32_t FXScrollbar::onMotion(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    // FLAG_PRESSED is set by thumb presses and the middle button but not by arrows or trough, so
    // moving the pointer during a repeat has no effect.
    if (!isEnabled() || (flags() & FLAG_PRESSED) == 0) {
        return 0;
    }
    // One motion with a modifier is enough: the drag then stays fine until the press ends, even if
    // the key is let go.
    if ((event->state & kFineDragState) != 0) {
        mode_ = kFineDrag;
    }
    const int32_t arrow = arrowLength();
    const int32_t c = horizontal() ? event->win_x : event->win_y;
    int64_t p = pos_;
    if (mode_ == kThumbDrag) {
        const int32_t place =
            Between(int64_t{c} - dragpoint_, arrow, length() - arrow - thumbsize_);
        fxrepaintvalue(this, thumbpos_, place);
        const int64_t travel = int64_t{length()} - 2 * arrow - thumbsize_;
        // Adding half the travel rounds to the nearest position. With 900 positions over 153
        // pixels, one pixel past the arrow gives (900 + 76) / 153 = 6, where cutting would give 5.
        p = travel > 0 ? (int64_t{thumbpos_ - arrow} * maxPosition() + travel / 2) / travel : 0;
    } else if (mode_ == kFineDrag) {
        // An earlier thumb drag may have left the thumb between two positions; this puts it where
        // the position says before counting units.
        setPosition(pos_);
        const int32_t last = horizontal() ? event->last_x : event->last_y;
        p = clampPosition(int64_t{pos_} + c - last);
    }
    // The thumb may have moved all the same. When a unit spans many pixels it follows the pointer
    // while the position, and so the target, waits for the next unit.
    if (p == pos_) {
        return 0;
    }
    pos_ = static_cast<int32_t>(p);
    // A thumb drag has already placed the thumb by pixels, but a fine drag has changed nothing but
    // the number, so the thumb must be placed from it.
    if (mode_ == kFineDrag) {
        setPosition(pos_);
    }
    tell(SEL_CHANGED);
    setFlags(FLAG_CHANGED);
    return 1;
}

// Shared by release and lost grab. Zeroing dragpoint_ matters to the wheel as well, which reads 0
// as having no scroll target. setPosition() moves a dragged thumb from the pointer's pixel to the
// exact place of the final position.
void FXScrollbar::endPress() {
    mode_ = 0;
    dragpoint_ = 0;
    clearFlags(FLAG_PRESSED | FLAG_CHANGED);
    setFlags(FLAG_UPDATE);
    setPosition(pos_);
    update();
    removeTimer();
}

int32_t FXScrollbar::release(void* argument, uint32_t type) {
    if (!isEnabled()) {
        return 0;
    }
    // Must be read before endPress(), which clears the flag.
    const bool changed = (flags() & FLAG_CHANGED) != 0;
    ungrab();
    endPress();
    if (!fxtargettakes(this, type, argument) && changed) {
        tell(SEL_COMMAND);
    }
    return 1;
}

int32_t FXScrollbar::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    return release(argument, SEL_LEFT_BUTTON_RELEASE);
}

int32_t FXScrollbar::onMiddleBtnRelease(FXObject*, FXSelector, void* argument) {
    return release(argument, SEL_MIDDLE_BUTTON_RELEASE);
}

int32_t FXScrollbar::onRightBtnRelease(FXObject*, FXSelector, void* argument) {
    return release(argument, SEL_RIGHT_BUTTON_RELEASE);
}

// A lost grab ends the press without a command; the position reached so far stays.
int32_t FXScrollbar::onUngrabbed(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onUngrabbed(sender, selector, argument);
    endPress();
    return 1;
}

int32_t FXScrollbar::autoStep(uint32_t id, int32_t step) {
    // The timer has fired: its handle is spent whether or not it starts again.
    timer_ = FXTimer{};
    const int64_t next = int64_t{pos_} + step;
    int32_t p = 0;
    // A step landing on or past either end is clamped and starts no new timer. With a last
    // position of 6, going from 5 by 1 gives 6, and the repeat stops there.
    if (0 < next && next < maxPosition()) {
        p = static_cast<int32_t>(next);
        startTimer(getApp()->getScrollSpeed(), id);
    } else {
        p = clampPosition(next);
    }
    if (p == pos_) {
        return 0;
    }
    setPosition(p);
    tell(SEL_CHANGED);
    setFlags(FLAG_CHANGED);
    return 1;
}

int32_t FXScrollbar::onAutoIncLine(FXObject*, FXSelector, void*) {
    return autoStep(ID_AUTOINC_LINE, line_);
}

int32_t FXScrollbar::onAutoDecLine(FXObject*, FXSelector, void*) {
    return autoStep(ID_AUTODEC_LINE, -line_);
}

int32_t FXScrollbar::onAutoIncPage(FXObject*, FXSelector, void*) {
    return autoStep(ID_AUTOINC_PAGE, page_);
}

int32_t FXScrollbar::onAutoDecPage(FXObject*, FXSelector, void*) {
    return autoStep(ID_AUTODEC_PAGE, -page_);
}

int32_t FXScrollbar::onAutoIncPix(FXObject*, FXSelector, void*) {
    return autoStep(ID_AUTOINC_PIX, 1);
}

int32_t FXScrollbar::onAutoDecPix(FXObject*, FXSelector, void*) {
    return autoStep(ID_AUTODEC_PIX, -1);
}

int32_t FXScrollbar::onMouseWheel(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (!isEnabled()) {
        return 0;
    }
    removeTimer();
    if ((event->state & kButtonsHeld) != 0) {
        return 0;
    }
    int64_t step = 0;
    if ((event->state & 0x8) != 0) {
        step = line_;
    } else if ((event->state & 0x4) != 0) {
        step = page_;
    } else {
        // A notch moves at most one page, so that no content is skipped when the configured lines
        // are more than fit.
        step = std::min<int64_t>(int64_t{getApp()->getWheelLines()} * line_, page_);
    }
    // A running scroll keeps its target here, so further notches add up: from 500 with 30 units a
    // notch, the first aims at 470 and a second before arrival at 440.
    if (dragpoint_ == 0) {
        dragpoint_ = pos_;
    }
    const int64_t amount = static_cast<int32_t>(event->code);
    // Multiplies before dividing so that part of a notch still counts: an amount of 60 with a step
    // of 30 moves 15 units. Positive amounts lower the position.
    dragpoint_ = clampPosition(int64_t{dragpoint_} - step * amount / 120);
    if (dragpoint_ == pos_) {
        return 1;
    }
    wheelStep_ = dragpoint_ - pos_;
    // Distances above 16 are split into about 16 steps or more, since the division cuts: 320 goes
    // by 20, but 30 goes by 1 and takes 30. Shorter ones go in a single step; dividing them would
    // give 0.
    if (std::abs(wheelStep_) > 16) {
        wheelStep_ /= 16;
    }
    startTimer(kWheelTick, ID_TIMEWHEEL);
    return 1;
}

int32_t FXScrollbar::onTimeWheel(FXObject*, FXSelector, void*) {
    timer_ = FXTimer{};
    const int64_t next = int64_t{pos_} + wheelStep_;
    // Arrived: reached or passed in the step's direction. A step that cannot move the position
    // (the range shrank under the scroll, leaving the target outside it) ends the scroll too.
    bool arrived = wheelStep_ > 0 ? next >= dragpoint_ : next <= dragpoint_;
    if (!arrived && clampPosition(next) == pos_) {
        arrived = true;
    }
    if (!arrived) {
        // Not having arrived, next lies short of the target, so it fits 32 bits.
        setPosition(static_cast<int32_t>(next));
        tell(SEL_CHANGED);
        startTimer(kWheelTick, ID_TIMEWHEEL);
        return 1;
    }
    // Lands on the target itself even where a full step would overshoot, or on the nearest end if
    // the range has shrunk: a target of 80 with a last position of 60 gives 60.
    setPosition(dragpoint_);
    tell(SEL_COMMAND);
    // Marks the scroll as over, so the next notch starts from the current position.
    dragpoint_ = 0;
    return 1;
}

// The theme paints first, using the press mode to show which part is held; the built-in drawing
// runs when there is no theme or it returns false.
void FXScrollbar::draw(FXDC* dc, const FXRectangle& rectangle) {
    FXTheme* theme = getApp() != nullptr ? getApp()->getTheme() : nullptr;
    if (theme != nullptr && theme->drawScrollbar(dc, this, mode_, thumbsize_, thumbpos_)) {
        return;
    }
    drawDefault(dc, rectangle);
}

// Draws a face with a two pixel bevel. The raised form runs light at the top and left and dark at
// the bottom and right, the pressed form the reverse. The order of the fills counts: edges overlap
// in the corners and the later colour wins.
void FXScrollbar::drawButton(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h, bool down) {
    const auto fill = [&](FXColor colour, int32_t fx, int32_t fy, int32_t fw, int32_t fh) {
        dc->setForeground(colour);
        dc->fillRectangle(fx, fy, fw, fh);
    };
    const FXColor back = getBackColor();
    fill(back, x + 2, y + 2, w - 4, h - 4);
    if (!down) {
        fill(back, x, y, w - 1, 1);
        fill(back, x, y, 1, h - 1);
        fill(getHiliteColor(), x + 1, y + 1, w - 2, 1);
        fill(getHiliteColor(), x + 1, y + 1, 1, h - 2);
        fill(getShadowColor(), x + 1, y + h - 2, w - 2, 1);
        fill(getShadowColor(), x + w - 2, y + 1, 1, h - 2);
        fill(getArrowColor(), x, y + h - 1, w, 1);
        fill(getArrowColor(), x + w - 1, y, 1, h);
        return;
    }
    fill(getArrowColor(), x, y, w - 2, 1);
    fill(getArrowColor(), x, y, 1, h - 2);
    fill(getShadowColor(), x + 1, y + 1, w - 3, 1);
    fill(getShadowColor(), x + 1, y + 1, 1, h - 3);
    fill(getHiliteColor(), x, y + h - 1, w - 1, 1);
    fill(getHiliteColor(), x + w - 1, y + 1, 1, h - 1);
    fill(back, x + 1, y + h - 2, w - 1, 1);
    fill(back, x + w - 2, y + 2, 1, h - 2);
}

// direction: 0 left, 1 right, 2 up, 3 down.
void FXScrollbar::drawArrow(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h, int32_t direction,
                            bool down) {
    // Moves the arrow one pixel right and down so that it appears to sink with its button.
    if (down) {
        ++x;
        ++y;
    }
    const auto point = [](int32_t px, int32_t py) {
        return FXPoint{static_cast<int16_t>(px), static_cast<int16_t>(py)};
    };
    FXPoint points[3];
    if (direction <= 1) {
        // The base s is forced odd so that the tip has a middle row to point from. In a 15 x 15
        // box s = 9 and e = 4, and the left arrow has the corners (9, 3), (9, 11) and (5, 7), the
        // tip on the centre row.
        const int32_t s = (h - 7) | 1;
        const int32_t e = (h - 7) / 2;
        const int32_t left = x + (w - e) / 2;
        const int32_t top = y + (h - s) / 2;
        if (direction == 0) {
            points[0] = point(left + e, top);
            points[1] = point(left + e, top + s - 1);
            points[2] = point(left, top + e);
        } else {
            points[0] = point(left, top);
            points[1] = point(left, top + s - 1);
            points[2] = point(left + e, top + e);
        }
    } else {
        // The same shape turned: the base now runs along the width and the depth along the height.
        const int32_t s = (w - 7) | 1;
        const int32_t e = (w - 7) / 2;
        const int32_t top = y + (h - e) / 2;
        const int32_t left = x + (w - s) / 2;
        if (direction == 2) {
            points[0] = point(left, top + e);
            points[1] = point(left + s - 1, top + e);
            points[2] = point(left + e, top);
        } else {
            points[0] = point(left, top);
            points[1] = point(left + s - 1, top);
            points[2] = point(left + e, top + e);
        }
    }
    dc->setForeground(getArrowColor());
    dc->fillPolygon(points, 3);
}

// Works in lengths along and across the bar, so one set of sums serves both directions; box()
// swaps the pairs for a vertical bar.
void FXScrollbar::drawDefault(FXDC* dc, const FXRectangle&) {
    const bool across = horizontal();
    const int32_t w = length();
    const int32_t h = across ? getHeight() : getWidth();
    // (along, across, length along, length across) in window coordinates.
    const auto box = [&](int32_t a, int32_t b, int32_t la, int32_t lb) {
        return across ? FXRectangle{static_cast<int16_t>(a), static_cast<int16_t>(b),
                                    static_cast<int16_t>(la), static_cast<int16_t>(lb)}
                      : FXRectangle{static_cast<int16_t>(b), static_cast<int16_t>(a),
                                    static_cast<int16_t>(lb), static_cast<int16_t>(la)};
    };
    // Fills with a two-colour stipple, in darker colours while that side is held for paging. It
    // leaves the stippled fill style set on the context.
    const auto trough = [&](const FXRectangle& r, bool paged) {
        dc->setStipple(8u, 0, 0);
        dc->setFillStyle(FILL_OPAQUESTIPPLED);
        dc->setForeground(paged ? getBackColor() : getHiliteColor());
        dc->setBackground(paged ? getShadowColor() : getBackColor());
        dc->fillRectangle(r.x, r.y, r.w, r.h);
    };
    // A thumb that does not fit between the arrows with room to spare is left out and the trough
    // is drawn whole. A 38 x 15 bar has 8 pixels there, so even the smallest thumb is not drawn.
    if (thumbsize_ < w - 2 * h) {
        const FXRectangle thumb = box(thumbpos_, 0, thumbsize_, h);
        drawButton(dc, thumb.x, thumb.y, thumb.w, thumb.h, false);
        trough(box(h, 0, thumbpos_ - h, h), (mode_ & kPageBack) != 0);
        trough(box(thumbpos_ + thumbsize_, 0, w - h - thumbpos_ - thumbsize_, h),
               (mode_ & kPageForward) != 0);
    } else {
        trough(box(h, 0, w - 2 * h, h), false);
    }
    // The arrow buttons need plain fills, and the trough has just switched the style to stippled.
    // The thumb avoids this by being drawn before the trough.
    dc->setFillStyle(FILL_SOLID);
    const FXRectangle forward = box(w - h, 0, h, h);
    const FXRectangle back = box(0, 0, h, h);
    const bool forwardDown = (mode_ & kLineForward) != 0;
    const bool backDown = (mode_ & kLineBack) != 0;
    drawButton(dc, forward.x, forward.y, forward.w, forward.h, forwardDown);
    drawArrow(dc, forward.x, forward.y, forward.w, forward.h, across ? 1 : 3, forwardDown);
    drawButton(dc, back.x, back.y, back.w, back.h, backDown);
    drawArrow(dc, back.x, back.y, back.w, back.h, across ? 0 : 2, backDown);
}

FXScrollCorner::FXScrollCorner(FXWindow* parent) : FXWindow(parent, 0) {
    setBackColor(getApp()->getBaseColor());
    setFlags(FLAG_SHOWN | FLAG_ENABLED);
}

// Fills just the rectangle asked for, which is enough for a single flat colour.
void FXScrollCorner::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    dc->setForeground(getBackColor());
    dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
}
