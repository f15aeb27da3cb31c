/*
 * Draws a well that shows one colour as two triangles, blended over white and over black so that
 * transparency can be seen, and lets the user pick, copy and edit it. Pointer and key releases
 * become click, double-click and command messages that the well sends to itself, and their
 * handlers pass them to the target through notify before doing any built-in action. A single click
 * offers the colour as the selection, and a double click runs a colour dialog whose messages come
 * back to the well under their own id. The stored colour and its two blended shades must change
 * together, which setRGBA ensures before asking for a repaint.
 */
#include "toolkit/widgets/fx_color_well.h"

#include <cstring>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_input_steps.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_query_answer.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/widgets/fx_color_dialog.h"
#include "toolkit/window/fx_top_window.h"

namespace {

// The id separates messages of the same type: SEL_CHANGED and SEL_COMMAND with id 0 are the well's
// own notices, while the same types with ID_COLORDIALOG come from the dialog opened in
// onDoubleClicked.
const FXMapEntry FXColorWellMap[] = {
    FXMAPFUNC(SEL_MOTION, 0, FXColorWell::onMotion),
    FXMAPFUNC(SEL_FOCUS_IN, 0, FXColorWell::onFocusIn),
    FXMAPFUNC(SEL_FOCUS_OUT, 0, FXColorWell::onFocusOut),
    FXMAPFUNC(SEL_SELECTION_GAINED, 0, FXColorWell::onSelectionGained),
    FXMAPFUNC(SEL_SELECTION_LOST, 0, FXColorWell::onSelectionLost),
    FXMAPFUNC(SEL_SELECTION_REQUEST, 0, FXColorWell::onSelectionRequest),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXColorWell::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXColorWell::onLeftBtnRelease),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_PRESS, 0, FXColorWell::onMiddleBtnPress),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_RELEASE, 0, FXColorWell::onMiddleBtnRelease),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXColorWell::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXColorWell::onKeyRelease),
    FXMAPFUNC(SEL_UNGRABBED, 0, FXColorWell::onUngrabbed),
    FXMAPFUNC(SEL_CHANGED, 0, FXColorWell::onChanged),
    FXMAPFUNC(SEL_COMMAND, 0, FXColorWell::onCommand),
    FXMAPFUNC(SEL_CLICKED, 0, FXColorWell::onClicked),
    FXMAPFUNC(SEL_DOUBLE_CLICKED, 0, FXColorWell::onDoubleClicked),
    FXMAPFUNC(SEL_TRIPLE_CLICKED, 0, FXColorWell::onTripleClicked),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_TIP, FXColorWell::onQueryTip),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_HELP, FXColorWell::onQueryHelp),
    FXMAPFUNC(SEL_COMMAND, ID_SETVALUE, FXColorWell::onCmdSetValue),
    FXMAPFUNC(SEL_COMMAND, ID_SETINTVALUE, FXColorWell::onCmdSetIntValue),
    FXMAPFUNC(SEL_COMMAND, ID_GETINTVALUE, FXColorWell::onCmdGetIntValue),
    FXMAPFUNC(SEL_CHANGED, ID_COLORDIALOG, FXColorWell::onChgColorDialog),
    FXMAPFUNC(SEL_COMMAND, ID_COLORDIALOG, FXColorWell::onCmdColorDialog),
};

// Window flags of a well: enabled, a drop target, keeps Return to itself.
constexpr uint32_t kWellFlags = FLAG_ENABLED | FLAG_DROPTARGET | FLAG_KEEPS_RETURN;

// The stock cursor over a well.
constexpr uint32_t kWellCursor = 1;

// The built-in string type of every window's selection.
constexpr uint32_t kStringType = 1;

// Where the dialog opens: under the pointer.
constexpr int32_t kDialogPlacement = 3;

// Messages carry a colour by value inside the pointer argument, not as an address. FromArgument is
// the exact inverse, so a handler that uses it must never be sent a pointer to a colour.
void* AsArgument(FXColor color) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(color));
}

FXColor FromArgument(void* argument) {
    return static_cast<FXColor>(reinterpret_cast<uintptr_t>(argument));
}

// Mixes one channel with the backdrop by alpha, all in 0 to 255. Adding 127 before the division
// rounds to nearest instead of down. With c = 200 and a = 128, a white backdrop gives (25600 +
// 32385 + 127) / 255 = 227 and a black one gives (25600 + 127) / 255 = 100.
uint32_t BlendChannel(uint32_t c, uint32_t a, uint32_t under) {
    return (c * a + under * (255 - a) + 127) / 255;
}

