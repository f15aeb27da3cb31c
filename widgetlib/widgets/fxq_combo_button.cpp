/*
 * Runs a button in two parts: a press on the body works as a push button for the target, a press
 * at the right end posts the popup. The mouse handlers record in state_ which of the two is going
 * on, both paint routes choose their look from it, and onCmdUnpost returns it to normal. The skin
 * images are shared between buttons and live from the first create to the last destroy. While they
 * are absent, draw still paints the icon, label and arrow.
 */
#include "widgetlib/widgets/fxq_combo_button.h"

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/window/fx_popup.h"
#include "toolkit/window/fx_skin_paint.h"

namespace {

const FXMapEntry FXQComboButtonMap[] = {
    FXMAPFUNC(SEL_ENTER, 0, FXQComboButton::onEnter),
    FXMAPFUNC(SEL_LEAVE, 0, FXQComboButton::onLeave),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXQComboButton::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXQComboButton::onLeftBtnRelease),
    FXMAPFUNC(SEL_COMMAND, ID_UNPOST, FXQComboButton::onCmdUnpost),
    FXMAPFUNC(SEL_COMMAND, 0, FXQComboButton::onCommand),
};

constexpr uint32_t kComboOptions = ICON_ABOVE_TEXT;
// The drop-down part: the right padding holds it, two pixels of that padding excepted.
constexpr int32_t kDropPadding = 15;
// Rows stacked in each skin image, counted from 0 at the top; draw uses row 1 for the raised look
// and row 2 for the pressed one.
constexpr int32_t kSkinRows = 6;
// The skin images are decoded with alpha and blended against the back colour.
constexpr uint32_t kSkinOptions = IMAGE_ALPHA | IMAGE_OPAQUE_BLEND;

// Both skins are set while gCreated is above zero and null otherwise. They belong to the created
// buttons together, so no single button may delete them.
FXImage* gBodySkin = nullptr;
FXImage* gDropSkin = nullptr;
int32_t gCreated = 0;

FXImage* MakeSkin(FXApp* app, const FXArtData& art) {
    auto* image = new FXPNGImage(app, art.data, art.size, kSkinOptions, 1, 1);
    image->create();
    return image;
}

void FreeSkin(FXImage*& image) {
    // The pointer is taken by reference so that the shared variable itself becomes null;
    // DrawSkinRow then skips the skin, and a later first create decodes it afresh.
    if (image != nullptr) {
        image->destroy();
        delete image;
        image = nullptr;
    }
}

// Row `row` of a skin, drawn over the rectangle with its corners kept.
void DrawSkinRow(FXDC* dc, FXImage* skin, int32_t row, int32_t x, int32_t w, int32_t h) {
    if (skin == nullptr || w <= 0 || h <= 0) {
        return;
    }
    // An image 60 pixels high gives rows of 10, so row 2 is read from y 20 to 29.
    const int32_t rowHeight = skin->getHeight() / kSkinRows;
    FXRectangle to;
    to.x = static_cast<int16_t>(x);
    to.w = static_cast<int16_t>(w);
    to.h = static_cast<int16_t>(h);
    FXRectangle from;
    from.y = static_cast<int16_t>(row * rowHeight);
    from.w = static_cast<int16_t>(skin->getWidth());
    from.h = static_cast<int16_t>(rowHeight);
    fxdrawSkinImage(dc, to, skin, from, SKIN_ALL);
}

}  // namespace

FXIMPLEMENT(FXQComboButton, FXMenuButton, FXQComboButtonMap, ARRAYNUMBER(FXQComboButtonMap))

FXQComboButton::FXQComboButton(FXWindow* parent, const FXString& text, FXIcon* icon, FXPopup* popup,
                               FXObject* target, uint32_t selector)
    : FXMenuButton(parent, text, icon, popup, kComboOptions, 0, 0, 0, 0, 2, 2, 2, 2) {
    setTarget(target);
    setSelector(selector);
    // On top of the base padding of 2 per side this gives left 3, top 3, bottom 3 and right 17.
    // The additions must match those in setPadding.
    padleft_ += 1;
    padtop_ += 1;
    padbottom_ += 1;
    padright_ += kDropPadding;
    setFlags(FLAG_BUFFERED);
}

FXQComboButton::~FXQComboButton() {
    // The shared skins are counted by created buttons: a button deleted while created gives its
    // share back here, where the virtual destroy still reaches this class.
    if (isCreated()) {
        destroy();
    }
}

void FXQComboButton::setPadding(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    // The arguments are the plain padding, without the extras. Handing the stored values back in
    // would add the extras twice: a right padding of 2 is stored as 17, and 17 would become 32.
    padleft_ = left + 1;
    padright_ = right + kDropPadding;
    padtop_ = top + 1;
    padbottom_ = bottom + 1;
    recalc();
    update();
}

void FXQComboButton::setState(uint32_t state) {
    // Setting the same state again causes no repaint. The mouse handlers write state_ directly and
    // call update themselves.
    if (state != state_) {
        state_ = state;
        update();
    }
}

