/*
 * Checks a bitmap font container held in memory and turns its chunks into fonts. load tests the
 * magic, copies the header and has processChunks walk the chunk area, where processChunk passes
 * font chunks to addFont and glyph sets to addSet. A set is attached to a font already in the
 * list, so a font chunk has to come before its sets. One refused chunk fails the whole load, and
 * the lookups then find nothing.
 */
#include "graphics/font/qmf_container.h"

#include <cstring>

using namespace qmf_format;

bool QMF_ChunkProcessor::processChunk(const tagQMF_CHUNK&, uint32_t) {
    return true;
}

QMF_Container::QMF_Container() {
    for (size_t i = 0; i < 6; ++i) {
        PutLe16(header_.magic + 2 * i, kMagic[i]);
    }
    PutLe32(header_.version, kVersion);
    // The loop stops at the terminating zero; the units after it stay 0 because header_ starts
    // zeroed.
    for (size_t i = 0; kCopyrightLine[i] != 0; ++i) {
        PutLe16(header_.copyright + 2 * i, kCopyrightLine[i]);
    }
}

bool QMF_Container::load(const uint8_t* buffer, size_t size) {
    // Has to come first: it keeps the magic test and the header copy inside the buffer, and the
    // subtraction in processChunks from wrapping.
    if (size < kHeaderSize) {
        return false;
    }
    for (size_t i = 0; i < 6; ++i) {
        if (GetLe16(buffer + 2 * i) != kMagic[i]) {
            return false;
        }
    }
    std::memcpy(&header_, buffer, kHeaderSize);
    if (!processChunks(buffer, size)) {
        fonts_.clear();
        return false;
    }
    return true;
}

bool QMF_Container::processChunks(const uint8_t* buffer, size_t size) {
    const uint32_t count = GetLe32(header_.chunkCount);
    const uint32_t total = GetLe32(header_.chunkBytes);
    if (total > size - kHeaderSize) {
        return false;
    }
    // Every chunk must lie inside the chunk area the header gives; as each one is at least as
    // long as its header, the walk ends after at most total / 6 chunks whatever the count says.
    const uint8_t* area = buffer + kHeaderSize;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // sum never exceeds total, so the subtraction cannot wrap. With total 100 and sum 96, the
        // 4 bytes left cannot hold the 6-byte chunk header.
        if (total - sum < sizeof(tagQMF_CHUNK)) {
            return false;
        }
        const auto& chunk = *reinterpret_cast<const tagQMF_CHUNK*>(area + sum);
        const uint32_t chunkSize = GetLe32(chunk.size);
        if (chunkSize < sizeof(tagQMF_CHUNK) || chunkSize > total - sum) {
            return false;
        }
        if (!processChunk(chunk, chunkSize)) {
            return false;
        }
        sum += chunkSize;
    }
    return sum == total;
}

bool QMF_Container::processChunk(const tagQMF_CHUNK& chunk, uint32_t size) {
    switch (chunk.type) {
        case kChunkFont:
            return addFont(chunk, size);
        case kChunkSet:
            return addSet(chunk, size);
        default:
            return QMF_ChunkProcessor::processChunk(chunk, size);
    }
}

bool QMF_Container::addFont(const tagQMF_CHUNK& chunk, uint32_t size) {
    // The size is tested before the cast because QMF_Font copies all 87 bytes; bytes beyond them
    // are ignored.
    if (size < sizeof(tagQMF_FONT_HEADER) || chunk.fontId == 0) {
        return false;
    }
    const auto& font = reinterpret_cast<const tagQMF_FONT_HEADER&>(chunk);
    // Bitmaps of any other depth have no defined size.
    if (font.bitsPerPixel != 1 && font.bitsPerPixel != 8) {
        return false;
    }
    // Adding at the front makes a repeated id resolve to the newer font, which also receives the
    // sets that follow.
    fonts_.push_front(std::make_unique<QMF_Font>(font));
    return true;
}

bool QMF_Container::addSet(const tagQMF_CHUNK& chunk, uint32_t size) {
    QMF_Font* font = fontById(chunk.fontId);
    if (font == nullptr) {
        return false;
    }
    // The set chunk carries no depth of its own, so its bitmap sizes follow from the font's.
    std::unique_ptr<QMF_Set> set =
        QMF_Set::create(reinterpret_cast<const uint8_t*>(&chunk), size, font->bitsPerPixel());
    if (set == nullptr) {
        return false;
    }
    font->addSet(std::move(set));
    return true;
}

QMF_Font* QMF_Container::fontById(uint32_t id) const {
    for (const auto& font : fonts_) {
        if (font->id() == id) {
            return font.get();
        }
    }
    return nullptr;
}

QMF_Font* QMF_Container::fontByRequest(bool fixed, uint32_t weight) const {
    // File order, so that the first face of a weight wins over a fixed-width face of the same
    // weight that follows it.
    for (auto it = fonts_.rbegin(); it != fonts_.rend(); ++it) {
        const QMF_Font& font = **it;
        if (fixed ? font.fixedWidth() != 0 : font.weight() == weight) {
            return it->get();
        }
    }
    return nullptr;
}
