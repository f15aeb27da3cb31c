#include "toolkit/layout/fx_slider.h"

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_input_steps.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_query_answer.h"
#include "toolkit/layout/fx_scrollbar.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/text/fx_number.h"

namespace {

const FXMapEntry FXSliderMap[] = {
    FXMAPFUNC(SEL_MOTION, 0, FXSlider::onMotion),
    FXMAPFUNC(SEL_ENTER, 0, FXSlider::onEnter),
    FXMAPFUNC(SEL_LEAVE, 0, FXSlider::onLeave),
    FXMAPFUNC(SEL_FOCUS_IN, 0, FXSlider::onFocusIn),
    FXMAPFUNC(SEL_FOCUS_OUT, 0, FXSlider::onFocusOut),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXSlider::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXSlider::onLeftBtnRelease),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_PRESS, 0, FXSlider::onMiddleBtnPress),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_RELEASE, 0, FXSlider::onMiddleBtnRelease),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXSlider::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXSlider::onKeyRelease),
    FXMAPFUNC(SEL_UNGRABBED, 0, FXSlider::onUngrabbed),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_TIP, FXSlider::onQueryTip),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_HELP, FXSlider::onQueryHelp),
    FXMAPFUNC(SEL_TIMEOUT, ID_SLIDER_AUTOINC, FXSlider::onAutoInc),
    FXMAPFUNC(SEL_TIMEOUT, ID_SLIDER_AUTODEC, FXSlider::onAutoDec),
    FXMAPFUNC(SEL_COMMAND, ID_SETVALUE, FXSlider::onCmdSetValue),
    FXMAPFUNC(SEL_COMMAND, ID_SETINTVALUE, FXSlider::onCmdSetIntValue),
    FXMAPFUNC(SEL_COMMAND, ID_SETREALVALUE, FXSlider::onCmdSetRealValue),
    FXMAPFUNC(SEL_COMMAND, ID_GETINTVALUE, FXSlider::onCmdGetIntValue),
    FXMAPFUNC(SEL_COMMAND, ID_GETREALVALUE, FXSlider::onCmdGetRealValue),
    FXMAPFUNC(SEL_COMMAND, ID_SETINTRANGE, FXSlider::onCmdSetIntRange),
    FXMAPFUNC(SEL_COMMAND, ID_SETREALRANGE, FXSlider::onCmdSetRealRange),
    FXMAPFUNC(SEL_COMMAND, ID_GETINTRANGE, FXSlider::onCmdGetIntRange),
    FXMAPFUNC(SEL_COMMAND, ID_GETREALRANGE, FXSlider::onCmdGetRealRange),
};

constexpr uint32_t kFlags = FLAG_BUFFERED | FLAG_ENABLED | FLAG_SHOWN;
constexpr int32_t kTickBand = 4;

int32_t Between(int64_t value, int64_t lo, int64_t hi) {
    return static_cast<int32_t>(std::max(lo, std::min(value, hi)));
}

bool UpKey(uint32_t code, bool vertical) {
    return vertical ? code == 0xFF52 || code == 0x7F97 : code == 0xFF53 || code == 0x7F98;
}

bool DownKey(uint32_t code, bool vertical) {
    return vertical ? code == 0xFF54 || code == 0x7F99 : code == 0xFF51 || code == 0x7F96;
}

}  // namespace

FXIMPLEMENT(FXSlider, FXFrame, FXSliderMap, ARRAYNUMBER(FXSliderMap))

FXSlider::FXSlider() {
    setFlags(kFlags);
}

FXSlider::FXSlider(FXWindow* parent, FXObject* target, uint32_t message, uint32_t options,
                   int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                   int32_t padtop, int32_t padbottom)
    : FXIntValued(parent, options, x, y, w, h, padleft, padright, padtop, padbottom),
      headsize((options & SLIDER_INSIDE_BAR) != 0 ? 20 : 11),
      slotColor(getApp()->getColor(FX_COLOR_BACK)) {
    setFlags(kFlags);
    setTarget(target);
    setSelector(message);
}

FXSlider::~FXSlider() {
    removeTimer();
}

void FXSlider::removeTimer() {
    if (timer && getApp() != nullptr) {
        getApp()->removeTimeout(timer);
    }
    timer = FXTimer{};
}

int32_t FXSlider::travel() const {
    const int32_t b = getBorderWidth();
    return vertical() ? getHeight() - 2 * b - getPadTop() - getPadBottom() - headsize - 4
                      : getWidth() - 2 * b - getPadLeft() - getPadRight() - headsize - 4;
}

