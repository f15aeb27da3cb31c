// FXPopup: the shell that menus, combo-box lists and other transient panes pop up above
// everything else. It stacks its items vertically or side by side inside a border it draws
// itself, pops up at a screen position with the mouse grab and as the application's posted
// popup, moves the active item with the arrow keys, and unposts itself on Escape, on a press
// outside it, on a release that ends a drag and when it loses the grab. A grab owner (the menu
// title that opened it, say) may keep the grab instead; then it decides about unposting.
#pragma once

#include <cstdint>

#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/window/fx_frame_bands.h"
#include "toolkit/window/fx_framed_window.h"
#include "toolkit/window/fx_shell.h"

// Popup options besides the frame style and the packing hints.
inline constexpr uint32_t POPUP_VERTICAL = 0x0;
inline constexpr uint32_t POPUP_HORIZONTAL = 0x20000;
inline constexpr uint32_t POPUP_SHRINKWRAP = 0x40000;

// The commands that open and close a popup.
inline constexpr uint32_t ID_UNPOST = 39;
inline constexpr uint32_t ID_POST = 40;
inline constexpr uint32_t ID_CHOICE = 63;
inline constexpr uint32_t ID_CHOICE_LAST = 1062;

class FXPopup : public FXFramedWindow<FXShell> {
    FXDECLARE(FXPopup)
public:
    FXPopup();
    FXPopup(FXWindow* owner, uint32_t options = POPUP_VERTICAL | FRAME_RAISED, int32_t x = 0,
            int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXPopup() override;

    void setBaseColor(FXColor color);
    void setHiliteColor(FXColor color);
    void setShadowColor(FXColor color);
    void setBorderColor(FXColor color);
    void setFrameStyle(uint32_t style);
    void setOrientation(uint32_t orientation);
    uint32_t getOrientation() const { return getOptions() & POPUP_HORIZONTAL; }
    void setShrinkWrap(bool shrinkWrap);
    bool getShrinkWrap() const { return (getOptions() & POPUP_SHRINKWRAP) != 0; }
    // The window that holds the grab while the popup is up: the grab owner, else the popup.
    FXWindow* getGrabOwner();

    bool doesOverrideRedirect() const override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    bool canFocus() const override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void raise() override;
    bool doesSaveUnder() const override;

    // Pops up at (x, y) on the screen, taking the default size for a width or height of 1 or
    // less (always with shrink-wrap), kept on the screen; without a grab owner the popup takes
    // the mouse grab and the keys.
    virtual void popup(FXWindow* grabOwner, int32_t x, int32_t y, int32_t w = 0, int32_t h = 0);
    virtual void popdown();

    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMap(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusNext(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusPrev(FXObject* sender, FXSelector selector, void* argument);
    int32_t onButtonPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onButtonRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUngrabbed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdUnpost(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdChoice(FXObject* sender, FXSelector selector, void* argument);

private:
    // Lays the items out along one axis: vertical (heights) or horizontal (widths).
    void layoutAlong(bool horizontal);
    int32_t moveActive(void* argument, bool forward);
    // Whether the screen point lies inside the popup.
    bool containsRootPoint(int32_t x, int32_t y) const;
    // Offers an unclaimed key to the accelerator table, as Alt plus the key unless Control is
    // held (on a press only when the key typed a visible character).
    int32_t offerMnemonic(FXSelector selector, void* argument, bool press);

    FXWindow* grabOwner_ = nullptr;
};
