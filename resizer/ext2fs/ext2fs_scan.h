// The state of one inode's walk during the check (private to the ext2 processor's files).
#pragma once

#include <cstdint>

#include "resizer/ext2fs/ext2fs_processor.h"

namespace resizer {

struct Ext2fsProcessor::ScanContext {
    enum Kind : uint8_t { kOther = 0, kRegular = 1, kDirectory = 2, kSlowSymlink = 7 };

    uint64_t position = 0;  // logical block of the next word
    uint64_t expected = 0;  // logical block the next data block has when there is no hole
    uint64_t blocks = 0;    // every block of the inode, attribute block included
    uint64_t dataBlocks = 0;
    bool skipContent = false;
    bool orphan = false;
    Kind kind = kOther;
    uint64_t size = 0;
};

}  // namespace resizer