int32_t FXSlider::headStart() const {
    return getBorderWidth() + (vertical() ? getPadTop() : getPadLeft()) + 2;
}

int32_t FXSlider::valueAt(int32_t head) const {
    const int64_t tr = travel();
    if (tr <= 0) {
        return low;
    }
    const int64_t span = int64_t{high} - low;
    const int64_t from = vertical() ? headStart() + tr - head : head - headStart();
    return Between(int64_t{low} + (from * span + tr / 2) / tr, low, high);
}

void FXSlider::moveHead(int32_t place) {
    if (place == headpos) {
        return;
    }
    const int32_t b = getBorderWidth();
    const int32_t lo = std::min(place, headpos);
    const int32_t hi = std::max(place, headpos);
    if (vertical()) {
        update(b, lo - 1, getWidth() - 2 * b, hi - lo + headsize + 2);
    } else {
        update(lo - 1, b, hi - lo + headsize + 2, getHeight() - 2 * b);
    }
    headpos = place;
}

void FXSlider::setValue(int32_t value) {
    value = Between(value, low, high);
    const int64_t tr = travel();
    const int64_t span = int64_t{high} - low;
    int64_t place = headStart();
    if (span > 0) {
        place +=
            vertical() ? (int64_t{high} - value) * tr / span : (int64_t{value} - low) * tr / span;
    }
    moveHead(static_cast<int32_t>(place));
    pos = value;
}

void FXSlider::setRange(int32_t lo, int32_t hi) {
    if (lo > hi) {
        fxerror("%s::setRange: trying to set negative range.\n", getClassName());
    }
    if (lo == low && hi == high) {
        return;
    }
    low = lo;
    high = hi;
    setValue(pos);
}

void FXSlider::setSliderStyle(uint32_t style) {
    if (changeOptions(SLIDER_MASK, style)) {
        headsize = (getOptions() & SLIDER_INSIDE_BAR) != 0 ? 20 : 11;
        recalc();
        update();
    }
}

void FXSlider::setHeadSize(int32_t size) {
    if (size == headsize) {
        return;
    }
    headsize = size;
    recalc();
    update();
}

void FXSlider::setSlotSize(int32_t size) {
    if (size == slotsize) {
        return;
    }
    slotsize = size;
    recalc();
    update();
}

void FXSlider::setIncrement(int32_t increment) {
    incr = std::max(increment, 1);
}

void FXSlider::setTickDelta(int32_t d) {
    d = std::max(d, 0);
    if (d == delta) {
        return;
    }
    delta = d;
    if ((getOptions() & (SLIDER_TICKS_TOP | SLIDER_TICKS_BOTTOM)) != 0) {
        recalc();
        update();
    }
}

void FXSlider::setSlotColor(FXColor color) {
    fxrecolor(this, slotColor, color);
}

std::vector<int32_t> FXSlider::tickOffsets() const {
    std::vector<int32_t> out;
    if (low >= high) {
        return out;
    }
    const int64_t span = int64_t{high} - low;
    const int64_t step = std::max<int64_t>(delta > 0 ? delta : incr, 1);
    const int64_t tr = travel();
    const int64_t sign = tr < 0 ? -1 : 1;
    const int64_t t = tr * sign;
    // The tick of value low + k * step sits at k * step * t / span (cut toward zero, so a
    // negative travel mirrors it).
    const int64_t ticks = span / step + 1;
    if (ticks <= t + 1) {
        for (int64_t k = 0; k < ticks; ++k) {
            out.push_back(static_cast<int32_t>(sign * (k * step * t / span)));
        }
        return out;
    }
    // More ticks than pixels: pixel p carries a tick when the first k with k * step * t at or
    // beyond p * span lands before (p + 1) * span and within the range.
    for (int64_t p = 0; p <= t; ++p) {
        const int64_t k = t == 0 ? 0 : (p * span + step * t - 1) / (step * t);
        if (k * step <= span && k * step * t < (p + 1) * span) {
            out.push_back(static_cast<int32_t>(sign * p));
        }
    }
    return out;
}

void FXSlider::save(FXStream& store) const {
    FXFrame::save(store);
    store << low << high << pos << incr << delta << slotColor << headsize << slotsize << help
          << tip;
}

