// resizer::NoResizeFSProcessor: the copy of a file system that is never resized. The copy keeps
// the source's block layout and size, needs a destination at least as large, and moves only the
// blocks the source's used-block bitmap marks. The processors of such file systems supply the
// reading of their own structures and inherit the copy.
#pragma once

#include "resizer/fs_processor.h"

namespace resizer {

class NoResizeFSProcessor : public FSProcessor {
public:
    // Takes the source's layout; refuses another type, sector size or block size and a
    // destination smaller than the source's file system.
    void CalculateParameters(const FsOptions& options, FSProcessor* source) override;
    // Copies the source's used blocks to the same block numbers here.
    void Resize(FSProcessor& source) override;
    // These file systems are not created here: "Format impossible".
    void Format() override;
};

// The six file-type counts that the copy-only processors carry between records without
// reading them: extra hard links, symbolic links, block and character devices, sockets, FIFOs.
using FileTypeCounts = uint32_t[6];
void TakeFileTypeCounts(const PartitionParameters& from, FileTypeCounts& counts);
void GiveFileTypeCounts(const FileTypeCounts& counts, PartitionParameters& to);

}  // namespace resizer
