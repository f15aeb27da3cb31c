/*
 * Runs a push button with an arrow on it: pointer, Space or hot key begin a press in startPress,
 * and endPress finishes it and sends SEL_COMMAND to the target. With ARROW_REPEAT a timer sends
 * commands while the press lasts, and fired_ then keeps the release from adding one more. state_
 * is the pressed look, which can drop while FLAG_PRESSED still marks the press as open. Painting
 * uses skin pictures shared by all instances, or the plain shapes of drawDefault.
 */
#include "toolkit/widgets/fx_arrow_button.h"

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_input_steps.h"
#include "toolkit/layout/fx_value_steps.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_skin_paint.h"

namespace {

// The id separates messages of one type: SEL_KEY_PRESS with 0 reaches onKeyPress, with ID_HOTKEY
// onHotKeyPress. Timers must be added with ID_ARROW_REPEAT to arrive in onRepeat.
const FXMapEntry FXArrowButtonMap[] = {
    FXMAPFUNC(SEL_UPDATE, 0, FXArrowButton::onUpdate),
    FXMAPFUNC(SEL_ENTER, 0, FXArrowButton::onEnter),
    FXMAPFUNC(SEL_LEAVE, 0, FXArrowButton::onLeave),
    FXMAPFUNC(SEL_UNGRABBED, 0, FXArrowButton::onUngrabbed),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXArrowButton::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXArrowButton::onLeftBtnRelease),
    FXMAPFUNC(SEL_TIMEOUT, ID_ARROW_REPEAT, FXArrowButton::onRepeat),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXArrowButton::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXArrowButton::onKeyRelease),
    FXMAPFUNC(SEL_KEY_PRESS, ID_HOTKEY, FXArrowButton::onHotKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, ID_HOTKEY, FXArrowButton::onHotKeyRelease),
};

// Space and keypad space press an arrow button.
bool SpaceKey(const void* argument) {
    const uint32_t code = static_cast<const FXEvent*>(argument)->code;
    return code == 0x20 || code == 0x7F80;
}

// The frame style bit that doubles the border.
constexpr uint32_t kThickFrame = 0x4000;

// Narrows coordinates explicitly for the braced points and rectangles below; values outside -32768
// to 32767 do not survive the cast.
int16_t S(int32_t v) {
    return static_cast<int16_t>(v);
}

}  // namespace

FXIMPLEMENT(FXArrowButton, FXFrame, FXArrowButtonMap, ARRAYNUMBER(FXArrowButtonMap))

int32_t FXArrowButton::instances_ = 0;
// Indexed by the same slot as fxArrowButtonArt. An entry stays null until skinImage first needs
// it.
FXImage* FXArrowButton::sharedImages_[kSharedImageCount] = {};

// This constructor must count the instance as well, because the destructor counts down whichever
// one ran.
FXArrowButton::FXArrowButton() : arrowColor_(static_cast<FXResourceRef::Value>(0)) {
    setFlags(FLAG_ENABLED);
    ++instances_;
}

FXArrowButton::FXArrowButton(FXWindow* parent, FXObject* target, uint32_t message, uint32_t options,
                             int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft,
                             int32_t padright, int32_t padtop, int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom),
      arrowColor_(getApp()->getColor(FX_COLOR_FORE)) {
    setFlags(FLAG_ENABLED | FLAG_BUFFERED);
    ++instances_;
    setTarget(target);
    setSelector(message);
}

FXArrowButton::~FXArrowButton() {
    // The timer holds this object as its target, so it has to go before the object does.
    stopRepeat();
    // The last arrow button takes the shared images with it.
    if (--instances_ == 0) {
        for (FXImage*& image : sharedImages_) {
            if (image != nullptr) {
                image->destroy();
                delete image;
                // Back to null, so that a button made later loads the picture again instead of
                // using a deleted one.
                image = nullptr;
            }
        }
    }
}

// May be called at any time: without a running timer it does nothing, and clearing the handle
// keeps a second call from removing it twice.
void FXArrowButton::stopRepeat() {
    if (repeater_ && getApp() != nullptr) {
        getApp()->removeTimeout(repeater_);
    }
    repeater_ = FXTimer{};
}