// The backdrop is a grey level used for all three channels, and the result is opaque. A fully
// opaque colour comes back unchanged, so both triangles then look the same.
FXColor Blend(FXColor color, uint32_t under) {
    const uint32_t a = fxalphaval(color);
    return fxrgba(BlendChannel(fxredval(color), a, under),
                  BlendChannel(fxgreenval(color), a, under),
                  BlendChannel(fxblueval(color), a, under), 255);
}

// Narrows a coordinate explicitly for the point arrays in drawDefault; values outside the 16-bit
// range are not preserved.
int16_t S(int32_t v) {
    return static_cast<int16_t>(v);
}

}  // namespace

FXIMPLEMENT(FXColorWell, FXFrame, FXColorWellMap, ARRAYNUMBER(FXColorWellMap))

uint32_t FXColorWell::colorType_ = 0;
// Both types are shared by all wells, and 0 means not registered. The code that offers or answers
// the colour type tests for 0 first.
uint32_t FXColorWell::textType_ = 0;

FXColor FXColorWell::blendOverWhite(FXColor color) {
    return Blend(color, 255);
}

FXColor FXColorWell::blendOverBlack(FXColor color) {
    return Blend(color, 0);
}

// Sets the flags but computes no shades; load reads those from the stream along with the colour.
FXColorWell::FXColorWell() {
    setFlags(kWellFlags);
}

