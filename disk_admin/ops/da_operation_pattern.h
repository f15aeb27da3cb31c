// The pattern every partition operation follows, in one helper: validate the selection, take
// the partition's volume (or the disk's root table) for the operation, snapshot the holder
// before the change in a rebuild, send the operation's DA message in execute mode, make the
// change, and in a rebuild record the pending operation with the snapshots before and after.
// A validation failure sets its DA error code and changes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "disk_admin/ops/holder_snapshot.h"

class holder;
class stddisk;

struct da_operation_desc {
    // The command id: the operation record's kind and the DA message code.
    uint32_t kind = 0;
    // What the operation works on: the selected holder (with its disk) or the selected disk.
    bool needs_holder = true;
    // The change is one of the disk's tables: the root table is taken instead of the volume.
    bool changes_table = false;
};

struct da_operation_context {
    holder* target = nullptr;  // null for a disk operation
    stddisk* disk = nullptr;
    // The values the operation's record carries (its amount and flag, for the cost).
    uint64_t amount = 0;
    uint32_t flag = 0;
};

// Runs the operation; change makes the change (on the model, and in execute mode on the disk)
// and answers its DA error code (0 for success). Answers the DA error code left, which is also the
// last error: a command that leaves it there for its caller drops the answer.
uint32_t da_run_operation(const da_operation_desc& desc,
                          const std::function<uint32_t(da_operation_context&)>& change);

// Copies one snapshot into another: the holder copy (detached: no parent, no volume), the four
// extra fields and the parameters (the error record shared by reference).
void da_holder_snapshot_copy(da_holder_snapshot& to, const da_holder_snapshot& from);
