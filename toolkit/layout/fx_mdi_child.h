// FXMDIChild: a document window inside an MDI client, with a title bar, a border, the window-menu
// button and minimize, restore, maximize and close buttons, whose one content window fills the
// rest. It moves and resizes with the mouse inside the client (a rubber band shows the new
// rectangle), minimizes to its default size, maximizes to fill the client and restores, with a
// zoom animation. The frames the toolkit draws around its top windows are MDI children too
// (MDI_TOPWINDOW_STYLE, MDI_STATE_FULL). The theme may take over metrics, layout, shape and
// drawing.
#pragma once

#include <cstdint>

#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/text/fx_string.h"
#include "toolkit/window/fx_composite.h"

class FXFont;
class FXIcon;
class FXMDIClient;
class FXMDIWindowButton;
class FXPopup;

inline constexpr uint32_t MDI_STATE_MAXIMIZED = 0x100;
inline constexpr uint32_t MDI_STATE_MINIMIZED = 0x200;
inline constexpr uint32_t MDI_STATE_FULL = 0x400;
inline constexpr uint32_t MDI_STATE_MASK = 0x700;
inline constexpr uint32_t MDI_TOPWINDOW_STYLE = 0x800;
inline constexpr uint32_t MDI_HAS_TITLE = 0x20000;
inline constexpr uint32_t MDI_HAS_MINIMIZE = 0x40000;
inline constexpr uint32_t MDI_HAS_MAXIMIZE = 0x80000;
inline constexpr uint32_t MDI_HAS_CLOSE = 0x100000;
inline constexpr uint32_t MDI_HAS_BORDER = 0x200000;
inline constexpr uint32_t MDI_RESIZABLE = 0x400000;
inline constexpr uint32_t MDI_HAS_WINDOW_BUTTON = 0x800000;
inline constexpr uint32_t MDI_DECORATIONS = 0xFE0000;
inline constexpr uint32_t MDI_PLAIN_TITLE_FONT = 0x1000000;

// Message ids of the MDI child and client commands.
inline constexpr uint32_t ID_MDI_TILEHORIZONTAL = 41;
inline constexpr uint32_t ID_MDI_TILEVERTICAL = 42;
inline constexpr uint32_t ID_MDI_CASCADE = 43;
inline constexpr uint32_t ID_MDI_MAXIMIZE = 44;
inline constexpr uint32_t ID_MDI_MINIMIZE = 45;
inline constexpr uint32_t ID_MDI_RESTORE = 46;
inline constexpr uint32_t ID_MDI_CLOSE = 47;
inline constexpr uint32_t ID_MDI_WINDOW = 48;
inline constexpr uint32_t ID_MDI_MENUWINDOW = 49;
inline constexpr uint32_t ID_MDI_MENUMINIMIZE = 50;
inline constexpr uint32_t ID_MDI_MENURESTORE = 51;
inline constexpr uint32_t ID_MDI_MENUCLOSE = 52;
inline constexpr uint32_t ID_MDI_NEXT = 53;
inline constexpr uint32_t ID_MDI_PREV = 54;
inline constexpr uint32_t ID_CLOSE_DOCUMENT = 56;
inline constexpr uint32_t ID_CLOSE_ALL_DOCUMENTS = 57;
inline constexpr uint32_t ID_MDI_OVER_1 = 65401;
inline constexpr uint32_t ID_MDI_OVER_10 = 65410;
inline constexpr uint32_t ID_MDI_SEPARATOR = 65400;

class FXMDIChild : public FXComposite {
    FXDECLARE(FXMDIChild)
public:
    FXMDIChild(FXMDIClient* client, const FXString& name, FXIcon* icon = nullptr,
               FXPopup* menu = nullptr, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
               int32_t w = 0, int32_t h = 0);
    // A bare frame in no client's list and without buttons, which a theme sizes and draws.
    FXMDIChild(FXWindow* parent, uint32_t options, int32_t x = 0, int32_t y = 0, int32_t w = 0,
               int32_t h = 0);
    ~FXMDIChild() override;

