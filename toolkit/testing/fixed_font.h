// A font for measuring in tests: every unit has the same advance and every line the same
// height. It is never created, so it measures but cannot draw.
//
//     ToolkitTesting::FixedFont font(&app, 6, 10);  // 6 pixels a unit, lines of 10
#pragma once

#include <cstdint>

#include "toolkit/app/fx_font.h"

namespace ToolkitTesting {

class FixedFont : public FXFont {
public:
    FixedFont(FXApp* app, int32_t advance, int32_t height)
        : FXFont(app), advance_(advance), height_(height) {}
    FXString getName() const override { return FXString(u"fixed"); }
    int32_t getSize() const override { return 100; }
    int32_t getWeight() const override { return 400; }
    int32_t getSlant() const override { return 0; }
    int32_t getEncoding() const override { return 0; }
    int32_t getSetWidth() const override { return 0; }
    uint32_t getFlags() const override { return 0; }
    void getFontDesc(FXFontDesc&) const override {}
    void setFontDesc(const FXFontDesc&) override {}
    bool isFontMono() const override { return true; }
    bool hasChar(int32_t) const override { return true; }
    int32_t getMinChar() const override { return 0; }
    int32_t getMaxChar() const override { return 0xFFFF; }
    int32_t leftBearing(int32_t) const override { return 0; }
    int32_t rightBearing(int32_t) const override { return 0; }
    int32_t getFontWidth() const override { return advance_; }
    int32_t getFontHeight() const override { return height_; }
    int32_t getFontAscent() const override { return height_ - height_ / 5; }
    int32_t getFontDescent() const override { return height_ / 5; }
    int32_t getFontLeading() const override { return 0; }
    int32_t getFontSpacing() const override { return height_; }
    int32_t getTextWidth(const char16_t*, uint32_t count) const override {
        return static_cast<int32_t>(count) * advance_;
    }
    int32_t getTextHeight(const char16_t*, uint32_t) const override { return height_; }

private:
    int32_t advance_;
    int32_t height_;
};

}  // namespace ToolkitTesting
