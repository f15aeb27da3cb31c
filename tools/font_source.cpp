#include "tools/font_source.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace font_source {

namespace {

// Owns the library and the face for one file.
class FreeTypeFace {
public:
    FreeTypeFace() = default;
    ~FreeTypeFace() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

bool Fail(std::string& error, const std::string& path, const std::string& what) {
    error = path + ": " + what;
    return false;
}

}  // namespace

bool ReadGlyphs(const std::string& path, const std::vector<uint32_t>& codes,
                std::map<uint32_t, Glyph>& glyphs, std::string& error) {
    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.library) != 0) {
        return Fail(error, path, "FreeType cannot start");
    }
    if (FT_New_Face(ft.library, path.c_str(), 0, &ft.face) != 0) {
        return Fail(error, path, "not readable as a font");
    }
    if (ft.face->num_fixed_sizes < 1 || FT_Select_Size(ft.face, 0) != 0) {
        return Fail(error, path, "not a bitmap font");
    }
    if (FT_Select_Charmap(ft.face, FT_ENCODING_UNICODE) != 0) {
        return Fail(error, path, "no Unicode character map");
    }
    for (const uint32_t code : codes) {
        const FT_UInt index = FT_Get_Char_Index(ft.face, code);
        if (index == 0) {
            return Fail(error, path, "no glyph for code " + std::to_string(code));
        }
        if (FT_Load_Glyph(ft.face, index, FT_LOAD_DEFAULT | FT_LOAD_MONOCHROME) != 0 ||
            FT_Render_Glyph(ft.face->glyph, FT_RENDER_MODE_MONO) != 0) {
            return Fail(error, path, "code " + std::to_string(code) + " cannot be loaded");
        }
        const FT_GlyphSlot slot = ft.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
            return Fail(error, path, "code " + std::to_string(code) + " is not a 1-bit glyph");
        }
        Glyph glyph;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.advance = static_cast<int32_t>(slot->advance.x >> 6);
        glyph.width = bitmap.width;
        glyph.rows = bitmap.rows;
        glyph.pixels.assign(static_cast<size_t>(bitmap.width) * bitmap.rows, 0);
        for (uint32_t y = 0; y < bitmap.rows; ++y) {
            const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
            for (uint32_t x = 0; x < bitmap.width; ++x) {
                // Rows of a 1-bit FreeType bitmap start at the most significant bit.
                glyph.pixels[y * bitmap.width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
            }
        }
        glyphs[code] = std::move(glyph);
    }
    return true;
}

}  // namespace font_source
