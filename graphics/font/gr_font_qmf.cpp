/*
 * Makes bitmap fonts that share one container, counted by gDevices. The first device loads the
 * container and the destructor of the last deletes it, so a device's font_ stays valid for as long
 * as the device lives. The counter is a plain int, so fonts must not be made or destroyed in two
 * threads at once.
 */
#include "graphics/font/gr_font_qmf.h"

#include <memory>

#include "common/zip/resource_archive.h"
#include "graphics/font/qmf_container.h"
#include "graphics/font/qmf_file.h"

namespace {

// The container every bitmap font shares, and the number of fonts alive.
QMF_Container* gContainer = nullptr;
int gDevices = 0;

void LoadSharedContainer() {
    gContainer = new QMF_Container;
    std::unique_ptr<si_file> file(resource_file_opener(kGrFontContainerName));
    if (file != nullptr) {
        // A file that does not load leaves the container without fonts.
        (void)LoadQmfFile(*gContainer, *file);
    }
}

}  // namespace

GrFont::~GrFont() = default;

GrFontQMFDevice::GrFontQMFDevice(const GrFontDesc& request) : GrFontBase(request) {
    // Counted even when the font turns out invalid, because the destructor counts down in either
    // case.
    if (++gDevices == 1) {
        LoadSharedContainer();
    }
    if (gContainer->fontById(1) == nullptr) {
        // Leaves font_ null and the font invalid.
        return;
    }
    font_ = gContainer->fontByRequest((request.flags & kGrFontFixed) != 0,
                                      static_cast<uint32_t>(request.weight));
    if (font_ == nullptr) {
        font_ = gContainer->fontById(1);
    }
    height_ = static_cast<int32_t>(font_->height());
    ascent_ = static_cast<int32_t>(font_->ascent());
    // The chosen font's weight replaces the requested one: a request for 550 met by a 400 font
    // reports 400.
    weight_ = static_cast<int32_t>(font_->weight());
    valid_ = true;
}

GrFontQMFDevice::~GrFontQMFDevice() {
    if (--gDevices == 0) {
        delete gContainer;
        // Cleared so that the pointer does not dangle until the next first font loads the
        // container anew.
        gContainer = nullptr;
    }
}

bool GrFontQMFDevice::deviceGlyph(uint32_t code, GrGlyphInfo& info) const {
    if (font_ == nullptr) {
        return false;
    }
    const QMF_Glyph* glyph = font_->glyph(code);
    if (glyph == nullptr) {
        return false;
    }
    info.top = glyph->top;
    info.left = glyph->left;
    info.advance = glyph->advance;
    info.width = glyph->width;
    info.height = glyph->height;
    info.bytesPerRow = 0;
    info.bitsPerPixel = static_cast<int32_t>(font_->bitsPerPixel());
    info.bitmap = glyph->bitmap;
    return true;
}

GrFontQMF::GrFontQMF(const GrFontDesc& request) : GrFontSubclass<GrFontQMFDevice>(request) {}

std::unique_ptr<GrFont> GrFontQMF::create(const GrFontDesc& request) {
    return std::make_unique<GrFontQMF>(request);
}
