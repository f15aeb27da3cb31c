// The five small buttons of an MDI child's title bar: close, maximize, minimize and restore are
// push buttons, the window-menu button is a menu button. Each only fixes its texts, sizes itself
// from its built-in picture and draws that picture, unless the application's theme sizes or
// draws it; pressing, tips and posting the window menu are the base classes' behaviour.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_menu_button.h"

// What the theme's drawMDIButton is told it draws.
inline constexpr int32_t MDI_BUTTON_CLOSE = 0;
inline constexpr int32_t MDI_BUTTON_MAXIMIZE = 1;
inline constexpr int32_t MDI_BUTTON_MINIMIZE = 2;
inline constexpr int32_t MDI_BUTTON_RESTORE = 3;

// The shared part of the four push buttons: the catalog text, the paddings, the size formula and
// the plain drawing of the kind's picture.
class FXMDIPushButton : public FXButton {
public:
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;

    int32_t kind() const { return kind_; }

protected:
    explicit FXMDIPushButton(int32_t kind) : kind_(kind) {}
    // The caption stays empty; the kind's catalog text is the tip and the help.
    FXMDIPushButton(int32_t kind, FXWindow* parent, FXObject* target, uint32_t id, uint32_t options,
                    int32_t x, int32_t y, int32_t w, int32_t h);

private:
    int32_t kind_;
};

// One of the four push buttons: `Kind` names its picture and its catalog text.
template <int32_t Kind>
class FXMDIKindButton : public FXMDIPushButton {
public:
    FXMDIKindButton(FXWindow* parent, FXObject* target = nullptr, uint32_t message = 0,
                    uint32_t options = FRAME_RAISED, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                    int32_t h = 0)
        : FXMDIPushButton(Kind, parent, target, message, options, x, y, w, h) {}

protected:
    FXMDIKindButton() : FXMDIPushButton(Kind) {}
};

class FXMDIDeleteButton : public FXMDIKindButton<MDI_BUTTON_CLOSE> {
    FXDECLARE(FXMDIDeleteButton)
public:
    using FXMDIKindButton::FXMDIKindButton;

    // The theme may give the close button its own size.
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;

protected:
    FXMDIDeleteButton() = default;
};

class FXMDIMaximizeButton : public FXMDIKindButton<MDI_BUTTON_MAXIMIZE> {
    FXDECLARE(FXMDIMaximizeButton)
public:
    using FXMDIKindButton::FXMDIKindButton;

protected:
    FXMDIMaximizeButton() = default;
};

class FXMDIMinimizeButton : public FXMDIKindButton<MDI_BUTTON_MINIMIZE> {
    FXDECLARE(FXMDIMinimizeButton)
public:
    using FXMDIKindButton::FXMDIKindButton;

protected:
    FXMDIMinimizeButton() = default;
};

class FXMDIRestoreButton : public FXMDIKindButton<MDI_BUTTON_RESTORE> {
    FXDECLARE(FXMDIRestoreButton)
public:
    using FXMDIKindButton::FXMDIKindButton;

protected:
    FXMDIRestoreButton() = default;
};

// The window-menu button at the left of the title bar: the child's icon, or a small window
// without one; its popup is the child's window menu.
class FXMDIWindowButton : public FXMenuButton {
    FXDECLARE(FXMDIWindowButton)
public:
    FXMDIWindowButton() = default;
    FXMDIWindowButton(FXWindow* parent, FXObject* target = nullptr, uint32_t message = 0,
                      uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                      int32_t h = 0);
    ~FXMDIWindowButton() override = default;

    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;
};
