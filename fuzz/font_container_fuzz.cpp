// Fuzz target: the bitmap font container. The input is a container file. It is read as the fonts
// read it (the header, then the rest of the size the header gives) from a file object, loaded
// straight from the bytes, and served as "quelcode.qmf" to GrCreateFont; every glyph of every
// font is then looked up and its whole bitmap read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/zip/resource_archive.h"
#include "fuzz/memory_file.h"
#include "graphics/font/gr_font.h"
#include "graphics/font/gr_font_qmf.h"
#include "graphics/font/qmf_container.h"
#include "graphics/font/qmf_file.h"
#include "graphics/font/qmf_format.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "font container fuzz: %s\n", what);
    std::abort();
}

std::string_view current;

si_file* OpenFuzzInput(const char* name) {
    if (std::strcmp(name, kGrFontContainerName) != 0) {
        return nullptr;
    }
    return new memory_file(current);
}

volatile uint8_t sink;

// Reads every byte of a glyph's bitmap, so that AddressSanitizer sees one that leaves its set.
void Touch(const uint8_t* bitmap, uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
    const uint32_t bytes = qmf_format::BitmapBytes(width, height, bitsPerPixel);
    uint8_t sum = 0;
    for (uint32_t i = 0; i < bytes; ++i) {
        sum = static_cast<uint8_t>(sum + bitmap[i]);
    }
    sink = sum;
}

void LookUpEveryGlyph(const QMF_Container& container) {
    for (uint32_t id = 0; id < 256; ++id) {
        const QMF_Font* font = container.fontById(id);
        if (font == nullptr) {
            continue;
        }
        if (id == 0) {
            Fail("a font with id 0 was loaded");
        }
        if (font->bitsPerPixel() != 1 && font->bitsPerPixel() != 8) {
            Fail("a font of another depth was loaded");
        }
        // Codes past 16 bits always give the default glyph; every other glyph belongs to one
        // slot, so each is read once.
        const QMF_Glyph* fallback = font->glyph(0x10000);
        if (fallback != nullptr) {
            Touch(fallback->bitmap, fallback->width, fallback->height, font->bitsPerPixel());
        }
        for (uint32_t code = 0; code < 0x10000; ++code) {
            const QMF_Glyph* glyph = font->glyph(code);
            if (glyph != nullptr && glyph != fallback) {
                Touch(glyph->bitmap, glyph->width, glyph->height, font->bitsPerPixel());
            }
        }
        (void)font->glyph(0xFFFFFFFFu);
    }
    for (const int32_t weight : {400, 700, 0}) {
        (void)container.fontByRequest(weight == 0, static_cast<uint32_t>(weight));
    }
}

void ThroughFonts() {
    std::unique_ptr<GrFont> fonts[] = {
        GrCreateFont("Roman", 12, false, 400, true, true),
        GrCreateFont("Roman", 12, false, 700, true, true),
        GrCreateFont("Courier", 12, true, 400, true, true),
    };
    for (const auto& font : fonts) {
        if (font == nullptr) {
            Fail("GrCreateFont gave no font");
        }
        const int32_t width = font->textWidth16(u"Hi \u00e9\u25CF\u4E2D", 6);
        if (!font->isValid() && width != 6) {
            Fail("an invalid font does not measure 1 per character");
        }
        for (const uint32_t code : {0x20u, 0x3Fu, 0x41u, 0xC5u, 0x25CFu, 0xFFFFu}) {
            GrGlyphInfo info;
            if (font->glyphInfo(code, info)) {
                Touch(info.bitmap, static_cast<uint32_t>(info.width),
                      static_cast<uint32_t>(info.height), static_cast<uint32_t>(info.bitsPerPixel));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        GrRegisterFontType(kGrFontTypeQMF, &GrFontQMF::create);
        resource_file_opener = OpenFuzzInput;
        return true;
    }();
    (void)registered;
    current = std::string_view(reinterpret_cast<const char*>(data), size);

    QMF_Container fromFile;
    memory_file file(current);
    const bool loadedFromFile = LoadQmfFile(fromFile, file);
    LookUpEveryGlyph(fromFile);
    QMF_Container direct;
    const bool loadedDirect = direct.load(data, size);
    LookUpEveryGlyph(direct);
    // The file read holds exactly the header's size: with that size equal to the input's, the
    // two loads see the same bytes.
    if (size >= qmf_format::kHeaderSize && qmf_format::GetLe32(data + 16) == size &&
        loadedDirect != loadedFromFile) {
        Fail("the file load and the buffer load disagree");
    }
    if (!loadedDirect && direct.fontById(1) != nullptr) {
        Fail("a failed load kept a font");
    }
    ThroughFonts();
    return 0;
}
