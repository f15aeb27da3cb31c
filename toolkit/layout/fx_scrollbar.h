// FXScrollbar: the bar beside a scrolled view. It keeps a range (the content size), a page (the
// visible size), a line step and a position from 0 to range - page, and places its thumb from
// them. The left button steps by lines on the arrows and by pages in the trough and drags the
// thumb; the right button does the same in single units and lines and drags finely (one unit
// per pixel); the middle button jumps the thumb under the pointer. Held arrows and troughs
// repeat after the application's scroll delay, then at its scroll speed. The wheel scrolls
// smoothly in steps 5 ms apart. Moves in progress reach the target as changed messages (type
// 38) with the position, the end of a press that moved it as one command (type 33).
//
// FXScrollCorner: the square between a horizontal and a vertical bar, filled with the base
// colour.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/layout/fx_int_valued.h"
#include "toolkit/paint/fx_resource_ref.h"

inline constexpr uint32_t SCROLLBAR_HORIZONTAL = 0x20000;

// Set while the value of a tracked press has changed since the press.
inline constexpr uint32_t FLAG_CHANGED = 0x8000;

// Value commands scroll bars and sliders take.
inline constexpr uint32_t ID_SETREALVALUE = 21;
inline constexpr uint32_t ID_SETINTRANGE = 23;
inline constexpr uint32_t ID_SETREALRANGE = 24;
inline constexpr uint32_t ID_GETREALVALUE = 26;
inline constexpr uint32_t ID_GETINTRANGE = 28;
inline constexpr uint32_t ID_GETREALRANGE = 29;

// Timer ids of the scroll bar's repeats.
inline constexpr uint32_t ID_TIMEWHEEL = 62;
inline constexpr uint32_t ID_AUTOINC_LINE = 63;
inline constexpr uint32_t ID_AUTODEC_LINE = 64;
inline constexpr uint32_t ID_AUTOINC_PAGE = 65;
inline constexpr uint32_t ID_AUTODEC_PAGE = 66;
inline constexpr uint32_t ID_AUTOINC_PIX = 67;
inline constexpr uint32_t ID_AUTODEC_PIX = 68;

class FXScrollbar : public FXIntValued<FXWindow, FXScrollbar> {
    FXDECLARE(FXScrollbar)
public:
    // The press modes (also the part states the theme draws).
    static constexpr uint8_t kLineForward = 1;
    static constexpr uint8_t kLineBack = 2;
    static constexpr uint8_t kPageForward = 4;
    static constexpr uint8_t kPageBack = 8;
    static constexpr uint8_t kThumbDrag = 16;
    static constexpr uint8_t kFineDrag = 32;

    FXScrollbar(FXWindow* parent, FXObject* target = nullptr, uint32_t message = 0,
                uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXScrollbar() override;

    void setRange(int32_t range);
    void setPage(int32_t page);
    void setLine(int32_t line);
    // Clamps to [0, range - page] and places the thumb.
    void setPosition(int32_t position);
    int32_t getRange() const { return range_; }
    int32_t getPage() const { return page_; }
    int32_t getLine() const { return line_; }
    int32_t getPosition() const { return pos_; }
    int32_t getThumbSize() const { return thumbsize_; }
    int32_t getThumbPosition() const { return thumbpos_; }
    uint8_t getMode() const { return mode_; }
    // Whether a repeat or wheel timer is pending.
    bool timerPending() const { return static_cast<bool>(timer_); }

    void setScrollbarStyle(uint32_t style);
    uint32_t getScrollbarStyle() const { return getOptions() & SCROLLBAR_HORIZONTAL; }
    void setHiliteColor(FXColor color);
    void setShadowColor(FXColor color);
    void setArrowColor(FXColor color);
    FXColor getHiliteColor() const { return hiliteColor_.color(); }
    FXColor getShadowColor() const { return shadowColor_.color(); }
    FXColor getArrowColor() const { return arrowColor_.color(); }

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;

    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    // The wheel amount is the event's code as a signed number (120 a notch, positive away
    // from the user: towards the start).
    int32_t onMouseWheel(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMiddleBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMiddleBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRightBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRightBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUngrabbed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onTimeWheel(FXObject* sender, FXSelector selector, void* argument);
    int32_t onAutoIncLine(FXObject* sender, FXSelector selector, void* argument);
    int32_t onAutoDecLine(FXObject* sender, FXSelector selector, void* argument);
    int32_t onAutoIncPage(FXObject* sender, FXSelector selector, void* argument);
    int32_t onAutoDecPage(FXObject* sender, FXSelector selector, void* argument);
    int32_t onAutoIncPix(FXObject* sender, FXSelector selector, void* argument);
    int32_t onAutoDecPix(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXScrollbar();

private:
    friend class FXIntValued<FXWindow, FXScrollbar>;
    // The value messages: the position, and the range from 0.
    void setMessageValue(int32_t value) { setPosition(value); }
    int32_t messageValue() const { return pos_; }
    void setMessageRange(int32_t, int32_t high) { setRange(high); }
    void messageRange(int32_t& low, int32_t& high) const {
        low = 0;
        high = range_;
    }

    bool horizontal() const { return (getOptions() & SCROLLBAR_HORIZONTAL) != 0; }
    // The bar's length along its axis and the length of each arrow zone.
    int32_t length() const;
    int32_t arrowLength() const;
    int32_t maxPosition() const { return range_ - page_; }
    int32_t clampPosition(int64_t position) const;
    void removeTimer();
    void startTimer(uint32_t milliseconds, uint32_t id);
    void tell(uint32_t type);
    // A press along the axis at c: left (coarse) or right (fine) button.
    int32_t press(void* argument, uint32_t type, bool fine);
    // Ends a press; the command goes out when the target does not take the release.
    int32_t release(void* argument, uint32_t type);
    void endPress();
    // One repeat step by `step`, restarting the timer while strictly inside the range.
    int32_t autoStep(uint32_t id, int32_t step);
    void drawButton(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h, bool down);
    void drawArrow(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h, int32_t direction,
                   bool down);

    int32_t range_ = 100;
    int32_t page_ = 1;
    int32_t line_ = 1;
    int32_t pos_ = 0;
    int32_t thumbsize_ = 8;
    int32_t thumbpos_ = 15;
    FXResourceRef hiliteColor_;
    FXResourceRef shadowColor_;
    FXResourceRef arrowColor_;
    FXTimer timer_;
    int32_t dragpoint_ = 0;
    int32_t wheelStep_ = 0;
    uint8_t mode_ = 0;
};

class FXScrollCorner : public FXWindow {
    FXDECLARE(FXScrollCorner)
public:
    explicit FXScrollCorner(FXWindow* parent);

    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    // A corner is never disabled.
    void enable() override {}
    void disable() override {}

protected:
    FXScrollCorner() = default;
};
