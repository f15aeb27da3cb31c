/*
 * Implements a push, toolbar or link button: input events become changes of state_, and a
 * completed press becomes a command to the target. Mouse and key handlers go through press, which
 * takes the button down, and finish, which releases it and sends the command if it was still down
 * or engaged. Losing the grab calls release alone, so nothing is sent. The painting code reads the
 * same state_, either as a frame number in a shared image strip or as hand-drawn borders. The
 * strips are loaded on first use and freed when the last created button is destroyed.
 */
#include "toolkit/layout/fx_button.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/window/fx_skin_paint.h"

extern const uint8_t fxPushStripPng[];
extern const uint32_t fxPushStripPngSize;
extern const uint8_t fxToolStripPng[];
extern const uint32_t fxToolStripPngSize;

namespace {

const FXMapEntry FXButtonMap[] = {
    FXMAPFUNC(SEL_UPDATE, 0, FXButton::onUpdate),
    FXMAPFUNC(SEL_ENTER, 0, FXButton::onEnter),
    FXMAPFUNC(SEL_LEAVE, 0, FXButton::onLeave),
    FXMAPFUNC(SEL_FOCUS_IN, 0, FXButton::onFocusIn),
    FXMAPFUNC(SEL_FOCUS_OUT, 0, FXButton::onFocusOut),
    FXMAPFUNC(SEL_UNGRABBED, 0, FXButton::onUngrabbed),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXButton::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXButton::onLeftBtnRelease),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXButton::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXButton::onKeyRelease),
    FXMAPFUNC(SEL_KEY_PRESS, ID_HOTKEY, FXButton::onHotKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, ID_HOTKEY, FXButton::onHotKeyRelease),
    FXMAPFUNC(SEL_COMMAND, ID_CHECK, FXButton::onCheck),
    FXMAPFUNC(SEL_COMMAND, ID_UNCHECK, FXButton::onUncheck),
    FXMAPFUNC(SEL_COMMAND, ID_SETVALUE, FXButton::onCmdSetValue),
    FXMAPFUNC(SEL_COMMAND, ID_SETINTVALUE, FXButton::onCmdSetIntValue),
    FXMAPFUNC(SEL_COMMAND, ID_GETINTVALUE, FXButton::onCmdGetIntValue),
};

// Modifier bits of a key event that keep it from pressing a button (Control and Alt).
constexpr uint32_t kNoPressState = KEY_CONTROL_MASK | KEY_ALT_MASK;

// Number of buttons that are created at this moment, not of button objects; the two strips below
// live until it falls back to 0.
int32_t gButtons = 0;
FXImage* gPushStrip = nullptr;
FXImage* gToolStrip = nullptr;

void ReleaseStrips(FXApp* app) {
    if (app == nullptr) {
        return;
    }
    app->deleteResource(gPushStrip);
    app->deleteResource(gToolStrip);
    gPushStrip = nullptr;
    gToolStrip = nullptr;
}

}  // namespace

FXIMPLEMENT(FXButton, FXLabel, FXButtonMap, ARRAYNUMBER(FXButtonMap))

bool fxbuttonkey(uint32_t code) {
    return code == 0x20 || code == 0xFF0D || code == 0x7F80 || code == 0x7F8D;
}

FXImage* FXButtonStrips::get(FXApp* app, bool tool) {
    // A reference to the global, so that the image loaded below is kept for later calls. Without
    // an application nothing is loaded, and a load that gave null is tried again by the next call.
    FXImage*& strip = tool ? gToolStrip : gPushStrip;
    if (strip == nullptr && app != nullptr) {
        strip = tool ? app->getImageByData(fxToolStripPng, fxToolStripPngSize,
                                           IMAGE_ALPHA | IMAGE_OPAQUE_BLEND)
                     : app->getImageByData(fxPushStripPng, fxPushStripPngSize,
                                           IMAGE_ALPHA | IMAGE_OPAQUE_BLEND);
        fxcreatepart(strip);
    }
    return strip;
}

int32_t FXButtonStrips::count() {
    return gButtons;
}

FXButton::FXButton() {
    setFlags(FLAG_KEEPS_RETURN | FLAG_BUFFERED);
}

