/*
 * Caches blocks in a ring whose entries are filled in turn and written back in sorted batches. Get
 * finds or loads a block and sets where its buffer will go, Lock keeps an entry from being reused,
 * and Flush writes what is tagged. The caller has to end with Flush, since nothing is written on
 * destruction.
 */
#include "resizer/reiser4/reiser4_block_cache.h"

#include <algorithm>

#include "resizer/base/error.h"

namespace resizer {
namespace {

constinit ErrorRecord kLockFailure = MakeRecord(kInternalErrorCode, 0x82DB9339B70D0781ull,
                                                "Internal error: Cache block lock failure");

}  // namespace

Reiser4BlockCache::Reiser4BlockCache(FSProcessor& processor)
    : processor_(processor), entries_(kEntries) {
    const uint64_t bytes = uint64_t{processor.blockSize} * processor.sectorSize;
    for (Entry& entry : entries_) {
        entry.buffer.Allocate(bytes, processor.sectorSize);
    }
}

Reiser4BlockCache::Entry* Reiser4BlockCache::Find(uint64_t block) {
    for (Entry& entry : entries_) {
        if (entry.block == block) {
            return &entry;
        }
    }
    return nullptr;
}

uint8_t* Reiser4BlockCache::Get(uint64_t block, uint64_t tag) {
    if (Entry* cached = Find(block)) {
        // A hit replaces the tag, so asking for a dirty block with kClean drops its pending write.
        cached->tag = tag;
        return cached->buffer.Data();
    }
    if (lockedCount_ >= kEntries) {
        Raise(kLockFailure);
    }
    // Ends because at least one entry is unlocked, as checked above.
    while (entries_[current_].locked) {
        current_ = (current_ + 1) % kEntries;
        if (current_ == 0) {
            Flush();
        }
    }
    Entry& entry = entries_[current_];
    // A flush here saves the old content before the buffer is overwritten. The pointer returned
    // below stays good until the ring reuses the entry, unless it is locked.
    if (entry.tag != kClean) {
        Flush();
    }
    processor_.Read(block * processor_.blockSize, processor_.blockSize, entry.buffer.Data());
    entry.block = block;
    entry.tag = tag;
    current_ = (current_ + 1) % kEntries;
    if (current_ == 0) {
        Flush();
    }
    return entry.buffer.Data();
}

void Reiser4BlockCache::Lock(uint64_t block, bool on) {
    Entry* entry = Find(block);
    if (entry == nullptr || entry->locked == on) {
        return;
    }
    // With 128 entries the 65th lock is refused.
    if (on && lockedCount_ + 1 > kEntries / 2) {
        Raise(kLockFailure);
    }
    entry->locked = on;
    on ? ++lockedCount_ : --lockedCount_;
}

void Reiser4BlockCache::Flush() {
    std::vector<Entry*> dirty;
    for (Entry& entry : entries_) {
        if (entry.tag != kClean) {
            dirty.push_back(&entry);
        }
    }
    std::sort(dirty.begin(), dirty.end(),
              [](const Entry* a, const Entry* b) { return a->tag < b->tag; });
    for (Entry* entry : dirty) {
        // The target is the tag, not the block the content was read from.
        processor_.Write(entry->tag * processor_.blockSize, processor_.blockSize,
                         entry->buffer.Data());
        entry->tag = kClean;
    }
    processor_.ReportProgress();
}

}  // namespace resizer
