// resizer::RunJob: the one job behind every entry of the resizer. A flag word selects the steps:
// open and check the source, relabel it, create and lay out a destination, format it, copy the
// source into it, merge two sources, fix the boot sector, or hand out the source's bitmap or
// digests. The outcome comes back as a Common::Error (empty on success); no exception leaves.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "fdisk/ver2/fs_options.h"
#include "fdisk/ver2/partition_parameters.h"
#include "resizer/fs_processor.h"

namespace resizer {

class Bitmap;
class NumberArray;

// Bits of the job flag word.
enum JobFlags : uint32_t {
    kJobCheckLevel = 0x7,      // level handed to ReadControlStructures
    kJobOpen = 0x100,          // open the source by reading it, detecting the type
    kJobCheck = 0x200,         // read and check the control structures; result valid
    kJobSnapshot = 0x400,      // PrepareSnapshot on the source; result valid
    kJobStored = 0x800,        // open the source from its stored parameters
    kJobLabel = 0x1000,        // set the source's volume label
    kJobDestination = 0x2000,  // create the destination and compute its layout
    kJobFormat = 0x4000,       // format the destination
    kJobResize = 0x8000,       // copy the source into the destination
    kJobMerge = 0x10000,       // open two sources and merge them
    kJobUpdateBootSector = 0x20000,
    kJobBitmap = 0x40000,   // GetBitmap and GetAreaBounds into the caller's objects
    kJobDigests = 0x80000,  // GetDigests into the caller's objects
};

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