FXColorWell::FXColorWell(FXComposite* parent, FXColor color, FXObject* target, uint32_t message,
                         uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                         int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXFrame(parent, options, x, y, w, h, padleft, padright, padtop, padbottom), rgba_(color) {
    setFlags(kWellFlags);
    setTarget(target);
    setSelector(message);
    // The shades derive from rgba_, so this has to follow its initialisation; setRGBA is not used
    // here and would return early for an equal colour.
    setWellColors();
    if (FXCursor* cursor = getApp()->getDefaultCursor(kWellCursor)) {
        setDefaultCursor(cursor);
    }
}

FXColorWell::~FXColorWell() = default;

void FXColorWell::setWellColors() {
    wellColor_[0] = blendOverWhite(rgba_);
    wellColor_[1] = blendOverBlack(rgba_);
}

// Changes the colour without telling the target; callers that want a notice send it themselves.
void FXColorWell::setRGBA(FXColor color) {
    if (isOpaqueOnly()) {
        // Forces the alpha byte to full, so 0x80112233 becomes 0xFF112233. This comes before the
        // comparison so that a colour differing only in alpha counts as no change in an
        // opaque-only well.
        color |= 0xFF000000u;
    }
    if (color == rgba_) {
        return;
    }
    rgba_ = color;
    setWellColors();
    update();
}

void FXColorWell::setOpaqueOnly(bool only) {
    if (only) {
        // The option must be set before setRGBA runs, because setRGBA consults it to force the
        // current colour opaque. Clearing the option later does not bring the earlier alpha back.
        setOptions(getOptions() | COLORWELL_OPAQUEONLY);
        setRGBA(rgba_);
    } else {
        setOptions(getOptions() & ~COLORWELL_OPAQUEONLY);
    }
}

// Returns the target's answer, or 0 when there is no target. The click handlers read nonzero as
// "taken" and skip their built-in action.
int32_t FXColorWell::notify(uint32_t type, FXColor color) {
    if (getTarget() == nullptr) {
        return 0;
    }
    return getTarget()->handle(this, FXSEL(type, getSelector()), AsArgument(color));
}

// The shades are stored beside the colour, so load need not recompute them. Both methods must keep
// the same field order, base class first, or the stream is misread.
void FXColorWell::save(FXStream& store) const {
    FXFrame::save(store);
    store << wellColor_[0] << wellColor_[1] << rgba_ << tip_ << help_;
}

void FXColorWell::load(FXStream& store) {
    FXFrame::load(store);
    store >> wellColor_[0] >> wellColor_[1] >> rgba_ >> tip_ >> help_;
}

// Registering a name again answers the type it has already, so every create asks: the types
// then always belong to the application the well runs in.
void FXColorWell::create() {
    FXFrame::create();
    colorType_ = getApp()->core()->registerDragType(FXWindow::colorType());
    textType_ = getApp()->core()->registerDragType(FXWindow::textType());
}

void FXColorWell::detach() {
    FXFrame::detach();
    colorType_ = 0;
    textType_ = 0;
}

// Without padding this gives 19: a 3-pixel band on each side for the focus and selection marks,
// around a 13-pixel sunken frame.
int32_t FXColorWell::getDefaultWidth() {
    return padleft_ + padright_ + 19;
}

int32_t FXColorWell::getDefaultHeight(int32_t) {
    return padtop_ + padbottom_ + 19;
}

// ---- Painting ----

void FXColorWell::drawDefault(FXDC* dc, const FXRectangle&) {
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    const int32_t pl = padleft_;
    const int32_t pr = padright_;
    const int32_t pt = padtop_;
    const int32_t pb = padbottom_;
    // Paints just the band around the sunken frame, as four strips that do not overlap. A
    // windowless well skips this and leaves what lies beneath in the band.
    if (!isWindowless()) {
        dc->setForeground(getBackColor());
        dc->fillRectangle(0, 0, w, pt + 3);
        dc->fillRectangle(0, pt + 3, pl + 3, h - pt - pb - 6);
        dc->fillRectangle(w - pr - 3, pt + 3, pr + 3, h - pt - pb - 6);
        dc->fillRectangle(0, h - pb - 3, w, pb + 3);
    }
    // The selection outline lies inside the band, so it must be drawn after the strips, which
    // would otherwise cover it.
    if (hasSelection()) {
        dc->setForeground(getBorderColor());
        dc->drawRectangle(pl + 1, pt + 1, w - pl - pr - 3, h - pt - pb - 3);
    }
    // The triangles share the diagonal from bottom left to top right: the upper left half is over
    // white, the lower right over black. In a 19 by 19 well without padding, the corners lie at 5
    // and 14.
    const FXPoint overWhite[3] = {
        {S(pl + 5), S(pt + 5)}, {S(pl + 5), S(h - pb - 5)}, {S(w - pr - 5), S(pt + 5)}};
    const FXPoint overBlack[3] = {
        {S(pl + 5), S(h - pb - 5)}, {S(w - pr - 5), S(h - pb - 5)}, {S(w - pr - 5), S(pt + 5)}};
    dc->setForeground(wellColor_[0]);
    dc->fillPolygon(overWhite, 3);
    dc->setForeground(wellColor_[1]);
    dc->fillPolygon(overBlack, 3);
    drawDoubleSunkenRectangle(dc, pl + 3, pt + 3, w - pl - pr - 6, h - pt - pb - 6);
    if (hasFocus()) {
        drawFocusRectangle(dc, pl, pt, w - pl - pr, h - pt - pb);
    }
}

// ---- Focus and selection ----

int32_t FXColorWell::onMotion(FXObject*, FXSelector, void*) {
    return 0;
}

int32_t FXColorWell::onFocusIn(FXObject* sender, FXSelector selector, void* argument) {
    FXFrame::onFocusIn(sender, selector, argument);
    update();
    return 1;
}

int32_t FXColorWell::onFocusOut(FXObject* sender, FXSelector selector, void* argument) {
    FXFrame::onFocusOut(sender, selector, argument);
    update();
    return 1;
}

// The repaint is needed because drawDefault outlines the well while it holds the selection.
int32_t FXColorWell::onSelectionGained(FXObject* sender, FXSelector selector, void* argument) {
    FXFrame::onForwardAnswered(sender, selector, argument);
    update();
    return 1;
}

int32_t FXColorWell::onSelectionLost(FXObject* sender, FXSelector selector, void* argument) {
    FXFrame::onForwardAnswered(sender, selector, argument);
    update();
    return 1;
}

// The target may supply the data itself; otherwise the well answers for the two types it
// offered: the colour as four 16-bit channels (red, green, blue, alpha) and the colour's text.
int32_t FXColorWell::onSelectionRequest(FXObject* sender, FXSelector selector, void* argument) {
    if (FXFrame::onForward(sender, selector, argument) != 0) {
        return 1;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    if (event == nullptr) {
        return 0;
    }
    if (colorType_ != 0 && event->target == colorType_) {
        // Multiplying by 257 spreads 8 bits over the full 16-bit range: 0 stays 0, 128 becomes
        // 32896 and 255 becomes 65535.
        const uint16_t channels[4] = {static_cast<uint16_t>(fxredval(rgba_) * 257),
                                      static_cast<uint16_t>(fxgreenval(rgba_) * 257),
                                      static_cast<uint16_t>(fxblueval(rgba_) * 257),
                                      static_cast<uint16_t>(fxalphaval(rgba_) * 257)};
        // The channels are copied to the heap in the machine's byte order, because the local array
        // ends with this call. The buffer goes to setDNDData and is not freed here.
        auto* data = new uint8_t[sizeof(channels)];
        std::memcpy(data, channels, sizeof(channels));
        return setDNDData(0, colorType_, data, sizeof(channels)) ? 1 : 0;
    }
    if (event->target == kStringType) {
        return setDNDString(0, kStringType, fxformatColor(rgba_)) ? 1 : 0;
    }
    return 0;
}

// ---- Pointer and keys ----

int32_t FXColorWell::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    // Clears the flag that onQueryTip passes along when it answers a tip query.
    clearFlags(FLAG_TIP);
    (void)handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    if (!isEnabled()) {
        return 1;
    }
    grab();
    // On a first press that the target does not take, FLAG_UPDATE stays off while the button is
    // held. Release and loss of the grab both turn it on again.
    if (!fxtargettakes(this, SEL_LEFT_BUTTON_PRESS, argument) &&
        static_cast<const FXEvent*>(argument)->click_count == 1) {
        clearFlags(FLAG_UPDATE);
    }
    return 1;
}

int32_t FXColorWell::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 1;
    }
    ungrab();
    // Restored before the target is asked, so the flag comes back even when the target takes the
    // release and the method returns early.
    setFlags(FLAG_UPDATE);
    if (fxtargettakes(this, SEL_LEFT_BUTTON_RELEASE, argument)) {
        return 1;
    }
    const auto* event = static_cast<const FXEvent*>(argument);
    // A double click arrives as two releases, so the target sees the single-click messages first
    // and the double-click message after them. Counts above three send nothing.
    switch (event->click_count) {
        case 1:
            (void)handle(this, FXSEL(SEL_CLICKED, 0), AsArgument(rgba_));
            // A press that turned into a drag still counts as a click, but does not issue the
            // command.
            if (!event->moved) {
                (void)handle(this, FXSEL(SEL_COMMAND, 0), AsArgument(rgba_));
            }
            break;
        case 2:
            (void)handle(this, FXSEL(SEL_DOUBLE_CLICKED, 0), AsArgument(rgba_));
            break;
        case 3:
            (void)handle(this, FXSEL(SEL_TRIPLE_CLICKED, 0), AsArgument(rgba_));
            break;
        default:
            break;
    }
    return 1;
}

