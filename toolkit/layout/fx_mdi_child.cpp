/*
 * Runs a framed window inside an MDI client: it keeps the frame's place in the client's list, lays
 * out and draws title, buttons and content, and handles dragging, state changes and closing. The
 * state lives in the MDI_STATE_* option bits, with one rectangle remembered for the normal state
 * and one for the minimized state. Input and commands arrive through the message map; a command
 * first draws a zoom, then changes the state bits, and enterState() applies the geometry and
 * button visibility that follow from them. Dragging changes just an XOR band in the parent's
 * coordinates until the button is released. Where a theme is present it is asked first for
 * metrics, layout, shape and drawing, and the plain code here is the fallback.
 */
#include "toolkit/layout/fx_mdi_child.h"

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/layout/fx_mdi_button.h"
#include "toolkit/layout/fx_mdi_client.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/stream/fx_typed_load.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_popup.h"

namespace {

// The ID_MDI_MENU* commands share the handlers of the title buttons, but their updates differ:
// title buttons get enabled or disabled, while menu entries are also shown or hidden with the
// maximized state. Messages without an entry end in onDefault(), which offers them to the content
// window.
const FXMapEntry FXMDIChildMap[] = {
    FXMAPFUNC(SEL_MOTION, 0, FXMDIChild::onMotion),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXMDIChild::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXMDIChild::onLeftBtnRelease),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_PRESS, 0, FXMDIChild::onMiddleBtnPress),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_RELEASE, 0, FXMDIChild::onMiddleBtnRelease),
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXMDIChild::onRightBtnPress),
    FXMAPFUNC(SEL_RIGHT_BUTTON_RELEASE, 0, FXMDIChild::onRightBtnRelease),
    FXMAPFUNC(SEL_FOCUS_IN, 0, FXMDIChild::onFocusIn),
    FXMAPFUNC(SEL_FOCUS_OUT, 0, FXMDIChild::onFocusOut),
    FXMAPFUNC(SEL_CLOSE, 0, FXMDIChild::onClose),
    FXMAPFUNC(SEL_CLOSE_QUERY, 0, FXMDIChild::onCloseQuery),
    FXMAPFUNC(SEL_DISPOSE, 0, FXMDIChild::onDispose),
    FXMAPFUNC(SEL_MINIMIZE, 0, FXMDIChild::onMinimize),
    FXMAPFUNC(SEL_RESTORE, 0, FXMDIChild::onRestore),
    FXMAPFUNC(SEL_MAXIMIZE, 0, FXMDIChild::onMaximize),
    FXMAPFUNC(SEL_SELECTED, 0, FXMDIChild::onSelected),
    FXMAPFUNC(SEL_DESELECTED, 0, FXMDIChild::onDeselected),
    FXMAPFUNC(SEL_FOCUS_SELF, 0, FXMDIChild::onFocusSelf),
    FXMAPFUNC(SEL_UPDATE, ID_MDI_MAXIMIZE, FXMDIChild::onUpdMaximize),
    FXMAPFUNC(SEL_UPDATE, ID_MDI_MINIMIZE, FXMDIChild::onUpdMinimize),
    FXMAPFUNC(SEL_UPDATE, ID_MDI_RESTORE, FXMDIChild::onUpdRestore),
    FXMAPFUNC(SEL_UPDATE, ID_MDI_CLOSE, FXMDIChild::onUpdClose),
    FXMAPFUNC(SEL_UPDATE, ID_MDI_WINDOW, FXMDIChild::onUpdWindow),
    FXMAPFUNC(SEL_UPDATE, ID_MDI_MENUWINDOW, FXMDIChild::onUpdMenuWindow),
    FXMAPFUNC(SEL_UPDATE, ID_MDI_MENUMINIMIZE, FXMDIChild::onUpdMenuMinimize),
    FXMAPFUNC(SEL_UPDATE, ID_MDI_MENURESTORE, FXMDIChild::onUpdMenuRestore),
    FXMAPFUNC(SEL_UPDATE, ID_MDI_MENUCLOSE, FXMDIChild::onUpdMenuClose),
    FXMAPFUNC(SEL_COMMAND, ID_DELETE, FXMDIChild::onCmdDelete),
    FXMAPFUNC(SEL_COMMAND, ID_MDI_MAXIMIZE, FXMDIChild::onCmdMaximize),
    FXMAPFUNC(SEL_COMMAND, ID_MDI_MINIMIZE, FXMDIChild::onCmdMinimize),
    FXMAPFUNC(SEL_COMMAND, ID_MDI_MENUMINIMIZE, FXMDIChild::onCmdMinimize),
    FXMAPFUNC(SEL_COMMAND, ID_MDI_RESTORE, FXMDIChild::onCmdRestore),
    FXMAPFUNC(SEL_COMMAND, ID_MDI_MENURESTORE, FXMDIChild::onCmdRestore),
    FXMAPFUNC(SEL_COMMAND, ID_MDI_CLOSE, FXMDIChild::onCmdClose),
    FXMAPFUNC(SEL_COMMAND, ID_MDI_MENUCLOSE, FXMDIChild::onCmdClose),
    FXMAPFUNC(SEL_COMMAND, ID_SETSTRINGVALUE, FXMDIChild::onCmdSetStringValue),
    FXMAPFUNC(SEL_COMMAND, ID_CONTEXT_MENU, FXMDIChild::onCmdWindowMenu),
};

// Edge bits combine into corners, such as kTop | kLeft = 5. kMove is the four bits together, so
// code that tests a single edge has to rule out kMove first. kBandShown lies above them, which
// lets action_ hold both the spot (action_ & 0x0F) and whether a band is on screen.
constexpr uint8_t kTop = 1;
constexpr uint8_t kBottom = 2;
constexpr uint8_t kLeft = 4;
constexpr uint8_t kRight = 8;
constexpr uint8_t kMove = 15;
constexpr uint8_t kBandShown = 0x10;
// The edge band within which a press resizes.
constexpr int32_t kGrip = 20;
// XOR: drawing twice leaves the pixels as they were.
constexpr uint32_t kXor = 6;
constexpr int32_t kButtonOptions = FRAME_RAISED;

// An all-ones pointer marks a link that has not been set up or is no longer valid, as distinct
// from null, which means there is no such window or neighbour.
FXMDIChild* const kInvalidChild = reinterpret_cast<FXMDIChild*>(~uintptr_t{0});

// Drags one edge of the band [pos, pos + size) along an axis to `to`: the near edge moves only
// while the band keeps at least `least`; the far edge stops there.
void DragEdge(bool nearEdge, bool farEdge, int32_t to, int32_t least, int32_t& pos, int32_t& size) {
    if (nearEdge) {
        // The far end is computed before pos changes, because it must stay fixed. With pos 100,
        // size 200 and least 150, a near edge dragged to 120 gives pos 120 and size 180; dragged
        // to 200 it would leave 100, so nothing changes.
        const int32_t end = pos + size;
        if (end - to >= least) {
            pos = to;
            size = end - to;
        }
    } else if (farEdge) {
        // With pos 100 and least 150, dragging the far edge to 180 gives max(150, 80) = 150, so
        // the band stops shrinking but its near edge stays put.
        size = std::max(least, to - pos);
    }
}
FXWindow* const kInvalidWindow = reinterpret_cast<FXWindow*>(~uintptr_t{0});

// Null when the window has no application or the application has no theme; callers then use the
// plain metrics and drawing.
FXTheme* ThemeOf(const FXWindow* window) {
    return window->getApp() != nullptr ? window->getApp()->getTheme() : nullptr;
}