void FXArrowButton::sendCommand() {
    if (getTarget() != nullptr) {
        // The target gets the number 1 in the pointer argument, so it must not dereference it.
        // Only the low 16 bits of the selector go into the message.
        getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector() & 0xFFFF),
                            reinterpret_cast<void*>(static_cast<intptr_t>(1)));
    }
}

void FXArrowButton::setArrowStyle(uint32_t style) {
    restyle(kStyleMask, style, false);
}

void FXArrowButton::setJustify(uint32_t justify) {
    restyle(kJustifyMask, justify, false);
}

void FXArrowButton::setArrowSize(int32_t size) {
    fxrelayoutvalue(this, arrowSize_, size, false);
}

void FXArrowButton::setArrowColor(FXColor color) {
    fxrecolor(this, arrowColor_, color);
}

// Touches the look alone; FLAG_PRESSED, fired_ and the timer are managed by the press and release
// methods.
void FXArrowButton::setState(bool pressed) {
    fxrepaintvalue(this, state_, pressed);
}

void FXArrowButton::save(FXStream& store) const {
    FXFrame::save(store);
    store << arrowColor_ << arrowSize_;
}

// Reads in the order save writes: frame, colour, size. A press in progress is not part of the
// stored data.
void FXArrowButton::load(FXStream& store) {
    FXFrame::load(store);
    store >> arrowColor_ >> arrowSize_;
}

int32_t FXArrowButton::getDefaultWidth() {
    // The skinned look is as wide as its background pictures.
    if (fxpaintentry() == FXPaintEntry::kDraw) {
        return 13;
    }
    // With 2 of padding on each side, an arrow of 9 and a border of 2, this is 2 + 2 + 9 + 4 = 17.
    return padleft_ + padright_ + arrowSize_ + 2 * border_;
}

int32_t FXArrowButton::getDefaultHeight(int32_t) {
    return padtop_ + padbottom_ + arrowSize_ + 2 * border_;
}

// ---- Pointer and keys ----

int32_t FXArrowButton::onUpdate(FXObject* sender, FXSelector selector, void* argument) {
    return fxautoupdate(this, sender, selector, argument, ARROW_AUTOHIDE, ARROW_AUTOGRAY);
}

void FXArrowButton::enable() {
    fxrepaintenabled<FXFrame>(this, true);
}

void FXArrowButton::disable() {
    fxrepaintenabled<FXFrame>(this, false);
}

int32_t FXArrowButton::onEnter(FXObject* sender, FXSelector selector, void* argument) {
    FXFrame::onEnter(sender, selector, argument);
    if (isEnabled()) {
        // A press still open gets its look back when the pointer returns, so a release here clicks
        // unless the timer has fired.
        if ((flags() & FLAG_PRESSED) != 0) {
            setState(true);
        }
        // Every look shows the button under the pointer: the tool-bar look raised, the
        // skinned one by its hover frame.
        update();
    }
    return 1;
}

int32_t FXArrowButton::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    FXFrame::onLeave(sender, selector, argument);
    if (isEnabled()) {
        // Only the look drops, while FLAG_PRESSED stays: a release outside then sends no command,
        // and onRepeat keeps its timer going silently.
        if ((flags() & FLAG_PRESSED) != 0) {
            setState(false);
        }
        update();
    }
    return 1;
}

// Losing the grab cancels the press: the timer, look and flags go back to rest and no command is
// sent.
int32_t FXArrowButton::onUngrabbed(FXObject* sender, FXSelector selector, void* argument) {
    FXFrame::onUngrabbed(sender, selector, argument);
    stopRepeat();
    setState(false);
    fired_ = false;
    clearFlags(FLAG_PRESSED);
    setFlags(FLAG_UPDATE);
    return 1;
}

void FXArrowButton::startPress() {
    if ((getOptions() & ARROW_REPEAT) != 0 && getApp() != nullptr) {
        // Overwriting the handle of a running timer would leave nothing to remove it by.
        stopRepeat();
        repeater_ = getApp()->addTimeout(getApp()->getScrollDelay(), this, ID_ARROW_REPEAT);
    }
    setState(true);
    fired_ = false;
    setFlags(FLAG_PRESSED);
    // FLAG_UPDATE stays off for the length of the press; endPress and onUngrabbed set it again.
    clearFlags(FLAG_UPDATE);
}

