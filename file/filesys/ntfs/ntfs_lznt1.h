// LZNT1, the compression of NTFS compression units: a unit's data is a sequence of chunks, each
// decoding to at most 4096 bytes. Malformed data never fails: decoding stops and the rest of the
// chunk or unit reads as zeros. Nothing is ever written past the output given. Both decoders
// answer false when the data broke the format on the way (a back-reference before the start of
// its chunk, a token cut short, a copy past the 4096-byte block, a chunk past the end of the
// data), for callers that must not take such data as it decoded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ntfs::lznt1 {

inline constexpr uint32_t kChunkBytes = 4096;

// Decodes one compressed chunk's data [data, end) into `out` of `capacity` bytes (at most
// 4096); the bytes the data do not reach are zeroed.
bool DecompressChunk(uint8_t* out, size_t capacity, const uint8_t* data,
                     const uint8_t* end) noexcept;

// Decodes a unit's chunks from `data` into `out` of `outSize` bytes, zero-filling what no chunk
// produced.
bool DecompressUnit(uint8_t* out, size_t outSize, const uint8_t* data, size_t dataSize) noexcept;

}  // namespace ntfs::lznt1
