// FXMDIChild: a window inside an MDI client with a title bar and a border around its one content
// window; it is minimized to its default size, maximized to fill the client and restored. The
// frames the toolkit draws around its top windows are MDI children too (MDI_TOPWINDOW_STYLE,
// MDI_STATE_FULL). The theme may take over metrics, layout, shape and drawing.
//
// This is the frame's part of the class: geometry by state, the frame sizes, the content's
// layout and the messages a frame passes on. The title-bar buttons are null here.
#pragma once

#include <cstdint>

#include "toolkit/text/fx_string.h"
#include "toolkit/window/fx_composite.h"

class FXFont;
class FXIcon;
class FXMDIClient;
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

inline constexpr uint32_t ID_MDI_MAXIMIZE = 44;
inline constexpr uint32_t ID_MDI_MINIMIZE = 45;
inline constexpr uint32_t ID_MDI_RESTORE = 46;

class FXMDIChild : public FXComposite {
    FXDECLARE(FXMDIChild)
public:
    FXMDIChild(FXMDIClient* client, const FXString& name, FXIcon* icon = nullptr,
               FXPopup* menu = nullptr, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
               int32_t w = 0, int32_t h = 0);
    // A bare frame without buttons, which a theme sizes and draws.
    FXMDIChild(FXWindow* parent, uint32_t options, int32_t x = 0, int32_t y = 0, int32_t w = 0,
               int32_t h = 0);

    const FXString& getTitle() const { return title_; }
    void setTitle(const FXString& title);
    FXFont* getFont() const { return font_; }
    void setFont(FXFont* font) { font_ = font; }
    FXColor getTitleColor() const { return titleColor_; }
    void setTitleColor(FXColor color) { titleColor_ = color; }
    void setIcon(FXIcon* icon) { icon_ = icon; }
    FXIcon* getIcon() const { return icon_; }
    void setWindowMenu(FXPopup* menu) { menu_ = menu; }
    FXPopup* getWindowMenu() const { return menu_; }
    // Replaces the decoration bits only.
    void setDecorations(uint32_t decorations);
    uint32_t getDecorations() const { return getOptions() & MDI_DECORATIONS; }
    // Replaces the whole options word (state and decorations), as a theme's tests need.
    void setState(uint32_t options) { setOptions(options); }
    // Either maximized form, or with `onlyMaximized` only MDI_STATE_MAXIMIZED.
    bool isMaximized(bool onlyMaximized = false) const;
    bool isMinimized() const { return (getOptions() & MDI_STATE_MINIMIZED) != 0; }
    int32_t getBorder() const { return border_; }
    FXWindow* getContentWindow() const;
    // The title height the layout and sizes use (a theme value, else the plain one).
    int32_t titleHeight(bool& fromTheme);
    void getNormalRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const;
    void setNormalRect(int32_t x, int32_t y, int32_t w, int32_t h);

    void create() override;
    void resize(int32_t w, int32_t h) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    int32_t getWidthForHeight(int32_t height) override;
    bool canFocus() const override { return true; }
    void move(int32_t x, int32_t y) override;
    void position(int32_t x, int32_t y, int32_t w, int32_t h) override;
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override;

    virtual int32_t frameWidthFor(int32_t w);
    virtual int32_t frameHeightFor(int32_t h);
    virtual int32_t getMinimumHeight();
    virtual bool maximize(bool notify = false);
    virtual bool minimize(bool notify = false);
    virtual bool restore(bool notify = false);

    // Dragging the title bar moves the child.
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onClose(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDispose(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMinimize(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRestore(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMaximize(FXObject* sender, FXSelector selector, void* argument);
    int32_t onSelected(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDeselected(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdMaximize(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdMinimize(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdRestore(FXObject* sender, FXSelector selector, void* argument);

    // The title bar's buttons (null here), which the theme places and sizes too.
    FXWindow* closeButton = nullptr;
    FXWindow* maximizeButton = nullptr;
    FXWindow* minimizeButton = nullptr;
    FXWindow* restoreButton = nullptr;
    FXWindow* windowButton = nullptr;
    // The content window when set by hand; otherwise the first child that is no button.
    FXWindow* content = nullptr;

protected:
    FXMDIChild() = default;

private:
    int32_t offer(FXSelector selector);

    FXString title_;
    FXFont* font_ = nullptr;
    FXIcon* icon_ = nullptr;
    FXPopup* menu_ = nullptr;
    FXColor titleColor_ = 0xFFFFFFFF;
    int32_t iconX_ = 0;
    int32_t iconY_ = 0;
    int32_t iconWidth_ = 0;
    int32_t iconHeight_ = 0;
    int32_t normalX_ = 0;
    int32_t normalY_ = 0;
    int32_t normalWidth_ = 0;
    int32_t normalHeight_ = 0;
    int32_t border_ = 5;
    // The title-bar drag: the grab offsets, the displacement so far, whether one is on.
    int32_t xoff_ = 0;
    int32_t yoff_ = 0;
    int32_t newx_ = 0;
    int32_t newy_ = 0;
    bool moving_ = false;
    // A bare frame lays out only the content window set by hand.
    bool bare_ = false;
};