// Callers work out click beforehand, because the first two lines reset the values it comes from.
// The command goes last, so the target finds the button already released; a disabled button is
// reset without sending.
void FXArrowButton::endPress(bool click) {
    setState(false);
    fired_ = false;
    clearFlags(FLAG_PRESSED);
    setFlags(FLAG_UPDATE);
    if (isEnabled() && click) {
        sendCommand();
    }
}

int32_t FXArrowButton::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    return fxbuttonpress(this, argument, [this] { startPress(); });
}

int32_t FXArrowButton::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    // Settled before the grab, the target or endPress can change either value. A short press has
    // state_ true and fired_ false, so it clicks; once onRepeat has run, fired_ is true and it
    // does not.
    const bool click = state_ && !fired_;
    if (grabbed()) {
        ungrab();
    }
    stopRepeat();
    // A release with no open press still drops the grab and the timer, but is reported as not
    // handled.
    if ((flags() & FLAG_PRESSED) == 0) {
        return 0;
    }
    // A target that takes the raw release replaces the default handling: endPress does not run and
    // no command is sent.
    if (isEnabled() && fxtargettakes(this, SEL_LEFT_BUTTON_RELEASE, argument)) {
        return 1;
    }
    endPress(click);
    return 1;
}

int32_t FXArrowButton::onRepeat(FXObject*, FXSelector, void*) {
    // The timer has fired: its handle is spent whether or not it starts again.
    repeater_ = FXTimer{};
    if (!isEnabled() || getApp() == nullptr) {
        return 1;
    }
    // Started again before the command goes out, so that a handler that ends the press finds the
    // new timer in repeater_ and removes it. The first wait was the scroll delay; from here on it
    // is the scroll speed.
    repeater_ = getApp()->addTimeout(getApp()->getScrollSpeed(), this, ID_ARROW_REPEAT);
    if (state_) {
        sendCommand();
    }
    // Set even if state_ was false and nothing was sent: after the first timeout the release no
    // longer clicks. startPress clears it for the next press.
    fired_ = true;
    return 1;
}

int32_t FXArrowButton::onKeyPress(FXObject*, FXSelector, void* argument) {
    return fxkey(this, SEL_KEY_PRESS, argument, (flags() & FLAG_PRESSED) != 0, SpaceKey(argument),
                 [this] { startPress(); });
}

int32_t FXArrowButton::onKeyRelease(FXObject*, FXSelector, void* argument) {
    const bool click = state_ && !fired_;
    stopRepeat();
    if ((flags() & FLAG_PRESSED) == 0) {
        return 0;
    }
    if (isEnabled() && fxtargettakes(this, SEL_KEY_RELEASE, argument)) {
        return 1;
    }
    // The release of another key leaves FLAG_PRESSED set, so the release of Space can still end
    // the press.
    if (!SpaceKey(argument)) {
        return 0;
    }
    endPress(click);
    return 1;
}

int32_t FXArrowButton::onHotKeyPress(FXObject*, FXSelector, void* argument) {
    handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    clearFlags(FLAG_TIP);
    // The FLAG_PRESSED test keeps a repeated key press from starting over, which would restart the
    // delay and clear fired_.
    if (isEnabled() && (flags() & FLAG_PRESSED) == 0 &&
        !fxtargettakes(this, SEL_KEY_PRESS, argument)) {
        startPress();
    }
    return 1;
}

int32_t FXArrowButton::onHotKeyRelease(FXObject*, FXSelector, void* argument) {
    const bool click = state_ && !fired_;
    stopRepeat();
    // Unlike onKeyRelease this does not ask for Space, as the hot key may be any key. The answer
    // is 1 in either case.
    if ((flags() & FLAG_PRESSED) != 0 &&
        !(isEnabled() && fxtargettakes(this, SEL_KEY_RELEASE, argument))) {
        endPress(click);
    }
    return 1;
}

// ---- Painting ----

