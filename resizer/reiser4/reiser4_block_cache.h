// The block cache of the Reiser4 journal flush: a ring of 128 one-block buffers. Each entry
// holds a block and a write tag, the block number its buffer is to be written to (a wandered
// block's content goes to its home block); a flush writes the tagged entries in ascending order
// of tag. Locked entries are not reused while locked.
#pragma once

#include <cstdint>
#include <vector>

#include "resizer/fs_processor.h"

namespace resizer {

class Reiser4BlockCache {
public:
    static constexpr uint32_t kEntries = 128;
    static constexpr uint64_t kClean = ~uint64_t{0};

    explicit Reiser4BlockCache(FSProcessor& processor);

    // The buffer of the block, read when it is not cached; the entry takes the tag. Reusing the
    // entry at the ring's wrap flushes the cache first.
    uint8_t* Get(uint64_t block, uint64_t tag);
    // "Cache block lock failure" when more than half the entries would be locked.
    void Lock(uint64_t block, bool on);
    // Writes every tagged entry at its tag, in ascending order of tag, and marks it clean.
    void Flush();

private:
    struct Entry {
        SectorBuffer buffer;
        uint64_t block = kClean;
        uint64_t tag = kClean;
        bool locked = false;
    };
    Entry* Find(uint64_t block);

    FSProcessor& processor_;
    std::vector<Entry> entries_;
    uint32_t current_ = 0;
    uint32_t lockedCount_ = 0;
};

}  // namespace resizer
