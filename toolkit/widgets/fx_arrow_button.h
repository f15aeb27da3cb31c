// FXArrowButton: a small frame showing a filled triangle pointing up, down, left or right. A
// click sends one command; with ARROW_REPEAT a held button sends commands on the application's
// scroll delay and then its scroll speed, but only while the pointer is inside it.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/paint/fx_resource_ref.h"

class FXImage;

inline constexpr uint32_t ARROW_NONE = 0;
inline constexpr uint32_t ARROW_UP = 0x80000;
inline constexpr uint32_t ARROW_DOWN = 0x100000;
inline constexpr uint32_t ARROW_LEFT = 0x200000;
inline constexpr uint32_t ARROW_RIGHT = 0x400000;
inline constexpr uint32_t ARROW_REPEAT = 0x800000;
inline constexpr uint32_t ARROW_AUTOGRAY = 0x1000000;
inline constexpr uint32_t ARROW_AUTOHIDE = 0x2000000;
inline constexpr uint32_t ARROW_TOOLBAR = 0x4000000;

inline constexpr uint32_t ID_ARROW_REPEAT = 62;

class FXArrowButton : public FXFrame {
    FXDECLARE(FXArrowButton)
public:
    FXArrowButton(FXWindow* parent, FXObject* target = nullptr, uint32_t message = 0,
                  uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
                  int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0,
                  int32_t padbottom = 0);
    ~FXArrowButton() override;

    void setArrowStyle(uint32_t style);
    uint32_t getArrowStyle() const { return getOptions() & kStyleMask; }
    void setJustify(uint32_t justify);
    uint32_t getJustify() const { return getOptions() & kJustifyMask; }
    void setArrowSize(int32_t size);
    int32_t getArrowSize() const { return arrowSize_; }
    void setArrowColor(FXColor color);
    FXColor getArrowColor() const { return arrowColor_.color(); }
    void setState(bool pressed);
    bool getState() const { return state_; }
    // Whether the repeat timer has fired since the press began.
    bool hasFired() const { return fired_; }
    bool repeating() const { return static_cast<bool>(repeater_); }

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    bool canFocus() const override { return true; }
    // The look follows: a change of the enabled state repaints.
    void enable() override;
    void disable() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;

    int32_t onUpdate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUngrabbed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRepeat(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyRelease(FXObject* sender, FXSelector selector, void* argument);

    static constexpr uint32_t kStyleMask = 0x7F80000;
    static constexpr uint32_t kJustifyMask = 0x78000;
    static constexpr int kSharedImageCount = 11;
    // Arrow buttons alive, and the shared skin image of a slot (null until first painted).
    static int32_t instances() { return instances_; }
    static FXImage* sharedImage(int slot) { return sharedImages_[slot]; }

protected:
    FXArrowButton();

private:
    // What a press does once the pointer or key is caught: arms the repeat, looks pressed.
    void startPress();
    // What a release does after the target declined it; `click` sends the one command.
    void endPress(bool click);
    void stopRepeat();
    void sendCommand();
    // The shared image of a slot, decoded and created with `options` on first use.
    FXImage* skinImage(int slot, uint32_t options);

    static int32_t instances_;
    static FXImage* sharedImages_[kSharedImageCount];

    FXResourceRef arrowColor_;
    int32_t arrowSize_ = 7;
    FXTimer repeater_{};
    bool state_ = false;
    bool fired_ = false;
};
