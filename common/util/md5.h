// MD5 message digest (RFC 1321) with an incremental context: init, any number of updates, final.
// Used to compare partition and file contents after copying; not for anything secret.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Common {

struct Md5Context {
    uint32_t state[4];   // chaining values A, B, C, D
    uint32_t count[2];   // bytes processed so far: low half, high half
    uint8_t buffer[64];  // the block being filled
};

inline constexpr size_t kMd5DigestSize = 16;

void md5_init(Md5Context& context);
void md5_update(Md5Context& context, const void* bytes, size_t length);
// Writes the 16-byte digest, then clears the whole context to zero.
void md5_final(Md5Context& context, uint8_t digest[kMd5DigestSize]);

}  // namespace Common