int32_t FXColorWell::onMiddleBtnPress(FXObject*, FXSelector, void* argument) {
    clearFlags(FLAG_TIP);
    (void)handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    if (!isEnabled()) {
        return 0;
    }
    grab();
    (void)fxtargettakes(this, SEL_MIDDLE_BUTTON_PRESS, argument);
    return 1;
}

int32_t FXColorWell::onMiddleBtnRelease(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    ungrab();
    return fxtargettakes(this, SEL_MIDDLE_BUTTON_RELEASE, argument) ? 1 : 0;
}

// Space, Return and keypad Enter are the keys the well acts on. The action itself waits for
// onKeyRelease; the press merely supplies a step that clears FLAG_UPDATE.
int32_t FXColorWell::onKeyPress(FXObject*, FXSelector, void* argument) {
    const uint32_t code = static_cast<const FXEvent*>(argument)->code;
    return fxkey(this, SEL_KEY_PRESS, argument, false,
                 code == KEY_space || code == KEY_Return || code == KEY_KP_Enter,
                 [this] { clearFlags(FLAG_UPDATE); });
}

int32_t FXColorWell::onKeyRelease(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    setFlags(FLAG_UPDATE);
    if (fxtargettakes(this, SEL_KEY_RELEASE, argument)) {
        return 1;
    }
    const uint32_t code = static_cast<const FXEvent*>(argument)->code;
    // Space acts like a single click without movement, while Return and keypad Enter act like a
    // double click and so can open the dialog.
    if (code == KEY_space) {
        (void)handle(this, FXSEL(SEL_CLICKED, 0), AsArgument(rgba_));
        (void)handle(this, FXSEL(SEL_COMMAND, 0), AsArgument(rgba_));
        return 1;
    }
    if (code == KEY_Return || code == KEY_KP_Enter) {
        (void)handle(this, FXSEL(SEL_DOUBLE_CLICKED, 0), AsArgument(rgba_));
        return 1;
    }
    return 0;
}