// A null receiver is skipped, so update handlers can answer a sender without checking it, and the
// receiver's result is dropped.
void Send(FXObject* to, FXObject* from, uint32_t type, uint32_t id, void* argument = nullptr) {
    if (to != nullptr) {
        (void)to->handle(from, FXSEL(type, id), argument);
    }
}

// The reference carries the font's address as its value, so this may be used just on references
// that hold a font.
FXFont* FontOf(const FXResourceRef& ref) {
    return reinterpret_cast<FXFont*>(ref.value());
}

}  // namespace

FXIMPLEMENT(FXMDIChild, FXComposite, FXMDIChildMap, ARRAYNUMBER(FXMDIChildMap))

FXMDIChild::FXMDIChild() {
    // Nothing is linked yet. A following load() fills in the buttons and the font; next_ and prev_
    // are not among the fields it reads.
    invalidateLinks();
}

void FXMDIChild::invalidateLinks() {
    closeButton = kInvalidWindow;
    maximizeButton = kInvalidWindow;
    minimizeButton = kInvalidWindow;
    restoreButton = kInvalidWindow;
    windowButton = kInvalidWindow;
    font_ = reinterpret_cast<FXFont*>(~uintptr_t{0});
    next_ = kInvalidChild;
    prev_ = kInvalidChild;
}

// Builds the bare frame: no buttons are created and the client's list is not touched, so parent
// can be a window of another kind. The normal and the icon rectangle both start as the rectangle
// passed in, which gives a first minimize() a position to use.
FXMDIChild::FXMDIChild(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w,
                       int32_t h)
    : FXComposite(parent, options, x, y, w, h),
      baseColor_(getApp()->getColor(FX_COLOR_BASE)),
      hiliteColor_(getApp()->getColor(FX_COLOR_HILITE)),
      shadowColor_(getApp()->getColor(FX_COLOR_SHADOW)),
      borderColor_(getApp()->getColor(FX_COLOR_BORDER)),
      titleColor_(getApp()->getColor(FX_COLOR_SELFORE)),
      titleBackColor_(getApp()->getColor(FX_COLOR_SELBACK)),
      normalX_(x),
      normalY_(y),
      normalWidth_(w),
      normalHeight_(h),
      border_((options & MDI_HAS_BORDER) != 0 ? 5 : 0) {
    setFlags(FLAG_SHOWN | FLAG_ENABLED);
    iconX_ = x;
    iconY_ = y;
    iconWidth_ = w;
    iconHeight_ = h;
}

// Without MDI_TOPWINDOW_STYLE the full set of decorations is added to the options; with it, the
// caller's choice of decorations stands as given.
FXMDIChild::FXMDIChild(FXMDIClient* client, const FXString& name, FXIcon* icon, FXPopup* menu,
                       uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXMDIChild(static_cast<FXWindow*>(client),
                 (options & MDI_TOPWINDOW_STYLE) != 0 ? options : options | MDI_DECORATIONS, x, y,
                 w, h) {
    title_ = name;
    // At the end of the client's list.
    prev_ = client->mdilast;
    next_ = nullptr;
    // An empty list has a null mdilast, and then this child becomes the first as well as the last.
    if (client->mdilast != nullptr) {
        client->mdilast->next_ = this;
    } else {
        client->mdifirst = this;
    }
    client->mdilast = this;
    // From here on client() and windowMenuButton() give results; both depend on this flag.
    listed_ = true;
    // The close button has to be the last of the five, since getContentWindow() takes the sibling
    // that follows it as the content. A further window created after it here would be mistaken for
    // the content.
    auto* menuButton = new FXMDIWindowButton(this, this, ID_MDI_WINDOW, 0);
    menuButton->setMenu(menu);
    menuButton->setIcon(icon);
    windowButton = menuButton;
    minimizeButton = new FXMDIMinimizeButton(this, this, ID_MDI_MINIMIZE, kButtonOptions);
    restoreButton = new FXMDIRestoreButton(this, this, ID_MDI_RESTORE, kButtonOptions);
    maximizeButton = new FXMDIMaximizeButton(this, this, ID_MDI_MAXIMIZE, kButtonOptions);
    closeButton = new FXMDIDeleteButton(this, this, ID_MDI_CLOSE, kButtonOptions);
    font_ = FontOf((getOptions() & MDI_PLAIN_TITLE_FONT) != 0 ? getApp()->getNormalFont()
                                                              : getApp()->getBoldFont());
    if ((options & (MDI_STATE_MAXIMIZED | MDI_STATE_MINIMIZED)) != 0) {
        // Created maximized or minimized: restoring goes to two thirds of the client.
        normalWidth_ = client->getWidth() * 2 / 3;
        normalHeight_ = client->getHeight() * 2 / 3;
        // A client of 900 by 600 gives a normal size of 600 by 400. A client that is still tiny or
        // has no size yet would give a useless one: a width of 11 yields 7, which is below 8, so
        // 200 is used instead.
        if (normalWidth_ < 8) {
            normalWidth_ = 200;
        }
        if (normalHeight_ < 8) {
            normalHeight_ = 160;
        }
    }
}

FXMDIChild::~FXMDIChild() {
    // Takes the child out of the client's list. A missing neighbour means this child was at that
    // end, so the client's own first or last pointer is moved instead. The owner is fetched before
    // listed_ is cleared, because client() returns null afterwards.
    if (listed_) {
        FXMDIClient* owner = client();
        if (prev_ != nullptr) {
            prev_->next_ = next_;
        } else if (owner != nullptr) {
            owner->mdifirst = next_;
        }
        if (next_ != nullptr) {
            next_->prev_ = prev_;
        } else if (owner != nullptr) {
            owner->mdilast = prev_;
        }
        // The client must not keep a pointer to a destroyed child as its active one.
        if (owner != nullptr && owner->active == this) {
            owner->active = nullptr;
        }
        listed_ = false;
    }
    invalidateLinks();
}

FXMDIClient* FXMDIChild::client() const {
    // The cast holds just for children that were put into a client's list; one made by the plain
    // constructor may have a parent that is no FXMDIClient.
    return listed_ ? static_cast<FXMDIClient*>(getParent()) : nullptr;
}

FXMDIWindowButton* FXMDIChild::windowMenuButton() const {
    // Null for an unlisted child, so the icon and menu setters do nothing there and the getters
    // return null.
    return listed_ ? static_cast<FXMDIWindowButton*>(windowButton) : nullptr;
}

FXWindow* FXMDIChild::getContentWindow() const {
    // The content is whatever window follows the close button among the children, and null if
    // there is none. The marker value has to be ruled out as well as null, since either would be
    // dereferenced by getNext().
    return closeButton != nullptr && closeButton != kInvalidWindow ? closeButton->getNext()
                                                                   : nullptr;
}

// load() reads the same fields in the same order. A field added here must be added there at the
// same place, and doing so changes the stream format.
void FXMDIChild::save(FXStream& store) const {
    FXComposite::save(store);
    store << title_;
    store.saveObject(windowButton);
    store.saveObject(minimizeButton);
    store.saveObject(restoreButton);
    store.saveObject(maximizeButton);
    store.saveObject(closeButton);
    store.saveObject(font_);
    store << baseColor_ << hiliteColor_ << shadowColor_ << borderColor_ << titleColor_
          << titleBackColor_;
    store << iconX_ << iconY_ << iconWidth_ << iconHeight_ << normalX_ << normalY_ << normalWidth_
          << normalHeight_;
}

void FXMDIChild::load(FXStream& store) {
    FXComposite::load(store);
    store >> title_;
    // The order of the arguments has to match the order of the saveObject() calls in save().
    fxloadobjects(store, windowButton, minimizeButton, restoreButton, maximizeButton, closeButton,
                  font_);
    store >> baseColor_ >> hiliteColor_ >> shadowColor_ >> borderColor_ >> titleColor_ >>
        titleBackColor_;
    store >> iconX_ >> iconY_ >> iconWidth_ >> iconHeight_ >> normalX_ >> normalY_ >>
        normalWidth_ >> normalHeight_;
}

void FXMDIChild::create() {
    // The font and the theme's border are settled before the window is created, because the title
    // height and the layout are computed from both.
    fxcreateparts(font_);
    if (FXTheme* theme = ThemeOf(this)) {
        (void)theme->getMDIChildBorder(this, border_);
    }
    FXComposite::create();
}

void FXMDIChild::detach() {
    // Undoes create() in the opposite order: the window and its children first, then the font.
    FXComposite::detach();
    fxdetachparts(font_);
}

void FXMDIChild::setTitle(const FXString& title) {
    if (title != title_) {
        title_ = title;
        update();
    }
}

void FXMDIChild::setFont(FXFont* font) {
    replaceFont(font_, font);
}

void FXMDIChild::setIcon(FXIcon* icon) {
    // The icon is stored in the window button and not in this object, so it is lost on a child
    // that has no such button.
    if (FXMDIWindowButton* button = windowMenuButton()) {
        button->setIcon(icon);
    }
}

FXIcon* FXMDIChild::getIcon() const {
    FXMDIWindowButton* button = windowMenuButton();
    return button != nullptr ? button->getIcon() : nullptr;
}

void FXMDIChild::setWindowMenu(FXPopup* menu) {
    if (FXMDIWindowButton* button = windowMenuButton()) {
        button->setMenu(menu);
    }
}

FXPopup* FXMDIChild::getWindowMenu() const {
    FXMDIWindowButton* button = windowMenuButton();
    return button != nullptr ? button->getMenu() : nullptr;
}

void FXMDIChild::changeColor(FXResourceRef& holder, FXColor color) {
    // An equal color leaves the holder as it is and causes no repaint; a different one replaces
    // the whole reference with one made from the color.
    if (holder.color() != color) {
        holder = FXResourceRef(color);
        update();
    }
}

void FXMDIChild::setDecorations(uint32_t decorations) {
    // Title band, button places and content area depend on the decoration bits, so a change needs
    // new button visibility and a new layout, not just a repaint.
    if (changeOptions(MDI_DECORATIONS, decorations)) {
        updateButtonVisibility();
        recalc();
    }
}

bool FXMDIChild::isMaximized(bool onlyMaximized) const {
    // Two states count as maximized. MDI_STATE_MAXIMIZED gives the whole frame to the content,
    // while MDI_STATE_FULL, used with MDI_TOPWINDOW_STYLE, fills the parent but keeps the title
    // and its buttons. Passing onlyMaximized leaves out the second.
    const uint32_t bits =
        onlyMaximized ? MDI_STATE_MAXIMIZED : MDI_STATE_MAXIMIZED | MDI_STATE_FULL;
    return (getOptions() & bits) != 0;
}

void FXMDIChild::resetCursor() {
    setDefaultCursor(getApp()->getDefaultCursor(0));
    setDragCursor(getApp()->getDefaultCursor(0));
}

void FXMDIChild::getIconRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const {
    x = iconX_;
    y = iconY_;
    w = iconWidth_;
    h = iconHeight_;
}

void FXMDIChild::getNormalRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const {
    x = normalX_;
    y = normalY_;
    w = normalWidth_;
    h = normalHeight_;
}

void FXMDIChild::setNormalRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    // This just records the rectangle; the window itself takes it on the next restore().
    normalX_ = x;
    normalY_ = y;
    normalWidth_ = w;
    normalHeight_ = h;
}