    const FXString& getTitle() const { return title_; }
    void setTitle(const FXString& title);
    FXFont* getFont() const { return font_; }
    void setFont(FXFont* font);
    void setIcon(FXIcon* icon);
    FXIcon* getIcon() const;
    void setWindowMenu(FXPopup* menu);
    FXPopup* getWindowMenu() const;
    FXColor getBaseColor() const { return baseColor_.color(); }
    FXColor getHiliteColor() const { return hiliteColor_.color(); }
    FXColor getShadowColor() const { return shadowColor_.color(); }
    FXColor getBorderColor() const { return borderColor_.color(); }
    FXColor getTitleColor() const { return titleColor_.color(); }
    FXColor getTitleBackColor() const { return titleBackColor_.color(); }
    void setBaseColor(FXColor color) { changeColor(baseColor_, color); }
    void setHiliteColor(FXColor color) { changeColor(hiliteColor_, color); }
    void setShadowColor(FXColor color) { changeColor(shadowColor_, color); }
    void setBorderColor(FXColor color) { changeColor(borderColor_, color); }
    void setTitleColor(FXColor color) { changeColor(titleColor_, color); }
    void setTitleBackColor(FXColor color) { changeColor(titleBackColor_, color); }
    // Replaces the decoration bits only.
    void setDecorations(uint32_t decorations);
    uint32_t getDecorations() const { return getOptions() & MDI_DECORATIONS; }
    // Replaces the whole options word (state and decorations), as a theme's tests need.
    void setState(uint32_t options) { setOptions(options); }
    // Either maximized form, or with `onlyMaximized` only MDI_STATE_MAXIMIZED.
    bool isMaximized(bool onlyMaximized = false) const;
    bool isMinimized() const { return (getOptions() & MDI_STATE_MINIMIZED) != 0; }
    bool isResizable() const { return (getOptions() & MDI_RESIZABLE) != 0; }
    void resetCursor();
    int32_t getBorder() const { return border_; }
    // The window after the close button, the one the child lays out in its frame.
    FXWindow* getContentWindow() const;
    FXMDIChild* getMDINext() const { return next_; }
    FXMDIChild* getMDIPrev() const { return prev_; }
    FXMDIWindowButton* windowMenuButton() const;
    // The title height without theme: 4 + the tallest of the font, the window and close buttons.
    int32_t plainTitleHeight();
    // The title height the layout and sizes use (a theme value, else the plain one).
    int32_t titleHeight(bool& fromTheme);
    // The minimized and the restored rectangle.
    void getIconRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const;
    void getNormalRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const;
    // The rectangle a restore goes back to (a top window's placement writes it).
    void setNormalRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void setIconPosition(int32_t x, int32_t y);
    // What a drag by the left button is doing: the hit spot, 0x10 while a band is drawn.
    uint8_t dragAction() const { return action_; }
    // The hit spot of a point: 0 none, edge bits 1 top, 2 bottom, 4 left, 8 right, 15 move.
    uint8_t where(int32_t x, int32_t y);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void resize(int32_t w, int32_t h) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    int32_t getWidthForHeight(int32_t height) override;
    bool canFocus() const override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void move(int32_t x, int32_t y) override;
    void position(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void getShapeRegion(FXRegion& region) override;
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override;

    virtual int32_t frameWidthFor(int32_t w);
    virtual int32_t frameHeightFor(int32_t h);
    virtual int32_t getMinimumHeight();
    virtual bool maximize(bool notify = false);
    virtual bool minimize(bool notify = false);
    virtual bool restore(bool notify = false);

    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMiddleBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMiddleBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRightBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRightBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusIn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusOut(FXObject* sender, FXSelector selector, void* argument);
    int32_t onClose(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCloseQuery(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDispose(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMinimize(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRestore(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMaximize(FXObject* sender, FXSelector selector, void* argument);
    int32_t onSelected(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDeselected(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusSelf(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdMaximize(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdMinimize(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdRestore(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdClose(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdWindow(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdMenuWindow(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdMenuMinimize(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdMenuRestore(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdMenuClose(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdDelete(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdMaximize(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdMinimize(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdRestore(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdClose(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetStringValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdWindowMenu(FXObject* sender, FXSelector selector, void* argument);

    // The title bar's buttons (null in a bare frame), which the theme places and sizes too.
    FXWindow* closeButton = nullptr;
    FXWindow* maximizeButton = nullptr;
    FXWindow* minimizeButton = nullptr;
    FXWindow* restoreButton = nullptr;
    FXWindow* windowButton = nullptr;

protected:
    FXMDIChild();

private:
    friend class FXMDIClient;

    FXMDIClient* client() const;
    void updateButtonVisibility();
    // The present rectangle into the given one.
    void keepGeometry(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const;
    // Places the child for a new state, then sends itself the notice (none when 0).
    void enterState(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t notice);
    // Draws the zoom from one rectangle to another on the client's surface (21 steps, each
    // drawn twice so that nothing is left).
    void animateRectangles(int32_t ox, int32_t oy, int32_t ow, int32_t oh, int32_t nx, int32_t ny,
                           int32_t nw, int32_t nh);
    // Draws or erases the rubber band (newx, newy, neww, newh in the child's parent coordinates).
    void drawRubberBox(int32_t x, int32_t y, int32_t w, int32_t h);
    // A colour that differs from the holder's replaces it, and the child is repainted.
    void changeColor(FXResourceRef& holder, FXColor color);
    void setWindowButtonBack(FXColor color);
    void repaintTitleButtons();
    // Marks the title bar for repainting.
    void updateTitleBar();
    // Selection and deselection: the notice goes on to the target, then the window button and
    // the title take the colours of the new state. Nothing happens in the state it is in.
    void changeActive(bool active, FXSelector selector, void* argument);
    // The target's answer to a closing notice of this type (1 when there is no target).
    int32_t askTarget(uint32_t type, void* argument);
    // The window-menu entries show, enabled, only while the child is maximized (shown first or
    // enabled first); false when hidden.
    bool showWhileMaximized(FXObject* sender, bool showFirst);
    // The title bar's height inside the border (0 without a title).
    int32_t titleBandHeight();
    // Marks the buttons, the font and the links as gone (a child not made or already destroyed).
    void invalidateLinks();
    // Zooms from the present rectangle to the given one.
    void zoomTo(int32_t x, int32_t y, int32_t w, int32_t h);

    FXString title_;
    FXFont* font_ = nullptr;
    FXResourceRef baseColor_;
    FXResourceRef hiliteColor_;
    FXResourceRef shadowColor_;
    FXResourceRef borderColor_;
    FXResourceRef titleColor_;
    FXResourceRef titleBackColor_;
    int32_t iconX_ = 0;
    int32_t iconY_ = 0;
    int32_t iconWidth_ = 0;
    int32_t iconHeight_ = 0;
    int32_t normalX_ = 0;
    int32_t normalY_ = 0;
    int32_t normalWidth_ = 0;
    int32_t normalHeight_ = 0;
    int32_t xoff_ = 0;
    int32_t yoff_ = 0;
    int32_t newx_ = 0;
    int32_t newy_ = 0;
    int32_t neww_ = 0;
    int32_t newh_ = 0;
    uint8_t action_ = 0;
    int32_t border_ = 5;
    FXMDIChild* next_ = nullptr;
    FXMDIChild* prev_ = nullptr;
    bool listed_ = false;
};