void FXSlider::load(FXStream& store) {
    FXFrame::load(store);
    store >> low >> high >> pos >> incr >> delta >> slotColor >> headsize >> slotsize >> help >>
        tip;
}

void FXSlider::layout() {
    setValue(pos);
    clearFlags(FLAG_DIRTY);
}

int32_t FXSlider::getDefaultWidth() {
    const uint32_t o = getOptions();
    const int32_t ticks = ((o & SLIDER_TICKS_TOP) != 0 ? kTickBand : 0) +
                          ((o & SLIDER_TICKS_BOTTOM) != 0 ? kTickBand : 0);
    int32_t w = headsize + 4;
    if (vertical()) {
        if ((o & SLIDER_INSIDE_BAR) != 0) {
            w = headsize / 2 + 4;
        } else {
            w = slotsize + 6;
            if ((o & (SLIDER_ARROW_UP | SLIDER_ARROW_DOWN)) != 0) {
                w += headsize / 2;
            }
        }
        w += ticks;
    }
    return w + getPadLeft() + getPadRight() + 2 * getBorderWidth();
}

int32_t FXSlider::getDefaultHeight(int32_t) {
    const uint32_t o = getOptions();
    const int32_t ticks = ((o & SLIDER_TICKS_TOP) != 0 ? kTickBand : 0) +
                          ((o & SLIDER_TICKS_BOTTOM) != 0 ? kTickBand : 0);
    int32_t h = headsize + 4;
    if (!vertical()) {
        if ((o & SLIDER_INSIDE_BAR) != 0) {
            h = headsize / 2 + 4;
        } else {
            h = slotsize + 6;
            if ((o & (SLIDER_ARROW_UP | SLIDER_ARROW_DOWN)) != 0) {
                h += headsize;
            }
        }
        h += ticks;
    }
    return h + getPadTop() + getPadBottom() + 2 * getBorderWidth();
}

void FXSlider::enable() {
    fxrepaintenabled<FXFrame>(this, true);
}

void FXSlider::disable() {
    fxrepaintenabled<FXFrame>(this, false);
}

int32_t FXSlider::along(const void* argument) const {
    const auto* event = static_cast<const FXEvent*>(argument);
    return vertical() ? event->win_y : event->win_x;
}

void FXSlider::changeTo(int64_t value) {
    const int32_t v = Between(value, low, high);
    if (v == pos) {
        return;
    }
    setValue(v);
    if (getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(SEL_CHANGED, getSelector()),
                            reinterpret_cast<void*>(static_cast<intptr_t>(pos)));
    }
    setFlags(FLAG_CHANGED);
}

namespace {

void HeadArea(FXSlider* slider) {
    const int32_t b = slider->getBorderWidth();
    if ((slider->getOptions() & SLIDER_VERTICAL) != 0) {
        slider->update(b, slider->headpos - 1, slider->getWidth() - 2 * b, slider->headsize + 2);
    } else {
        slider->update(slider->headpos - 1, b, slider->headsize + 2, slider->getHeight() - 2 * b);
    }
}

}  // namespace

int32_t FXSlider::onEnter(FXObject* sender, FXSelector selector, void* argument) {
    HeadArea(this);
    return FXFrame::onEnter(sender, selector, argument);
}

int32_t FXSlider::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    HeadArea(this);
    return FXFrame::onLeave(sender, selector, argument);
}

int32_t FXSlider::onFocusIn(FXObject* sender, FXSelector selector, void* argument) {
    HeadArea(this);
    return FXFrame::onFocusIn(sender, selector, argument);
}

int32_t FXSlider::onFocusOut(FXObject* sender, FXSelector selector, void* argument) {
    HeadArea(this);
    return FXFrame::onFocusOut(sender, selector, argument);
}

int32_t FXSlider::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    clearFlags(FLAG_TIP);
    handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    if (!isEnabled()) {
        return 0;
    }
    grab();
    removeTimer();
    // A press starts a new interaction: changes made by keys before it are not its own.
    clearFlags(FLAG_CHANGED);
    if (fxtargettakes(this, SEL_LEFT_BUTTON_PRESS, argument)) {
        return 1;
    }
    const int32_t c = along(argument);
    const uint32_t delay = getApp()->getScrollDelay();
    int64_t value = pos;
    const bool before = c < headpos;
    const bool after = c > headpos + headsize;
    if (before || after) {
        // Towards the start of the axis is up for a vertical slider, down for a horizontal one.
        const bool up = vertical() ? before : after;
        timer = getApp()->addTimeout(delay, this, up ? ID_SLIDER_AUTOINC : ID_SLIDER_AUTODEC);
        value = up ? int64_t{pos} + incr : int64_t{pos} - incr;
    } else {
        setFlags(FLAG_PRESSED);
        dragpoint = c - headpos;
    }
    changeTo(value);
    clearFlags(FLAG_UPDATE);
    return 1;
}

