/*
 * Feeds font tests from memory and builds font containers byte by byte. Constructing a ServedFiles
 * puts OpenServed in resource_file_opener, which looks names up in gServed and counts requests in
 * gOpens; destruction restores the saved opener. This state is global to the file, so only one
 * ServedFiles may be alive at a time. For hand-made input, the strings from MakeFontChunk and
 * MakeSetChunk are joined behind a header by Container, and the result can go to serve().
 */
#include "graphics/font/testing/served_files.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// The fuzz targets' in-memory file object serves these tests too.
#include "common/zip/resource_archive.h"
#include "fuzz/memory_file.h"
#include "graphics/font/qmf_format.h"

using namespace qmf_format;

namespace font_testing {

namespace {

std::map<std::string, std::string> gServed;
std::map<std::string, int> gOpens;
resource_opener gPrevious = nullptr;

// A memory file over its own copy of the bytes (held in a base that is made first).
struct OwnedBytes {
    std::string bytes;
};
class owned_memory_file : private OwnedBytes, public memory_file {
public:
    // As a data member the string would be constructed after memory_file, which would then be
    // handed bytes that do not exist yet.
    explicit owned_memory_file(std::string data)
        : OwnedBytes{std::move(data)}, memory_file(OwnedBytes::bytes) {}
};

si_file* OpenServed(const char* name) {
    // Counted before the lookup, so requests for names that are not served show up in opens() too.
    ++gOpens[name];
    const auto it = gServed.find(name);
    if (it == gServed.end()) {
        return nullptr;
    }
    // The file takes a copy, so a later serve() or remove() of the name leaves files already open
    // unchanged.
    return new owned_memory_file(it->second);
}

// Overwrites in place and never grows the string: it must already hold at + 4 bytes.
void Put32(std::string& s, size_t at, uint32_t v) {
    PutLe32(reinterpret_cast<uint8_t*>(s.data()) + at, v);
}
void Put16(std::string& s, size_t at, uint16_t v) {
    PutLe16(reinterpret_cast<uint8_t*>(s.data()) + at, v);
}

}  // namespace

ServedFiles::ServedFiles() {
    gPrevious = resource_file_opener;
    resource_file_opener = OpenServed;
    gServed.clear();
    gOpens.clear();
}

ServedFiles::~ServedFiles() {
    resource_file_opener = gPrevious;
    gServed.clear();
    gOpens.clear();
}

void ServedFiles::serve(const std::string& name, std::string bytes) {
    gServed[name] = std::move(bytes);
}

void ServedFiles::remove(const std::string& name) {
    gServed.erase(name);
}

int ServedFiles::opens(const std::string& name) const {
    const auto it = gOpens.find(name);
    return it == gOpens.end() ? 0 : it->second;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Without the environment variable the path starts at the working directory. A missing file yields
// an empty string, so callers check the size.
std::string BuiltContainer() {
    const char* dir = std::getenv("CORVALEN_BINARY_DIR");
    return ReadFile(std::string(dir != nullptr ? dir : ".") + "/resources/quelcode.qmf");
}

std::string Container(const std::vector<std::string>& chunks) {
    std::string body;
    for (const std::string& chunk : chunks) {
        body += chunk;
    }
    std::string header(kHeaderSize, '\0');
    for (size_t i = 0; i < 6; ++i) {
        Put16(header, 2 * i, kMagic[i]);
    }
    Put32(header, 12, kVersion);
    Put32(header, 16, static_cast<uint32_t>(kHeaderSize + body.size()));
    Put32(header, 140, static_cast<uint32_t>(chunks.size()));
    Put32(header, 144, static_cast<uint32_t>(body.size()));
    return header + body;
}

std::string MakeFontChunk(const FontChunk& font) {
    std::string chunk(87, '\0');
    Put32(chunk, 0, 87);
    chunk[4] = static_cast<char>(kChunkFont);
    chunk[5] = static_cast<char>(font.id);
    Put32(chunk, 6, kFontHeaderSize);
    chunk[10] = static_cast<char>(font.height);
    chunk[11] = static_cast<char>(font.fixedWidth);
    Put16(chunk, 12, font.weight);
    chunk[15] = 1;
    Put32(chunk, 16, font.defaultChar);
    chunk[20] = static_cast<char>(font.ascent);
    chunk[21] = static_cast<char>(font.bitsPerPixel);
    // A longer name is cut at kFaceNameUnits; a shorter one is followed by the zeros the chunk was
    // filled with.
    for (size_t i = 0; i < font.face.size() && i < kFaceNameUnits; ++i) {
        Put16(chunk, 22 + 2 * i, font.face[i]);
    }
    return chunk;
}

std::string MakeSetChunk(uint8_t id, uint8_t block, uint32_t firstCode,
                         const std::vector<GlyphSpec>& glyphs) {
    // Starting from 0xFF bytes gives skipped glyphs their 0xFFFF without a write.
    std::string offsets(2 * glyphs.size(), '\xFF');
    std::string data;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const GlyphSpec& g = glyphs[i];
        if (g.absent) {
            continue;
        }
        // Offsets count from the end of the offset table. Two present glyphs with one-byte bitmaps
        // take 6 bytes each, giving offsets 0 and 6 and a chunk of 12 + 4 + 12 = 28 bytes.
        Put16(offsets, 2 * i, static_cast<uint16_t>(data.size()));
        data += static_cast<char>(g.left);
        data += static_cast<char>(g.top);
        data += static_cast<char>(g.advance);
        data += static_cast<char>(g.height);
        data += static_cast<char>(g.width);
        data += g.bitmap;
    }
    std::string chunk(12, '\0');
    Put32(chunk, 0, static_cast<uint32_t>(12 + offsets.size() + data.size()));
    chunk[4] = static_cast<char>(kChunkSet);
    chunk[5] = static_cast<char>(id);
    chunk[6] = static_cast<char>(block);
    Put32(chunk, 7, firstCode);
    chunk[11] = static_cast<char>(glyphs.size());
    return chunk + offsets + data;
}

GlyphSpec Glyph(uint8_t advance, uint8_t width, uint8_t height, char fill) {
    GlyphSpec g;
    g.advance = advance;
    g.width = width;
    g.height = height;
    // Puts the lowest row just above the baseline: with ascent 12 and height 2 the glyph covers
    // line rows 10 and 11.
    g.top = height;
    g.bitmap.assign(BitmapBytes(width, height, 1), fill);
    return g;
}

}  // namespace font_testing
