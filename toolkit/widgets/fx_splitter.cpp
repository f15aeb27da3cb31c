#include "toolkit/widgets/fx_splitter.h"

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/settings/fx_settings.h"
#include "toolkit/settings/fx_window_settings.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/window/fx_paint_device.h"

namespace {

const FXMapEntry FXSplitterMap[] = {
    FXMAPFUNC(SEL_MOTION, 0, FXSplitter::onMotion),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXSplitter::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXSplitter::onLeftBtnRelease),
    FXMAPFUNC(SEL_FOCUS_NEXT, 0, FXSplitter::onFocusNext),
    FXMAPFUNC(SEL_FOCUS_PREVIOUS, 0, FXSplitter::onFocusPrev),
    FXMAPFUNC(SEL_FOCUS_UP, 0, FXSplitter::onFocusUp),
    FXMAPFUNC(SEL_FOCUS_DOWN, 0, FXSplitter::onFocusDown),
    FXMAPFUNC(SEL_FOCUS_LEFT, 0, FXSplitter::onFocusLeft),
    FXMAPFUNC(SEL_FOCUS_RIGHT, 0, FXSplitter::onFocusRight),
};

// Window flags of a drag: a bar is held, and the split moved while it was.
constexpr uint32_t kDragging = 0x2000;
constexpr uint32_t kMoved = 0x8000;

// The paint device's raster function that inverts what it fills over.
constexpr uint32_t kInvert = 10;

// Stock cursors for dragging a bar across the axis.
constexpr uint32_t kHorizontalCursor = 3;
constexpr uint32_t kVerticalCursor = 4;

// A child fixed at its default extent while it fills: a drag never makes it smaller than that.
bool KeepsDefault(uint32_t hints, bool vertical) {
    const uint32_t both =
        vertical ? LAYOUT_FILL_Y | LAYOUT_FIX_HEIGHT : LAYOUT_FILL_X | LAYOUT_FIX_WIDTH;
    return (hints & both) == both;
}

}  // namespace

FXIMPLEMENT(FXSplitter, FXComposite, FXSplitterMap, ARRAYNUMBER(FXSplitterMap))

const FXString& FXSplitter::horizontalKey() {
    static const FXString key(u"Horizontal");
    return key;
}

const FXString& FXSplitter::verticalKey() {
    static const FXString key(u"Vertical");
    return key;
}

FXSplitter::FXSplitter() = default;

FXSplitter::FXSplitter(FXComposite* parent, uint32_t options, int32_t x, int32_t y, int32_t w,
                       int32_t h)
    : FXComposite(parent, options, x, y, w, h), initialOptions_(options) {
    setFlags(FLAG_SHOWN | FLAG_ENABLED);
    orientationCursors();
}

FXSplitter::FXSplitter(FXComposite* parent, FXObject* target, uint32_t message, uint32_t options,
                       int32_t x, int32_t y, int32_t w, int32_t h)
    : FXSplitter(parent, options, x, y, w, h) {
    setTarget(target);
    setSelector(message);
}

FXSplitter::~FXSplitter() {
    window_ = nullptr;
}

void FXSplitter::orientationCursors() {
    FXCursor* cursor = getApp()->getDefaultCursor(vertical() ? kVerticalCursor : kHorizontalCursor);
    if (cursor != nullptr) {
        setDefaultCursor(cursor);
        setDragCursor(cursor);
    }
}

void FXSplitter::setBarSize(int32_t size) {
    if (size != barsize_) {
        barsize_ = size;
        recalc();
    }
}

void FXSplitter::setSplitterStyle(uint32_t style) {
    const uint32_t old = getOptions();
    if (!changeOptions(SPLITTER_MASK, style)) {
        return;
    }
    const uint32_t changed = old ^ getOptions();
    if ((changed & SPLITTER_VERTICAL) != 0) {
        // Sized for the other axis: layout gives every child its default size again.
        for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
            if (child->shown()) {
                child->resize(0, 0);
            }
        }
        orientationCursors();
        recalc();
    }
    if ((changed & SPLITTER_REVERSED) != 0) {
        // The child that took the rest and the one that takes it now start over at their
        // default sizes; a splitter without children has neither.
        if (getFirst() != nullptr) {
            getFirst()->resize(0, 0);
        }
        if (getLast() != nullptr) {
            getLast()->resize(0, 0);
        }
        recalc();
    }
}

