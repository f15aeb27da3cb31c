/*
 * Paints the tabs of a tab bar and the framed page under them, and passes clicks and keys on to
 * the bar. A tab does not record that it is the current one: a press, a space or a hot key sends
 * ID_OPEN_ITEM to the parent, and painting asks the bar afterwards which tab is current. A tab at
 * the top is drawn from a skin image shared by its class; the other orientations, or a missing
 * image, get an outline of plain lines. The shared images are counted by the changes into and out
 * of the created state, so create() and destroy() must run through the overrides here.
 */
#include <cstdint>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_input_steps.h"
#include "toolkit/layout/fx_theme_xp.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/widgets/fx_tab_book.h"
#include "toolkit/window/fx_skin_paint.h"

namespace {

const FXMapEntry FXTabItemMap[] = {
    FXMAPFUNC(SEL_FOCUS_IN, 0, FXTabItem::onFocusIn),
    FXMAPFUNC(SEL_FOCUS_OUT, 0, FXTabItem::onFocusOut),
    FXMAPFUNC(SEL_UNGRABBED, 0, FXTabItem::onUngrabbed),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXTabItem::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXTabItem::onLeftBtnRelease),
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXTabItem::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXTabItem::onKeyRelease),
    FXMAPFUNC(SEL_KEY_PRESS, ID_HOTKEY, FXTabItem::onHotKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, ID_HOTKEY, FXTabItem::onHotKeyRelease),
};

// The keys that open a tab: space and keypad space.
bool OpensTab(uint32_t code) {
    return code == 0x20 || code == 0x7F80;
}

// The skins as drawn through fxdrawSkinImage: every part, composed off screen on low depths.
constexpr uint32_t kSkinFlags = SKIN_ALL | SKIN_OFFSCREEN;
constexpr uint32_t kSkinOptions = IMAGE_ALPHA | IMAGE_OPAQUE_BLEND;
constexpr FXColor kSkinTransparent = 0xFF000000;

// A skin shared by every window of its class: made on first paint, released with the last
// window of the class that was created.
struct SharedSkin {
    // Null until get() first loads it, and null again after the last release(), so that a window
    // created later loads it afresh.
    FXImage* image = nullptr;
    // The application that made the image, kept because release() takes no argument and must
    // delete the resource through its maker.
    FXApp* app = nullptr;
    // Counts created windows, not constructed ones; a paint does not change it.
    int32_t users = 0;

    // Once an image is held it is returned whatever owner and art are passed, so one SharedSkin
    // must serve one art. Without an owner and without an image the result is null, and the
    // callers draw their plain look.
    FXImage* get(FXApp* owner, const FXArtData& art) {
        if (image == nullptr && owner != nullptr) {
            image = owner->getIcon(art.data, art.size, kSkinOptions, kSkinTransparent);
            app = owner;
            fxcreatepart(image);
        }
        return image;
    }
    // Drops one user and deletes the image with the last. With three created tabs the count goes
    // 3, 2, 1 and the image stays; the third release reaches 0 and deletes it.
    void release() {
        if (--users > 0) {
            return;
        }
        // A release with no matching create would leave -1 here; back at zero, the next create
        // counts from one.
        users = 0;
        if (app != nullptr && image != nullptr) {
            app->deleteResource(image);
        }
        image = nullptr;
        app = nullptr;
    }
};

// Tabs and frames need a holder apiece, since get() keeps the first art it loads.
SharedSkin gItemSkin;
SharedSkin gFrameSkin;

// The rectangle's fields are 16 bits wide, so the arguments must lie between -32768 and 32767 to
// survive the casts.
FXRectangle Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return FXRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                       static_cast<int16_t>(h)};
}

}  // namespace

FXIMPLEMENT(FXTabItem, FXLabel, FXTabItemMap, ARRAYNUMBER(FXTabItemMap))
FXIMPLEMENT(FXTabFrame, FXPacker, nullptr, 0)