void FXArrowButton::drawDefault(FXDC* dc, const FXRectangle&) {
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    const int32_t b = border_;
    const bool thick = (getOptions() & kThickFrame) != 0;
    const bool pressedLook = isEnabled() && state_;
    auto raised = [&] {
        dc->setForeground(getBackColor());
        dc->fillRectangle(b, b, w - 2 * b, h - 2 * b);
        thick ? drawDoubleRaisedRectangle(dc, 0, 0, w, h) : drawRaisedRectangle(dc, 0, 0, w, h);
    };
    auto sunken = [&] {
        dc->setForeground(getHiliteColor());
        dc->fillRectangle(b, b, w - 2 * b, h - 2 * b);
        thick ? drawDoubleSunkenRectangle(dc, 0, 0, w, h) : drawSunkenRectangle(dc, 0, 0, w, h);
    };
    if ((getOptions() & (FRAME_RAISED | FRAME_SUNKEN)) != 0) {
        // The tool-bar look stays flat until the pointer is over the enabled button or a press
        // sinks it; the other look is raised at rest.
        if ((getOptions() & ARROW_TOOLBAR) != 0) {
            if (state_ && isEnabled()) {
                sunken();
            } else if (isEnabled() && underCursor()) {
                raised();
            } else {
                dc->setForeground(getBackColor());
                dc->fillRectangle(0, 0, w, h);
            }
        } else if (pressedLook) {
            sunken();
        } else {
            raised();
        }
    } else {
        dc->setForeground(pressedLook ? getHiliteColor() : getBackColor());
        dc->fillRectangle(0, 0, w, h);
    }

    const int32_t ww = w - padleft_ - padright_ - 2 * b;
    const int32_t hh = h - padtop_ - padbottom_ - 2 * b;
    const uint32_t options = getOptions();
    int32_t aw = 0;
    int32_t ah = 0;
    if ((options & (ARROW_UP | ARROW_DOWN)) != 0) {
        // The odd width gives the tip a middle column, and the height is half of it. With ww = 10
        // and hh = 10, aw is min(11, 19) = 11 and ah is 5; with hh = 4, aw is min(11, 7) = 7 and
        // ah is 3. Left and right arrows swap the axes.
        aw = std::min(ww | 1, 2 * hh - 1);
        ah = aw / 2;
    } else {
        ah = std::min(hh | 1, 2 * ww - 1);
        aw = ah / 2;
    }
    // Left wins if both side bits are set. Centring uses the full width, so unequal padding does
    // not shift the arrow: w = 20 and aw = 11 give x = 4.
    int32_t x = (options & JUSTIFY_LEFT) != 0    ? padleft_ + b
                : (options & JUSTIFY_RIGHT) != 0 ? w - aw - padright_ - b
                                                 : (w - aw) / 2;
    int32_t y = (options & JUSTIFY_TOP) != 0      ? padtop_ + b
                : (options & JUSTIFY_BOTTOM) != 0 ? h - ah - padbottom_ - b
                                                  : (h - ah) / 2;
    if (state_) {
        ++x;
        ++y;
    }
    dc->setForeground(isEnabled() ? arrowColor_.color() : getShadowColor());
    FXPoint points[3];
    // For x = 4, y = 7, aw = 11 and ah = 5 the up arrow has the corners (9, 6), (4, 12), (15, 12)
    // and the down arrow (5, 7), (14, 7), (9, 12).
    if ((options & ARROW_UP) != 0) {
        points[0] = {S(x + aw / 2), S(y - 1)};
        points[1] = {S(x), S(y + ah)};
        points[2] = {S(x + aw), S(y + ah)};
    } else if ((options & ARROW_DOWN) != 0) {
        points[0] = {S(x + 1), S(y)};
        points[1] = {S(x + aw - 1), S(y)};
        points[2] = {S(x + aw / 2), S(y + ah)};
    } else if ((options & ARROW_LEFT) != 0) {
        points[0] = {S(x + aw), S(y)};
        points[1] = {S(x + aw), S(y + ah - 1)};
        points[2] = {S(x), S(y + ah / 2)};
    } else if ((options & ARROW_RIGHT) != 0) {
        points[0] = {S(x), S(y)};
        points[1] = {S(x), S(y + ah - 1)};
        points[2] = {S(x + aw), S(y + ah / 2)};
    } else {
        // Without a direction bit only the frame is drawn.
        return;
    }
    dc->fillPolygon(points, 3);
}

