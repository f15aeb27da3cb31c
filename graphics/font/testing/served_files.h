// Test support of the font tests: files served from memory through the resource opener, the
// generated font container, and small containers built by hand.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace font_testing {

// While alive, resource_file_opener answers the names given to serve() from memory and nothing
// else, and counts the opens of each name.
class ServedFiles {
public:
    ServedFiles();
    ~ServedFiles();
    ServedFiles(const ServedFiles&) = delete;
    ServedFiles& operator=(const ServedFiles&) = delete;

    void serve(const std::string& name, std::string bytes);
    void remove(const std::string& name);
    [[nodiscard]] int opens(const std::string& name) const;
};

// The container the build made from resources/fonts/quelcode.fonts.
[[nodiscard]] std::string BuiltContainer();

// A whole file's bytes; empty when it cannot be read.
[[nodiscard]] std::string ReadFile(const std::string& path);

// A container assembled from chunks: the header gets the count and total of the chunks given.
[[nodiscard]] std::string Container(const std::vector<std::string>& chunks);

// A font chunk of 87 bytes.
struct FontChunk {
    uint8_t id = 1;
    uint8_t height = 16;
    uint8_t fixedWidth = 0;
    uint16_t weight = 400;
    uint32_t defaultChar = '?';
    uint8_t ascent = 12;
    uint8_t bitsPerPixel = 1;
    std::u16string face = u"Test";
};
[[nodiscard]] std::string MakeFontChunk(const FontChunk& font);

// A glyph of a set chunk; `absent` leaves its slot at 0xFFFF.
struct GlyphSpec {
    bool absent = false;
    uint8_t left = 0;
    uint8_t top = 0;
    uint8_t advance = 0;
    uint8_t height = 0;
    uint8_t width = 0;
    std::string bitmap;  // stored as given, so a test can cut it short
};
// A set chunk for font `id` and block `block`, slot i holding glyphs[i].
[[nodiscard]] std::string MakeSetChunk(uint8_t id, uint8_t block, uint32_t firstCode,
                                       const std::vector<GlyphSpec>& glyphs);

// A glyph with the packed bitmap size of its width and height at 1 bit per pixel.
[[nodiscard]] GlyphSpec Glyph(uint8_t advance, uint8_t width = 3, uint8_t height = 2,
                              char fill = '\x55');

}  // namespace font_testing