FXTabItem::FXTabItem(FXTabBar* parent, const FXString& text, FXIcon* icon, uint32_t options,
                     int32_t x, int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                     int32_t padtop, int32_t padbottom)
    : FXLabel(parent, text, icon, options, x, y, w, h, padleft, padright, padtop, padbottom) {
    // Two pixels hold the straight lines of the outline, whose far edges run at w - 2 and w - 1.
    // The focus handlers and drawCaption() measure their insets from this value.
    border_ = 2;
}

// The qualified call runs this class's destroy() while the object is still a tab item. The base
// destructor could no longer reach the override, and a tab deleted while created would stay in the
// skin's count.
FXTabItem::~FXTabItem() {
    FXTabItem::destroy();
}

// The state is compared before and after the base call, so a repeated create() counts once and one
// that leaves the tab uncreated does not count.
void FXTabItem::create() {
    const bool was = isCreated();
    FXLabel::create();
    if (!was && isCreated()) {
        ++gItemSkin.users;
    }
}

// The state is read before the base call changes it. A second destroy(), such as the destructor's
// after an explicit one, finds the tab uncreated and releases nothing.
void FXTabItem::destroy() {
    const bool was = isCreated();
    FXLabel::destroy();
    if (was && !isCreated()) {
        gItemSkin.release();
    }
}

void FXTabItem::setTabOrientation(uint32_t orientation) {
    restyle(TAB_ORIENT_MASK, orientation, true);
}

bool FXTabItem::canFocus() const {
    return true;
}

FXImage* FXTabItem::skin(FXApp* app) {
    return gItemSkin.get(app, fxTabItemArt);
}

// Chooses the strip's frame: 3 for a disabled tab, 2 for the current one, 0 for the rest and for a
// tab whose parent is no tab bar. Disabled is tested first, so a disabled current tab shows frame
// 3.
int32_t FXTabItem::skinFrame() const {
    if (!isEnabled()) {
        return 3;
    }
    const auto* bar = dynamic_cast<const FXTabBar*>(getParent());
    if (bar == nullptr) {
        return 0;
    }
    // In a book the tab's pair counts; in a plain bar the tab's own place among the children.
    const int32_t index = getParent()->indexOfChild(this);
    // Tabs and pages alternate among a book's children: the second tab is child 2, and 2 / 2 = 1
    // matches getCurrent() == 1. In a plain bar child 2 is the third tab and is compared as 2.
    const bool book = dynamic_cast<const FXTabBook*>(bar) != nullptr;
    return bar->getCurrent() == (book ? index / 2 : index) ? 2 : 0;
}

void FXTabItem::draw(FXDC* dc, const FXRectangle& rectangle) {
    FXImage* picture = getTabOrientation() == TAB_TOP ? skin(getApp()) : nullptr;
    if (picture == nullptr) {
        drawDefault(dc, rectangle);
        return;
    }
    // The image stacks four frames of equal height. At 72 pixels high a frame takes 18, and the
    // current tab's frame 2 starts at row 36.
    const int32_t frame = picture->getHeight() / 4;
    // The skin's transparent parts show the device's background colour, so it is set before the
    // image is drawn.
    dc->setBackground(getBackColor());
    fxdrawSkinImage(dc, Rect(0, 0, getWidth(), getHeight()), picture,
                    Rect(0, skinFrame() * frame, picture->getWidth(), frame), kSkinFlags);
    drawCaption(dc, rectangle);
}

void FXTabItem::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    dc->setForeground(getBackColor());
    dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
    drawOutline(dc);
    drawCaption(dc, rectangle);
}

