// The error a FAT copy raises when a unit of blocks does not fit an empty batch.
#pragma once

#include "resizer/base/error.h"

namespace resizer {

extern ErrorRecord kErrorDuringSecondPassRecord;

// Caught around the placement pass (it becomes "Not enough memory") and raised again from the
// copy pass.
class GetBlocksError : public Error {
public:
    GetBlocksError() noexcept : Error(kErrorDuringSecondPassRecord) {}
};

}  // namespace resizer