int32_t FXSlider::onMotion(FXObject*, FXSelector, void* argument) {
    if (!isEnabled() || (flags() & FLAG_PRESSED) == 0) {
        return 0;
    }
    const int32_t start = headStart();
    moveHead(Between(int64_t{along(argument)} - dragpoint, start, int64_t{start} + travel()));
    const int32_t v = valueAt(headpos);
    if (v == pos) {
        return 0;
    }
    pos = v;
    if (getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(SEL_CHANGED, getSelector()),
                            reinterpret_cast<void*>(static_cast<intptr_t>(pos)));
    }
    setFlags(FLAG_CHANGED);
    return 1;
}

int32_t FXSlider::onMiddleBtnPress(FXObject*, FXSelector, void* argument) {
    clearFlags(FLAG_TIP);
    if (!isEnabled()) {
        return 0;
    }
    grab();
    clearFlags(FLAG_CHANGED);
    if (fxtargettakes(this, SEL_MIDDLE_BUTTON_PRESS, argument)) {
        return 1;
    }
    dragpoint = headsize / 2;
    const int32_t start = headStart();
    moveHead(Between(int64_t{along(argument)} - headsize / 2, start, int64_t{start} + travel()));
    changeTo(valueAt(headpos));
    setFlags(FLAG_PRESSED);
    clearFlags(FLAG_UPDATE);
    return 1;
}

void FXSlider::endPress() {
    removeTimer();
    setValue(pos);
    clearFlags(FLAG_PRESSED | FLAG_CHANGED);
    setFlags(FLAG_UPDATE);
}

int32_t FXSlider::release(void* argument, uint32_t type) {
    if (!isEnabled()) {
        return 0;
    }
    const bool changed = (flags() & FLAG_CHANGED) != 0;
    ungrab();
    endPress();
    if (!fxtargettakes(this, type, argument) && changed && getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()),
                            reinterpret_cast<void*>(static_cast<intptr_t>(pos)));
    }
    return 1;
}

int32_t FXSlider::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    return release(argument, SEL_LEFT_BUTTON_RELEASE);
}

int32_t FXSlider::onMiddleBtnRelease(FXObject*, FXSelector, void* argument) {
    return release(argument, SEL_MIDDLE_BUTTON_RELEASE);
}

int32_t FXSlider::onUngrabbed(FXObject* sender, FXSelector selector, void* argument) {
    FXFrame::onUngrabbed(sender, selector, argument);
    endPress();
    return 1;
}

int32_t FXSlider::repeat(uint32_t id, bool up) {
    // The timer has fired: its handle is spent whether or not it starts again.
    timer = FXTimer{};
    const int64_t next = up ? int64_t{pos} + incr : int64_t{pos} - incr;
    int64_t value = up ? high : low;
    if (up ? next < high : next > low) {
        value = next;
        timer = getApp()->addTimeout(getApp()->getScrollSpeed(), this, id);
    }
    if (value == pos) {
        return 0;
    }
    changeTo(value);
    return 1;
}

int32_t FXSlider::onAutoInc(FXObject*, FXSelector, void*) {
    return repeat(ID_SLIDER_AUTOINC, true);
}

int32_t FXSlider::onAutoDec(FXObject*, FXSelector, void*) {
    return repeat(ID_SLIDER_AUTODEC, false);
}

int32_t FXSlider::onKeyPress(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    return fxkey(this, SEL_KEY_PRESS, argument, false, true, [&]() -> int32_t {
        int64_t value = pos;
        if (UpKey(event->code, vertical())) {
            value += incr;
        } else if (DownKey(event->code, vertical())) {
            value -= incr;
        }
        if (Between(value, low, high) == pos) {
            return 0;
        }
        changeTo(value);
        return 1;
    });
}

int32_t FXSlider::onKeyRelease(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (fxtargettakes(this, SEL_KEY_RELEASE, argument)) {
        return 1;
    }
    return UpKey(event->code, vertical()) || DownKey(event->code, vertical()) ? 1 : 0;
}

