#include "tools/qmf_pack.h"

#include <algorithm>

#include "graphics/font/qmf_format.h"

using namespace qmf_format;

namespace qmf_pack {

namespace {

bool RowBlank(const font_source::Glyph& g, uint32_t y) {
    for (uint32_t x = 0; x < g.width; ++x) {
        if (g.ink(x, y)) {
            return false;
        }
    }
    return true;
}

void EraseRow(font_source::Glyph& g, uint32_t y) {
    const auto at = g.pixels.begin() + static_cast<ptrdiff_t>(y * g.width);
    g.pixels.erase(at, at + g.width);
    --g.rows;
}

bool RowsEqual(const font_source::Glyph& g, uint32_t a, uint32_t b) {
    for (uint32_t x = 0; x < g.width; ++x) {
        if (g.ink(x, a) != g.ink(x, b)) {
            return false;
        }
    }
    return true;
}

// The row to give up at one end of the bitmap, the one whose loss shows least: a blank row at
// that end; else the blank row nearest to that end with ink on both sides of it (between an
// accent and its letter); else the row nearest to that end that repeats the row beside it (the
// shape gets one row shorter); else the row at the end itself.
uint32_t RowToRemove(const font_source::Glyph& g, bool fromTop) {
    const uint32_t end = fromTop ? 0 : g.rows - 1;
    if (RowBlank(g, end)) {
        return end;
    }
    auto row = [&](uint32_t i) { return fromTop ? i : g.rows - 1 - i; };
    // The ink row farthest from the end: blank rows beyond it are not between two parts.
    uint32_t far = 0;
    for (uint32_t i = 0; i < g.rows; ++i) {
        if (!RowBlank(g, row(i))) {
            far = i;
        }
    }
    for (uint32_t i = 1; i < far; ++i) {
        if (RowBlank(g, row(i))) {
            return row(i);
        }
    }
    for (uint32_t i = 0; i + 1 < g.rows; ++i) {
        if (RowsEqual(g, row(i), row(i + 1))) {
            return row(i);
        }
    }
    return end;
}

bool Byte(int64_t value) {
    return value >= 0 && value <= 255;
}

void PutText16(uint8_t* field, size_t units, const std::string& text) {
    std::fill(field, field + 2 * units, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        PutLe16(field + 2 * i, static_cast<uint8_t>(text[i]));
    }
}

// Packs 0/1 pixels row after row without padding, the first pixel in the lowest bit.
void PackBits(const font_source::Glyph& g, std::string& out) {
    const size_t start = out.size();
    out.append(BitmapBytes(g.width, g.rows, 1), '\0');
    for (uint32_t i = 0; i < g.width * g.rows; ++i) {
        if (g.pixels[i] != 0) {
            out[start + i / 8] = static_cast<char>(out[start + i / 8] | (1 << (i % 8)));
        }
    }
}

std::string Chunk(size_t size) {
    return std::string(size, '\0');
}

uint8_t* Bytes(std::string& s) {
    return reinterpret_cast<uint8_t*>(s.data());
}

bool FontChunk(const font_list::Face& face, std::string& out, std::string& error) {
    if (face.name.size() > kFaceNameUnits) {
        error = "face \"" + face.name + "\": the name is longer than 32 characters";
        return false;
    }
    std::string chunk = Chunk(sizeof(tagQMF_FONT_HEADER));
    auto& head = *reinterpret_cast<tagQMF_FONT_HEADER*>(Bytes(chunk));
    PutLe32(head.chunk.size, sizeof(tagQMF_FONT_HEADER));
    head.chunk.type = kChunkFont;
    head.chunk.fontId = static_cast<uint8_t>(face.id);
    PutLe32(head.headerSize, kFontHeaderSize);
    head.height = static_cast<uint8_t>(face.height);
    head.fixedWidth = static_cast<uint8_t>(face.fixedWidth);
    PutLe16(head.weight, static_cast<uint16_t>(face.weight));
    head.reserved14 = 0;
    head.reserved15 = 1;
    PutLe32(head.defaultChar, face.defaultChar);
    head.ascent = static_cast<uint8_t>(face.ascent);
    head.bitsPerPixel = 1;
    PutText16(head.faceName, kFaceNameUnits, face.name);
    out += chunk;
    return true;
}

bool SetChunk(const font_list::Face& face, uint32_t block,
              const std::vector<std::pair<uint32_t, const font_source::Glyph*>>& glyphs,
              std::string& out, std::string& error) {
    const uint32_t first = glyphs.front().first;
    const uint32_t count = glyphs.back().first - first + 1;
    if (count > 255) {
        error = "face \"" + face.name + "\": block " + std::to_string(block) +
                " spans more than 255 codes";
        return false;
    }
    std::string offsets(2 * count, '\xFF');  // kNoGlyph where a code has no glyph
    std::string data;
    for (const auto& [code, glyph] : glyphs) {
        if (data.size() >= kNoGlyph) {
            error = "face \"" + face.name + "\": the glyphs of block " + std::to_string(block) +
                    " take more than 64 KiB";
            return false;
        }
        PutLe16(Bytes(offsets) + 2 * (code - first), static_cast<uint16_t>(data.size()));
        tagQMF_GLYPH record{static_cast<uint8_t>(glyph->left), static_cast<uint8_t>(glyph->top),
                            static_cast<uint8_t>(glyph->advance), static_cast<uint8_t>(glyph->rows),
                            static_cast<uint8_t>(glyph->width)};
        data.append(reinterpret_cast<const char*>(&record), sizeof record);
        PackBits(*glyph, data);
    }
    std::string chunk = Chunk(sizeof(tagQMF_SET_HEADER));
    auto& head = *reinterpret_cast<tagQMF_SET_HEADER*>(Bytes(chunk));
    PutLe32(head.chunk.size,
            static_cast<uint32_t>(sizeof(tagQMF_SET_HEADER) + offsets.size() + data.size()));
    head.chunk.type = kChunkSet;
    head.chunk.fontId = static_cast<uint8_t>(face.id);
    head.block = static_cast<uint8_t>(block);
    PutLe32(head.firstCode, first);
    head.glyphCount = static_cast<uint8_t>(count);
    out += chunk + offsets + data;
    return true;
}

}  // namespace

bool Place(const font_source::Glyph& glyph, uint32_t height, uint32_t ascent,
           font_source::Glyph& placed, std::string& error) {
    placed = glyph;
    placed.left = std::max(placed.left, 0);
    const int32_t below = static_cast<int32_t>(height - ascent);
    while (placed.rows > 0 && placed.top > static_cast<int32_t>(ascent)) {
        EraseRow(placed, RowToRemove(placed, true));
        --placed.top;
    }
    while (placed.rows > 0 && static_cast<int32_t>(placed.rows) - placed.top > below) {
        EraseRow(placed, RowToRemove(placed, false));
    }
    if (placed.top < 0) {
        const uint32_t pad = static_cast<uint32_t>(-placed.top);
        placed.pixels.insert(placed.pixels.begin(), static_cast<size_t>(pad) * placed.width, 0);
        placed.rows += pad;
        placed.top = 0;
    }
    if (!Byte(placed.left) || !Byte(placed.top) || !Byte(placed.width) || !Byte(placed.rows) ||
        !Byte(placed.advance) || placed.advance == 0) {
        error = "the glyph does not fit a glyph record (or does not advance the pen)";
        return false;
    }
    return true;
}

bool Build(const font_list::FontList& list, const std::map<uint32_t, FaceGlyphs>& glyphs,
           std::string& bytes, std::string& error) {
    if (list.copyright.size() >= kCopyrightUnits) {
        error = "the copyright line is longer than 44 characters";
        return false;
    }
    std::string chunks;
    uint32_t chunkCount = 0;
    for (const font_list::Face& face : list.faces) {
        const auto found = glyphs.find(face.id);
        const FaceGlyphs empty;
        const FaceGlyphs& faceGlyphs = found != glyphs.end() ? found->second : empty;
        if (faceGlyphs.count(face.defaultChar) == 0) {
            error = "face \"" + face.name + "\": the default character has no glyph";
            return false;
        }
        if (!FontChunk(face, chunks, error)) {
            return false;
        }
        ++chunkCount;
        std::map<uint32_t, std::vector<std::pair<uint32_t, const font_source::Glyph*>>> blocks;
        for (const auto& [code, glyph] : faceGlyphs) {
            if (face.fixedWidth != 0 && static_cast<uint32_t>(glyph.advance) != face.fixedWidth) {
                error = "face \"" + face.name + "\": code " + std::to_string(code) +
                        " is not as wide as the fixed width";
                return false;
            }
            blocks[code >> 8].emplace_back(code, &glyph);
        }
        for (const auto& [block, members] : blocks) {
            if (!SetChunk(face, block, members, chunks, error)) {
                return false;
            }
            ++chunkCount;
        }
    }
    const uint64_t total = kHeaderSize + chunks.size();
    if (total > kMaxFileSize) {
        error = "the container would be larger than the loader accepts";
        return false;
    }
    bytes.assign(kHeaderSize, '\0');
    auto& header = *reinterpret_cast<tagQMF_HEADER*>(Bytes(bytes));
    for (size_t i = 0; i < 6; ++i) {
        PutLe16(header.magic + 2 * i, kMagic[i]);
    }
    PutLe32(header.version, kVersion);
    PutLe32(header.fileSize, static_cast<uint32_t>(total));
    PutText16(header.copyright, kCopyrightUnits, list.copyright);
    PutLe32(header.chunkCount, chunkCount);
    PutLe32(header.chunkBytes, static_cast<uint32_t>(chunks.size()));
    bytes += chunks;
    return true;
}

}  // namespace qmf_pack