void FXSplitter::save(FXStream& store) const {
    FXWindow::save(store);
    store << barsize_;
}

void FXSplitter::load(FXStream& store) {
    FXWindow::load(store);
    store >> barsize_;
}

// ---- Layout ----

namespace {

// A child's extent along the axis: its present one, or its default while it was never sized.
// Which sides count as never sized follows the pass (along the axis from the start, or back
// from the end).
int32_t Extent(FXWindow* child, bool vertical, bool reversed) {
    const bool unsizedW = child->getWidth() <= 1;
    const bool unsizedH = child->getHeight() <= 1;
    if (!vertical) {
        const bool unsized = reversed ? unsizedW && unsizedH : unsizedW;
        return unsized ? child->getDefaultWidth() : child->getWidth();
    }
    const bool unsized = reversed ? unsizedH : unsizedW && unsizedH;
    return unsized ? child->getDefaultHeight() : child->getHeight();
}

void Place(FXWindow* child, bool vertical, int32_t at, int32_t extent, int32_t across) {
    if (vertical) {
        child->position(0, at, across, extent);
    } else {
        child->position(at, 0, extent, across);
    }
}

FXWindow* NextShown(FXWindow* child) {
    for (child = child->getNext(); child != nullptr && !child->shown(); child = child->getNext()) {
    }
    return child;
}

FXWindow* PrevShown(FXWindow* child) {
    for (child = child->getPrev(); child != nullptr && !child->shown(); child = child->getPrev()) {
    }
    return child;
}

FXWindow* FirstShown(const FXWindow* parent) {
    FXWindow* child = parent->getFirst();
    return child == nullptr || child->shown() ? child : NextShown(child);
}

FXWindow* LastShown(const FXWindow* parent) {
    FXWindow* child = parent->getLast();
    return child == nullptr || child->shown() ? child : PrevShown(child);
}

// Places the shown children from `from` back to the parent's first shown one, each ending at
// `at` and the next `bar` pixels further back; the first one takes what is left from 0.
void StackBack(const FXWindow* parent, FXWindow* from, bool vertical, int32_t at, int32_t bar,
               int32_t across) {
    FXWindow* first = FirstShown(parent);
    for (FXWindow* child = from; child != nullptr; child = PrevShown(child)) {
        if (child == first) {
            Place(child, vertical, 0, std::max(0, at), across);
            break;
        }
        const int32_t extent = Extent(child, vertical, true);
        Place(child, vertical, at - extent, extent, across);
        at -= extent + bar;
    }
}

}  // namespace

void FXSplitter::layout() {
    const bool v = vertical();
    const int32_t length = v ? getHeight() : getWidth();
    const int32_t across = v ? getWidth() : getHeight();
    if (!reversed()) {
        int32_t at = 0;
        FXWindow* last = LastShown(this);
        for (FXWindow* child = FirstShown(this); child != nullptr; child = NextShown(child)) {
            const int32_t extent =
                child == last ? std::max(0, length - at) : Extent(child, v, false);
            Place(child, v, at, extent, across);
            at += extent + barsize_;
        }
    } else {
        StackBack(this, LastShown(this), v, length, barsize_, across);
    }
    clearFlags(FLAG_DIRTY);
}

int32_t FXSplitter::getDefaultWidth() {
    int32_t total = 0;
    int32_t widest = 0;
    int32_t count = 0;
    for (FXWindow* child = FirstShown(this); child != nullptr; child = NextShown(child)) {
        const int32_t w = child->getDefaultWidth();
        total += w;
        widest = std::max(widest, w);
        ++count;
    }
    if (vertical()) {
        return widest;
    }
    return count > 1 ? total + barsize_ * (count - 1) : total;
}

int32_t FXSplitter::getDefaultHeight(int32_t) {
    int32_t total = 0;
    int32_t tallest = 0;
    int32_t count = 0;
    for (FXWindow* child = FirstShown(this); child != nullptr; child = NextShown(child)) {
        const int32_t h = child->getDefaultHeight(2147483647);
        total += h;
        tallest = std::max(tallest, h);
        ++count;
    }
    if (!vertical()) {
        return tallest;
    }
    return count > 1 ? total + barsize_ * (count - 1) : total;
}

