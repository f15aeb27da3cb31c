/*
 * Splits a read of consecutive blocks at each block that has a logged copy, taking the stretches
 * between from their home places and the copies from their journal positions. ReadBlockList cuts a
 * list into consecutive runs and hands each to ReadBlocks.
 */
#include "resizer/replay_reader.h"

namespace resizer {

void ReplayReader::ReadBlocks(uint32_t first, uint32_t count, void* buffer) const {
    auto* out = static_cast<uint8_t*>(buffer);
    const uint32_t blockSectors = processor.blockSize;
    const uint64_t blockBytes = uint64_t{blockSectors} * processor.sectorSize;
    uint64_t at = first;
    const uint64_t end = uint64_t{first} + count;
    while (at < end) {
        const auto [block, position] = replay.SortedCount() == 0
                                           ? std::pair{RemapTable::kNone, RemapTable::kNone}
                                           : replay.FindAtOrAfter(static_cast<uint32_t>(at));
        // No logged block is left in the range, so one read finishes it.
        if (block == RemapTable::kNone || block >= end) {
            processor.Read(at * blockSectors, (end - at) * blockSectors,
                           out + (at - first) * blockBytes);
            return;
        }
        if (block > at) {
            processor.Read(at * blockSectors, (block - at) * blockSectors,
                           out + (at - first) * blockBytes);
        }
        uint8_t* slot = out + (uint64_t{block} - first) * blockBytes;
        // For blocks 10 to 14 with 12 logged, 10 and 11 come from home, 12 from its journal
        // position with the escape bit removed, then 13 and 14 from home.
        processor.Read(uint64_t{position & ~escapeBit} * blockSectors, blockSectors, slot);
        if ((position & escapeBit) != 0 && fixup != nullptr) {
            fixup(slot);
        }
        at = uint64_t{block} + 1;
    }
}

void ReplayReader::ReadBlockList(const uint32_t* numbers, uint64_t n, void* buffer) const {
    auto* out = static_cast<uint8_t*>(buffer);
    const uint64_t blockBytes = uint64_t{processor.blockSize} * processor.sectorSize;
    uint64_t i = 0;
    while (i < n) {
        uint64_t k = 1;
        // The list 7, 8, 9, 20 gives a run of three and a run of one.
        while (i + k < n && k < UINT32_MAX && numbers[i + k] == numbers[i] + k) {
            ++k;
        }
        ReadBlocks(numbers[i], static_cast<uint32_t>(k), out + i * blockBytes);
        i += k;
    }
}

}  // namespace resizer