FXButton::FXButton(FXWindow* parent, const FXString& text, FXIcon* icon, FXObject* target,
                   uint32_t message, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                   int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXLabel(parent, text, icon, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    setTarget(target);
    setSelector(message);
    setFlags(FLAG_KEEPS_RETURN | FLAG_BUFFERED);
    if ((options & BUTTON_DEFAULT) != 0) {
        setFlags(FLAG_DEFAULT);
    }
    // BUTTON_INITIAL makes the button the default at once; BUTTON_DEFAULT only sets the flag here
    // and leaves the rest to create or setFocus.
    if ((options & BUTTON_INITIAL) != 0) {
        FXWindow::setDefault(DEFAULT_ON);
        setFlags(FLAG_DEFAULT);
    }
    if ((options & BUTTON_LINK) != 0) {
        setBackColor(0xFFFFFFFF);
    }
}

// Must run while the object is still an FXButton: a base destructor no longer reaches this class's
// destroy, and gButtons would stay one too high. A button destroyed earlier is not counted twice,
// since destroy looks at isCreated first.
FXButton::~FXButton() {
    FXButton::destroy();
}

void FXButton::create() {
    const bool was = isCreated();
    FXLabel::create();
    if (!was && isCreated()) {
        ++gButtons;
    }
    if ((getOptions() & BUTTON_DEFAULT) != 0) {
        FXWindow::setDefault(DEFAULT_ON);
    }
}

void FXButton::destroy() {
    const bool was = isCreated();
    FXApp* app = getApp();
    FXLabel::destroy();
    if (was && !isCreated() && --gButtons == 0) {
        ReleaseStrips(app);
    }
}

void FXButton::setState(uint8_t state) {
    if (state == state_) {
        return;
    }
    state_ = state;
    update();
}

void FXButton::setButtonStyle(uint32_t style) {
    restyle(BUTTON_STYLE_MASK, style, false);
}

bool FXButton::canFocus() const {
    return (getOptions() & BUTTON_TOOLBAR) == 0;
}

void FXButton::setFocus() {
    FXLabel::setFocus();
    if ((getOptions() & BUTTON_DEFAULT) != 0) {
        FXWindow::setDefault(DEFAULT_ON);
    }
    update();
}

void FXButton::killFocus() {
    FXLabel::killFocus();
    if ((getOptions() & BUTTON_DEFAULT) != 0) {
        FXWindow::setDefault(DEFAULT_REPAINT);
    }
    update();
}

void FXButton::enable() {
    FXLabel::enable();
    // With BUTTON_AUTOHIDE being enabled and being visible go together: disable hides the button,
    // and enable brings it back and asks for a new layout.
    if ((getOptions() & BUTTON_AUTOHIDE) != 0) {
        show();
        recalc();
    }
}

void FXButton::disable() {
    if ((getOptions() & BUTTON_AUTOHIDE) != 0) {
        hide();
    }
    FXLabel::disable();
}

bool fxhottracking(const FXWindow* widget) {
    FXTheme* theme = widget->getApp() != nullptr ? widget->getApp()->getTheme() : nullptr;
    return theme != nullptr && theme->isHotTracking(0);
}

int32_t fxindicatorsize(const FXWindow* widget, int32_t kind) {
    FXTheme* theme = widget->getApp() != nullptr ? widget->getApp()->getTheme() : nullptr;
    int32_t size = 13;
    if (theme != nullptr && theme->getCheckBoxSize(size, kind)) {
        return size;
    }
    return 13;
}

int32_t fxautoupdate(FXWindow* widget, FXObject* sender, FXSelector selector, void* argument,
                     uint32_t autohide, uint32_t autogray) {
    // A nonzero result means that the update was answered, and the widget is left as it is. The
    // call names FXWindow so that it does not run the widget's own onUpdate, which for a button
    // leads back here.
    if (widget->FXWindow::onUpdate(sender, selector, argument) != 0) {
        return 1;
    }
    if ((widget->getOptions() & autohide) != 0 && widget->shown()) {
        widget->hide();
        widget->recalc();
    }
    if ((widget->getOptions() & autogray) != 0) {
        widget->disable();
    }
    return 1;
}

void FXButton::sendCommand() {
    if (getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector() & 0xFFFF), getUserData());
    }
}

