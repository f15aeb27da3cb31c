// A page measured with a font of fixed advance, so that every position of a layout is a number
// worked out by hand: each UTF-16 unit is `advance` wide, lines are `height` high.
#pragma once

#include <memory>
#include <string>

#include "toolkit/app/fx_font.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

class FixedFont : public FXFont {
public:
    FixedFont(int32_t advance, int32_t height, int32_t ascent)
        : advance(advance), height(height), ascent(ascent) {}
    FXString getName() const override { return FXString(u"fixed"); }
    int32_t getSize() const override { return height * 10; }
    int32_t getWeight() const override { return 400; }
    int32_t getSlant() const override { return 1; }
    int32_t getEncoding() const override { return 0; }
    int32_t getSetWidth() const override { return 0; }
    uint32_t getFlags() const override { return 1; }
    void getFontDesc(FXFontDesc&) const override {}
    void setFontDesc(const FXFontDesc&) override {}
    bool isFontMono() const override { return true; }
    bool hasChar(int32_t) const override { return true; }
    int32_t getMinChar() const override { return 0; }
    int32_t getMaxChar() const override { return 0xFFFF; }
    int32_t leftBearing(int32_t) const override { return 0; }
    int32_t rightBearing(int32_t) const override { return 0; }
    int32_t getFontWidth() const override { return advance; }
    int32_t getFontHeight() const override { return height; }
    int32_t getFontAscent() const override { return ascent; }
    int32_t getFontDescent() const override { return height - ascent; }
    int32_t getFontLeading() const override { return 0; }
    int32_t getFontSpacing() const override { return height; }
    int32_t getTextWidth(const char16_t*, uint32_t count) const override {
        return static_cast<int32_t>(count) * advance;
    }
    int32_t getTextHeight(const char16_t*, uint32_t) const override { return height; }

    int32_t advance;
    int32_t height;
    int32_t ascent;
};

// A layout whose every format state measures with one fixed font.
class FixedFontLayout : public FXQTextLayout {
public:
    FixedFontLayout(FXApp* app, int32_t advance, int32_t height = 12, int32_t ascent = 9,
                    FXWindow* owner = nullptr)
        : FXQTextLayout(owner, 0, app), font(advance, height, ascent) {}
    FXFont* fontFor(const FormatState&) override { return &font; }
    FXFont* defaultFont() const override { return const_cast<FixedFont*>(&font); }

    FixedFont font;
};

// Lines as "bottom/height: text@x text@x", one per line, "|"-separated ("#" for a primitive).
std::string dumpLines(const FXQTextLayout& layout);
// Every block below the root, in document order, as "id:x,y,w,h" ("~" before placeholders).
std::string dumpRects(const FXQTextLayout& layout);
// The block of an id, or null.
const FXQTextLayout::Block* blockById(const FXQTextLayout& layout, int32_t id);
