// LZNT1 decoding.
#include "file/filesys/ntfs/ntfs_lznt1.h"

#include <algorithm>
#include <cstring>

#include "common/util/little_endian.h"

namespace ntfs::lznt1 {

namespace {

// A back-reference token's split: its length field narrows as the chunk's output grows, so the
// displacement can reach every byte produced so far.
void SplitToken(uint16_t token, size_t produced, size_t& displacement, size_t& length) noexcept {
    // Produced must be at least 1, or the subtraction wraps; DecompressChunk rejects a token at
    // position 0 first. With 17 bytes produced, q starts at 16 and one halving leaves 11 length
    // bits, so token (16 << 11) | 1 gives displacement 17 and length 4. At most 4095 produced
    // bytes leave 4 length bits.
    uint32_t lengthBits = 12;
    for (size_t q = produced - 1; q > 15; q >>= 1) {
        --lengthBits;
    }
    displacement = (token >> lengthBits) + 1u;
    length = (token & ((1u << lengthBits) - 1)) + 3u;
}

}  // namespace

bool DecompressChunk(uint8_t* out, size_t capacity, const uint8_t* data,
                     const uint8_t* end) noexcept {
    capacity = std::min<size_t>(capacity, kChunkBytes);
    size_t p = 0;
    bool sound = true;
    while (data < end && p < capacity) {
        const uint8_t flags = *data++;
        // Eight literals in a row, copied at once. With fewer than eight bytes left on either
        // side, the shorter one decides the count and the zero fill after the loop does the rest.
        if (flags == 0) {
            const size_t left = static_cast<size_t>(end - data);
            if (left < 8 || capacity - p < 8) {
                const size_t n = std::min(left, capacity - p);
                std::memcpy(out + p, data, n);
                p += n;
                break;
            }
            std::memcpy(out + p, data, 8);
            p += 8;
            data += 8;
            continue;
        }
        for (uint32_t bit = 0; bit < 8; ++bit) {
            if (p >= capacity) {
                return sound;
            }
            if ((flags & (1u << bit)) == 0) {
                if (data >= end) {
                    std::memset(out + p, 0, capacity - p);
                    return sound;
                }
                out[p++] = *data++;
                continue;
            }
            if (data == end) {
                // The flag bits past the chunk's last byte mean nothing.
                std::memset(out + p, 0, capacity - p);
                return sound;
            }
            // The p == 0 test also keeps SplitToken from being called with nothing produced.
            if (end - data < 2 || p == 0) {
                std::memset(out + p, 0, capacity - p);
                return false;
            }
            const uint16_t token = little_endian::GetLe16(data);
            data += 2;
            size_t displacement = 0, length = 0;
            SplitToken(token, p, displacement, length);
            // The split can reach further back than the output: at p = 2 the displacement field
            // still goes up to 16.
            if (displacement > p) {
                std::memset(out + p, 0, capacity - p);
                return false;
            }
            // Clipping counts as broken data only at the full 4096 bytes; a smaller capacity is
            // the caller's choice, so a run cut at 512 stays sound.
            if (length > capacity - p) {
                sound = sound && capacity < kChunkBytes;
                length = capacity - p;
            }
            // Overlapping copies repeat what they have just produced: byte by byte, forward.
            for (size_t i = 0; i < length; ++i, ++p) {
                out[p] = out[p - displacement];
            }
        }
    }
    std::memset(out + p, 0, capacity - p);
    return sound;
}

bool DecompressUnit(uint8_t* out, size_t outSize, const uint8_t* data, size_t dataSize) noexcept {
    size_t o = 0;
    size_t in = 0;
    bool sound = true;
    while (o < outSize && in + 2 < dataSize) {
        const uint16_t header = little_endian::GetLe16(data + in);
        if (header == 0) {
            break;
        }
        // The size includes the two header bytes: header 0xB005 means 8 bytes in all, 6 of them
        // body.
        const size_t size = (header & 0x0FFFu) + 3u;
        const size_t capacity = std::min<size_t>(kChunkBytes, outSize - o);
        const uint8_t* first = data + in + 2;
        if (in + size > dataSize) {
            sound = false;
        }
        if ((header & 0x8000u) != 0) {
            // The call stands before "&& sound" so that the chunk is still decoded when sound is
            // already false.
            sound =
                DecompressChunk(out + o, capacity, first, data + std::min(in + size, dataSize)) &&
                sound;
        } else {
            // A stored chunk is accepted just at full size, 0xFFF + 3 = 4098 bytes: the header and
            // 4096 of data.
            if ((header & 0x0FFFu) != 0x0FFFu) {
                break;
            }
            const size_t n = std::min(capacity, dataSize - (in + 2));
            std::memcpy(out + o, first, n);
            std::memset(out + o + n, 0, capacity - n);
        }
        // Output moves by the chunk's whole slot, however little it decoded, so a second chunk
        // starts at 4096 even if the first yielded 11 bytes.
        o += capacity;
        in += size;
    }
    std::memset(out + o, 0, outSize - o);
    return sound;
}

}  // namespace ntfs::lznt1
