/*
 * Solves each used partition entry for heads and sectors per track by eliminating the sectors from
 * its start and end equations. The scan stops at the first entry that fails or differs from the
 * one before. The outputs are written only on success.
 */
#include "disk_admin/local/mbr_geometry_guess.h"

#include "common/util/little_endian.h"

namespace {

// One entry's heads and sectors per track; false when it gives none.
bool entry_geometry(const uint8_t* entry, int64_t& heads, int64_t& sectors) {
    const int64_t h1 = entry[1];
    const int64_t s1 = entry[2] & 0x3F;
    const int64_t c1 = int64_t{entry[2] & 0xC0} << 2 | entry[3];
    const int64_t h2 = entry[5];
    const int64_t s2 = entry[6] & 0x3F;
    const int64_t c2 = int64_t{entry[6] & 0xC0} << 2 | entry[7];
    const uint32_t m = little_endian::GetLe32(entry + 8);
    const uint32_t n = little_endian::GetLe32(entry + 12);
    // The two sums are 32-bit values, as the addresses are.
    const int64_t t = static_cast<uint32_t>(m - static_cast<uint32_t>(s1) + 1);
    const int64_t v = static_cast<uint32_t>(m + n - static_cast<uint32_t>(s2));
    // The start gives t = (c1 * heads + h1) * sectors, the end v = (c2 * heads + h2) * sectors.
    // For 0/1/1 at 63 up to 1/254/63, t = 63, v = 32067, d = -63 and the numerator is -16065: 255
    // heads.
    const int64_t d = c1 * v - c2 * t;
    if (d == 0) {
        return false;
    }
    const int64_t numerator = h2 * t - h1 * v;
    if (numerator % d == 0) {
        heads = numerator / d;
        // An entry at cylinder 0, head 0 leaves nothing to divide by.
        const int64_t divisor = c1 * heads + h1;
        if (divisor == 0 || t % divisor != 0) {
            return false;
        }
        sectors = t / divisor;
    } else {
        // Without a whole solution the end address is taken as a cylinder's last sector, so head
        // 254 means 255 heads.
        heads = h2 + 1;
        sectors = s2;
    }
    return heads > 0 && sectors > 0 && heads < 256 && sectors < 64;
}

}  // namespace

bool guess_mbr_geometry(const uint8_t* sector, uint32_t& heads, uint32_t& sectors) {
    int64_t found_heads = 0;
    int64_t found_sectors = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t* entry = sector + 446 + 16 * i;
        if (entry[4] == 0) {
            continue;
        }
        int64_t h = 0;
        int64_t s = 0;
        if (!entry_geometry(entry, h, s)) {
            return false;
        }
        // Zero heads means no entry was accepted yet.
        if (found_heads != 0 && (h != found_heads || s != found_sectors)) {
            return false;
        }
        found_heads = h;
        found_sectors = s;
    }
    if (found_heads == 0 || found_sectors == 0) {
        return false;
    }
    heads = static_cast<uint32_t>(found_heads);
    sectors = static_cast<uint32_t>(found_sectors);
    return true;
}