// ---- Settings ----

// The orientation is written when it differs from the one the program built the splitter with,
// and also whenever an entry is stored already, so that going back to the built orientation is
// remembered too.
void FXSplitter::saveSettings() {
    FXWindowSettings settings(*this);
    if (!settings.isValid()) {
        return;
    }
    FXWindow::saveSettings();
    const bool differs = ((getOptions() ^ initialOptions_) & SPLITTER_VERTICAL) != 0;
    if (differs || settings.store()->existingEntry(settings.section(), verticalKey())) {
        (void)settings.writeIntEntry(verticalKey(), vertical() ? 1 : 0);
    }
}

// A missing "Vertical" leaves the orientation the splitter was built with.
bool FXSplitter::loadSettings() {
    FXWindowSettings settings(*this);
    if (!settings.isValid() || !FXWindow::loadSettings()) {
        return false;
    }
    FXApp* app = getApp();
    if (settings.readIntEntry(horizontalKey(), 0) != 0) {
        if (FXCursor* cursor = app->getDefaultCursor(kHorizontalCursor)) {
            setDefaultCursor(cursor);
        }
    }
    const int32_t built = (initialOptions_ & SPLITTER_VERTICAL) != 0 ? 1 : 0;
    if (settings.readIntEntry(verticalKey(), built) != 0) {
        setOptions(getOptions() | SPLITTER_VERTICAL);
        if (FXCursor* cursor = app->getDefaultCursor(kVerticalCursor)) {
            setDefaultCursor(cursor);
        }
    } else {
        setOptions(getOptions() & ~SPLITTER_VERTICAL);
    }
    if (getDefaultCursor() != nullptr) {
        setDragCursor(getDefaultCursor());
    }
    return true;
}

// ---- Dragging ----

FXWindow* FXSplitter::findBar(int32_t position) const {
    const bool v = vertical();
    for (FXWindow* child = FirstShown(this); child != nullptr; child = NextShown(child)) {
        const int32_t start = v ? child->getY() : child->getX();
        const int32_t extent = v ? child->getHeight() : child->getWidth();
        const int32_t bar = reversed() ? start - barsize_ : start + extent;
        if (bar <= position && position < bar + barsize_) {
            return child;
        }
    }
    return nullptr;
}

// The upper limit first, then the lower, so that the dragged child never gets a negative size.
int32_t FXSplitter::clampSplit(int32_t wanted) const {
    const bool v = vertical();
    const int32_t start = v ? window_->getY() : window_->getX();
    const int32_t extent = v ? window_->getHeight() : window_->getWidth();
    const bool keeps = KeepsDefault(window_->getLayoutHints(), v);
    const int32_t least =
        keeps ? (v ? window_->getDefaultHeight() : window_->getDefaultWidth()) : 0;
    int32_t low = 0;
    int32_t high = 0;
    if (!reversed()) {
        low = start + least;
        high = (v ? getHeight() : getWidth()) - barsize_;
    } else {
        low = barsize_;
        high = start + extent - least;
    }
    return std::max(std::min(wanted, high), low);
}

void FXSplitter::moveSplit() {
    const bool v = vertical();
    const int32_t length = v ? getHeight() : getWidth();
    const int32_t across = v ? getWidth() : getHeight();
    const int32_t start = v ? window_->getY() : window_->getX();
    const int32_t extent = v ? window_->getHeight() : window_->getWidth();
    if (!reversed()) {
        Place(window_, v, start, split_ - start, across);
        int32_t at = split_ + barsize_;
        FXWindow* last = LastShown(this);
        for (FXWindow* child = NextShown(window_); child != nullptr; child = NextShown(child)) {
            const int32_t size = child == last ? std::max(0, length - at) : Extent(child, v, false);
            Place(child, v, at, size, across);
            at += size + barsize_;
        }
        return;
    }
    Place(window_, v, split_, start + extent - split_, across);
    StackBack(this, PrevShown(window_), v, split_ - barsize_, barsize_, across);
}

void FXSplitter::drawBar() {
    if (surface() == nullptr) {
        return;
    }
    FXPaintDevice* dc = FXPaintDevice::beginWindow(this);
    // Children are not clipped out: the bar shows over any child it crosses.
    dc->setContextSource(false);
    dc->setFunction(kInvert);
    if (vertical()) {
        dc->fillRectangle(0, split_, getWidth(), barsize_);
    } else {
        dc->fillRectangle(split_, 0, barsize_, getHeight());
    }
    FXPaintDevice::endAndDelete(dc);
}