int32_t FXSlider::onQueryTip(FXObject* sender, FXSelector, void*) {
    return fxanswerquery(this, sender, tip, FLAG_TIP);
}

int32_t FXSlider::onQueryHelp(FXObject* sender, FXSelector, void*) {
    return fxanswerquery(this, sender, help, FLAG_HELP);
}

int32_t FXSlider::onCmdSetRealValue(FXObject*, FXSelector, void* argument) {
    setMessageValue(fxclampint(*static_cast<const double*>(argument)));
    return 1;
}

int32_t FXSlider::onCmdGetRealValue(FXObject*, FXSelector, void* argument) {
    *static_cast<double*>(argument) = pos;
    return 1;
}

int32_t FXSlider::onCmdSetRealRange(FXObject*, FXSelector, void* argument) {
    const auto* r = static_cast<const double*>(argument);
    setRange(fxclampint(r[0]), fxclampint(r[1]));
    return 1;
}

int32_t FXSlider::onCmdGetRealRange(FXObject*, FXSelector, void* argument) {
    auto* r = static_cast<double*>(argument);
    r[0] = low;
    r[1] = high;
    return 1;
}

void FXSlider::draw(FXDC* dc, const FXRectangle& rectangle) {
    FXTheme* theme = getApp() != nullptr ? getApp()->getTheme() : nullptr;
    if (theme != nullptr && theme->drawSlider(dc, rectangle, this)) {
        return;
    }
    drawDefault(dc, rectangle);
}

void FXSlider::drawDefault(FXDC* dc, const FXRectangle&) {
    const uint32_t o = getOptions();
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    const int32_t b = getBorderWidth();
    const bool ticksTop = (o & SLIDER_TICKS_TOP) != 0;
    const bool ticksBottom = (o & SLIDER_TICKS_BOTTOM) != 0;
    drawFrame(dc, 0, 0, width, height);
    int32_t x = b + getPadLeft();
    int32_t y = b + getPadTop();
    int32_t w = width - 2 * b - getPadLeft() - getPadRight();
    int32_t h = height - 2 * b - getPadTop() - getPadBottom();
    const int32_t bands = (ticksTop ? kTickBand : 0) + (ticksBottom ? kTickBand : 0);
    if (vertical()) {
        x += ticksTop ? kTickBand : 0;
        w -= bands;
    } else {
        y += ticksTop ? kTickBand : 0;
        h -= bands;
    }
    const auto fill = [&](int32_t fx, int32_t fy, int32_t fw, int32_t fh) {
        dc->setForeground(getBackColor());
        dc->fillRectangle(fx, fy, fw, fh);
    };
    // The back colour around a part of the inner area: the bands between the border and it.
    const auto around = [&](int32_t ax, int32_t ay, int32_t aw, int32_t ah) {
        fill(b, b, width - 2 * b, ay - b);
        fill(b, ay + ah, width - 2 * b, height - b - ay - ah);
        fill(b, ay, ax - b, ah);
        fill(ax + aw, ay, width - b - ax - aw, ah);
    };
    if ((o & SLIDER_INSIDE_BAR) != 0) {
        around(x, y, w, h);
        drawDoubleSunkenRectangle(dc, x, y, w, h);
        dc->setStipple(8u, 0, 0);
        dc->setFillStyle(FILL_OPAQUESTIPPLED);
        dc->setForeground(slotColor.color());
        dc->setBackground(getBaseColor());
        dc->fillRectangle(x + 2, y + 2, w - 4, h - 4);
        dc->setFillStyle(FILL_SOLID);
        if (isEnabled()) {
            if (vertical()) {
                drawSliderHead(dc, x + 2, headpos, w - 4, headsize);
            } else {
                drawSliderHead(dc, headpos, y + 2, headsize, h - 4);
            }
        }
    } else {
        const int32_t start = vertical() ? x : y;
        const int32_t size = vertical() ? w : h;
        const int32_t half = headsize / 2;
        const int32_t slot = (o & SLIDER_ARROW_UP) != 0
                                 ? start + half + (size - slotsize - half) / 2
                             : (o & SLIDER_ARROW_DOWN) != 0 ? start + (size - half - slotsize) / 2
                                                            : start + (size - slotsize) / 2;
        if (vertical()) {
            around(slot, y, slotsize, h);
            drawDoubleSunkenRectangle(dc, slot, y, slotsize, h);
            dc->setForeground(slotColor.color());
            dc->fillRectangle(slot + 2, y + 2, slotsize - 4, h - 4);
            if (isEnabled()) {
                drawSliderHead(dc, x, headpos, w, headsize);
            }
        } else {
            around(x, slot, w, slotsize);
            drawDoubleSunkenRectangle(dc, x, slot, w, slotsize);
            dc->setForeground(slotColor.color());
            dc->fillRectangle(x + 2, slot + 2, w - 4, slotsize - 4);
            if (isEnabled()) {
                drawSliderHead(dc, headpos, y, headsize, h);
            }
        }
    }
    if (vertical() || (!ticksTop && !ticksBottom)) {
        return;
    }
    dc->setForeground(0xFF000000);
    const int32_t first = headStart() + headsize / 2;
    for (const int32_t offset : tickOffsets()) {
        if (ticksTop) {
            dc->fillRectangle(first + offset, b + getPadTop(), 1, kTickBand);
        }
        if (ticksBottom) {
            dc->fillRectangle(first + offset, height - b - getPadBottom() - kTickBand, 1,
                              kTickBand);
        }
    }
}

