// Reading a source's blocks through the replay table of its journal: a block that a committed
// transaction logged is read from the journal block holding its newest copy, every other block
// from its home. The ext3 and ReiserFS processors share it; ext3 marks escaped copies in one
// bit of the position and has their first bytes restored.
#pragma once

#include <cstdint>

#include "resizer/base/remap_table.h"
#include "resizer/fs_processor.h"

namespace resizer {

// Called on a logged copy whose position carried the escape bit, after it was read.
using EscapedBlockFixup = void (*)(uint8_t* block);

struct ReplayReader {
    FSProcessor& processor;
    const RemapTable& replay;
    // The bit of a position that marks an escaped copy (cleared before the read); 0 for none.
    uint32_t escapeBit = 0;
    EscapedBlockFixup fixup = nullptr;

    // Blocks [first, first + count) into the buffer, block i at byte i * block bytes.
    void ReadBlocks(uint32_t first, uint32_t count, void* buffer) const;
    // Element i of the list goes to block i of the buffer; runs of consecutive numbers are read
    // together.
    void ReadBlockList(const uint32_t* numbers, uint64_t n, void* buffer) const;
};

}  // namespace resizer