// Draws three sides and leaves the one facing the page without a full line: right for TAB_LEFT,
// left for TAB_RIGHT, top for TAB_BOTTOM, bottom for the default. Lines share end pixels, so their
// order decides which colour stays there.
void FXTabItem::drawOutline(FXDC* dc) {
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    const FXColor hilite = getHiliteColor();
    const FXColor shadow = getShadowColor();
    const FXColor border = getBorderColor();
    switch (getTabOrientation()) {
        case TAB_LEFT:
            dc->setForeground(hilite);
            dc->drawLine(2, 0, w - 1, 0);
            dc->drawLine(0, 2, 1, 1);
            dc->drawLine(0, h - 2, 0, 2);
            dc->setForeground(shadow);
            dc->drawLine(2, h - 2, w - 1, h - 2);
            dc->setForeground(border);
            dc->drawLine(3, h - 1, w - 1, h - 1);
            break;
        case TAB_RIGHT:
            dc->setForeground(hilite);
            dc->drawLine(0, 0, w - 3, 0);
            dc->drawLine(w - 3, 0, w - 1, 3);
            dc->setForeground(shadow);
            dc->drawLine(w - 2, 2, w - 2, h - 2);
            dc->drawLine(0, h - 2, w - 2, h - 2);
            dc->setForeground(border);
            dc->drawLine(0, h - 1, w - 3, h - 1);
            dc->drawLine(w - 1, 3, w - 1, h - 4);
            dc->drawLine(w - 3, h - 1, w - 1, h - 4);
            break;
        case TAB_BOTTOM:
            dc->setForeground(hilite);
            dc->drawLine(0, 0, 0, h - 4);
            dc->drawLine(0, h - 4, 1, h - 2);
            dc->setForeground(shadow);
            dc->fillRectangle(2, h - 2, w - 4, 1);
            dc->drawLine(w - 2, 0, w - 2, h - 3);
            dc->fillRectangle(w - 2, 0, 2, 1);
            dc->setForeground(border);
            dc->drawLine(3, h - 1, w - 4, h - 1);
            dc->drawLine(w - 4, h - 1, w - 1, h - 4);
            dc->fillRectangle(w - 1, 1, 1, h - 4);
            break;
        default:
            dc->setForeground(hilite);
            dc->fillRectangle(0, 2, 1, h - 2);
            dc->drawLine(0, 2, 2, 0);
            dc->fillRectangle(2, 0, w - 4, 1);
            dc->setForeground(shadow);
            dc->drawLine(w - 2, 1, w - 2, h - 1);
            dc->setForeground(border);
            // The shadow line just drawn also starts at (w - 2, 1); coming later, the border's
            // slant takes that pixel.
            dc->drawLine(w - 2, 1, w - 1, 2);
            dc->drawLine(w - 1, 2, w - 1, h - 2);
            // The foot's last pixel joins the page's lit top edge.
            dc->setForeground(hilite);
            dc->drawPoint(w - 1, h - 1);
            break;
    }
}

void FXTabItem::drawCaption(FXDC* dc, const FXRectangle& rectangle) {
    drawIconAt(dc, ix_, iy_, isEnabled(), false);
    // A tab with an icon alone ends here, and so shows no focus rectangle.
    if (label_.empty()) {
        return;
    }
    if (!isEnabled() || !hasFocus()) {
        // The caption as check buttons draw theirs: etched when disabled.
        drawIndicatorCaption(dc, rectangle);
        return;
    }
    dc->setTextFont(font_);
    dc->setForeground(getTextColor());
    drawLabel(dc, rectangle, true);
    // Two pixels clear of the border: with border_ 2 the inset is 4, and a 60 x 24 tab gets a 52 x
    // 16 focus rectangle at (4, 4).
    const int32_t inset = border_ + 2;
    dc->drawFocusRectangle(inset, inset, getWidth() - 2 * inset, getHeight() - 2 * inset);
}

int32_t FXTabItem::onFocusIn(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXWindow::onFocusIn(sender, selector, argument);
    // Focus changes the caption and its rectangle, which lie inside the border, so the outline is
    // not painted again.
    update(border_, border_, getWidth() - 2 * border_, getHeight() - 2 * border_);
    return 1;
}

int32_t FXTabItem::onFocusOut(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXWindow::onFocusOut(sender, selector, argument);
    update(border_, border_, getWidth() - 2 * border_, getHeight() - 2 * border_);
    return 1;
}

int32_t FXTabItem::onUngrabbed(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXWindow::onUngrabbed(sender, selector, argument);
    // A lost grab can mean that no button release follows, so the flags set by the press are
    // undone here as well.
    clearFlags(FLAG_PRESSED);
    setFlags(FLAG_UPDATE);
    return 1;
}

