/*
 * Sums little-endian words with the checksum field left out, so a record's stored value never
 * affects its own result. The 0.90 functions reduce the same words in two ways, and
 * Checksum90Matches accepts either once folded to 16 bits. The 1.x sum stays at 32 bits.
 */
#include "fdisk/ver2/md/md_checksum.h"

#include "common/util/little_endian.h"
#include "fdisk/ver2/md/md_format.h"

namespace Fdisk::MD {
namespace {

uint32_t Word90(const uint8_t* record, uint32_t i) {
    return i * 4 == Super90Record::kChecksumOffset ? 0 : little_endian::GetLe32(record + 4 * i);
}

uint32_t Fold16(uint32_t r) {
    // The largest input goes 0xFFFFFFFF, 0x1FFFE, 0xFFFF, so the result fits 16 bits.
    for (int i = 0; i < 3; ++i)
        r = (r & 0xFFFF) + (r >> 16);
    return r;
}

}  // namespace

uint32_t Checksum90(const uint8_t* record) {
    uint32_t r = 0;
    uint32_t carry = 0;
    for (uint32_t i = 0; i < Super90Record::kSize / 4; ++i) {
        const uint32_t w = Word90(record, i);
        r += carry;
        r += w;
        // A sum that wrapped is smaller than the word just added. It is then at most 0xFFFFFFFE,
        // so adding the carry in the next round, or after the loop, cannot wrap again.
        carry = w > r ? 1 : 0;
    }
    return Fold16(r + carry);
}

uint32_t StoredChecksum90(const uint8_t* record) {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < Super90Record::kSize / 4; ++i)
        sum += Word90(record, i);
    return static_cast<uint32_t>((sum & 0xFFFFFFFF) + (sum >> 32));
}

uint32_t FoldChecksum90(uint32_t value) {
    const uint32_t t = (value & 0xFFFF) + (value >> 16);
    const uint32_t u = (t & 0xFFFF) + (t >> 16);
    return ~u & 0xFFFF;
}

bool Checksum90Matches(const uint8_t* record) {
    const uint32_t stored =
        FoldChecksum90(little_endian::GetLe32(record + Super90Record::kChecksumOffset));
    // The true ones'-complement sum, and the once-folded sum that md itself compares (the two
    // differ only when the fold into 32 bits carries out).
    return stored == FoldChecksum90(Checksum90(record)) ||
           stored == FoldChecksum90(StoredChecksum90(record));
}

uint32_t Checksum1(const uint8_t* record, uint32_t imageBytes) {
    uint64_t sum = 0;
    uint32_t at = 0;
    for (; imageBytes - at >= 4; at += 4) {
        if (at != Super1Record::kChecksumOffset)
            sum += little_endian::GetLe32(record + at);
    }
    // With 262 bytes the loop stops at 260 and the last two bytes are added here.
    if (imageBytes - at == 2)
        sum += little_endian::GetLe16(record + at);
    return static_cast<uint32_t>((sum & 0xFFFFFFFF) + (sum >> 32));
}

}  // namespace Fdisk::MD