int32_t FXSplitter::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    grab();
    if (getTarget() != nullptr &&
        getTarget()->handle(this, FXSEL(SEL_LEFT_BUTTON_PRESS, getSelector()), argument) != 0) {
        return 1;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    const int32_t pointer = vertical() ? event->win_y : event->win_x;
    window_ = findBar(pointer);
    if (window_ == nullptr) {
        return 1;
    }
    const int32_t start = vertical() ? window_->getY() : window_->getX();
    const int32_t extent = vertical() ? window_->getHeight() : window_->getWidth();
    split_ = reversed() ? start : start + extent;
    offset_ = pointer - split_;
    if ((getOptions() & SPLITTER_TRACKING) == 0) {
        drawBar();
    }
    setFlags(kDragging);
    clearFlags(FLAG_UPDATE);
    return 1;
}

int32_t FXSplitter::onMotion(FXObject*, FXSelector, void* argument) {
    if ((flags() & kDragging) == 0 || window_ == nullptr) {
        return 0;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    const int32_t pointer = vertical() ? event->win_y : event->win_x;
    const int32_t split = clampSplit(pointer - offset_);
    if (split == split_) {
        return 1;
    }
    if ((getOptions() & SPLITTER_TRACKING) != 0) {
        split_ = split;
        moveSplit();
        if (getTarget() != nullptr) {
            (void)getTarget()->handle(this, FXSEL(SEL_CHANGED, getSelector()), nullptr);
        }
    } else {
        drawBar();
        split_ = split;
        drawBar();
    }
    setFlags(kMoved);
    return 1;
}

int32_t FXSplitter::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    const bool dragging = (flags() & kDragging) != 0 && window_ != nullptr;
    const bool moved = (flags() & kMoved) != 0;
    ungrab();
    clearFlags(kDragging | kMoved);
    setFlags(FLAG_UPDATE);
    const bool taken =
        getTarget() != nullptr &&
        getTarget()->handle(this, FXSEL(SEL_LEFT_BUTTON_RELEASE, getSelector()), argument) != 0;
    if (!taken && dragging) {
        if ((getOptions() & SPLITTER_TRACKING) != 0) {
            if (moved && getTarget() != nullptr) {
                (void)getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()), nullptr);
            }
        } else {
            drawBar();
            moveSplit();
            if (moved && getTarget() != nullptr) {
                (void)getTarget()->handle(this, FXSEL(SEL_CHANGED, getSelector()), nullptr);
                (void)getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()), nullptr);
            }
        }
    }
    window_ = nullptr;
    return 1;
}

// ---- Focus ----

int32_t FXSplitter::walkFocus(bool forward, FXSelector selector, void* argument) {
    FXWindow* child = getFocusChild();
    if (child != nullptr) {
        child = forward ? child->getNext() : child->getPrev();
    } else {
        child = forward ? getFirst() : getLast();
    }
    for (; child != nullptr; child = forward ? child->getNext() : child->getPrev()) {
        if (fxtakesfocus(this, child, selector, argument)) {
            return 1;
        }
    }
    return 0;
}

int32_t FXSplitter::onFocusNext(FXObject*, FXSelector selector, void* argument) {
    return walkFocus(true, selector, argument);
}

int32_t FXSplitter::onFocusPrev(FXObject*, FXSelector selector, void* argument) {
    return walkFocus(false, selector, argument);
}

int32_t FXSplitter::onFocusUp(FXObject*, FXSelector selector, void* argument) {
    return vertical() ? walkFocus(false, selector, argument) : 0;
}

int32_t FXSplitter::onFocusDown(FXObject*, FXSelector selector, void* argument) {
    return vertical() ? walkFocus(true, selector, argument) : 0;
}

int32_t FXSplitter::onFocusLeft(FXObject*, FXSelector selector, void* argument) {
    return vertical() ? 0 : walkFocus(false, selector, argument);
}

int32_t FXSplitter::onFocusRight(FXObject*, FXSelector selector, void* argument) {
    return vertical() ? 0 : walkFocus(true, selector, argument);
}