void FXMDIChild::setIconPosition(int32_t x, int32_t y) {
    // Takes effect on the next minimize(); a child that is already minimized does not move.
    iconX_ = x;
    iconY_ = y;
}

// Sizes.

int32_t FXMDIChild::plainTitleHeight() {
    // The tallest of font, window button and close button sets the height, plus 4 for spacing. A
    // font of 16 with buttons of 20 gives 24. Parts that are null count as nothing.
    int32_t th = font_ != nullptr ? font_->getFontHeight() : 0;
    if (windowButton != nullptr) {
        th = std::max(th, windowButton->getDefaultHeight());
    }
    if (closeButton != nullptr) {
        th = std::max(th, closeButton->getDefaultHeight());
    }
    return 4 + th;
}

int32_t FXMDIChild::titleHeight(bool& fromTheme) {
    int32_t th = 0;
    FXTheme* theme = ThemeOf(this);
    // The flag matters to callers because the two heights measure different things: the theme's
    // figure includes the top border, the plain one does not. If the theme declines, whatever it
    // left in th is ignored.
    fromTheme = theme != nullptr && theme->getMDIChildMetrics(this, th);
    return fromTheme ? th : plainTitleHeight();
}

int32_t FXMDIChild::titleBandHeight() {
    if ((getOptions() & MDI_HAS_TITLE) == 0) {
        return 0;
    }
    bool themed = false;
    const int32_t th = titleHeight(themed);
    // Yields the height without the top border in both cases: with a border of 5, a theme height
    // of 30 becomes 25, while a plain height of 24 stays 24.
    return themed ? th - border_ : th;
}

int32_t FXMDIChild::getDefaultWidth() {
    const int32_t wbw = windowButton != nullptr ? windowButton->getDefaultWidth() : 0;
    const int32_t bw = closeButton != nullptr ? closeButton->getDefaultWidth() : 0;
    // Three button widths are enough because layout() puts at most three buttons at the right end
    // of the title. With a window button of 20, buttons of 18 and a border of 5 this is 20 + 54 +
    // 10 + 38 = 122.
    return wbw + 3 * bw + 2 * border_ + 38;
}

int32_t FXMDIChild::getDefaultHeight(int32_t) {
    bool themed = false;
    const int32_t th = titleHeight(themed);
    // The theme's height already covers the top border, so just the bottom one is added.
    if (themed) {
        return th + border_;
    }
    // With a plain title of 24 and a border of 5 this gives 38, or 33 when minimized, where one
    // border is left out. The result thus depends on the state bits at the time of the call.
    return th + border_ + 4 + (isMinimized() ? 0 : border_);
}

int32_t FXMDIChild::getWidthForHeight(int32_t) {
    return getDefaultWidth();
}

int32_t FXMDIChild::getMinimumHeight() {
    return getDefaultHeight();
}

int32_t FXMDIChild::frameWidthFor(int32_t w) {
    return w + 2 * border_;
}

// The inverse of the content area computed in layout(): a content height of 100 with a border of 5
// and a plain title of 24 needs a frame of 134. A theme's title height loses its top border first,
// so that border is not counted twice.
int32_t FXMDIChild::frameHeightFor(int32_t h) {
    if ((getOptions() & MDI_HAS_TITLE) == 0) {
        return h + 2 * border_;
    }
    bool themed = false;
    int32_t th = titleHeight(themed);
    if (themed) {
        th -= border_;
    }
    return h + 2 * border_ + th;
}

bool FXMDIChild::canFocus() const {
    return true;
}

// Geometry bookkeeping.

void FXMDIChild::move(int32_t x, int32_t y) {
    // A maximized child stays where the client put it.
    if (isMaximized()) {
        return;
    }
    // The new place goes to the rectangle of the current state, so a later change of state and
    // back returns the child to it.
    if (isMinimized()) {
        iconX_ = x;
        iconY_ = y;
    } else {
        normalX_ = x;
        normalY_ = y;
    }
    FXWindow::move(x, y);
}

