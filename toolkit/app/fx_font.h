// FXFont: the toolkit's font interface, a description (face, size, weight, slant, encoding, set
// width, flags) and, once created, a graphics-layer font that measures and draws the text.
// FXFontDevice is its one implementation; the application keeps its standard fonts as font
// devices in its resource table. Metrics the bitmap fonts cannot answer end the program.
//
// fxtruncateText shortens a text to a width, with or without a trailing "...".
#pragma once

#include <cstdint>

#include "graphics/font/gr_font.h"
#include "toolkit/app/fx_id.h"
#include "toolkit/paint/fx_font_desc.h"
#include "toolkit/text/fx_string.h"

class FXFont : public FXId {
    FXDECLARE_ABSTRACT(FXFont)
public:
    // The graphics-layer font; null while not created.
    GrFont* font() const { return static_cast<GrFont*>(xid_); }

    virtual FXString getName() const = 0;
    virtual int32_t getSize() const = 0;
    virtual int32_t getWeight() const = 0;
    virtual int32_t getSlant() const = 0;
    virtual int32_t getEncoding() const = 0;
    virtual int32_t getSetWidth() const = 0;
    virtual uint32_t getFlags() const = 0;
    virtual void getFontDesc(FXFontDesc& desc) const = 0;
    virtual void setFontDesc(const FXFontDesc& desc) = 0;
    virtual bool isFontMono() const = 0;
    virtual bool hasChar(int32_t ch) const = 0;
    virtual int32_t getMinChar() const = 0;
    virtual int32_t getMaxChar() const = 0;
    virtual int32_t leftBearing(int32_t ch) const = 0;
    virtual int32_t rightBearing(int32_t ch) const = 0;
    virtual int32_t getFontWidth() const = 0;
    virtual int32_t getFontHeight() const = 0;
    virtual int32_t getFontAscent() const = 0;
    virtual int32_t getFontDescent() const = 0;
    virtual int32_t getFontLeading() const = 0;
    virtual int32_t getFontSpacing() const = 0;
    virtual int32_t getTextWidth(const char16_t* text, uint32_t count) const = 0;
    virtual int32_t getTextHeight(const char16_t* text, uint32_t count) const = 0;

    int32_t getTextWidth(const FXString& text) const {
        return getTextWidth(text.text(), static_cast<uint32_t>(text.length()));
    }

protected:
    FXFont() = default;
    explicit FXFont(FXApp* app) : FXId(app) {}
};

class FXFontDevice : public FXFont {
    FXDECLARE_ABSTRACT(FXFontDevice)
public:
    // Every number 0.
    FXFontDevice(FXApp* app, const FXString& face);
    // The size in points (stored in tenths); flag 0x100 is dropped.
    FXFontDevice(FXApp* app, const FXString& face, int32_t size, int32_t weight, int32_t slant,
                 int32_t encoding, int32_t setwidth, uint32_t flags);
    // The seven values as they are.
    FXFontDevice(FXApp* app, const FXFontDesc& desc);
    ~FXFontDevice() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    // Asks the graphics layer for a font once; no font is fatal.
    void create() override;
    // Forgets the graphics-layer font without releasing it.
    void detach() override;
    void destroy() override;

    FXString getName() const override { return face_; }
    int32_t getSize() const override { return size_; }
    int32_t getWeight() const override { return weight_; }
    int32_t getSlant() const override { return slant_; }
    int32_t getEncoding() const override { return encoding_; }
    int32_t getSetWidth() const override { return setwidth_; }
    uint32_t getFlags() const override { return flags_; }
    void getFontDesc(FXFontDesc& desc) const override;
    // Fatal once created.
    void setFontDesc(const FXFontDesc& desc) override;
    bool isFontMono() const override;
    bool hasChar(int32_t ch) const override;
    int32_t getMinChar() const override;
    int32_t getMaxChar() const override;
    int32_t leftBearing(int32_t ch) const override;
    int32_t rightBearing(int32_t ch) const override;
    int32_t getFontWidth() const override;
    // Height and ascent are 1, text widths 0, while the font is not created.
    int32_t getFontHeight() const override;
    int32_t getFontAscent() const override;
    int32_t getFontDescent() const override;
    int32_t getFontLeading() const override;
    int32_t getFontSpacing() const override;
    int32_t getTextWidth(const char16_t* text, uint32_t count) const override;
    int32_t getTextHeight(const char16_t* text, uint32_t count) const override;
    using FXFont::getTextWidth;

private:
    FXString face_;
    int32_t size_ = 0;
    int32_t weight_ = 0;
    int32_t slant_ = 0;
    int32_t encoding_ = 0;
    int32_t setwidth_ = 0;
    uint32_t flags_ = 0;
};

// The text cut to fit `width` (pixels, in/out: the width of the result on return), followed by
// "..." when `ellipsis` is set; a text that fits is kept whole. At least one code unit is kept
// of a text that has any; an empty text stays empty. Blanks before the cut go with it.
FXString fxtruncateText(const FXString& text, const FXFont* font, int32_t& width, bool ellipsis,
                        bool* truncated = nullptr);