FXImage* FXQComboButton::bodySkin() {
    return gBodySkin;
}

FXImage* FXQComboButton::dropSkin() {
    return gDropSkin;
}

int32_t FXQComboButton::createdCount() {
    return gCreated;
}

void FXQComboButton::create() {
    // Counted only when the button goes from not created to created: a second create of a
    // created button takes no second share of the skins.
    if (!isCreated()) {
        // With two buttons the count goes 0, 1, 2 and only the first step decodes the images.
        if (gCreated++ == 0) {
            gBodySkin = MakeSkin(getApp(), fxComboBodyArt);
            gDropSkin = MakeSkin(getApp(), fxComboDropArt);
        }
    }
    FXMenuButton::create();
}

void FXQComboButton::destroy() {
    // Read before the base destroy, which ends the created state; otherwise the share would never
    // be given back. Destroying a button that was not created leaves the count alone.
    const bool wasCreated = isCreated();
    FXLabel::destroy();
    if (wasCreated && gCreated > 0 && --gCreated == 0) {
        FreeSkin(gBodySkin);
        FreeSkin(gDropSkin);
    }
}

int32_t FXQComboButton::onEnter(FXObject* sender, FXSelector selector, void* argument) {
    // The pointer changes the look only outside the posted state, because the paint code tests for
    // posted before it asks about the cursor.
    if (state_ != COMBOBUTTON_POSTED) {
        update();
    }
    return FXMenuButton::onEnter(sender, selector, argument);
}

int32_t FXQComboButton::onLeave(FXObject* sender, FXSelector selector, void* argument) {
    if (state_ != COMBOBUTTON_POSTED) {
        update();
    }
    return FXMenuButton::onLeave(sender, selector, argument);
}

int32_t FXQComboButton::onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument) {
    clearFlags(FLAG_TIP);
    const auto* event = static_cast<const FXEvent*>(argument);
    // The right padding decides the part: at width 100 with padding 17, a press at x 83 or beyond
    // belongs to the popup. While the popup is posted, a press anywhere goes to the base handler.
    if (state_ == COMBOBUTTON_POSTED || event->win_x >= getWidth() - padright_) {
        FXMenuButton::onLeftBtnPress(sender, selector, argument);
        // The state follows what the base handler really did: if no popup came up, it stays as it
        // was.
        if (isPosted()) {
            state_ = COMBOBUTTON_POSTED;
        }
        update();
        return 1;
    }
    if (!isEnabled() || (flags() & FLAG_PRESSED) != 0) {
        return 0;
    }
    grab();
    if (forward(FXSEL(SEL_LEFT_BUTTON_PRESS, 0), argument) != 0) {
        return 1;
    }
    // The kept state survives a press, which also means that its release takes the base handler's
    // path instead of the click path in onLeftBtnRelease.
    if (state_ != COMBOBUTTON_KEPT) {
        state_ = COMBOBUTTON_PRESSED;
    }
    setFlags(FLAG_PRESSED);
    // Turned off for the duration of the press; the click path of the release turns it on again.
    clearFlags(FLAG_UPDATE);
    update();
    return 1;
}

int32_t FXQComboButton::onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument) {
    // Only a body press that reached the pressed state is completed below and sends the command.
    // Releases in the posted or kept state, or on a disabled button, are left to the base handler.
    if (!isEnabled() || state_ != COMBOBUTTON_PRESSED || (flags() & FLAG_PRESSED) == 0) {
        // A body press in the kept state took the grab too: let it go with the release, so the
        // pointer is not held by the button afterwards.
        if ((flags() & FLAG_PRESSED) != 0 && !isPosted() && grabbed()) {
            ungrab();
        }
        const int32_t answer = FXMenuButton::onLeftBtnRelease(sender, selector, argument);
        update();
        return answer;
    }
    ungrab();
    if (forward(FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), argument) != 0) {
        return 1;
    }
    clearFlags(FLAG_PRESSED);
    setFlags(FLAG_UPDATE);
    // The button is back to normal before the target hears of the click, so a state the target
    // sets in its handler, such as kept, is not overwritten afterwards.
    state_ = COMBOBUTTON_NORMAL;
    update();
    if (getTarget() != nullptr) {
        getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()),
                            reinterpret_cast<void*>(static_cast<uintptr_t>(1)));
    }
    return 1;
}

int32_t FXQComboButton::onCmdUnpost(FXObject* sender, FXSelector selector, void* argument) {
    FXMenuButton::onCmdUnpost(sender, selector, argument);
    // Reset after the base handler has run and whatever the state was, so a kept button also comes
    // back as normal.
    state_ = COMBOBUTTON_NORMAL;
    clearFlags(FLAG_PRESSED);
    update();
    return 1;
}

int32_t FXQComboButton::onCommand(FXObject*, FXSelector, void* argument) {
    if (getTarget() != nullptr) {
        // A command with id 0 is passed on under the button's own selector and with the button as
        // sender, so the target sees it like a click, but with the original argument.
        getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()), argument);
    }
    return 0;
}