// The skinned look: frame s of a background stretched over the button and the glyph frame
// centred on it. The images are shared by every arrow button and made on first use.
void FXArrowButton::draw(FXDC* dc, const FXRectangle& rectangle) {
    const uint32_t options = getOptions();
    if ((options & (FRAME_RAISED | FRAME_SUNKEN)) == 0) {
        drawDefault(dc, rectangle);
        return;
    }
    // The number picks a picture frame: 0 at rest, 1 under the pointer, 2 pressed, 3 disabled.
    // Pressed is tested first, so it wins over the others.
    const int32_t state = state_ ? 2 : !isEnabled() ? 3 : underCursor() ? 1 : 0;
    const bool toolbar = (options & ARROW_TOOLBAR) != 0;
    const uint32_t direction = options & (ARROW_UP | ARROW_DOWN | ARROW_LEFT | ARROW_RIGHT);
    // Slots 6 and 7 remain for ARROW_RIGHT and for any options that do not hold exactly one
    // direction, as the tests below compare for equality.
    int background = 6;
    int glyph = 7;
    int frame = state;
    if (toolbar) {
        background = (options & ARROW_LEFT) != 0 ? 8 : (options & ARROW_RIGHT) != 0 ? 9 : 0;
        glyph = 10;
        // Slot 10 holds its glyphs in groups of four states: left starts at 8, right at 12, the
        // rest at 0. A left arrow under the pointer takes frame 8 + 1 = 9.
        frame = ((options & ARROW_LEFT) != 0 ? 8 : (options & ARROW_RIGHT) != 0 ? 12 : 0) + state;
    } else if (direction == ARROW_DOWN) {
        background = 0;
        glyph = 1;
    } else if (direction == ARROW_LEFT) {
        background = 4;
        glyph = 5;
    } else if (direction == ARROW_UP) {
        background = 2;
        glyph = 3;
    }
    FXImage* back = skinImage(background, toolbar ? 12 : 28);
    FXImage* mark = skinImage(glyph, 8);

    const int32_t w = getWidth();
    const int32_t h = getHeight();
    FXImage* composed = nullptr;
    FXPaintDevice* device = nullptr;
    FXDC* target = dc;
    // A device with neither capability gets the button composed in an alpha image first, then
    // blended in one step. The sizes are at least 1, so an empty button still gives a usable
    // image.
    if (!dc->hasCapability(5) && !dc->hasCapability(3)) {
        composed = new FXImage(getApp(), nullptr, IMAGE_ALPHA, std::max(w, 1), std::max(h, 1));
        composed->create();
        device = FXPaintDevice::beginDrawable(composed);
        target = device;
    }
    // The backgrounds' see-through corners show the button's back colour.
    target->setBackground(getBackColor());
    // The four states lie one below the other: in a picture 88 high each takes 22, and the pressed
    // one starts at 44.
    const int32_t quarter = back->getHeight() / 4;
    fxdrawSkinImage(target, FXRectangle{0, 0, S(w), S(h)}, back,
                    FXRectangle{0, S(state * quarter), S(back->getWidth()), S(quarter)}, SKIN_ALL);
    const int32_t frames = glyph == 10 ? 16 : 4;
    const int32_t gw = mark->getWidth();
    const int32_t gh = mark->getHeight() / frames;
    // The frame's offset is counted in glyph heights: a picture 160 high with 16 frames has gh =
    // 10, and frame 9 starts at 90.
    target->drawImagePart(FXRectangle{S((w - gw) / 2), S((h - gh) / 2), S(gw), S(gh)}, mark, 0,
                          frame * gh);
    if (composed != nullptr) {
        // Drawing into the image has to end before it is read, and it is deleted only after the
        // blend. Its origin is the button's own, so the rectangle serves as both source and
        // destination.
        FXPaintDevice::endAndDelete(device);
        dc->drawImagePartBlended(rectangle, composed, rectangle.x, rectangle.y,
                                 0u | 1u << 8 | 1u << 16 | 255u << 24);
        delete composed;
    }
}

// The class keeps the image until the last button goes, so callers must not delete it. The options
// count only on the call that fills the slot; later calls get the picture as it was made.
FXImage* FXArrowButton::skinImage(int slot, uint32_t options) {
    if (sharedImages_[slot] == nullptr) {
        sharedImages_[slot] = new FXPNGImage(getApp(), fxArrowButtonArt[slot].data, options, 1, 1);
        sharedImages_[slot]->create();
    }
    return sharedImages_[slot];
}