void FXButton::release() {
    clearFlags(FLAG_PRESSED);
    setFlags(FLAG_UPDATE);
    // An engaged button keeps its state through press and release; it takes a setState, as from
    // onUncheck, to end it.
    if (state_ != STATE_ENGAGED) {
        setState(STATE_UP);
    }
}

void FXButton::press() {
    if (state_ != STATE_ENGAGED) {
        setState(STATE_DOWN);
    }
    setFlags(FLAG_PRESSED);
    clearFlags(FLAG_UPDATE);
}

void FXButton::finish(uint8_t before) {
    // before is the state from ahead of this call, which sets state_ to STATE_UP unless the button
    // is engaged. A press dragged off the button arrives here as STATE_UP, set by onLeave, and
    // sends nothing. The command goes last, so the target finds the button already released.
    release();
    if (before == STATE_DOWN || before == STATE_ENGAGED) {
        sendCommand();
    }
}

int32_t FXButton::onUpdate(FXObject* sender, FXSelector selector, void* argument) {
    return fxautoupdate(this, sender, selector, argument, BUTTON_AUTOHIDE, BUTTON_AUTOGRAY);
}

int32_t FXButton::onEnter(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onEnter(sender, selector, argument);
    if (!isEnabled()) {
        return 1;
    }
    // The pointer is back while the press is still held: going down again makes finish send the
    // command after all.
    if ((flags() & FLAG_PRESSED) != 0) {
        if (state_ != STATE_ENGAGED) {
            setState(STATE_DOWN);
        }
    } else if ((getOptions() & BUTTON_LINK) != 0) {
        setLabelState(LABEL_HOVER_UNDERLINE, 0);
        update();
    }
    // The look depends on underCursor() here, so it has to be painted anew even when state_ did
    // not change.
    if (fxhottracking(this) || (getOptions() & BUTTON_TOOLBAR) != 0) {
        update();
    }
    return 1;
}

int32_t FXButton::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onLeave(sender, selector, argument);
    if (!isEnabled()) {
        return 1;
    }
    if ((flags() & FLAG_PRESSED) != 0) {
        if (state_ != STATE_ENGAGED) {
            setState(STATE_UP);
        }
    } else if ((getOptions() & BUTTON_LINK) != 0) {
        setLabelState(0, LABEL_HOVER_UNDERLINE);
        update();
    }
    if (fxhottracking(this) || (getOptions() & BUTTON_TOOLBAR) != 0) {
        update();
    }
    return 1;
}

int32_t FXButton::onFocusIn(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onFocusIn(sender, selector, argument);
    if (fxhottracking(this)) {
        update();
    }
    return 1;
}

int32_t FXButton::onFocusOut(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onFocusOut(sender, selector, argument);
    if (fxhottracking(this)) {
        update();
    }
    return 1;
}

int32_t FXButton::onUngrabbed(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onUngrabbed(sender, selector, argument);
    release();
    return 1;
}

int32_t FXButton::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    return fxbuttonpress(this, argument, [this] { press(); });
}

int32_t FXButton::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    // Kept before the helper runs: an ungrab on the way would reach onUngrabbed, whose release
    // wipes out STATE_DOWN.
    const uint8_t before = state_;
    return fxbuttonrelease(this, argument, [this, before] { finish(before); });
}

int32_t FXButton::onKeyPress(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    clearFlags(FLAG_TIP);
    if (!isEnabled() || (event->state & kNoPressState) != 0 || !fxbuttonkey(event->code)) {
        return 0;
    }
    // Key repeat sends further presses while the key is down; they are taken but do nothing.
    if ((flags() & FLAG_PRESSED) != 0) {
        return 1;
    }
    if (fxtargettakes(this, SEL_KEY_PRESS, argument)) {
        return 1;
    }
    press();
    return 1;
}

int32_t FXButton::onKeyRelease(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    // Taken before the target is asked, as its handler may change the state.
    const uint8_t before = state_;
    clearFlags(FLAG_TIP);
    if (!isEnabled() || (event->state & kNoPressState) != 0 || !fxbuttonkey(event->code)) {
        return 0;
    }
    if ((flags() & FLAG_PRESSED) == 0) {
        return 1;
    }
    if (fxtargettakes(this, SEL_KEY_RELEASE, argument)) {
        return 1;
    }
    finish(before);
    return 1;
}

