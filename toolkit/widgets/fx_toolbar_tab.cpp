/*
 * Shows a strip that hides or shows a neighbouring window and turns its own shape round as it does
 * so. Mouse and Space input pass through press(), and a completed click or key stroke ends in
 * setCollapsed(), which changes the sibling, the stored state and the layout, then tells the
 * target. Commands from other widgets enter setCollapsed() directly and stay silent. The update
 * pass works the other way, copying the sibling's visibility into collapsed_. Sizes and painting
 * both derive from collapsed_ and the TOOLBARTAB_VERTICAL bit, so they have to change together.
 */
#include "toolkit/widgets/fx_toolbar_tab.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/window/fx_composite.h"

namespace {

// Handlers are chosen by message type and id together. SEL_UPDATE with 0 is the tab's own update,
// while SEL_UPDATE with ID_COLLAPSE or ID_UNCOLLAPSE is a query from another widget about the
// tab's state.
const FXMapEntry FXToolbarTabMap[] = {
    FXMAPFUNC(SEL_UPDATE, 0, FXToolbarTab::onUpdate),
    FXMAPFUNC(SEL_ENTER, 0, FXToolbarTab::onEnter),
    FXMAPFUNC(SEL_LEAVE, 0, FXToolbarTab::onLeave),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXToolbarTab::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXToolbarTab::onLeftBtnRelease),
    FXMAPFUNC(SEL_UNGRABBED, 0, FXToolbarTab::onUngrabbed),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXToolbarTab::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXToolbarTab::onKeyRelease),
    FXMAPFUNC(SEL_UPDATE, ID_COLLAPSE, FXToolbarTab::onUpdCollapse),
    FXMAPFUNC(SEL_UPDATE, ID_UNCOLLAPSE, FXToolbarTab::onUpdUncollapse),
    FXMAPFUNC(SEL_COMMAND, ID_COLLAPSE, FXToolbarTab::onCmdCollapse),
    FXMAPFUNC(SEL_COMMAND, ID_UNCOLLAPSE, FXToolbarTab::onCmdUncollapse),
};

constexpr FXColor kDefaultActive = 0xFFE09C96;
// The thickness of the tab, and its length without a sibling to measure.
constexpr int32_t kThickness = 9;
constexpr int32_t kNoSiblingLength = 24;
// Image options: the pictures keep no client pixels once made.
constexpr uint32_t kImageOptions = 8;

// A null argument counts as no Space key, so the key handlers can pass on what they were given
// unchecked.
bool SpaceKey(const void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    return event != nullptr &&
           (event->code == 0x20 || event->code == 0xFF80 || event->code == 0x7F80);
}

}  // namespace

FXIMPLEMENT(FXToolbarTab, FXFrame, FXToolbarTabMap, ARRAYNUMBER(FXToolbarTabMap))

FXToolbarTab::FXToolbarTab() : activeColor_(static_cast<FXResourceRef::Value>(kDefaultActive)) {}

FXToolbarTab::FXToolbarTab(FXComposite* parent, FXObject* target, uint32_t selector,
                           uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXFrame(parent, options, x, y, w, h, 2, 2, 2, 2),
      activeColor_(static_cast<FXResourceRef::Value>(kDefaultActive)) {
    setTarget(target);
    setSelector(selector);
    setFlags(FLAG_ENABLED | FLAG_BUFFERED);
}

// Looked up afresh on each call, so reordering the parent's children changes which window is
// controlled. With children bar, tab the tab is last and takes the bar; with tab, bar, body it
// also takes the bar; with bar, tab, body it takes the body.
FXWindow* FXToolbarTab::getSibling() const {
    return getNext() != nullptr ? getNext() : getPrev();
}

bool FXToolbarTab::canFocus() const {
    return false;
}

void FXToolbarTab::enable() {
    if (!isEnabled()) {
        FXFrame::enable();
        update();
    }
}

void FXToolbarTab::disable() {
    if (isEnabled()) {
        FXFrame::disable();
        update();
    }
}

// Without a sibling the state still flips and the tab still turns round; only the hiding or
// showing is skipped. A call that changes nothing returns early, so the target isn't told twice of
// the same state.
void FXToolbarTab::setCollapsed(bool collapsed, bool notify) {
    if (collapsed == collapsed_) {
        return;
    }
    if (FXWindow* sibling = getSibling()) {
        if (collapsed) {
            sibling->hide();
        } else {
            sibling->show();
        }
    }
    // The state is stored before recalc() because the default sizes depend on it, and before the
    // target is told, so a target that asks isCollapsed() gets the new value.
    collapsed_ = collapsed;
    recalc();
    update();
    if (notify && getTarget() != nullptr) {
        (void)getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()),
                                  reinterpret_cast<void*>(static_cast<uintptr_t>(collapsed_)));
    }
}

