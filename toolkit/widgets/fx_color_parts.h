// What the colour wheel, bar and selector share: float components to bytes, float arrays in the
// stream form (as their bit patterns, in the stream's unit order), and the press, release,
// query and stream steps the wheel and the bar have in common.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "toolkit/layout/fx_frame.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/text/fx_string.h"

class FXImage;
class FXObject;
class FXWindow;

// A component of 0..1 as a byte: times 255, truncated; NaN and values outside the range are
// held at the nearest end first, so the conversion is always defined.
inline uint8_t fxcomponentbyte(float component) {
    if (std::isnan(component)) {
        return 0;
    }
    return static_cast<uint8_t>(std::clamp(component, 0.0f, 1.0f) * 255.0f);
}

// Sets one of the wheel's or bar's hue (0..360), saturation or value (0..1) components, held
// inside its range; answers whether it changed, so the widget then redraws what shows it.
inline bool fxsetcomponent(float& component, float value, float most) {
    value = std::clamp(value, 0.0f, most);
    if (value == component) {
        return false;
    }
    component = value;
    return true;
}

inline void fxsavefloats(FXStream& store, const float* values, int count) {
    for (int i = 0; i < count; ++i) {
        store << std::bit_cast<uint32_t>(values[i]);
    }
}

inline void fxloadfloats(FXStream& store, float* values, int count) {
    for (int i = 0; i < count; ++i) {
        uint32_t bits = std::bit_cast<uint32_t>(values[i]);
        store >> bits;
        values[i] = std::bit_cast<float>(bits);
    }
}

// The start of a press on the wheel or bar: the tip goes, the pointer is grabbed; false when the
// widget is disabled or its target took the press.
bool fxcolorpress(FXWindow* window, void* argument);

// What the wheel and the bar are alike: a frame round an image of colours, enabled, with a
// target; it holds the colour they show and send, their tip and help texts, and takes the
// steps they share: the release that ends a press, the tip and help queries, the image's
// detach and end, and the stream.
class FXColorPad : public FXFrame {
public:
    ~FXColorPad() override;

    float getHue() const { return hsv_[0]; }
    float getSat() const { return hsv_[1]; }
    float getVal() const { return hsv_[2]; }
    // Hue, saturation and value, in that order (what the target is sent a pointer to).
    const float* hsv() const { return hsv_; }
    void setTipText(const FXString& text) { tip_ = text; }
    const FXString& getTipText() const { return tip_; }
    void setHelpText(const FXString& text) { help_ = text; }
    const FXString& getHelpText() const { return help_; }

    void detach() override;
    // After the frame's fields: the image, the floats, tip and help.
    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    // The end of a press: the grab and the press flags go; unless the target takes the
    // release, the command with the floats follows when something changed.
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    // The tip or help text to the asking window, when there is one.
    int32_t onQueryTip(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryHelp(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXColorPad() = default;
    FXColorPad(FXWindow* parent, FXObject* target, uint32_t message, uint32_t options, int32_t x,
               int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
               int32_t padbottom);

    // Owned: the bar's strip or the wheel's dial.
    FXImage* image_ = nullptr;
    float hsv_[3] = {0.0f, 0.0f, 1.0f};
    FXString tip_;
    FXString help_;
};
