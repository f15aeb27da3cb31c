// Placing source glyphs in the line of a face and packing the faces into the bitmap font
// container format.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/font_list.h"
#include "tools/font_source.h"

namespace qmf_pack {

// Moves a glyph into the line of a face (`height` rows, the baseline `ascent` rows below its
// top) so that its record's unsigned fields can hold it:
// - a bitmap left of the pen moves right to start at the pen;
// - a bitmap reaching above the line gives up rows, each time the one whose loss shows least: a
//   blank row at its top, the topmost blank row between two parts (an accent and its letter),
//   the topmost row that repeats its neighbour, and only then its top row; the part above the
//   row moves down. Likewise at the bottom of the line;
// - a bitmap wholly below the baseline gets blank rows above it up to the baseline.
// False when a value still does not fit a byte or the glyph does not advance the pen.
[[nodiscard]] bool Place(const font_source::Glyph& glyph, uint32_t height, uint32_t ascent,
                         font_source::Glyph& placed, std::string& error);

// The glyphs of one face, placed, by code.
using FaceGlyphs = std::map<uint32_t, font_source::Glyph>;

// The container: the header, then per face its font chunk followed by one glyph set per block
// of 256 codes, 1 bit per pixel. False when the list and the glyphs do not fit the format (a set
// spanning more than 255 codes, glyph data past 64 KiB, a fixed-width face with another advance,
// a default character without a glyph, texts too long for their fields).
[[nodiscard]] bool Build(const font_list::FontList& list,
                         const std::map<uint32_t, FaceGlyphs>& glyphs, std::string& bytes,
                         std::string& error);

}  // namespace qmf_pack