void FXToolbarTab::toggleAndNotify() {
    setCollapsed(!collapsed_, true);
}

void FXToolbarTab::setTabStyle(uint32_t style) {
    restyle(TOOLBARTAB_VERTICAL, style, true);
}

void FXToolbarTab::setActiveColor(FXColor color) {
    changeColor(activeColor_, color);
}

// Width and height swap roles when the tab collapses, and its length stays what it was beside the
// visible sibling. For a plain tab with a sibling 60 wide, the size is 60 by 9 expanded and 9 by
// 60 collapsed. For a skinned one with a sibling 20 high, it is 9 by 20 expanded and 20 by 9
// collapsed.
int32_t FXToolbarTab::getDefaultWidth() {
    FXWindow* sibling = getSibling();
    if ((getOptions() & TOOLBARTAB_VERTICAL) != 0) {
        if (collapsed_) {
            return kThickness;
        }
        return sibling != nullptr ? sibling->getDefaultWidth() : kNoSiblingLength;
    }
    if (!collapsed_) {
        return kThickness;
    }
    return sibling != nullptr ? sibling->getDefaultHeight() : kNoSiblingLength;
}

int32_t FXToolbarTab::getDefaultHeight(int32_t) {
    FXWindow* sibling = getSibling();
    if ((getOptions() & TOOLBARTAB_VERTICAL) != 0) {
        if (!collapsed_) {
            return kThickness;
        }
        // The sibling's width serves as the height here, since the collapsed plain tab stands on
        // end.
        return sibling != nullptr ? sibling->getDefaultWidth() : kNoSiblingLength;
    }
    if (collapsed_) {
        return kThickness;
    }
    return sibling != nullptr ? sibling->getDefaultHeight() : kNoSiblingLength;
}

// Must agree with getDefaultWidth() and getDefaultHeight(): it is true in just the two cases where
// the height is the long side.
bool FXToolbarTab::alongHeight() const {
    const bool plain = (getOptions() & TOOLBARTAB_VERTICAL) != 0;
    return plain ? collapsed_ : !collapsed_;
}

void FXToolbarTab::makeImages() {
    FXApp* app = getApp();
    const auto make = [app](FXImage*& image, const FXArtData& art) {
        // A picture that could not be had stays null and is tried again on the next paint; until
        // then draw() falls back to the plain look.
        if (image == nullptr && art.data != nullptr) {
            image = app->getImageByData(art.data, art.size, kImageOptions);
            if (image != nullptr) {
                image->create();
            }
        }
    };
    make(expandedImage_, fxToolbarTabExpandedArt);
    make(collapsedImage_, fxToolbarTabCollapsedArt);
    make(dotImage_, fxToolbarTabDotArt);
}

