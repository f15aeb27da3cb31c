// FXQComboButton: a button of two parts side by side. The body acts like a push button (a click
// sends the button's command to its target); the narrow drop-down part at its right end, with a
// small arrow, posts the button's popup menu. Tool bars use it for a command with a default
// action and a menu of alternatives. It paints itself from two skins that every combo button
// shares, made while at least one combo button is created.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_menu_button.h"

class FXImage;

// The combo button's states.
inline constexpr uint32_t COMBOBUTTON_NORMAL = 0;
inline constexpr uint32_t COMBOBUTTON_PRESSED = 1;
// A state the body keeps: clicks do not change it.
inline constexpr uint32_t COMBOBUTTON_KEPT = 2;
inline constexpr uint32_t COMBOBUTTON_POSTED = 3;

class FXQComboButton : public FXMenuButton {
    FXDECLARE(FXQComboButton)
public:
    FXQComboButton(FXWindow* parent, const FXString& text, FXIcon* icon, FXPopup* popup,
                   FXObject* target, uint32_t selector);
    ~FXQComboButton() override;

    // The paddings with the button's own additions (1 on three sides, 15 on the right for the
    // drop-down part).
    void setPadding(int32_t left, int32_t right, int32_t top, int32_t bottom);

    uint32_t getState() const { return state_; }
    void setState(uint32_t state);
    // The width of the body; the drop-down part is the rest.
    int32_t bodyWidth() const { return getWidth() - padright_ + 2; }

    void create() override;
    void destroy() override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;

    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdUnpost(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCommand(FXObject* sender, FXSelector selector, void* argument);

    // The shared skins (null while no combo button is created) and the number of created combo
    // buttons.
    static FXImage* bodySkin();
    static FXImage* dropSkin();
    static int32_t createdCount();

protected:
    FXQComboButton() = default;

private:
    // The icon, the caption and the arrow over the background.
    void drawContents(FXDC* dc, const FXRectangle& rectangle);

    uint32_t state_ = COMBOBUTTON_NORMAL;
};