void FXMDIChild::resize(int32_t w, int32_t h) {
    // Resizing ends the MDI_STATE_FULL state. The bit is dropped before the tests below, so the
    // new size is recorded as the normal one. MDI_STATE_MAXIMIZED is kept, and then the size is
    // not recorded.
    setOptions(getOptions() & ~MDI_STATE_FULL);
    FXWindow::resize(w, h);
    if (isMinimized()) {
        iconWidth_ = w;
        iconHeight_ = h;
    } else if (!isMaximized()) {
        normalWidth_ = w;
        normalHeight_ = h;
    }
}

void FXMDIChild::position(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Requests below the minimum are raised to it, so with a minimum width of 122 a request for 50
    // gives 122. The stored rectangle holds the raised values. enterState() goes round this method
    // through FXWindow::position() to apply a rectangle exactly.
    w = std::max(w, getWidthForHeight(h));
    h = std::max(h, getMinimumHeight());
    FXWindow::position(x, y, w, h);
    if (isMinimized()) {
        iconX_ = x;
        iconY_ = y;
        iconWidth_ = w;
        iconHeight_ = h;
    } else if (!isMaximized()) {
        normalX_ = x;
        normalY_ = y;
        normalWidth_ = w;
        normalHeight_ = h;
    }
}

// Copies the present geometry into the rectangle the caller passes, which is either the normal or
// the icon one. It has to run before the window is repositioned.
void FXMDIChild::keepGeometry(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const {
    x = getX();
    y = getY();
    w = getWidth();
    h = getHeight();
}

void FXMDIChild::enterState(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t notice) {
    // The caller must have set the new state bits already, since button visibility and the layout
    // are derived from them. The base class call neither enforces the minimum size nor overwrites
    // the stored rectangles. A notice of 0 means that nothing is sent.
    FXWindow::position(x, y, w, h);
    updateButtonVisibility();
    recalc();
    if (notice != 0) {
        Send(this, this, notice, 0);
    }
}

bool FXMDIChild::minimize(bool notify) {
    const uint32_t o = getOptions();
    // A child that cannot be minimized or already is minimized is left alone, and the result is
    // still true.
    if ((o & MDI_HAS_MINIMIZE) == 0 || isMinimized()) {
        return true;
    }
    // While maximized, the current geometry is the parent's area and the normal rectangle was
    // saved earlier, so it must not be overwritten. The check reads the old state bits and
    // therefore comes before setOptions().
    if (!isMaximized()) {
        keepGeometry(normalX_, normalY_, normalWidth_, normalHeight_);
    }
    setOptions((o & ~MDI_STATE_MASK) | MDI_STATE_MINIMIZED);
    // Measured after the state bits are set, because getDefaultHeight() leaves out one border for
    // a minimized child. The icon position is the one last used or set.
    iconWidth_ = getDefaultWidth();
    iconHeight_ = getDefaultHeight();
    enterState(iconX_, iconY_, iconWidth_, iconHeight_, notify ? uint32_t{SEL_MINIMIZE} : 0u);
    return true;
}

bool FXMDIChild::maximize(bool notify) {
    const uint32_t o = getOptions();
    if (isMaximized()) {
        return true;
    }
    // The place being left is saved under the state being left, so that restore() or a later
    // minimize() can return to it.
    if (isMinimized()) {
        keepGeometry(iconX_, iconY_, iconWidth_, iconHeight_);
    } else {
        keepGeometry(normalX_, normalY_, normalWidth_, normalHeight_);
    }
    // A top-window style child keeps its title and a restore button in this state; others give the
    // entire area to the content. Clearing the whole mask first leaves exactly one state bit set.
    const uint32_t state = (o & MDI_TOPWINDOW_STYLE) != 0 ? MDI_STATE_FULL : MDI_STATE_MAXIMIZED;
    setOptions((o & ~MDI_STATE_MASK) | state);
    enterState(0, 0, getParent()->getWidth(), getParent()->getHeight(),
               notify ? uint32_t{SEL_MAXIMIZE} : 0u);
    return true;
}

bool FXMDIChild::restore(bool notify) {
    const uint32_t o = getOptions();
    // Does nothing for a child already in the normal state, or for one with neither the minimize
    // nor the maximize decoration.
    if ((o & (MDI_HAS_MINIMIZE | MDI_HAS_MAXIMIZE)) == 0 || (o & MDI_STATE_MASK) == 0) {
        return true;
    }
    // Remembers where the icon was, so the next minimize() puts it back there.
    if (isMinimized()) {
        keepGeometry(iconX_, iconY_, iconWidth_, iconHeight_);
    }
    setOptions(o & ~MDI_STATE_MASK);
    // Unlike the notices of minimize() and maximize(), this one goes out before the window moves:
    // receivers see the state bits already cleared but the old geometry. That is why enterState()
    // is given no notice.
    if (notify) {
        Send(this, this, SEL_RESTORE, 0);
    }
    enterState(normalX_, normalY_, normalWidth_, normalHeight_, 0);
    return true;
}

// Layout.

void FXMDIChild::updateButtonVisibility() {
    if (!listed_ && windowButton == nullptr) {
        return;
    }
    const uint32_t o = getOptions();
    FXWindow* const buttons[] = {windowButton, minimizeButton, restoreButton, maximizeButton,
                                 closeButton};
    // In the maximized state the content covers the frame, and without a title there is no place
    // for buttons, so the five are hidden whatever decorations are set.
    if ((o & MDI_STATE_MAXIMIZED) != 0 || (o & MDI_HAS_TITLE) == 0) {
        for (FXWindow* button : buttons) {
            if (button != nullptr) {
                button->hide();
            }
        }
        return;
    }
    const bool full = (o & MDI_STATE_FULL) != 0;
    const bool minimized = (o & MDI_STATE_MINIMIZED) != 0;
    const auto show = [](FXWindow* button, bool shown) {
        if (button == nullptr) {
            return;
        }
        if (shown) {
            button->show();
        } else {
            button->hide();
        }
    };
    // At the right end at most three buttons are visible at once: close, maximize and minimize
    // normally; close, maximize and restore when minimized; close, restore and minimize when full.
    // The rows in layout() follow the same sets and must be kept in step with this.
    show(maximizeButton, (o & MDI_HAS_MAXIMIZE) != 0 && !full);
    show(minimizeButton, (o & MDI_HAS_MINIMIZE) != 0 && !minimized);
    show(closeButton, (o & MDI_HAS_CLOSE) != 0);
    show(windowButton, (o & MDI_HAS_WINDOW_BUTTON) != 0);
    show(restoreButton, (o & (MDI_HAS_MINIMIZE | MDI_HAS_MAXIMIZE)) != 0 && (minimized || full));
}

void FXMDIChild::layout() {
    FXTheme* theme = ThemeOf(this);
    // A theme that takes over the layout places the parts itself; visibility and the dirty flag
    // are still handled here.
    if (theme != nullptr && theme->layoutMDIChild(this)) {
        updateButtonVisibility();
        clearFlags(FLAG_DIRTY);
        return;
    }
    const uint32_t o = getOptions();
    const int32_t th = titleBandHeight();
    const int32_t b = border_;
    const int32_t bw = closeButton != nullptr ? closeButton->getDefaultWidth() : 0;
    const int32_t bh = closeButton != nullptr ? closeButton->getDefaultHeight() : 0;
    const int32_t wbw = windowButton != nullptr ? windowButton->getDefaultWidth() : 0;
    const int32_t wbh = windowButton != nullptr ? windowButton->getDefaultHeight() : 0;
    const int32_t W = getWidth();
    const int32_t H = getHeight();
    FXWindow* content = getContentWindow();
    const auto place = [](FXWindow* window, int32_t x, int32_t y, int32_t w, int32_t h) {
        if (window != nullptr) {
            window->position(x, y, w, h);
        }
    };
    const auto showContent = [&] {
        if (content != nullptr) {
            content->raise();
            content->show();
        }
    };
    // In the full state the frame has no border around the title, so the window button gets a
    // different position below. Placing it here does not show it; that is decided by
    // updateButtonVisibility().
    if ((o & MDI_STATE_FULL) == 0) {
        place(windowButton, b + 2, b + (th - wbh) / 2, wbw, wbh);
    }
    if ((o & MDI_STATE_FULL) != 0) {
        int32_t x = W - bw - 2;
        const int32_t y = (th - bh) / 2;
        if ((o & MDI_HAS_WINDOW_BUTTON) != 0) {
            place(windowButton, b / 2, (th - wbh) / 2, wbw, wbh);
        }
        // Placed from right to left. A button that is not present takes no space, so the others
        // close up. With a width of 400 and buttons of 18, the places are 380, 359 and 338.
        const std::pair<FXWindow*, bool> row[] = {
            {closeButton, (o & MDI_HAS_CLOSE) != 0},
            {restoreButton, (o & (MDI_HAS_MINIMIZE | MDI_HAS_MAXIMIZE)) != 0},
            {minimizeButton, (o & MDI_HAS_MINIMIZE) != 0}};
        for (const auto& [button, present] : row) {
            if (present) {
                place(button, x, y, bw, bh);
                x -= bw + 3;
            }
        }
        place(content, 0, th, W, H - th);
        showContent();
    } else if ((o & MDI_STATE_MAXIMIZED) != 0) {
        // The content covers the frame completely, title area included.
        place(content, 0, 0, W, H);
        showContent();
    } else {
        const bool minimized = (o & MDI_STATE_MINIMIZED) != 0;
        // As in the full state but inside the border: a width of 400, a border of 5 and buttons of
        // 18 give 375, 354 and 333. The third place is shared, holding restore while minimized and
        // minimize otherwise.
        int32_t x = W - b - bw - 2;
        const int32_t y = b + (th - bh) / 2;
        const std::pair<FXWindow*, bool> row[] = {
            {closeButton, (o & MDI_HAS_CLOSE) != 0},
            {maximizeButton, (o & MDI_HAS_MAXIMIZE) != 0},
            {minimized ? restoreButton : minimizeButton,
             minimized ? (o & (MDI_HAS_MINIMIZE | MDI_HAS_MAXIMIZE)) != 0
                       : (o & MDI_HAS_MINIMIZE) != 0}};
        for (const auto& [button, present] : row) {
            if (present) {
                place(button, x, y, bw, bh);
                x -= bw + 3;
            }
        }
        // A minimized frame is just its title, so the content is shrunk to nothing and hidden; the
        // other branches show it again.
        if (minimized) {
            place(content, 0, b + th, 0, 0);
            if (content != nullptr) {
                content->hide();
            }
        } else {
            // A frame of 400 by 300 with a border of 5 and a title of 24 leaves a content of 390
            // by 266 at (5, 29).
            place(content, b, b + th, W - 2 * b, H - th - 2 * b);
            showContent();
        }
    }
    // Done after placing, so a button that becomes visible appears at its new position.
    updateButtonVisibility();
    clearFlags(FLAG_DIRTY);
}

void FXMDIChild::getShapeRegion(FXRegion& region) {
    FXTheme* theme = ThemeOf(this);
    if (theme != nullptr && theme->getMDIChildShape(this, region)) {
        return;
    }
    FXComposite::getShapeRegion(region);
}

// Drawing.

void FXMDIChild::draw(FXDC* dc, const FXRectangle& rectangle) {
    FXTheme* theme = ThemeOf(this);
    // The theme may draw the whole frame; false from it means that the plain drawing below is
    // needed.
    if (theme != nullptr && theme->drawMDIChild(dc, this)) {
        return;
    }
    drawDefault(dc, rectangle);
}

void FXMDIChild::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    const uint32_t o = getOptions();
    const int32_t W = getWidth();
    const int32_t H = getHeight();
    dc->setForeground(getBaseColor());
    dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
    // The content covers the frame in this state, so the background is enough.
    if ((o & MDI_STATE_MAXIMIZED) != 0) {
        return;
    }
    const int32_t th = (o & MDI_HAS_TITLE) != 0 ? plainTitleHeight() : 0;
    // A raised edge, two pixels wide whatever border_ is. Top and left use the base color outside
    // and the highlight inside; bottom and right use the shadow inside and the border color
    // outside. The last row and column are H - 1 and W - 1.
    dc->setForeground(getBaseColor());
    dc->drawLine(0, 0, W - 2, 0);
    dc->drawLine(0, 0, 0, H - 2);
    dc->setForeground(getHiliteColor());
    dc->drawLine(1, 1, W - 3, 1);
    dc->drawLine(1, 1, 1, H - 3);
    dc->setForeground(getShadowColor());
    dc->drawLine(1, H - 2, W - 2, H - 2);
    dc->drawLine(W - 2, H - 2, W - 2, 1);
    dc->setForeground(getBorderColor());
    dc->drawLine(0, H - 1, W - 1, H - 1);
    dc->drawLine(W - 1, 0, W - 1, H - 1);
    if ((o & MDI_HAS_TITLE) == 0) {
        return;
    }
    // The full state has no border, so the title starts at the very corner.
    const int32_t h = (o & MDI_STATE_FULL) != 0 ? 0 : border_;
    const bool lit = isActive() && hasFocus();
    dc->setForeground(lit ? getTitleBackColor() : getShadowColor());
    dc->fillRectangle(h, h, W - 2 * h, th);
    if (title_.empty() || font_ == nullptr) {
        return;
    }
    const bool menuButton = (o & MDI_HAS_WINDOW_BUTTON) != 0 && windowButton != nullptr;
    const int32_t wbw = menuButton ? windowButton->getDefaultWidth() : 0;
    const int32_t x = h + 6 + wbw;
    // Centers the line of text in the title band and moves down to its baseline. With a border of
    // 5, a title of 24, a font height of 16 and an ascent of 12 this is 5 + 12 + 4 = 21.
    const int32_t y = h + font_->getFontAscent() + (th - font_->getFontHeight()) / 2;
    // The width left for the text. A frame of 400 with a border of 5 and a window button of 20
    // leaves 400 - 25 - 18 - 20 = 337.
    int32_t room = W - 5 * h - 18 - wbw;
    dc->setTextFont(font_);
    dc->setForeground(getTitleColor());
    dc->setBackground(isActive() ? getTitleBackColor() : getShadowColor());
    const auto length = static_cast<int32_t>(title_.length());
    if (font_->getTextWidth(title_) <= room) {
        dc->drawImageText(x, y, title_);
        return;
    }
    static const char16_t kDots[] = u"...";
    const int32_t dots = font_->getTextWidth(kDots, 3);
    room -= dots;
    int32_t count = length;
    // Drops characters from the end until the rest fits beside the dots. If the dots take 9 of
    // 337, the text has 328 to itself. The loop ends at zero at the latest, which is handled
    // separately below.
    while (count > 0 && font_->getTextWidth(title_.text(), static_cast<uint32_t>(count)) > room) {
        --count;
    }
    if (count == 0) {
        // Not even one character with the dots: the first character alone.
        dc->drawImageText(x, y, title_.text(), 1);
        return;
    }
    dc->drawImageText(x, y, title_.text(), static_cast<uint32_t>(count));
    dc->drawImageText(x + font_->getTextWidth(title_.text(), static_cast<uint32_t>(count)), y,
                      kDots, 3);
}