int32_t FXButton::onHotKeyPress(FXObject*, FXSelector, void*) {
    clearFlags(FLAG_TIP);
    // The command goes out on the press itself, without press(): state_ and FLAG_PRESSED stay as
    // they are. A button already held by the mouse or a key sends nothing here, since its finish
    // is still to come.
    if (isEnabled() && (flags() & FLAG_PRESSED) == 0) {
        sendCommand();
    }
    return 1;
}

int32_t FXButton::onHotKeyRelease(FXObject*, FXSelector, void*) {
    if (isEnabled() && (flags() & FLAG_PRESSED) != 0) {
        release();
    }
    return 1;
}

int32_t FXButton::onCheck(FXObject*, FXSelector, void*) {
    setState(STATE_ENGAGED);
    return 1;
}

int32_t FXButton::onUncheck(FXObject*, FXSelector, void*) {
    setState(STATE_UP);
    return 1;
}

int32_t FXButton::onCmdSetValue(FXObject*, FXSelector, void* argument) {
    // The pointer itself carries the value, cut to 8 bits (258 becomes 2); onCmdSetIntValue gets
    // the address of an int32_t instead.
    setState(static_cast<uint8_t>(reinterpret_cast<uintptr_t>(argument)));
    return 1;
}

int32_t FXButton::onCmdSetIntValue(FXObject*, FXSelector, void* argument) {
    setState(static_cast<uint8_t>(*static_cast<int32_t*>(argument)));
    return 1;
}

int32_t FXButton::onCmdGetIntValue(FXObject*, FXSelector, void* argument) {
    *static_cast<int32_t*>(argument) = state_;
    return 1;
}

// Chooses the row of the strip: 0 at rest, 1 under the pointer, 2 down or engaged, 3 disabled, 4
// with focus or as default; -1 means no frame. The first match wins, so a disabled engaged button
// gives 2 and a focused one under the pointer gives 1. Toolbar buttons use only 1, 2 and -1 and
// lie flat at rest.
int32_t FXButton::skinFrame(bool& tool) const {
    tool = (getOptions() & BUTTON_TOOLBAR) != 0;
    if (tool) {
        if (state_ != STATE_UP) {
            return 2;
        }
        return isEnabled() && underCursor() ? 1 : -1;
    }
    if ((getOptions() & FRAME_MASK) == 0) {
        return -1;
    }
    if (state_ != STATE_UP) {
        return 2;
    }
    if (!isEnabled()) {
        return 3;
    }
    if (underCursor()) {
        return 1;
    }
    FXWindow* shell = getShell();
    if (getApp() == nullptr || shell != getApp()->core()->getFocusWindow()) {
        return 0;
    }
    if (hasFocus()) {
        return 4;
    }
    if (isDefault()) {
        // The window with the focus takes Return itself (every button does): no default look.
        FXWindow* focused = shell;
        while (focused->getFocusChild() != nullptr) {
            focused = focused->getFocusChild();
        }
        // The default button gives up row 4 when the innermost focused window has
        // FLAG_KEEPS_RETURN, such as another button. If that window lacks the flag, or the shell
        // has no focus child, it keeps 4.
        return focused != shell && (focused->flags() & FLAG_KEEPS_RETURN) != 0 ? 0 : 4;
    }
    return 0;
}

void FXButton::drawIconAndCaption(FXDC* dc, const FXRectangle& rectangle, bool shaded) {
    drawIconAt(dc, ix_, iy_, isEnabled(), shaded);
    // A disabled push button's caption: the shadow copy straight over the hilite one.
    drawIndicatorCaption(dc, rectangle, 0);
}

