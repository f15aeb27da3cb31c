// FXQSizer: a horizontal slider whose bar shows two texts, for the part left of the head and
// the part right of it (how a space is split between two partitions, in percent by default).
// The texts scale the value's place in the slider's range to the sizer's total (100) and are
// made by the message formatter from two arguments each: (scaled, value) on the left,
// (total - scaled, maximum - value) on the right.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_slider.h"
#include "toolkit/text/fx_string.h"

class FXFont;

class FXQSizer : public FXSlider {
    FXDECLARE(FXQSizer)
public:
    FXQSizer(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0,
             uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
             int32_t padleft = 0, int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0);

    void setLeftFormat(const FXString& format);
    void setRightFormat(const FXString& format);
    const FXString& getLeftText() const { return leftText_; }
    const FXString& getRightText() const { return rightText_; }
    int32_t getShownValue() const { return shownValue_; }
    int32_t getTotal() const { return total_; }

    // The value in 64 bits: (value - minimum) x total / (maximum - minimum), 0 for an empty
    // range.
    int32_t scaledValue(int32_t value) const;

    int32_t getDefaultHeight(int32_t width = -1) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;

    // The slider's value, then the texts for it.
    virtual void setValue(int32_t value);
    // Remakes the texts when the scaled value changed, and repaints.
    virtual void updateTexts(int32_t value);

protected:
    FXQSizer();

private:
    // Remakes the texts for the value; false when the scaled value is the one shown.
    bool makeTexts(int32_t value);

    FXFont* font_ = nullptr;
    int32_t total_ = 100;
    FXColor textColor_ = 0xFFFFFFFF;
    int32_t shownValue_ = -1;
    FXString leftFormat_{u"%d%%"};
    FXString rightFormat_{u"%d%%"};
    FXString leftText_;
    FXString rightText_;
};