// Rubber band and zoom, both in XOR on the client's surface with its children's area.

void FXMDIChild::drawRubberBox(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Nothing is drawn when the box is no larger than its own two borders in both directions.
    if (2 * border_ >= w && 2 * border_ >= h) {
        return;
    }
    FXWindow* parent = getParent();
    if (parent == nullptr || parent->surface() == nullptr) {
        return;
    }
    FXPaintDevice* dc = FXPaintDevice::beginWindow(parent);
    dc->setContextSource(false);
    dc->setFunction(kXor);
    // XOR with the parent's background color turns pixels of that color to 0, so the band stands
    // out on the empty client area.
    dc->setForeground(parent->getBackColor());
    dc->setLineWidth(static_cast<uint32_t>(border_));
    // The line is border_ wide and centered on its path, so the path is moved inward to keep the
    // stroke within the box. A box at 10 with width 100 and a border of 5 is drawn from 12 with
    // width 95, covering 10 to 109. Erasing needs exactly the same four numbers.
    dc->drawRectangle(x + border_ / 2, y + border_ / 2, w - border_, h - border_);
    FXPaintDevice::endAndDelete(dc);
}

void FXMDIChild::animateRectangles(int32_t ox, int32_t oy, int32_t ow, int32_t oh, int32_t nx,
                                   int32_t ny, int32_t nw, int32_t nh) {
    FXWindow* parent = getParent();
    // The zoom is decoration: without surfaces, or with an animation speed of 0, it is skipped and
    // the command goes on.
    if (surface() == nullptr || parent == nullptr || parent->surface() == nullptr ||
        getApp()->getAnimSpeed() == 0) {
        return;
    }
    FXPaintDevice* dc = FXPaintDevice::beginWindow(parent);
    dc->setContextSource(false);
    dc->setFunction(kXor);
    dc->setForeground(parent->getBackColor());
    // Runs through 21 steps, blending the old and new rectangles by percentage. An x going from
    // 100 to 0 is 75 at m = 25. The products are formed before the division, so the last step
    // lands exactly on the target.
    for (int32_t m = 0; m <= 100; m += 5) {
        const int32_t x = (m * nx + (100 - m) * ox) / 100;
        const int32_t y = (m * ny + (100 - m) * oy) / 100;
        const int32_t w = (m * nw + (100 - m) * ow) / 100;
        const int32_t h = (m * nh + (100 - m) * oh) / 100;
        // A box too small to hold its own border is left out, which happens near the end of a zoom
        // down to zero size.
        if (w > 2 * border_ && h > 2 * border_) {
            // The second, identical draw removes the first, so no step leaves traces in the
            // client.
            dc->drawHashBox(x, y, w, h, border_);
            dc->drawHashBox(x, y, w, h, border_);
        }
    }
    FXPaintDevice::endAndDelete(dc);
}

