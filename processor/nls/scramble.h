// A reversible scrambling of bytes into decimal text: each byte, masked, becomes a field of three
// characters ("%3d").
#pragma once

#include <cstddef>
#include <cstdint>

namespace Processor {

// Writes min(count, limit) bytes as three characters each; returns the characters written
// (no terminator). `out` must hold three characters per byte written.
size_t ScrambleBytes(const uint8_t* bytes, size_t count, char* out, size_t limit);

// Zero-fills `out` over its capacity, then reads groups of three characters back into bytes while
// characters remain and fewer than `capacity` bytes have been produced; returns the byte count.
size_t UnscrambleBytes(const char* text, size_t length, uint8_t* out, size_t capacity);

}  // namespace Processor
