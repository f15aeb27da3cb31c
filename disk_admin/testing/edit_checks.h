// Test support for the partition edits over CommandImages: the file-system type a partition's
// record claims, the oracle check of an applied edit, a second partition on disk 2, and a
// recorder of the errors the layer reports.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "platform/hook_slot.h"

class holder;

namespace DaTesting {

// The entries of after whose place (start and size) none of before has.
std::vector<OracleEntry> Added(const std::vector<OracleEntry>& before,
                               const std::vector<OracleEntry>& after);

// Sets the file-system type code of the holder's record (the holder must have one).
void SetFsType(holder* h, int32_t type);

// The disk as sfdisk reads it passes `sfdisk --verify` and agrees with the tree and with
// `partx --show`. Answers the entries sfdisk reads.
std::vector<OracleEntry> Verified(const CommandImages& images, uint32_t disk);

// A new primary partition of two cylinders at the fourth cylinder of disk 2 (live mode).
void AddSecondPartitionOnDiskTwo(const CommandImages& images);

// The errors reported through the error callback while one lives: (message code, error code).
class ReportedErrors {
public:
    ReportedErrors();
    ReportedErrors(const ReportedErrors&) = delete;
    ReportedErrors& operator=(const ReportedErrors&) = delete;

    [[nodiscard]] const std::vector<std::pair<uint32_t, uint32_t>>& list() const;

private:
    Platform::ScopedHook<da_error_callback> hook_;
};

}  // namespace DaTesting