// Dragging.

uint8_t FXMDIChild::where(int32_t x, int32_t y) {
    const uint32_t o = getOptions();
    if ((o & MDI_STATE_FULL) != 0) {
        return 0;
    }
    const int32_t W = getWidth();
    const int32_t H = getHeight();
    uint8_t spot = 0;
    // A minimized child cannot be resized but can still be moved by its title. Two neighbouring
    // edges give a corner.
    if ((o & MDI_RESIZABLE) != 0 && !isMinimized()) {
        if (x < kGrip) {
            spot |= kLeft;
        }
        if (x >= W - kGrip) {
            spot |= kRight;
        }
        if (y < kGrip) {
            spot |= kTop;
        }
        if (y >= H - kGrip) {
            spot |= kBottom;
        }
    }
    const int32_t th = titleBandHeight();
    const int32_t b = border_;
    // The title overrides the edge bits found above, since the 20-pixel grip reaches into it. With
    // a border of 5 and a title of 24, a press at (50, 10) moves the child, while (50, 3) drags
    // the top edge and (3, 10) the top left corner.
    if (b <= x && x <= W - b && b <= y && y < b + th) {
        spot = kMove;
    }
    return spot;
}

int32_t FXMDIChild::onMotion(FXObject*, FXSelector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    // With no button held, just the cursor is chosen. Opposite edges and opposite corners share
    // one, and the title or the inside gets the standard one.
    if ((flags() & FLAG_PRESSED) == 0) {
        uint32_t cursor = 0;
        switch (where(event->win_x, event->win_y)) {
            case kTop:
            case kBottom:
                cursor = 8;
                break;
            case kLeft:
            case kRight:
                cursor = 9;
                break;
            case kTop | kLeft:
            case kBottom | kRight:
                cursor = 10;
                break;
            case kBottom | kLeft:
            case kTop | kRight:
                cursor = 11;
                break;
            default:
                break;
        }
        setDefaultCursor(getApp()->getDefaultCursor(cursor));
        setDragCursor(getApp()->getDefaultCursor(cursor));
        return 0;
    }
    // Zero means the press hit neither an edge nor the title, or was a repeated click; the motion
    // is consumed without effect.
    const uint8_t spot = action_ & 0x0F;
    if (spot == 0) {
        return 1;
    }
    int32_t x = 0;
    int32_t y = 0;
    // The event's position is relative to this child, while the band is drawn in the parent. The
    // child itself stays in place during the drag, so the offsets taken at the press remain valid.
    getParent()->translateCoordinatesFrom(x, y, this, event->win_x, event->win_y);
    // Rubber-band coordinates are the parent's.
    if ((action_ & kBandShown) != 0) {
        drawRubberBox(newx_, newy_, neww_, newh_);
        action_ &= ~kBandShown;
    }
    if (spot == kMove) {
        // Until the event reports real movement, a press on the title does not start a band.
        if (!event->moved) {
            return 1;
        }
        newx_ = x - xoff_;
        newy_ = y - yoff_;
        setDragCursor(getApp()->getDefaultCursor(7));
    } else {
        const int32_t minW = getWidthForHeight(0);
        const int32_t minH = getMinimumHeight();
        // Subtracting the offset keeps the dragged edge at its first distance from the pointer.
        // The two axes are independent: a corner drags both, while an axis without a bit in spot
        // keeps its values.
        DragEdge((spot & kTop) != 0, (spot & kBottom) != 0, y - yoff_, minH, newy_, newh_);
        DragEdge((spot & kLeft) != 0, (spot & kRight) != 0, x - xoff_, minW, newx_, neww_);
    }
    drawRubberBox(newx_, newy_, neww_, newh_);
    action_ |= kBandShown;
    return 1;
}

int32_t FXMDIChild::onLeftBtnPress(FXObject*, FXSelector selector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    clearFlags(FLAG_TIP);
    if (!isEnabled()) {
        return 0;
    }
    (void)handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    grab();
    // If the target takes the press, no drag starts: FLAG_PRESSED is not set, so onMotion() keeps
    // treating the pointer as merely hovering.
    if (forward(selector, argument) != 0) {
        return 1;
    }
    // A second click starts no drag, so the release can treat it as a double click.
    if (event->click_count == 1) {
        raise();
        action_ = where(event->win_x, event->win_y);
        // The band starts as the child's rectangle, in the parent's coordinates.
        newx_ = getX();
        newy_ = getY();
        neww_ = getWidth();
        newh_ = getHeight();
        int32_t px = 0;
        int32_t py = 0;
        getParent()->translateCoordinatesFrom(px, py, this, event->win_x, event->win_y);
        // Offsets of the grabbed point from the edges it drags, in the parent's coordinates.
        xoff_ = (action_ & kRight) != 0 && action_ != kMove ? px - (newx_ + neww_) : px - newx_;
        // kMove contains the kRight and kBottom bits, so it is excluded and measured from the top
        // left corner. For a child at x 100 with width 300, pressing at 397 on the right edge
        // gives an offset of -3, and dragging to 450 puts that edge at 453.
        yoff_ = (action_ & kBottom) != 0 && action_ != kMove ? py - (newy_ + newh_) : py - newy_;
        // A resize shows its band at once; a move shows it on the first real motion.
        if (action_ != 0 && action_ != kMove) {
            drawRubberBox(newx_, newy_, neww_, newh_);
            action_ |= kBandShown;
        }
    }
    setFlags(FLAG_PRESSED);
    return 1;
}

