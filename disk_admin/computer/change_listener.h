// The change listener: one thread per process that reads the change messages posted on the
// local computer's snapshot channel and applies each under the DA lock to the local computer of
// the moment (rescanning the device table and marking what changed), then sends the change
// notification. It serves every local computer the process makes, one after the other: a later
// computer finds it running and starts no second one on the same channel.
#pragma once

#include <cstdint>

struct change_message;

// Starts the listener unless it runs already; true when it runs afterwards.
[[nodiscard]] bool ensure_change_listener();
// Whether the listener runs.
[[nodiscard]] bool change_listener_running();
// The number of listener threads the process started.
[[nodiscard]] uint32_t change_listener_starts();
// The number of messages the listener has applied (for waiting on it).
[[nodiscard]] uint64_t change_listener_messages_applied();

// Applies one message to the local computer, as the listener does: type 1 a disk scan and the
// disks marked changed; 2 a partition scan and the volumes marked; 3 (major, minor) a partition
// scan when the disk is known and the disk marked; 4 the same for the range in words 3 and 5
// (their high halves in 4 and 6); 5 (major, minor) a partition scan when the partition is known
// and its volume marked. Other types change nothing. Without a local computer nothing happens.
void apply_change_message(const change_message& message);
