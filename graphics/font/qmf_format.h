// The bitmap font container "quelcode.qmf" (all numbers little-endian). Shared by the loader and
// the build-time font maker, so it stays header-only.
//
// File: a 148-byte header, then the chunks one after another. Each chunk starts with its size
// (header included), its type and a font id. A font chunk (87 bytes) describes one face at one
// pixel size and weight; a glyph-set chunk holds the glyphs of up to 255 consecutive codes of one
// block of 256 codes (the block is the codes' high byte) for one font.
//
// Glyph-set chunk: the 12-byte set header, n 16-bit offsets into the glyph data (0xFFFF: no glyph
// for that code), then the glyph data. A glyph record is five bytes (left offset, top, advance,
// height, width) followed by its bitmap. A 1-bit bitmap holds width x height bits row after row
// without padding, the first pixel in the least significant bit of the first byte; an 8-bit
// bitmap holds one alpha byte per pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/util/little_endian.h"

namespace qmf_format {

inline constexpr uint32_t kVersion = 0x101;
// The magic: the UTF-16 text "QMF10" and one zero unit.
inline constexpr char16_t kMagic[6] = {u'Q', u'M', u'F', u'1', u'0', 0};
inline constexpr uint32_t kHeaderSize = 148;
inline constexpr size_t kCopyrightUnits = 45;
// The copyright line of the built-in container: the notice of its fixed-width face. The notices
// of every source font stand beside the list of sources in resources/fonts/.
inline constexpr char16_t kCopyrightLine[] = u"Copyright (c) 1987, 1988 Sony Corp.";
static_assert(sizeof(kCopyrightLine) / sizeof(char16_t) <= kCopyrightUnits);

inline constexpr uint8_t kChunkFont = 1;
inline constexpr uint8_t kChunkSet = 2;
inline constexpr uint32_t kFontHeaderSize = 80;
inline constexpr size_t kFaceNameUnits = 32;
inline constexpr uint16_t kNoGlyph = 0xFFFF;
inline constexpr uint32_t kGlyphRecordSize = 5;
inline constexpr uint32_t kWeightRegular = 400;
inline constexpr uint32_t kWeightBold = 700;

// A container file larger than this is taken for damage rather than read into memory.
inline constexpr uint32_t kMaxFileSize = 16u << 20;

using little_endian::GetLe16;
using little_endian::GetLe32;
using little_endian::PutLe16;
using little_endian::PutLe32;

// Bytes of a glyph bitmap.
inline constexpr uint32_t BitmapBytes(uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
    return bitsPerPixel == 8 ? width * height : (width * height + 7) / 8;
}

}  // namespace qmf_format

// The file header.
struct tagQMF_HEADER {
    uint8_t magic[12];
    uint8_t version[4];
    uint8_t fileSize[4];                                 // the whole file
    uint8_t copyright[qmf_format::kCopyrightUnits * 2];  // UTF-16, zero-padded
    uint8_t unused[30];
    uint8_t chunkCount[4];
    uint8_t chunkBytes[4];  // all chunks: file size - 148
};
static_assert(sizeof(tagQMF_HEADER) == qmf_format::kHeaderSize);

// The start of every chunk.
struct tagQMF_CHUNK {
    uint8_t size[4];  // header included: the step to the next chunk
    uint8_t type;     // kChunkFont, kChunkSet; other types are skipped
    uint8_t fontId;   // 1 to 255
};
static_assert(sizeof(tagQMF_CHUNK) == 6);

// A font chunk.
struct tagQMF_FONT_HEADER {
    tagQMF_CHUNK chunk;
    uint8_t headerSize[4];   // kFontHeaderSize
    uint8_t height;          // line height in pixels
    uint8_t fixedWidth;      // character width of a fixed-width font, 0 for a proportional one
    uint8_t weight[2];       // 400 regular, 700 bold
    uint8_t reserved14;      // 0; not read
    uint8_t reserved15;      // 1; not read
    uint8_t defaultChar[4];  // drawn for codes without a glyph
    uint8_t ascent;          // rows from the top of a line to the baseline
    uint8_t bitsPerPixel;    // 1 (packed bits) or 8 (one alpha byte per pixel)
    uint8_t faceName[qmf_format::kFaceNameUnits * 2];  // UTF-16, zero-padded
    uint8_t reserved86;                                // not read
};
static_assert(sizeof(tagQMF_FONT_HEADER) == 87);

// The start of a glyph-set chunk; the offsets follow.
struct tagQMF_SET_HEADER {
    tagQMF_CHUNK chunk;  // fontId: the font the set belongs to
    uint8_t block;       // high byte of the codes
    uint8_t firstCode[4];
    uint8_t glyphCount;  // slots: slot i is the code firstCode + i
};
static_assert(sizeof(tagQMF_SET_HEADER) == 12);

// A glyph record; the bitmap follows.
struct tagQMF_GLYPH {
    uint8_t left;     // columns from the pen position to the bitmap's left edge
    uint8_t top;      // rows from the bitmap's top edge down to the baseline
    uint8_t advance;  // columns the pen moves after the glyph
    uint8_t height;
    uint8_t width;
};
static_assert(sizeof(tagQMF_GLYPH) == qmf_format::kGlyphRecordSize);
