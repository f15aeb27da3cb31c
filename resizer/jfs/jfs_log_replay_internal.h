// What the files of the journal replay share: the record being handled, the bookkeeping of one
// replayed page, and the replay's failures.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_log_replay.h"

namespace resizer {

struct JFSLogReplay::Record {
    jfs::LogRecordView view;
    // Journal address where the record's data ends (the start of its descriptor).
    uint32_t dataEnd = 0;
    uint32_t dataBytes = 0;
    const uint8_t* data = nullptr;
};

// What the journal already supplied for one page: newer data for a part makes older data for it
// stale. The kind is fixed by the first record met for the page.
struct JFSLogReplay::PageState {
    static constexpr uint16_t kNoEntry = 0xFFFF;
    // The xtree bookkeeping: whether the header is written and the lowest entry written.
    struct Xtree {
        bool header = false;
        uint16_t lowest = kNoEntry;
        [[nodiscard]] bool Complete() const { return header && lowest <= 2; }
    };

    uint16_t kind = 0;
    bool refused = false;
    // The bytes of the page that newer data already wrote: older data never goes over them.
    std::bitset<4096> written;
    // Inode pages, per inode slot: the four 128-byte lines written, the root kinds met.
    uint8_t lines[8] = {};
    uint8_t rootTaken = 0;
    uint8_t indexTaken = 0;
    uint8_t dtreeRoot = 0;
    uint8_t xtreeRoot = 0;
    Xtree roots[8];
    uint16_t dtreeSlots[8] = {};
    // Xtree pages.
    Xtree page;
    // Dtree pages (per 32-byte slot) and data pages (per line).
    std::vector<bool> done;
    uint32_t doneCount = 0;
};

namespace jfs::replay {

[[noreturn]] void RaiseInvalidRecord();
[[noreturn]] void RaiseCorruptBlockMap();
[[noreturn]] void RaiseCorruptInodeMap();

}  // namespace jfs::replay
}  // namespace resizer