void FXSlider::drawSliderHead(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    const uint32_t o = getOptions();
    dc->setForeground(getBackColor());
    dc->fillRectangle(x, y, w, h);
    const int32_t r = x + w - 1;
    const int32_t btm = y + h - 1;
    const bool up = (o & SLIDER_ARROW_UP) != 0;
    const bool down = (o & SLIDER_ARROW_DOWN) != 0;
    const auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        dc->drawLine(x1, y1, x2, y2);
    };
    if (vertical()) {
        const int32_t s = h / 2;
        if (up) {
            dc->setForeground(getHiliteColor());
            line(x + s, y, r, y);
            line(x, y + s, x + s, y);
            dc->setForeground(getShadowColor());
            line(x + 1, btm - s, x + s + 1, btm);
            line(x + s, btm - 1, r - 1, btm - 1);
            line(r - 1, y + 1, r - 1, btm - 1);
            dc->setForeground(getBorderColor());
            line(x, btm - s, x + s, btm);
            line(r, y, r, btm);
            line(x + s, btm, r, btm);
        } else if (down) {
            dc->setForeground(getHiliteColor());
            line(x, y, r - s - 1, y);
            line(x, y + 1, x, btm);
            line(r - s, y, r, y + s);
            dc->setForeground(getShadowColor());
            line(r - s - 1, btm, r - 1, btm - s);
            line(x + 1, btm - 1, r - s - 1, btm - 1);
            dc->setForeground(getBorderColor());
            line(r - s, btm, r, btm - s);
            line(x, btm, r - s - 1, btm);
        } else {
            drawDoubleRaisedRectangle(dc, x, y, w, h);
            if ((o & SLIDER_INSIDE_BAR) != 0) {
                dc->setForeground(getShadowColor());
                line(x + 1, y + s - 1, r - 1, y + s - 1);
                dc->setForeground(getHiliteColor());
                line(x + 1, y + s, r - 1, y + s);
            }
        }
        return;
    }
    const int32_t s = w / 2;
    if (up) {
        dc->setForeground(getHiliteColor());
        line(x, y + s, x + s, y);
        line(x, y + s, x, btm);
        dc->setForeground(getShadowColor());
        line(r, y + s + 1, r - s, y + 1);
        line(r - 1, y + s + 1, r - 1, btm - 1);
        line(x + 1, btm - 1, r - 1, btm - 1);
        dc->setForeground(getBorderColor());
        line(r, y + s, r - s, y);
        line(r, y + s, r, btm);
        line(x, btm, r, btm);
    } else if (down) {
        dc->setForeground(getHiliteColor());
        line(x, y, r, y);
        line(x, y + 1, x, btm - s);
        line(x, btm - s, x + s, btm);
        dc->setForeground(getShadowColor());
        line(r - 1, y + 1, r - 1, btm - s - 1);
        line(r, btm - s - 1, r - s, btm - 1);
        dc->setForeground(getBorderColor());
        line(r, y, r, btm - s);
        line(r, btm - s, r - s, btm);
    } else {
        drawDoubleRaisedRectangle(dc, x, y, w, h);
        if ((o & SLIDER_INSIDE_BAR) != 0) {
            dc->setForeground(getShadowColor());
            line(x + s - 1, y + 1, x + s - 1, btm - 1);
            dc->setForeground(getHiliteColor());
            line(x + s, y + 1, x + s, btm - 1);
        }
    }
}
