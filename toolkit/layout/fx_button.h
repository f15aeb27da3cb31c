// FXButton: the push button. A label pressed with the left mouse button, the keyboard (space,
// Return, their keypad forms) or its hot key, which tells its target through commands carrying
// the window's user data, can be its shell's default button, and paints itself from the skin
// strips built into the program (or, through drawDefault, with frame styles). The raw mouse
// and key messages go to the target first; the button acts only when the target does not take
// them.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_input_steps.h"
#include "toolkit/layout/fx_label.h"

class FXImage;

inline constexpr uint32_t BUTTON_AUTOGRAY = 0x800000;
inline constexpr uint32_t BUTTON_AUTOHIDE = 0x1000000;
inline constexpr uint32_t BUTTON_TOOLBAR = 0x2000000;
inline constexpr uint32_t BUTTON_DEFAULT = 0x4000000;
inline constexpr uint32_t BUTTON_INITIAL = 0x8000000;
inline constexpr uint32_t BUTTON_LINK = 0x10000000;
inline constexpr uint32_t BUTTON_STYLE_MASK = 0x7800000;

inline constexpr uint8_t STATE_UP = 0;
inline constexpr uint8_t STATE_DOWN = 1;
inline constexpr uint8_t STATE_ENGAGED = 2;

// Set while a press is being tracked.
inline constexpr uint32_t FLAG_PRESSED = 0x2000;

// The keys that press a button: space, Return, keypad space and keypad Enter.
bool fxbuttonkey(uint32_t code);

// What buttons and check buttons share: whether the theme wants repaints after crossings and
// focus changes; and the update rule (the target did not answer: an autohide widget hides, an
// autogray one is disabled). The target's answer to an event comes from fxtargettakes.
bool fxhottracking(const FXWindow* widget);
// The size of a check (kind 1) or radio (kind 0) indicator: the theme's box size, else 13.
int32_t fxindicatorsize(const FXWindow* widget, int32_t kind);
int32_t fxautoupdate(FXWindow* widget, FXObject* sender, FXSelector selector, void* argument,
                     uint32_t autohide, uint32_t autogray);

// The button strips, shared by every button: made on first use, released with the last button.
struct FXButtonStrips {
    static constexpr int32_t kPushFrames = 5;
    static constexpr int32_t kToolFrames = 6;
    // The strip (push or tool), loaded and created now when missing; null without a decoder.
    static FXImage* get(FXApp* app, bool tool);
    // Buttons created and not yet destroyed.
    static int32_t count();
};

class FXButton : public FXLabel {
    FXDECLARE(FXButton)
public:
    FXButton(FXWindow* parent, const FXString& text, FXIcon* icon = nullptr,
             FXObject* target = nullptr, uint32_t message = 0, uint32_t options = 0, int32_t x = 0,
             int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 0, int32_t padright = 0,
             int32_t padtop = 0, int32_t padbottom = 0);
    ~FXButton() override;

    void setState(uint8_t state);
    uint8_t getState() const { return state_; }
    void setButtonStyle(uint32_t style);
    uint32_t getButtonStyle() const { return getOptions() & BUTTON_STYLE_MASK; }

    // Counted once per created button, however often called.
    void create() override;
    void destroy() override;
    bool canFocus() const override;
    void setFocus() override;
    void killFocus() override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;
    void enable() override;
    void disable() override;

    // The strip frame draw uses for the present state: -1 for none; `tool` tells which strip.
    int32_t skinFrame(bool& tool) const;

    int32_t onUpdate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusIn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusOut(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUngrabbed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCheck(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUncheck(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetIntValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetIntValue(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXButton();

private:
    void sendCommand();
    // Ends a press: not pressed, updates again, up unless engaged.
    void release();
    // Begins a press: down unless engaged, pressed, updates held off.
    void press();
    // Ends a press that began in state `before`; one begun down or engaged sends the command.
    void finish(uint8_t before);
    void drawIconAndCaption(FXDC* dc, const FXRectangle& rectangle, bool shaded);

    uint8_t state_ = STATE_UP;
};
