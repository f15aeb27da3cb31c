// The in-memory objects of one font of the bitmap font container: QMF_Font with its glyph sets
// (QMF_Set) and their glyphs (QMF_Glyph).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/ustring.h"
#include "graphics/font/qmf_format.h"

// One glyph: the five values of its record and its bitmap inside the set's data.
struct QMF_Glyph {
    uint8_t left = 0;
    uint8_t top = 0;
    uint8_t advance = 0;
    uint8_t height = 0;
    uint8_t width = 0;
    const uint8_t* bitmap = nullptr;
};

// The glyphs of consecutive codes of one block, with their own copy of the glyph data.
class QMF_Set {
public:
    // Builds the set from a glyph-set chunk of `size` bytes; null when an offset, a record or a
    // bitmap lies outside the chunk.
    [[nodiscard]] static std::unique_ptr<QMF_Set> create(const uint8_t* chunk, uint32_t size,
                                                         uint32_t bitsPerPixel);

    [[nodiscard]] uint8_t block() const { return block_; }
    [[nodiscard]] uint32_t firstCode() const { return firstCode_; }
    [[nodiscard]] uint32_t count() const { return static_cast<uint32_t>(glyphs_.size()); }
    // The glyph of slot i, or null.
    [[nodiscard]] const QMF_Glyph* glyph(uint32_t slot) const { return glyphs_[slot].get(); }

private:
    QMF_Set() = default;

    uint8_t block_ = 0;
    uint32_t firstCode_ = 0;
    std::vector<std::unique_ptr<QMF_Glyph>> glyphs_;
    std::vector<uint8_t> data_;
};

class QMF_Font {
public:
    // A font before loading: chunk size 87, type 1, header size 80, everything else 0.
    QMF_Font();
    // A copy of a font chunk (87 bytes).
    explicit QMF_Font(const tagQMF_FONT_HEADER& chunk);

    [[nodiscard]] const tagQMF_FONT_HEADER& header() const { return header_; }
    [[nodiscard]] uint8_t id() const { return header_.chunk.fontId; }
    [[nodiscard]] uint32_t height() const { return header_.height; }
    [[nodiscard]] uint32_t fixedWidth() const { return header_.fixedWidth; }
    [[nodiscard]] uint32_t weight() const { return qmf_format::GetLe16(header_.weight); }
    [[nodiscard]] uint32_t defaultChar() const { return qmf_format::GetLe32(header_.defaultChar); }
    [[nodiscard]] uint32_t ascent() const { return header_.ascent; }
    [[nodiscard]] uint32_t bitsPerPixel() const { return header_.bitsPerPixel; }
    [[nodiscard]] UString faceName() const;

    // The glyph of a code: the glyph in its block's set when there is one with a non-zero
    // advance, else the default glyph (none before a set holding the default character came).
    // Codes past 0xFFFF lie in no block.
    [[nodiscard]] const QMF_Glyph* glyph(uint32_t code) const;

    // Stores the set at its block, replacing the one there, and looks the default glyph up anew.
    void addSet(std::unique_ptr<QMF_Set> set);

private:
    tagQMF_FONT_HEADER header_{};
    std::unique_ptr<QMF_Set> sets_[256];
    const QMF_Glyph* defaultGlyph_ = nullptr;
};