// The tab opens on the press, not on the release. A nonzero result from the target or a disabled
// tab ends the handler before the bar is told.
int32_t FXTabItem::onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument) {
    if (FXWindow::onButtonPress(sender, selector, argument) != 0) {
        return 0;  // the target took the press
    }
    if (!isEnabled()) {
        return 0;
    }
    (void)getParent()->handle(this, FXSEL(SEL_COMMAND, FXTabBar::ID_OPEN_ITEM), argument);
    setFlags(FLAG_PRESSED);
    clearFlags(FLAG_UPDATE);
    return 1;
}

// Undoes the flags of the press and nothing more. A disabled tab keeps its flags and passes on the
// base handler's result.
int32_t FXTabItem::onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument) {
    const int32_t handled = FXWindow::onButtonRelease(sender, selector, argument);
    if (!isEnabled()) {
        return handled;
    }
    clearFlags(FLAG_PRESSED);
    setFlags(FLAG_UPDATE);
    return 1;
}

int32_t FXTabItem::onKeyPress(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    return fxkey(this, SEL_KEY_PRESS, argument, false, OpensTab(event->code), [&] {
        (void)getParent()->handle(this, FXSEL(SEL_COMMAND, FXTabBar::ID_OPEN_ITEM), argument);
    });
}

// Tests for the same keys as the press but gives an empty action, because the tab was opened when
// the key went down.
int32_t FXTabItem::onKeyRelease(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    return fxkey(this, SEL_KEY_RELEASE, argument, false, OpensTab(event->code), [] {});
}

// The tab asks for the focus even when it is disabled; opening it needs the enabled state. The key
// counts as handled in both cases.
int32_t FXTabItem::onHotKeyPress(FXObject*, FXSelector, void* argument) {
    (void)handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    clearFlags(FLAG_TIP);
    if (isEnabled()) {
        (void)getParent()->handle(this, FXSEL(SEL_COMMAND, FXTabBar::ID_OPEN_ITEM), argument);
    }
    return 1;
}

int32_t FXTabItem::onHotKeyRelease(FXObject*, FXSelector, void*) {
    return 1;
}

FXTabFrame::FXTabFrame(FXComposite* parent, uint32_t options)
    : FXPacker(parent, options, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4) {}

FXTabFrame::~FXTabFrame() {
    FXTabFrame::destroy();
}

void FXTabFrame::create() {
    const bool was = isCreated();
    FXPacker::create();
    if (!was && isCreated()) {
        ++gFrameSkin.users;
    }
}

void FXTabFrame::destroy() {
    const bool was = isCreated();
    FXPacker::destroy();
    if (was && !isCreated()) {
        gFrameSkin.release();
    }
}

FXImage* FXTabFrame::skin(FXApp* app) {
    return gFrameSkin.get(app, fxTabFrameArt);
}

// The frame's art is a single picture, so the whole image is the source, where a tab cuts out one
// of four frames.
void FXTabFrame::draw(FXDC* dc, const FXRectangle& rectangle) {
    FXImage* picture = skin(getApp());
    if (picture == nullptr) {
        drawDefault(dc, rectangle);
        return;
    }
    dc->setBackground(getBackColor());
    fxdrawSkinImage(dc, Rect(0, 0, getWidth(), getHeight()), picture,
                    Rect(0, 0, picture->getWidth(), picture->getHeight()), kSkinFlags);
}

void FXTabFrame::layout() {
    FXApp* app = getApp();
    // Asked on every layout, so the pads follow a change of theme at the next one.
    const bool skinned = app != nullptr && dynamic_cast<FXThemeXP*>(app->getTheme()) != nullptr;
    if (skinned) {
        // The left and top pads are left as they were, 4 from the constructor. The pads must be
        // set before FXPacker::layout(), which places the page inside them.
        padright_ = 6;
        padbottom_ = 6;
    } else {
        padtop_ = padbottom_ = padleft_ = padright_ = 4;
    }
    FXPacker::layout();
}
