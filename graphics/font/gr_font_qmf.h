// The built-in bitmap fonts: GrFontQMF selects a font of the container "quelcode.qmf", which is
// read through the resource opener when the first such font is made and freed with the last.
// Fonts are made, used and destroyed in the GUI thread or under the global GUI lock.
#pragma once

#include "graphics/font/gr_font.h"

class QMF_Font;

// The device part: the selected font of the shared container.
class GrFontQMFDevice : public GrFontBase {
public:
    explicit GrFontQMFDevice(const GrFontDesc& request);
    ~GrFontQMFDevice() override;
    GrFontQMFDevice(const GrFontQMFDevice&) = delete;
    GrFontQMFDevice& operator=(const GrFontQMFDevice&) = delete;

    [[nodiscard]] const QMF_Font* font() const { return font_; }

protected:
    [[nodiscard]] bool deviceGlyph(uint32_t code, GrGlyphInfo& info) const;

private:
    const QMF_Font* font_ = nullptr;
};

class GrFontQMF final : public GrFontSubclass<GrFontQMFDevice> {
public:
    // The font selected by fixed flag and weight; font 1 when none matches; invalid when the
    // container holds no font 1 (missing or damaged).
    explicit GrFontQMF(const GrFontDesc& request);

    // The factory of font type 0.
    [[nodiscard]] static std::unique_ptr<GrFont> create(const GrFontDesc& request);
};

// The name under which the container is looked for.
inline constexpr const char* kGrFontContainerName = "quelcode.qmf";
