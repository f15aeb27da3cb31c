// FXMenuButton: a label-like button that pops up a popup (normally a menu pane) on one of its four
// sides, with one of four alignments, and keeps it posted until an entry is chosen, the user
// clicks elsewhere or presses the button again. While posted it holds the keyboard grab, and the
// mouse grab whenever the pointer is neither over the button nor over the popup.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_label.h"

class FXPopup;

// Menu-button options.
inline constexpr uint32_t MENUBUTTON_DISABLE_UNHANDLED = 0x800000;
inline constexpr uint32_t MENUBUTTON_HIDE_UNHANDLED = 0x1000000;
inline constexpr uint32_t PULLDOWN_TOOLBAR = 0x2000000;
inline constexpr uint32_t PULLDOWN_DOWN = 0x0;
inline constexpr uint32_t PULLDOWN_UP = 0x4000000;
inline constexpr uint32_t PULLDOWN_LEFT = 0x8000000;
inline constexpr uint32_t PULLDOWN_RIGHT = 0xC000000;
inline constexpr uint32_t PULLDOWN_MASK = 0xC000000;
inline constexpr uint32_t PULLDOWN_NOARROWS = 0x10000000;
inline constexpr uint32_t PULLDOWN_ATTACH_FAR = 0x20000000;
inline constexpr uint32_t PULLDOWN_ATTACH_CENTER = 0x40000000;
inline constexpr uint32_t PULLDOWN_ATTACH_BOTH = 0x60000000;
inline constexpr uint32_t PULLDOWN_ATTACH_MASK = 0x60000000;
inline constexpr uint32_t PULLDOWN_THEMED = 0x80000000;
inline constexpr uint32_t MENUBUTTON_STYLE_MASK = 0x13800000;

class FXMenuButton : public FXLabel {
    FXDECLARE(FXMenuButton)
public:
    FXMenuButton();
    FXMenuButton(FXWindow* parent, const FXString& text, FXIcon* icon = nullptr,
                 FXPopup* popup = nullptr, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                 int32_t w = 0, int32_t h = 0, int32_t padleft = 0, int32_t padright = 0,
                 int32_t padtop = 0, int32_t padbottom = 0);
    ~FXMenuButton() override;

    FXPopup* getMenu() const { return pane_; }
    void setMenu(FXPopup* pane) { pane_ = pane; }
    // The button holds a posted popup.
    bool isPosted() const { return posted_ != 0; }
    void setPosted(bool posted);
    void setOffsetX(int32_t offset) { offsetX_ = offset; }
    void setOffsetY(int32_t offset) { offsetY_ = offset; }
    int32_t getOffsetX() const { return offsetX_; }
    int32_t getOffsetY() const { return offsetY_; }
    void setButtonStyle(uint32_t style) { changeStyle(MENUBUTTON_STYLE_MASK, style); }
    uint32_t getButtonStyle() const { return getOptions() & MENUBUTTON_STYLE_MASK; }
    void setPopupStyle(uint32_t style) { changeStyle(PULLDOWN_MASK, style); }
    uint32_t getPopupStyle() const { return getOptions() & PULLDOWN_MASK; }
    void setAttachment(uint32_t attachment) { changeStyle(PULLDOWN_ATTACH_MASK, attachment); }
    uint32_t getAttachment() const { return getOptions() & PULLDOWN_ATTACH_MASK; }

    // Where the popup goes on the screen (x, y, width, height in root coordinates).
    void popupRectangle(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    bool canFocus() const override;
    void killFocus() override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;
    bool contains(int32_t parentX, int32_t parentY) const override;

    int32_t onUpdate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusIn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusOut(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUngrabbed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdPost(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdUnpost(FXObject* sender, FXSelector selector, void* argument);

private:
    // The bits of `mask` take their values from `value`; a change repaints.
    void changeStyle(uint32_t mask, uint32_t value);
    // Takes the mouse grab while the pointer is outside the button and its popup.
    void grabRule();
    void repaintInside();
    // The arrow's size, none without arrows.
    void arrowSize(int32_t& w, int32_t& h) const;
    // The icon's size, or the arrow's without an icon.
    void markSize(int32_t& w, int32_t& h) const;
    // Whether the pane, attached at both ends, drops to one of these two sides.
    bool paneSpans(uint32_t side, uint32_t other) const;
    // The default width, or height: the icon or arrow with the padding and border, at least the
    // pane's size along the side it drops to when attached at both ends; 15 when themed.
    int32_t defaultSize(bool width);
    // Repaints a tool-bar or hot-tracked button that is enabled.
    void hotRepaint();

    FXPopup* pane_ = nullptr;
    int32_t offsetX_ = 0;
    int32_t offsetY_ = 0;
    uint32_t posted_ = 0;
};
