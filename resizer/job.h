// resizer::RunJob: the one job behind every entry of the resizer. A flag word selects the steps:
// open and check the source, relabel it, create and lay out a destination, format it, copy the
// source into it, merge two sources, fix the boot sector, or hand out the source's bitmap or
// digests. The outcome comes back as a Common::Error (empty on success); no exception leaves.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "fdisk/ver2/content_jobs.h"
#include "fdisk/ver2/fs_options.h"
#include "fdisk/ver2/partition_parameters.h"
#include "resizer/fs_processor.h"

namespace resizer {

class Bitmap;
class NumberArray;

// The bits of the job flag word, and the words in use (Fdisk::ContentJob).
using enum Fdisk::ContentJobBits;
namespace ContentJob = Fdisk::ContentJob;

// Where bits 18 and 19 put their results.
struct JobResults {
    Bitmap* bitmap = nullptr;
    NumberArray* areaBounds = nullptr;
    Bitmap* digestRecords = nullptr;
    DigestList* digests = nullptr;
    Bitmap* unchanged = nullptr;
};

// damaged (may be null) is cleared first and set to 1 when an in-place copy or a label change
// failed after writing. Any record may be null where its flag word does not use it.
[[nodiscard]] Common::Error RunJob(uint32_t flags, const FsOptions& options,
                                   PartitionParameters* source, PartitionParameters* secondSource,
                                   PartitionParameters* destination, uint8_t* damaged,
                                   const JobResults* results = nullptr);

}  // namespace resizer