void FXQComboButton::draw(FXDC* dc, const FXRectangle& rectangle) {
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    // A windowless button leaves its background alone, so what was painted beneath stays visible
    // around the skin and contents.
    if (!isWindowless()) {
        dc->setForeground(getBackColor());
        dc->fillRectangle(0, 0, w, h);
    }
    // Row -1 means no skin at all, the look of a button that is neither pressed, posted nor under
    // the cursor. Posted pairs a raised body with a pressed drop part.
    int32_t bodyRow = -1;
    int32_t dropRow = -1;
    if (state_ == COMBOBUTTON_PRESSED) {
        bodyRow = 2;
        dropRow = 2;
    } else if (state_ == COMBOBUTTON_POSTED) {
        bodyRow = 1;
        dropRow = 2;
    } else if (isEnabled() && underCursor()) {
        bodyRow = 1;
        dropRow = 1;
    }
    if (bodyRow >= 0) {
        const int32_t body = bodyWidth();
        DrawSkinRow(dc, gBodySkin, bodyRow, 0, body, h);
        DrawSkinRow(dc, gDropSkin, dropRow, body, padright_ - 2, h);
    }
    drawContents(dc, rectangle);
}

void FXQComboButton::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    const int32_t body = bodyWidth();
    // Two pixels less than the right padding: 15 with the default of 17. The same width is used
    // for the skin in draw.
    const int32_t drop = padright_ - 2;
    dc->setForeground(getBackColor());
    dc->fillRectangle(0, 0, w, h);
    if (state_ == COMBOBUTTON_PRESSED) {
        drawSunkenRectangle(dc, 0, 0, body, h);
        drawSunkenRectangle(dc, body, 0, drop, h);
    } else if (state_ == COMBOBUTTON_POSTED) {
        drawRaisedRectangle(dc, 0, 0, body, h);
        drawSunkenRectangle(dc, body, 0, drop, h);
    } else if (isEnabled() && underCursor()) {
        drawRaisedRectangle(dc, 0, 0, body, h);
        drawRaisedRectangle(dc, body, 0, drop, h);
    }
    drawContents(dc, rectangle);
}

void FXQComboButton::drawContents(FXDC* dc, const FXRectangle&) {
    const bool enabled = isEnabled();
    if (icon_ != nullptr) {
        const uint32_t options = icon_->getOptions();
        // The blend flag is lifted for this drawing only. The options live in the icon, not in the
        // button, so they are put back for any other user of the same icon.
        icon_->setOptions(options & ~IMAGE_OPAQUE_BLEND);
        if (!enabled) {
            dc->drawIconSunken(icon_, ix_, iy_);
        } else if (underCursor() && state_ == COMBOBUTTON_NORMAL) {
            dc->drawIconShaded(icon_, ix_, iy_);
        } else {
            dc->drawIcon(icon_, ix_, iy_);
        }
        icon_->setOptions(options);
    }
    if (!label_.empty() && font_ != nullptr) {
        FXRectangle all;
        all.w = static_cast<int16_t>(getWidth());
        all.h = static_cast<int16_t>(getHeight());
        dc->setTextFont(font_);
        if (enabled) {
            dc->setForeground(getTextColor());
            drawLabel(dc, all, true);
            if (hasFocus()) {
                const int32_t inset = border_ + 2;
                dc->drawFocusRectangle(inset, inset, getWidth() - 2 * inset,
                                       getHeight() - 2 * inset);
            }
        } else {
            // Etched: the hilite colour one pixel right and down, the shadow colour over it.
            const int16_t x = tx_;
            const int16_t y = ty_;
            // drawLabel takes no offset, so the text origin itself is moved for the first pass and
            // restored before the second; leaving it moved would shift the label at each repaint.
            tx_ = static_cast<int16_t>(x + 1);
            ty_ = static_cast<int16_t>(y + 1);
            dc->setForeground(getHiliteColor());
            drawLabel(dc, all, true);
            tx_ = x;
            ty_ = y;
            dc->setForeground(getShadowColor());
            drawLabel(dc, all, true);
        }
    }
    // The arrow points down, 9 pixels across and 5 high. With right padding 17 and height 25, x is
    // 2 past the body and y is 10, so the corners lie at 3 and 12 past the body and the tip at 7,
    // on y 15.
    const int32_t x = bodyWidth() + (padright_ - 13) / 2;
    const int32_t y = (getHeight() - 5) / 2;
    const FXPoint arrow[3] = {{static_cast<int16_t>(x + 1), static_cast<int16_t>(y)},
                              {static_cast<int16_t>(x + 10), static_cast<int16_t>(y)},
                              {static_cast<int16_t>(x + 5), static_cast<int16_t>(y + 5)}};
    dc->setForeground(enabled ? getTextColor() : getShadowColor());
    dc->fillPolygon(arrow, 3);
}
