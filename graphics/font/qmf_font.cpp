/*
 * Builds glyph sets from chunk bytes and finds a font's glyph for a code. create checks the
 * offsets, records and bitmaps once, so later lookups need only a slot test. A font keeps one set
 * per block of 256 codes and a pointer to its default glyph, which belongs to one of those sets
 * and is renewed by addSet.
 */
#include "graphics/font/qmf_font.h"

#include <cstring>

using namespace qmf_format;

std::unique_ptr<QMF_Set> QMF_Set::create(const uint8_t* chunk, uint32_t size,
                                         uint32_t bitsPerPixel) {
    if (size < sizeof(tagQMF_SET_HEADER)) {
        return nullptr;
    }
    const auto& head = *reinterpret_cast<const tagQMF_SET_HEADER*>(chunk);
    const uint32_t count = head.glyphCount;
    const uint32_t offsets = sizeof(tagQMF_SET_HEADER);
    if (size - offsets < 2 * count) {
        return nullptr;
    }
    std::unique_ptr<QMF_Set> set(new QMF_Set);
    set->block_ = head.block;
    set->firstCode_ = GetLe32(head.firstCode);
    // The data is copied before any glyph is made and not resized afterwards, as the bitmap
    // pointers point into it.
    set->data_.assign(chunk + offsets + 2 * count, chunk + size);
    const uint32_t dataSize = static_cast<uint32_t>(set->data_.size());
    set->glyphs_.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = GetLe16(chunk + offsets + 2 * i);
        if (offset == kNoGlyph) {
            continue;
        }
        // The first test keeps the subtraction from wrapping. With 20 bytes of data, offset 17
        // leaves 3, too few for a 5-byte record.
        if (offset > dataSize || dataSize - offset < kGlyphRecordSize) {
            return nullptr;
        }
        const auto& record = *reinterpret_cast<const tagQMF_GLYPH*>(set->data_.data() + offset);
        const uint32_t bytes = BitmapBytes(record.width, record.height, bitsPerPixel);
        if (dataSize - offset - kGlyphRecordSize < bytes) {
            return nullptr;
        }
        auto glyph = std::make_unique<QMF_Glyph>();
        glyph->left = record.left;
        glyph->top = record.top;
        glyph->advance = record.advance;
        glyph->height = record.height;
        glyph->width = record.width;
        glyph->bitmap = set->data_.data() + offset + kGlyphRecordSize;
        set->glyphs_[i] = std::move(glyph);
    }
    return set;
}

QMF_Font::QMF_Font() {
    PutLe32(header_.chunk.size, sizeof(tagQMF_FONT_HEADER));
    header_.chunk.type = kChunkFont;
    PutLe32(header_.headerSize, kFontHeaderSize);
}

QMF_Font::QMF_Font(const tagQMF_FONT_HEADER& chunk) : header_(chunk) {}

UString QMF_Font::faceName() const {
    UString name;
    for (size_t i = 0; i < kFaceNameUnits; ++i) {
        const char16_t unit = GetLe16(header_.faceName + 2 * i);
        if (unit == 0) {
            break;
        }
        name.push_back(unit);
    }
    return name;
}

const QMF_Glyph* QMF_Font::glyph(uint32_t code) const {
    const uint32_t block = code >> 8;
    if (block < 256 && sets_[block] != nullptr) {
        const QMF_Set& set = *sets_[block];
        // The subtraction is unsigned: code 0x3E with firstCode 0x3F gives 0xFFFFFFFF, which the
        // next test turns away.
        const uint32_t slot = code - set.firstCode();
        if (slot < set.count()) {
            const QMF_Glyph* found = set.glyph(slot);
            if (found != nullptr && found->advance != 0) {
                return found;
            }
        }
    }
    return defaultGlyph_;
}

void QMF_Font::addSet(std::unique_ptr<QMF_Set> set) {
    // The default glyph may lie in the set being replaced: it is forgotten before that set goes,
    // so that the lookup below cannot fall back to it.
    defaultGlyph_ = nullptr;
    // std::move is only a cast, so block() is still read from the set before the assignment
    // empties it.
    sets_[set->block()] = std::move(set);
    defaultGlyph_ = glyph(defaultChar());
}