void FXButton::draw(FXDC* dc, const FXRectangle& rectangle) {
    bool tool = false;
    const int32_t frame = skinFrame(tool);
    FXImage* strip = frame >= 0 ? FXButtonStrips::get(getApp(), tool) : nullptr;
    dc->setBackground(getBackColor());
    if (strip != nullptr) {
        const int32_t frames = tool ? FXButtonStrips::kToolFrames : FXButtonStrips::kPushFrames;
        // The frames are stacked from top to bottom with equal heights: in a strip 110 high with 5
        // frames each is 22 high, and frame 3 starts at 66. skinFrame goes up to 4 for push
        // buttons and 2 for tool buttons, so the strips need at least 5 and 3 frames.
        const int32_t height = strip->getHeight() / frames;
        const uint32_t flags = isWindowless() && dc->hasCapability(3) ? 127 : 63;
        fxdrawSkinImage(
            dc,
            FXRectangle{0, 0, static_cast<int16_t>(getWidth()), static_cast<int16_t>(getHeight())},
            strip,
            FXRectangle{0, static_cast<int16_t>(frame * height),
                        static_cast<int16_t>(strip->getWidth()), static_cast<int16_t>(height)},
            flags);
    } else if ((getOptions() & BUTTON_LINK) != 0 || !isWindowless()) {
        // A windowless button without a strip paints no background unless it is a link, so what
        // lies behind it stays visible.
        dc->setForeground(getBackColor());
        dc->fillRectangle(0, 0, getWidth(), getHeight());
    }
    drawIconAndCaption(dc, rectangle, (flags() & FLAG_ACTIVE) != 0 || underCursor());
}

void FXButton::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    const int32_t w = border_;
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    const bool enabled = isEnabled();
    const auto fill = [&](FXColor colour, int32_t x, int32_t y, int32_t fw, int32_t fh) {
        dc->setForeground(colour);
        dc->fillRectangle(x, y, fw, fh);
    };
    const bool doubled = (getOptions() & 0x4000) != 0;
    const auto sunken = [&](int32_t x, int32_t y, int32_t sw, int32_t sh) {
        if (doubled) {
            drawDoubleSunkenRectangle(dc, x, y, sw, sh);
        } else {
            drawSunkenRectangle(dc, x, y, sw, sh);
        }
    };
    const auto raised = [&](int32_t x, int32_t y, int32_t rw, int32_t rh) {
        if (doubled) {
            drawDoubleRaisedRectangle(dc, x, y, rw, rh);
        } else {
            drawRaisedRectangle(dc, x, y, rw, rh);
        }
    };
    const FXColor face = enabled && state_ == STATE_ENGAGED ? getHiliteColor() : getBackColor();
    if ((getOptions() & 0x3000) == 0) {
        fill(face, 0, 0, width, height);
    } else if ((getOptions() & BUTTON_TOOLBAR) != 0) {
        // A toolbar button has an edge only under the pointer or when engaged. STATE_DOWN with the
        // pointer elsewhere falls through to the flat fill, as does a disabled button.
        if (enabled && underCursor() && state_ == STATE_UP) {
            fill(getBackColor(), w, w, width - 2 * w, height - 2 * w);
            raised(0, 0, width, height);
        } else if (enabled && underCursor() && state_ == STATE_DOWN) {
            fill(getBackColor(), w, w, width - 2 * w, height - 2 * w);
            sunken(0, 0, width, height);
        } else if (enabled && state_ == STATE_ENGAGED) {
            fill(getHiliteColor(), w, w, width - 2 * w, height - 2 * w);
            sunken(0, 0, width, height);
        } else {
            fill(getBackColor(), 0, 0, width, height);
        }
    } else if (isDefault()) {
        // One pixel is left for the outline. With w 2 and width 80 the raised edge covers x 1 to
        // 79 and the face 3 to 77; pressed, the edge covers 0 to 78 and the face 2 to 76, so the
        // picture moves by one pixel.
        if (enabled && state_ != STATE_UP) {
            fill(face, w, w, width - 2 * w - 1, height - 2 * w - 1);
            sunken(0, 0, width - 1, height - 1);
        } else {
            fill(getBackColor(), w + 1, w + 1, width - 2 * w - 1, height - 2 * w - 1);
            raised(1, 1, width - 1, height - 1);
        }
        // Drawn last, as it covers the outermost pixels of the edge painted before.
        drawBorderRectangle(dc, 0, 0, width, height);
    } else if (enabled && state_ != STATE_UP) {
        fill(face, w, w, width - 2 * w, height - 2 * w);
        sunken(0, 0, width, height);
    } else {
        fill(getBackColor(), w, w, width - 2 * w, height - 2 * w);
        raised(0, 0, width, height);
    }
    dc->setBackground(getBackColor());
    drawIconAndCaption(dc, rectangle, (flags() & FLAG_ACTIVE) != 0 || underCursor());
}
