// QMF_Container: the fonts of the bitmap font container, built from the whole file in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>

#include "graphics/font/qmf_font.h"
#include "graphics/font/qmf_format.h"

// Processes the chunks of a container; the base accepts every chunk. The loader hands over only
// chunks that lie wholly inside its buffer and are at least as long as their header.
class QMF_ChunkProcessor {
public:
    virtual ~QMF_ChunkProcessor() = default;
    [[nodiscard]] virtual bool processChunk(const tagQMF_CHUNK& chunk, uint32_t size);
};

class QMF_Container : public QMF_ChunkProcessor {
public:
    // The header holds the magic, the version and the copyright line.
    QMF_Container();

    // Loads a whole container file. False when it does not start with the magic, when a chunk
    // is damaged (shorter than its header, outside the chunk area, a font chunk with id 0 or
    // cut short, a glyph set of an unknown font or reaching outside its chunk), or when the chunk
    // sizes do not add up to the header's total. A failed load keeps no font, so that every
    // font made from the container is invalid.
    [[nodiscard]] bool load(const uint8_t* buffer, size_t size);

    [[nodiscard]] const tagQMF_HEADER& header() const { return header_; }

    // The most recently added font with the id, or null.
    [[nodiscard]] QMF_Font* fontById(uint32_t id) const;
    // The first font in file order whose weight equals the requested one (fixed clear), or whose
    // fixed character width is not 0 (fixed set); null when none matches.
    [[nodiscard]] QMF_Font* fontByRequest(bool fixed, uint32_t weight) const;

    [[nodiscard]] bool processChunk(const tagQMF_CHUNK& chunk, uint32_t size) override;
    [[nodiscard]] bool addFont(const tagQMF_CHUNK& chunk, uint32_t size);
    [[nodiscard]] bool addSet(const tagQMF_CHUNK& chunk, uint32_t size);

private:
    [[nodiscard]] bool processChunks(const uint8_t* buffer, size_t size);

    tagQMF_HEADER header_{};
    std::list<std::unique_ptr<QMF_Font>> fonts_;  // newest first
};
