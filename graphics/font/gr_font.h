// GrFont: a font of the graphics layer, made from a font request by GrCreateFont. It measures
// text and describes glyphs for the drawing contexts. The caller owns the font.
//
// What the drawing contexts rely on: the text position's y is the baseline; the text occupies
// rows y - ascent() to y - ascent() + height(); a glyph's bitmap goes with its top-left corner at
// (pen x + left, baseline - top) and the pen then moves by advance; 1-bit bitmaps are drawn in the
// foreground colour, 8-bit bitmaps blended as alpha; nothing is drawn with an invalid font.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// A font request; also the record the font configuration rewrites.
struct GrFontDesc {
    std::string face;
    std::string file;     // initially the face name
    std::string metrics;  // initially empty
    int32_t size = 0;
    int32_t weight = 400;  // 400 regular, 700 bold
    uint32_t flags = 0;    // kGrFontFixed and two further flags carried for the caller
    int32_t type = 0;      // kGrFontTypeQMF, kGrFontTypeFT
};

inline constexpr uint32_t kGrFontFixed = 1u << 0;
inline constexpr uint32_t kGrFontFlag2 = 1u << 1;
inline constexpr uint32_t kGrFontFlag3 = 1u << 2;

// The built-in bitmap fonts, and the "ft" type of the configuration, which has no implementation.
inline constexpr int32_t kGrFontTypeQMF = 0;
inline constexpr int32_t kGrFontTypeFT = 1;

// One glyph as the drawing contexts draw it.
struct GrGlyphInfo {
    int32_t top = 0;      // rows from the bitmap's top edge down to the baseline
    int32_t left = 0;     // columns from the pen position to the bitmap's left edge
    int32_t advance = 0;  // columns the pen moves
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerRow = 0;   // 0: rows packed without padding
    int32_t bitsPerPixel = 0;  // 1 or 8
    const uint8_t* bitmap = nullptr;
};

class GrFont {
public:
    virtual ~GrFont();

    [[nodiscard]] virtual int32_t height() const = 0;
    [[nodiscard]] virtual int32_t ascent() const = 0;
    [[nodiscard]] virtual int32_t weight() const = 0;
    // Pixels of `count` bytes, each byte taken as a code.
    [[nodiscard]] virtual int32_t textWidth8(const char* text, int32_t count) const = 0;
    [[nodiscard]] virtual int32_t textWidth16(const char16_t* text, int32_t count) const = 0;
    [[nodiscard]] virtual bool isValid() const = 0;
    // False when the code has no glyph (nor does the default character).
    [[nodiscard]] virtual bool glyphInfo(uint32_t code, GrGlyphInfo& info) const = 0;
    // Offsets to apply between `previous` and `code`; false when there are none.
    [[nodiscard]] virtual bool kerning(int32_t& dx, int32_t& dy, uint32_t code,
                                       uint32_t previous) const = 0;
};

// The parts every font shares: height and ascent (1 until a font is found), the weight (the
// request's, then the font's) and the valid flag.
class GrFontBase : public GrFont {
public:
    [[nodiscard]] int32_t height() const override { return height_; }
    [[nodiscard]] int32_t ascent() const override { return ascent_; }
    [[nodiscard]] int32_t weight() const override { return weight_; }
    [[nodiscard]] bool isValid() const override { return valid_; }

protected:
    explicit GrFontBase(const GrFontDesc& request)
        : weight_(request.weight), flag2_((request.flags & kGrFontFlag2) != 0) {}

    int32_t height_ = 1;
    int32_t ascent_ = 1;
    int32_t weight_;
    bool flag2_;  // carried for the caller; the bitmap fonts do not use it
    bool valid_ = false;
};

// Text measuring and glyph description over a font device, which provides
// `bool deviceGlyph(uint32_t code, GrGlyphInfo&) const` (false when the code has no glyph).
template <class Device>
class GrFontSubclass : public Device {
public:
    using Device::Device;

    [[nodiscard]] int32_t textWidth8(const char* text, int32_t count) const override {
        int32_t width = 0;
        for (int32_t i = 0; i < count; ++i) {
            width += advanceOf(static_cast<uint8_t>(text[i]));
        }
        return width;
    }
    [[nodiscard]] int32_t textWidth16(const char16_t* text, int32_t count) const override {
        int32_t width = 0;
        for (int32_t i = 0; i < count; ++i) {
            width += advanceOf(text[i]);
        }
        return width;
    }
    [[nodiscard]] bool glyphInfo(uint32_t code, GrGlyphInfo& info) const override {
        return this->deviceGlyph(code, info);
    }
    [[nodiscard]] bool kerning(int32_t&, int32_t&, uint32_t, uint32_t) const override {
        return false;
    }

private:
    // An invalid font, and a code without any glyph, count 1 pixel.
    [[nodiscard]] int32_t advanceOf(uint32_t code) const {
        GrGlyphInfo info;
        if (!this->isValid() || !this->deviceGlyph(code, info)) {
            return 1;
        }
        return info.advance;
    }
};

// Makes a font from a request.
using GrFontFactory = std::unique_ptr<GrFont> (*)(const GrFontDesc& request);

// Registers or replaces the factory of a font type.
void GrRegisterFontType(int32_t type, GrFontFactory factory);

// A font for the toolkit's request, never null: the request rewritten by the font configuration
// when one is loaded, made by the factory of its type; when that gives no valid font (or the type
// has no factory), a built-in bitmap font made from the request as it came, valid or not.
// flag2 is set when the screen has more than 4 bits per pixel; the toolkit passes 1 as flag3.
[[nodiscard]] std::unique_ptr<GrFont> GrCreateFont(const char* face, int32_t size, bool fixed,
                                                   int32_t weight, bool flag2, bool flag3);