int32_t FXMDIChild::onLeftBtnRelease(FXObject*, FXSelector selector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    if (!isEnabled()) {
        return 0;
    }
    // The grab and the pressed flag are released before the target is asked, so they end even if
    // the target consumes the event.
    ungrab();
    clearFlags(FLAG_PRESSED);
    if (forward(selector, argument) != 0) {
        return 1;
    }
    if (event->click_count == 1) {
        if (action_ != 0) {
            // The band is erased before the child moves, while the pixels under it are still those
            // it was drawn on.
            if ((action_ & kBandShown) != 0) {
                drawRubberBox(newx_, newy_, neww_, newh_);
            }
            action_ = 0;
            // Applies the band to the window through this class's position(), which enforces the
            // minimum size and records the rectangle for the current state. Without a drag the
            // values are still those from the press.
            position(newx_, newy_, neww_, newh_);
            recalc();
        }
    } else if (event->click_count == 2 && (getOptions() & MDI_HAS_MAXIMIZE) != 0) {
        // A double click toggles: a minimized or maximized child is restored, another one
        // maximized. It needs the maximize decoration.
        action_ = 0;
        if (isMinimized() || isMaximized()) {
            (void)onCmdRestore(this, 0, nullptr);
        } else {
            (void)onCmdMaximize(this, 0, nullptr);
        }
    }
    return 1;
}

int32_t FXMDIChild::onMiddleBtnPress(FXObject*, FXSelector selector, void* argument) {
    clearFlags(FLAG_TIP);
    if (!isEnabled()) {
        return 0;
    }
    (void)handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    grab();
    (void)forward(selector, argument);
    return 1;
}

int32_t FXMDIChild::onMiddleBtnRelease(FXObject*, FXSelector selector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    ungrab();
    (void)forward(selector, argument);
    return 1;
}

int32_t FXMDIChild::onRightBtnPress(FXObject*, FXSelector selector, void* argument) {
    clearFlags(FLAG_TIP);
    if (!isEnabled()) {
        return 0;
    }
    grab();
    // An unclaimed right press sends the child behind its siblings, except in the top-window
    // style. Unlike the other two buttons, it does not request the focus.
    if (forward(selector, argument) == 0 && (getOptions() & MDI_TOPWINDOW_STYLE) == 0) {
        lower();
    }
    return 1;
}

int32_t FXMDIChild::onRightBtnRelease(FXObject* sender, FXSelector selector, void* argument) {
    return onMiddleBtnRelease(sender, selector, argument);
}

// Activation.

void FXMDIChild::setWindowButtonBack(FXColor color) {
    if (FXMDIWindowButton* button = windowMenuButton()) {
        button->setBackColor(color);
    }
}

void FXMDIChild::repaintTitleButtons() {
    FXTheme* theme = ThemeOf(this);
    // Title buttons need repainting on a focus change just for themes that report hot tracking.
    if (theme == nullptr || !theme->isHotTracking(0)) {
        return;
    }
    for (FXWindow* button : {minimizeButton, restoreButton, maximizeButton, closeButton}) {
        if (button != nullptr) {
            button->update();
        }
    }
}

int32_t FXMDIChild::onFocusIn(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXComposite::onFocusIn(sender, selector, argument);
    repaintTitleButtons();
    setWindowButtonBack(isActive() ? getTitleBackColor() : getBackColor());
    // Tells the client which child now has the focus by passing it as the argument; onDispose()
    // sends the same message with null when no child can take over.
    if (FXMDIClient* owner = client()) {
        (void)owner->handle(this, FXSEL(SEL_CHANGED, 0), this);
    }
    updateTitleBar();
    return 1;
}

int32_t FXMDIChild::onFocusOut(FXObject* sender, FXSelector selector, void* argument) {
    (void)FXComposite::onFocusOut(sender, selector, argument);
    repaintTitleButtons();
    // An active child without focus has its title drawn in the shadow color, and the window button
    // is given the same background to blend in.
    setWindowButtonBack(isActive() ? getShadowColor() : getBackColor());
    updateTitleBar();
    return 1;
}

void FXMDIChild::updateTitleBar() {
    bool themed = false;
    const int32_t th = titleHeight(themed);
    update(border_, border_, getWidth() - 2 * border_, th);
}

int32_t FXMDIChild::onSelected(FXObject*, FXSelector selector, void* argument) {
    changeActive(true, selector, argument);
    return 1;
}

int32_t FXMDIChild::onDeselected(FXObject*, FXSelector selector, void* argument) {
    changeActive(false, selector, argument);
    return 1;
}

void FXMDIChild::changeActive(bool active, FXSelector selector, void* argument) {
    // A repeated notice is ignored, so the target hears of real changes alone. The notice is
    // forwarded before FLAG_ACTIVE changes, so during that call isActive() still gives the old
    // answer.
    if (isActive() == active) {
        return;
    }
    (void)forward(selector, argument);
    if (active) {
        setWindowButtonBack(hasFocus() ? getTitleBackColor() : getShadowColor());
        setFlags(FLAG_ACTIVE);
    } else {
        setWindowButtonBack(getBackColor());
        clearFlags(FLAG_ACTIVE);
    }
    recalc();
    update();
}

int32_t FXMDIChild::onFocusSelf(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow* content = getContentWindow();
    // The focus goes to the content where it can take it. A composite content that cannot is still
    // asked, since one of its own children may accept; if that fails too, the frame takes the
    // focus itself.
    if (content != nullptr && content->isEnabled() && content->canFocus()) {
        (void)content->handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
        return 1;
    }
    if (content != nullptr && content->isComposite() &&
        content->handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument) != 0) {
        return 1;
    }
    return FXComposite::onFocusSelf(sender, selector, argument);
}

// Closing and the notices to the target.

int32_t FXMDIChild::onClose(FXObject*, FXSelector, void* argument) {
    return askTarget(SEL_CLOSE, argument);
}

int32_t FXMDIChild::onCloseQuery(FXObject*, FXSelector, void* argument) {
    return askTarget(SEL_CLOSE_QUERY, argument);
}

int32_t FXMDIChild::askTarget(uint32_t type, void* argument) {
    // Without a target there is nobody to object, so the answer is yes. Otherwise the target's
    // result decides, and 0 refuses the close.
    if (getTarget() == nullptr) {
        return 1;
    }
    return getTarget()->handle(this, FXSEL(type, getSelector()), argument);
}