void FXToolbarTab::draw(FXDC* dc, const FXRectangle& rectangle) {
    if ((getOptions() & TOOLBARTAB_VERTICAL) != 0) {
        drawDefault(dc, rectangle);
        return;
    }
    makeImages();
    FXImage* image = collapsed_ ? collapsedImage_ : expandedImage_;
    if (image == nullptr || dotImage_ == nullptr) {
        drawDefault(dc, rectangle);
        return;
    }
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    if (w <= 0 || h <= 0) {
        return;
    }
    // The picture holds four frames stacked from top to bottom: 0 at rest, 1 under the pointer, 2
    // pressed, 3 disabled. The order of the tests decides when several states hold, so pressed
    // wins over the pointer.
    int32_t frame = 0;
    if (down_) {
        frame = 2;
    } else if (!isEnabled()) {
        frame = 3;
    } else if (underCursor()) {
        frame = 1;
    }
    const int32_t fw = image->getWidth();
    const int32_t fh = image->getHeight() / 4;
    const int32_t fy = frame * fh;
    dc->setForeground(getBackColor());
    dc->fillRectangle(0, 0, w, h);
    // The frame stretched over the tab, nearest pixel: whole rows when the widths agree.
    for (int32_t y = 0; y < h; ++y) {
        // With frames 20 high, frame 2 and a tab 40 high, row 10 reads picture row 40 + 10 * 20 /
        // 40 = 45. Multiplying before dividing keeps the integer result from dropping to 0.
        const int32_t sy = fy + y * fh / h;
        if (fw == w) {
            dc->drawImagePart(FXRectangle{0, static_cast<int16_t>(y), static_cast<int16_t>(w), 1},
                              image, 0, sy);
            continue;
        }
        for (int32_t x = 0; x < w; ++x) {
            dc->drawImagePart(FXRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), 1, 1},
                              image, x * fw / w, sy);
        }
    }
    // The dots along the long side, centred across it, the run centred along it.
    const bool vertical = h >= w;
    const int32_t length = vertical ? h : w;
    const int32_t across = vertical ? w : h;
    const int32_t dot = vertical ? dotImage_->getHeight() : dotImage_->getWidth();
    const int32_t step = dot + 2;
    if (length < 7) {
        return;
    }
    // For a length of 50 and a dot of 3 the step is 5, so 43 / 5 gives 8 dots. The remainder 3
    // adds 1 to the start, which becomes 1 + 2 + 5 = 8, and the last dot begins at 43.
    const int32_t count = (length - 7) / step;
    const int32_t first = ((length - 7) % step) / 2 + 2 + step;
    const int32_t middle =
        (across - (vertical ? dotImage_->getWidth() : dotImage_->getHeight())) / 2;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t p = first + i * step;
        if (vertical) {
            dc->drawImageBlended(dotImage_, middle, p, 0);
        } else {
            dc->drawImageBlended(dotImage_, p, middle, 0);
        }
    }
}

void FXToolbarTab::drawDefault(FXDC* dc, const FXRectangle&) {
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    const uint32_t style = getFrameStyle();
    // Either of the sunken and raised bits asks for a frame; the groove bit makes it two pixels.
    const bool thick = (style & FRAME_GROOVE) != 0;
    const bool pressed = isEnabled() && down_;
    // Without a frame bit the border counts as 0 and the fill covers the whole tab. With a border
    // of 2, a 9 by 24 tab is filled from (2, 2) over 5 by 20.
    const int32_t b = (style & (FRAME_SUNKEN | FRAME_RAISED)) != 0 ? getBorderWidth() : 0;
    if (pressed) {
        dc->setForeground(getHiliteColor());
    } else {
        dc->setForeground(underCursor() ? activeColor_.color() : getBackColor());
    }
    dc->fillRectangle(b, b, w - 2 * b, h - 2 * b);
    // The style only decides whether there is a frame and how thick it is; whether it looks sunken
    // or raised follows the pressed state. Texture and arrow come last, as the fill would cover
    // them.
    if ((style & (FRAME_SUNKEN | FRAME_RAISED)) != 0) {
        if (pressed) {
            thick ? drawDoubleSunkenRectangle(dc, 0, 0, w, h) : drawSunkenRectangle(dc, 0, 0, w, h);
        } else {
            thick ? drawDoubleRaisedRectangle(dc, 0, 0, w, h) : drawRaisedRectangle(dc, 0, 0, w, h);
        }
    }
    drawTexture(dc);
    drawArrow(dc);
}

