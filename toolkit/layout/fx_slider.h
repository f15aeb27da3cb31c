// FXSlider: picks an integer from a range by moving a head along a slot, horizontally or
// vertically (the value grows upwards). The left button steps beside the head, repeating after
// the scroll delay, or drags the head; the middle button jumps the head under the pointer; the
// arrow keys of the slider's axis step by the increment. Changes in progress reach the target as
// changed messages (type 38) with the value, the end of a press that moved it as one command
// (type 33); keys send changed messages only. The drawing is offered to the theme first.
//
// The value and the head's place are computed in 64 bits: a range may span all of 32 bits.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/layout/fx_int_valued.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/text/fx_string.h"

inline constexpr uint32_t SLIDER_VERTICAL = 0x8000;
inline constexpr uint32_t SLIDER_ARROW_UP = 0x10000;
inline constexpr uint32_t SLIDER_ARROW_DOWN = 0x20000;
inline constexpr uint32_t SLIDER_INSIDE_BAR = 0x40000;
inline constexpr uint32_t SLIDER_TICKS_TOP = 0x80000;
inline constexpr uint32_t SLIDER_TICKS_BOTTOM = 0x100000;
inline constexpr uint32_t SLIDER_MASK = 0x1F8000;

// Timer ids of the slider's repeats.
inline constexpr uint32_t ID_SLIDER_AUTOINC = 62;
inline constexpr uint32_t ID_SLIDER_AUTODEC = 63;

class FXSlider : public FXIntValued<FXFrame, FXSlider> {
    FXDECLARE(FXSlider)
public:
    FXSlider(FXWindow* parent, FXObject* target = nullptr, uint32_t message = 0,
             uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
             int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0);
    ~FXSlider() override;

    // Clamped to the range; the head moves to the value's place.
    void setValue(int32_t value);
    int32_t getValue() const { return pos; }
    // low > high is fatal.
    void setRange(int32_t lo, int32_t hi);
    void getRange(int32_t& lo, int32_t& hi) const {
        lo = low;
        hi = high;
    }
    void setSliderStyle(uint32_t style);
    uint32_t getSliderStyle() const { return getOptions() & SLIDER_MASK; }
    void setHeadSize(int32_t size);
    int32_t getHeadSize() const { return headsize; }
    void setSlotSize(int32_t size);
    int32_t getSlotSize() const { return slotsize; }
    // At least 1: keys and repeats always move.
    void setIncrement(int32_t increment);
    int32_t getIncrement() const { return incr; }
    void setTickDelta(int32_t delta);
    int32_t getTickDelta() const { return this->delta; }
    void setSlotColor(FXColor color);
    FXColor getSlotColor() const { return slotColor.color(); }
    void setHelpText(const FXString& text) { help = text; }
    const FXString& getHelpText() const { return help; }
    void setTipText(const FXString& text) { tip = text; }
    const FXString& getTipText() const { return tip; }
    bool timerPending() const { return static_cast<bool>(timer); }

    // The head's travel in pixels and its first place along the slot (x for horizontal
    // sliders, y for vertical ones).
    int32_t travel() const;
    int32_t headStart() const;
    // The value a head place stands for (rounding to nearest), within the range.
    int32_t valueAt(int32_t head) const;
    // The offsets from headStart of the tick marks, in order, each once: one per tick value
    // (low, low + step... up to high, step the tick delta or else the increment, at least 1),
    // found by pixel when there are more ticks than the travel has pixels.
    std::vector<int32_t> tickOffsets() const;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    bool canFocus() const override { return true; }
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;
    void enable() override;
    void disable() override;

    // The head over (x, y, w, h) in the slider's style; the theme and derived widgets use it.
    virtual void drawSliderHead(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h);

    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusIn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusOut(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMiddleBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMiddleBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUngrabbed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryTip(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryHelp(FXObject* sender, FXSelector selector, void* argument);
    int32_t onAutoInc(FXObject* sender, FXSelector selector, void* argument);
    int32_t onAutoDec(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetRealValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetRealValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetRealRange(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetRealRange(FXObject* sender, FXSelector selector, void* argument);

    // Read by the theme's drawing; change them through the setters.
    int32_t low = 0;
    int32_t high = 100;
    int32_t pos = 50;
    int32_t incr = 1;
    int32_t delta = 0;  // tick spacing; 0: incr
    int32_t headpos = 0;
    int32_t headsize = 11;
    int32_t slotsize = 5;
    FXResourceRef slotColor;

protected:
    FXSlider();

private:
    friend class FXIntValued<FXFrame, FXSlider>;
    // The value messages: a value other than the present one is set; the range as it is.
    void setMessageValue(int32_t value) {
        if (value != pos) {
            setValue(value);
        }
    }
    int32_t messageValue() const { return pos; }
    void setMessageRange(int32_t lo, int32_t hi) { setRange(lo, hi); }
    void messageRange(int32_t& lo, int32_t& hi) const {
        lo = low;
        hi = high;
    }

    bool vertical() const { return (getOptions() & SLIDER_VERTICAL) != 0; }
    // The coordinate along the slider's axis.
    int32_t along(const void* argument) const;
    void moveHead(int32_t place);
    void removeTimer();
    void changeTo(int64_t value);
    void endPress();
    int32_t release(void* argument, uint32_t type);
    int32_t repeat(uint32_t id, bool up);

    FXTimer timer;
    int32_t dragpoint = 0;
    FXString help;
    FXString tip;
};
