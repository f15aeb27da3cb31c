// Traces of write-back failures that no caller could be told of at the time: a run left dirty by
// the budget pass or by a release, a failure at a file's last close, changed runs dropped with
// their driver, a flush at program exit. Level 4 (error), category 4 (the file layer).
#pragma once

#include <cstdint>

#include "common/error.h"

// `first_sector` names the volume (its first sector on its device); `what` says where it failed.
void TraceWriteBackFailure(uint64_t firstSector, const Common::Error& failure,
                           const char16_t* what) noexcept;
