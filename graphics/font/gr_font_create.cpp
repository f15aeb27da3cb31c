// GrCreateFont and the registry of font factories by type.
#include <cstdio>
#include <map>

#include "graphics/font/gr_font.h"
#include "graphics/font/gr_font_config.h"
#include "graphics/font/gr_font_qmf.h"

namespace {

// Built at the first call, so a type can be registered even during static initialization.
std::map<int32_t, GrFontFactory>& Factories() {
    static std::map<int32_t, GrFontFactory> factories;
    return factories;
}

}  // namespace

// A second registration of the same type replaces the first.
void GrRegisterFontType(int32_t type, GrFontFactory factory) {
    Factories()[type] = factory;
}

std::unique_ptr<GrFont> GrCreateFont(const char* face, int32_t size, bool fixed, int32_t weight,
                                     bool flag2, bool flag3) {
    GrFontDesc asked;
    asked.face = face != nullptr ? face : "";
    asked.file = asked.face;
    asked.size = size;
    asked.weight = weight;
    asked.flags =
        (fixed ? kGrFontFixed : 0) | (flag2 ? kGrFontFlag2 : 0) | (flag3 ? kGrFontFlag3 : 0);
    asked.type = kGrFontTypeQMF;

    // The untouched copy in `asked` is kept for the fallback at the end.
    GrFontDesc request = asked;
    if (GrFontConfigLoaded()) {
        // A face without a definition is only a warning; the request is used as it stands.
        (void)GrApplyFontSubstitution(request, asked);
    }
    // Uses find because operator[] would insert an empty factory for an unknown type.
    const auto found = Factories().find(request.type);
    if (found == Factories().end()) {
        std::fprintf(stderr, "GRAPHAPI: Warning! Unknown font type %d\r\n", request.type);
    } else if (std::unique_ptr<GrFont> font = found->second(request); font && font->isValid()) {
        return font;
    }
    // An invalid font from the factory is already destroyed here. The replacement is never null
    // but can be invalid itself, so callers check isValid.
    return std::make_unique<GrFontQMF>(asked);
}