int32_t FXMDIChild::onDispose(FXObject*, FXSelector, void* argument) {
    FXMDIClient* owner = client();
    FXMDIChild* heir = nullptr;
    if (owner != nullptr) {
        FXAppCore* core = getApp()->core();
        // A hidden child, or one that may not receive input at the moment, cannot take over the
        // focus.
        const auto eligible = [&](FXMDIChild* child) {
            return child->shown() && core->inputPermitted(child);
        };
        // Looks for the nearest successor, later children first and earlier ones after that. When
        // the third of four is disposed, the fourth is tried, then the second, then the first.
        for (FXMDIChild* child = next_; child != nullptr && heir == nullptr; child = child->next_) {
            if (eligible(child)) {
                heir = child;
            }
        }
        for (FXMDIChild* child = prev_; child != nullptr && heir == nullptr; child = child->prev_) {
            if (eligible(child)) {
                heir = child;
            }
        }
        if (heir != nullptr) {
            (void)heir->handle(this, FXSEL(SEL_FOCUS_SELF, 0), nullptr);
        } else {
            (void)owner->handle(this, FXSEL(SEL_CHANGED, 0), nullptr);
        }
    }
    // The target is told while the window still exists; it is destroyed right after.
    if (getTarget() != nullptr) {
        (void)getTarget()->handle(this, FXSEL(SEL_DISPOSE, getSelector()), argument);
    }
    destroy();
    // With a null argument the object deletes itself, and the caller must not touch it after the
    // message returns. With a non-null argument it is destroyed as a window but the object
    // remains.
    if (argument == nullptr) {
        delete this;
    }
    return 1;
}

int32_t FXMDIChild::onMinimize(FXObject*, FXSelector selector, void* argument) {
    return forward(selector, argument);
}

int32_t FXMDIChild::onRestore(FXObject*, FXSelector selector, void* argument) {
    return forward(selector, argument);
}

int32_t FXMDIChild::onMaximize(FXObject*, FXSelector selector, void* argument) {
    return forward(selector, argument);
}

int32_t FXMDIChild::onDefault(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow* content = getContentWindow();
    // Messages without an entry in the map are offered to the content window, and any nonzero
    // result is reduced to 1.
    return content != nullptr && content->handle(sender, selector, argument) != 0 ? 1 : 0;
}

// Updates of the buttons and the menu entries.

int32_t FXMDIChild::onUpdMaximize(FXObject* sender, FXSelector, void*) {
    const bool on = (getOptions() & MDI_HAS_MAXIMIZE) != 0 && !isMaximized();
    Send(sender, this, SEL_COMMAND, on ? ID_ENABLE : ID_DISABLE);
    return 1;
}

int32_t FXMDIChild::onUpdMinimize(FXObject* sender, FXSelector, void*) {
    const bool on = (getOptions() & MDI_HAS_MINIMIZE) != 0 &&
                    (!isMinimized() || (getOptions() & MDI_STATE_FULL) != 0);
    Send(sender, this, SEL_COMMAND, on ? ID_ENABLE : ID_DISABLE);
    return 1;
}

int32_t FXMDIChild::onUpdRestore(FXObject* sender, FXSelector, void*) {
    const bool on = isMinimized() || isMaximized();
    Send(sender, this, SEL_COMMAND, on ? ID_ENABLE : ID_DISABLE);
    return 1;
}

int32_t FXMDIChild::onUpdClose(FXObject* sender, FXSelector, void*) {
    Send(sender, this, SEL_COMMAND, (getOptions() & MDI_HAS_CLOSE) != 0 ? ID_ENABLE : ID_DISABLE);
    return 1;
}

int32_t FXMDIChild::onUpdWindow(FXObject* sender, FXSelector, void*) {
    Send(sender, this, SEL_COMMAND,
         (getOptions() & MDI_HAS_WINDOW_BUTTON) != 0 ? ID_ENABLE : ID_DISABLE);
    return 1;
}

int32_t FXMDIChild::onUpdMenuWindow(FXObject* sender, FXSelector, void*) {
    // Such a sender is a window-menu button in the application's menu bar.
    auto* button = dynamic_cast<FXMenuButton*>(sender);
    // showWhileMaximized() comes first in the condition because it has to run for senders of any
    // type; the button test just guards the menu and icon that follow.
    if (showWhileMaximized(sender, false) && button != nullptr) {
        button->setMenu(getWindowMenu());
        button->setIcon(getIcon());
    }
    return 1;
}

int32_t FXMDIChild::onUpdMenuMinimize(FXObject* sender, FXSelector, void*) {
    (void)showWhileMaximized(sender, true);
    return 1;
}

int32_t FXMDIChild::onUpdMenuRestore(FXObject* sender, FXSelector selector, void* argument) {
    return onUpdMenuMinimize(sender, selector, argument);
}

bool FXMDIChild::showWhileMaximized(FXObject* sender, bool showFirst) {
    // Menu bar entries stand in for the frame's own buttons, so they are visible just while the
    // child is maximized, in either form.
    if (!isMaximized()) {
        Send(sender, this, SEL_COMMAND, ID_HIDE);
        return false;
    }
    // Both messages are sent in either case; showFirst just decides their order.
    Send(sender, this, SEL_COMMAND, showFirst ? ID_SHOW : ID_ENABLE);
    Send(sender, this, SEL_COMMAND, showFirst ? ID_ENABLE : ID_SHOW);
    return true;
}

int32_t FXMDIChild::onUpdMenuClose(FXObject* sender, FXSelector, void*) {
    (void)showWhileMaximized(sender, false);
    return 1;
}

// Commands.

void FXMDIChild::zoomTo(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Starts from the current geometry, so commands call it before they change the state. It
    // changes nothing but the screen.
    animateRectangles(getX(), getY(), getWidth(), getHeight(), x, y, w, h);
}

int32_t FXMDIChild::onCmdDelete(FXObject*, FXSelector, void*) {
    // The zoom shrinks to the center: a child at x 100 with width 300 closes in on 250.
    const int32_t cx = getX() + getWidth() / 2;
    const int32_t cy = getY() + getHeight() / 2;
    zoomTo(cx, cy, 0, 0);
    // The null argument makes onDispose() delete this object, so nothing of it may be used after
    // this call.
    return handle(this, FXSEL(SEL_DISPOSE, 0), nullptr);
}

int32_t FXMDIChild::onCmdMaximize(FXObject*, FXSelector, void*) {
    zoomTo(0, 0, getParent()->getWidth(), getParent()->getHeight());
    (void)maximize(true);
    return 1;
}

int32_t FXMDIChild::onCmdMinimize(FXObject*, FXSelector, void*) {
    zoomTo(iconX_, iconY_, getDefaultWidth(), getDefaultHeight());
    (void)minimize(true);
    return 1;
}

int32_t FXMDIChild::onCmdRestore(FXObject*, FXSelector, void*) {
    // Zooms toward the stored normal rectangle, the same one restore() then applies.
    zoomTo(normalX_, normalY_, normalWidth_, normalHeight_);
    (void)restore(true);
    return 1;
}

int32_t FXMDIChild::onCmdClose(FXObject*, FXSelector, void*) {
    // The answer is kept in a local variable because the delete command below may end this
    // object's life, and the return must not read a member after that. A 0 leaves the child open.
    const int32_t answer = handle(this, FXSEL(SEL_CLOSE, 0), nullptr);
    if (answer != 0) {
        (void)handle(this, FXSEL(SEL_COMMAND, ID_DELETE), nullptr);
    }
    return answer;
}

int32_t FXMDIChild::onCmdSetStringValue(FXObject*, FXSelector, void* argument) {
    // The argument must point to an FXString; null is reported through fxerror() with the class
    // name.
    if (argument == nullptr) {
        fxerror("%s::onCmdSetStringValue: NULL pointer.\n", getClassName());
    }
    setTitle(*static_cast<const FXString*>(argument));
    return 1;
}

int32_t FXMDIChild::onCmdWindowMenu(FXObject*, FXSelector, void*) {
    // The window button opens the menu itself on ID_POST. Without such a button nothing happens,
    // and the command still counts as handled.
    if (FXMDIWindowButton* button = windowMenuButton()) {
        (void)button->handle(this, FXSEL(SEL_COMMAND, ID_POST), nullptr);
    }
    return 1;
}
