// The operation state text: the journal of pending commands of the disk-administration layer,
// with what is needed to find the same computers, disks and partitions after a rescan, as plain
// 8-bit text of sections "[state]" and "[commands]" ending with "commit".
#pragma once

#include <cstdint>
#include <string>

#include "common/error.h"

// Results of da_write_state and da_read_state.
enum da_state_result : int {
    kDaStateOk = 0,
    kDaStateNoComputer = 1,
    kDaStateTwoComputers = 2,
    kDaStateInconsistent = 3,
    kDaStateNoText = 4,
    kDaStateBadVersion = 5,
    kDaStateNoDisk = 6,
    kDaStateNoPartition = 7,
    kDaStateEndOfText = 8,
    kDaStateFsError = 9,
    kDaStateCorrupted = 10,
    kDaStateNoLock = 11,
    // The user cancelled while the text was applied: nothing of it is pending.
    kDaStateCancelled = 12,
};

// The format version the writer writes and the reader accepts.
inline constexpr uint32_t kDaStateVersion = 1;
// The largest length-prefixed block a text may carry.
inline constexpr uint32_t kDaStateBlockCap = 1u << 20;

// Appends the state text of the DA layer's pending operations to text. With keep false the layer
// is rescanned afterwards, so the pending operations live on only in the text; with keep true
// the journal stays, without its redo part and verification sections, redone to its end.
[[nodiscard]] int da_write_state(std::string& text, bool keep);

// Applies a state text (null: result 4) to the freshly rescanned layer: matches its disks and
// partitions, gives them the ids of the text and replays its commands. error is set to the
// layer's error record, and to the file-system error in case 9.
[[nodiscard]] int da_read_state(const char* text, Common::Error& error);

// Whether the replay takes the command id: ids the layer never journals (immediate commands)
// and ids whose argument would be an object the layer reads through may not come from a text.
[[nodiscard]] bool da_state_replayable(uint32_t id);