// Points of a grip texture along the tab, from 10 pixels past the arrow (3 when the arrow is at
// the far end) to 15 pixels before the end.
void FXToolbarTab::drawTexture(FXDC* dc) const {
    const bool down = alongHeight();
    const bool farEnd = (getOptions() & (down ? LAYOUT_BOTTOM : LAYOUT_RIGHT)) != 0;
    const int32_t start = farEnd ? 3 : 10;
    const int32_t length = down ? getHeight() : getWidth();
    const int32_t step = down ? 3 : 4;
    // For a height of 40, k runs from 0 to 24 in steps of 3. With the arrow at the top p goes from
    // 10 to 34, with it at the bottom from 3 to 27, clear of the arrow on rows 33 to 35. At 15
    // pixels or less nothing is drawn.
    for (int32_t k = 0; k < length - 15; k += step) {
        const int32_t p = start + k;
        if (down) {
            // Each highlight point has a shadow point one pixel right of it and one below, which
            // makes it look like a raised bump. The fixed columns 2 to 6 suit a thickness of 9.
            dc->setForeground(getHiliteColor());
            dc->drawPoint(2, p + 1);
            dc->drawPoint(5, p);
            dc->setForeground(getShadowColor());
            dc->drawPoint(6, p + 1);
            dc->drawPoint(3, p + 2);
        } else {
            dc->setForeground(getHiliteColor());
            dc->drawPoint(p, 2);
            dc->drawPoint(p + 1, 5);
            dc->setForeground(getShadowColor());
            dc->drawPoint(p + 1, 3);
            dc->drawPoint(p + 2, 6);
        }
    }
}

// A five-pixel base four pixels in from the edge, with its tip of three and one beyond it.
void FXToolbarTab::drawArrow(FXDC* dc) const {
    const bool down = alongHeight();
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    dc->setForeground(getBorderColor());
    if (down) {
        const bool bottom = (getOptions() & LAYOUT_BOTTOM) != 0;
        // At the top the rows are 4, 5 and 6, with the tip on 6. At the bottom of a 40 high tab
        // they are 35, 34 and 33, so the tip points inwards from either end.
        const int32_t base = bottom ? h - 5 : 4;
        const int32_t dir = bottom ? -1 : 1;
        dc->fillRectangle(2, base, 5, 1);
        dc->fillRectangle(3, base + dir, 3, 1);
        dc->fillRectangle(4, base + 2 * dir, 1, 1);
        return;
    }
    const bool right = (getOptions() & LAYOUT_RIGHT) != 0;
    const int32_t base = right ? w - 5 : 4;
    const int32_t dir = right ? -1 : 1;
    dc->fillRectangle(base, 2, 1, 5);
    dc->fillRectangle(base + dir, 3, 1, 3);
    dc->fillRectangle(base + 2 * dir, 4, 1, 1);
}

// Follows the sibling when something else showed or hid it.
int32_t FXToolbarTab::onUpdate(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXFrame::onUpdate(sender, selector, argument);
    FXWindow* sibling = getSibling();
    // With nothing to follow, the state last set by setCollapsed() stands.
    if (sibling == nullptr) {
        return 1;
    }
    const bool hidden = !sibling->shown();
    if (hidden != collapsed_) {
        collapsed_ = hidden;
        update();
        // A changed state swaps the tab's width and height, so a repaint alone would leave it in
        // its old shape.
        recalc();
    }
    return 1;
}

// FLAG_PRESSED records that a press is in progress, while down_ is only how the tab looks. They
// start and end together here but part when the pointer leaves during a press.
void FXToolbarTab::press(bool down) {
    down_ = down;
    if (down) {
        setFlags(FLAG_PRESSED);
        clearFlags(FLAG_UPDATE);
    } else {
        clearFlags(FLAG_PRESSED);
        setFlags(FLAG_UPDATE);
    }
    update();
}

void FXToolbarTab::followPointer(bool inside) {
    if (isEnabled()) {
        if ((flags() & FLAG_PRESSED) != 0) {
            down_ = inside;
        }
        update();
    }
}

