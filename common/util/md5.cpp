/*
 * Computes MD5 over input that arrives in pieces of any length. The context carries the chaining
 * state, a 64-bit byte count split in two halves, and a partly filled block. The count modulo 64
 * is also the fill level of that block, so no separate index is kept. Updates pass full blocks to
 * Transform and buffer the rest, and the final step feeds padding and length through the same
 * update path. A context has to be initialised before its first update.
 */
#include "common/util/md5.h"

#include <cstring>

#include "common/util/little_endian.h"

namespace Common {
namespace {

// Per-round shift amounts and the sine-derived constants of RFC 1321.
constexpr uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

inline uint32_t RotateLeft(uint32_t x, uint32_t n) {
    // n must be 1 to 31, since a shift by 32 is undefined; the shift table holds values from 4 to
    // 23.
    return (x << n) | (x >> (32 - n));
}

// Mixes one block into the state in four rounds of sixteen steps. Within a round g reaches each of
// the sixteen words once; in the second it runs 1, 6, 11, 0 and so on.
void Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) {
        m[i] = little_endian::GetLe32(block + 4 * i);
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (uint32_t i = 0; i < 64; ++i) {
        uint32_t f;
        uint32_t g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t next = b + RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // Adds the result to the old state instead of replacing it; this is what chains the blocks.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

uint64_t ByteCount(const Md5Context& context) {
    return uint64_t(context.count[1]) << 32 | context.count[0];
}

}  // namespace

void md5_init(Md5Context& context) {
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
    context.count[0] = 0;
    context.count[1] = 0;
    std::memset(context.buffer, 0, sizeof(context.buffer));
}

void md5_update(Md5Context& context, const void* bytes, size_t length) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    const uint64_t before = ByteCount(context);
    size_t used = size_t(before % 64);
    const uint64_t after = before + length;
    context.count[0] = uint32_t(after);
    context.count[1] = uint32_t(after >> 32);

    if (used != 0) {
        // With 60 bytes buffered and 10 arriving, 4 complete the block, which is transformed, and
        // the other 6 end up at the start of the buffer.
        const size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(context.buffer + used, in, take);
        used += take;
        in += take;
        length -= take;
        if (used < 64) {
            return;
        }
        Transform(context.state, context.buffer);
    }
    while (length >= 64) {
        // Full blocks are read straight from the input without passing through the buffer.
        Transform(context.state, in);
        in += 64;
        length -= 64;
    }
    if (length != 0) {
        std::memcpy(context.buffer, in, length);
    }
}

void md5_final(Md5Context& context, uint8_t digest[kMd5DigestSize]) {
    // Has to be taken before the padding, because the updates below also raise the byte count. MD5
    // stores the message length in bits.
    const uint64_t bits = ByteCount(context) * 8;
    uint8_t padding[72] = {0x80};
    const size_t used = size_t(ByteCount(context) % 64);
    // Pads to 56 modulo 64, leaving eight bytes for the length. With 55 bytes used one padding
    // byte is enough; with 56 it takes 64, which runs into another block.
    const size_t padLength = used < 56 ? 56 - used : 120 - used;
    md5_update(context, padding, padLength);
    uint8_t lengthBytes[8];
    little_endian::PutLe32(lengthBytes, uint32_t(bits));
    little_endian::PutLe32(lengthBytes + 4, uint32_t(bits >> 32));
    // These eight bytes complete the last block, so this call runs the final Transform and the
    // state is ready to be written out.
    md5_update(context, lengthBytes, sizeof(lengthBytes));
    for (int i = 0; i < 4; ++i) {
        little_endian::PutLe32(digest + 4 * i, context.state[i]);
    }
    std::memset(&context, 0, sizeof(context));
}

}  // namespace Common