// Covers a grab that ends without a button release, which would otherwise leave FLAG_UPDATE
// cleared by the press.
int32_t FXColorWell::onUngrabbed(FXObject* sender, FXSelector selector, void* argument) {
    FXFrame::onUngrabbed(sender, selector, argument);
    setFlags(FLAG_UPDATE);
    return 1;
}

// ---- Notifications ----

int32_t FXColorWell::onChanged(FXObject*, FXSelector, void* argument) {
    const FXColor color = FromArgument(argument);
    // An unchanged colour sends no notice. The notice carries rgba_ rather than the argument,
    // since setRGBA may have forced the alpha.
    if (color != rgba_) {
        setRGBA(color);
        (void)notify(SEL_CHANGED, rgba_);
    }
    return 1;
}

int32_t FXColorWell::onCommand(FXObject*, FXSelector, void*) {
    return notify(SEL_COMMAND, rgba_);
}

// Unless the target takes the click, the well offers its colour as the selection.
int32_t FXColorWell::onClicked(FXObject*, FXSelector, void*) {
    if (notify(SEL_CLICKED, rgba_) != 0) {
        return 1;
    }
    // The string type comes first, so a count of 1 leaves out the colour type while it is
    // unregistered. A well that already holds the selection does not acquire it again.
    if (!hasSelection()) {
        const uint32_t types[2] = {kStringType, colorType_};
        (void)acquireSelection(types, colorType_ != 0 ? 2 : 1);
    }
    return 1;
}

int32_t FXColorWell::onDoubleClicked(FXObject*, FXSelector, void*) {
    if (notify(SEL_DOUBLE_CLICKED, rgba_) != 0) {
        return 1;
    }
    if ((getOptions() & COLORWELL_NODIALOG) != 0) {
        return 1;
    }
    auto* dialog = new FXColorDialog(this, FXColorDialog::defaultTitle(), 0);
    // With the well as target and ID_COLORDIALOG as message, the dialog's changes reach
    // onChgColorDialog and onCmdColorDialog while execute is still running. The starting colour is
    // therefore kept in a local, since rgba_ may change before execute returns.
    dialog->setTarget(this);
    dialog->setSelector(ID_COLORDIALOG);
    const FXColor old = rgba_;
    dialog->setRGBA(old);
    dialog->setOpaqueOnly(isOpaqueOnly());
    if (dialog->execute(kDialogPlacement) == 0) {
        // Cancelled: the live changes are taken back, and the target hears of it.
        (void)handle(this, FXSEL(SEL_CHANGED, 0), AsArgument(old));
        (void)handle(this, FXSEL(SEL_COMMAND, 0), AsArgument(old));
    }
    dialog->destroy();
    delete dialog;
    return 1;
}

int32_t FXColorWell::onTripleClicked(FXObject*, FXSelector, void*) {
    return notify(SEL_TRIPLE_CLICKED, rgba_);
}

int32_t FXColorWell::onQueryTip(FXObject* sender, FXSelector, void*) {
    return fxanswerquery(this, sender, tip_, FLAG_TIP);
}

int32_t FXColorWell::onQueryHelp(FXObject* sender, FXSelector, void*) {
    return fxanswerquery(this, sender, help_, FLAG_HELP);
}

// Takes the colour by value from the argument, whereas the integer variants below read and write
// it through a pointer. Neither setter notifies the target.
int32_t FXColorWell::onCmdSetValue(FXObject*, FXSelector, void* argument) {
    setRGBA(FromArgument(argument));
    return 1;
}

int32_t FXColorWell::onCmdSetIntValue(FXObject*, FXSelector, void* argument) {
    setRGBA(*static_cast<const FXColor*>(argument));
    return 1;
}

int32_t FXColorWell::onCmdGetIntValue(FXObject*, FXSelector, void* argument) {
    *static_cast<FXColor*>(argument) = rgba_;
    return 1;
}

// Follows the dialog's changes live and keeps FLAG_UPDATE off meanwhile; onCmdColorDialog turns it
// on again after passing on the command.
int32_t FXColorWell::onChgColorDialog(FXObject*, FXSelector, void* argument) {
    clearFlags(FLAG_UPDATE);
    setRGBA(FromArgument(argument));
    (void)notify(SEL_CHANGED, FromArgument(argument));
    return 1;
}

int32_t FXColorWell::onCmdColorDialog(FXObject*, FXSelector, void* argument) {
    setRGBA(FromArgument(argument));
    (void)notify(SEL_COMMAND, FromArgument(argument));
    setFlags(FLAG_UPDATE);
    return 1;
}