int32_t FXToolbarTab::onEnter(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXFrame::onEnter(sender, selector, argument);
    followPointer(true);
    return 1;
}

int32_t FXToolbarTab::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXFrame::onLeave(sender, selector, argument);
    followPointer(false);
    return 1;
}

int32_t FXToolbarTab::onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXFrame::onButtonPress(sender, selector, argument);
    // A press that arrives while the tab is already held, for instance by Space, does not start a
    // second one.
    if (isEnabled() && (flags() & FLAG_PRESSED) == 0) {
        press(true);
    }
    return 1;
}

int32_t FXToolbarTab::onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument) {
    // Read before press(false) clears it. It is false when the pointer has left the held tab, so
    // letting go outside ends the press without a toggle, and dragging back in first makes it
    // count again.
    const bool wasDown = down_;
    (void)FXFrame::onButtonRelease(sender, selector, argument);
    if ((flags() & FLAG_PRESSED) == 0) {
        return 1;
    }
    press(false);
    if (wasDown) {
        toggleAndNotify();
    }
    return 1;
}

// Losing the grab cancels the press: the tab comes up and nothing is toggled.
int32_t FXToolbarTab::onUngrabbed(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXFrame::onUngrabbed(sender, selector, argument);
    press(false);
    return 1;
}

int32_t FXToolbarTab::onKeyPress(FXObject* sender, FXSelector selector, void* argument) {
    clearFlags(FLAG_TIP);
    // The target gets the key first, and a non-zero answer means it has used it, so the tab does
    // nothing more. Returning 0 further down leaves the key unhandled for the caller.
    if (isEnabled() && getTarget() != nullptr &&
        getTarget()->handle(this, FXSEL(SEL_KEY_PRESS, getSelector()), argument) != 0) {
        return 1;
    }
    if (!isEnabled() || !SpaceKey(argument)) {
        return 0;
    }
    press(true);
    return 1;
}

int32_t FXToolbarTab::onKeyRelease(FXObject* sender, FXSelector selector, void* argument) {
    if (isEnabled() && getTarget() != nullptr &&
        getTarget()->handle(this, FXSEL(SEL_KEY_RELEASE, getSelector()), argument) != 0) {
        return 1;
    }
    if (!isEnabled() || !SpaceKey(argument)) {
        return 0;
    }
    press(false);
    // The toggle comes on release, after the tab is up again, so the target is told once the press
    // is over.
    toggleAndNotify();
    return 1;
}

// The asking widget is answered with a check or uncheck command. The two queries give opposite
// answers, so a pair of menu entries for them shows just one mark.
int32_t FXToolbarTab::onUpdCollapse(FXObject* sender, FXSelector, void*) {
    sender->handle(this, FXSEL(SEL_COMMAND, collapsed_ ? ID_CHECK : ID_UNCHECK), nullptr);
    return 1;
}

int32_t FXToolbarTab::onUpdUncollapse(FXObject* sender, FXSelector, void*) {
    sender->handle(this, FXSEL(SEL_COMMAND, collapsed_ ? ID_UNCHECK : ID_CHECK), nullptr);
    return 1;
}

// The target is not notified here, unlike after a click; a second collapse command finds the state
// unchanged and does nothing.
int32_t FXToolbarTab::onCmdCollapse(FXObject*, FXSelector, void*) {
    setCollapsed(true, false);
    return 1;
}

int32_t FXToolbarTab::onCmdUncollapse(FXObject*, FXSelector, void*) {
    setCollapsed(false, false);
    return 1;
}

// The collapsed state is not written. A loaded tab starts as expanded, and its first update with a
// hidden sibling corrects that.
void FXToolbarTab::save(FXStream& store) const {
    FXFrame::save(store);
    store << activeColor_;
}

// Reads in the order save() writes, base class first; a field added to one must be added at the
// same place in the other.
void FXToolbarTab::load(FXStream& store) {
    FXFrame::load(store);
    store >> activeColor_;
}
