// The entries of the resizer: each fills in a flag word and runs the job (job.h). All return the
// outcome as a Common::Error, empty on success. damaged is cleared first and set to 1 when an
// in-place copy or a label change failed after writing (the partition's content is then no
// longer intact).
#pragma once

#include <cstdint>

#include "common/error.h"
#include "fdisk/ver2/fs_options.h"
#include "fdisk/ver2/partition_parameters.h"
#include "resizer/fs_processor.h"

class volume_snapshot;

namespace resizer {

class Bitmap;
class NumberArray;

// Detection and checks work on a copy of the record and store it back unless cancelled; a
// failure stores the error with candidateTypes and valid 0.
[[nodiscard]] Common::Error DetectFileSystem(PartitionParameters& parameters);
[[nodiscard]] Common::Error AnalyzeFileSystem(PartitionParameters& parameters);
[[nodiscard]] Common::Error CheckFileSystem(PartitionParameters& parameters);
// The check through a volume snapshot that the partition's holder offers (null: none).
[[nodiscard]] Common::Error CheckFileSystemOnSnapshot(PartitionParameters& parameters,
                                                      volume_snapshot* snapshot);
[[nodiscard]] Common::Error CopyPartition(PartitionParameters& destination,
                                          PartitionParameters& source, const FsOptions& options,
                                          uint8_t* damaged);
[[nodiscard]] Common::Error MergePartitions(PartitionParameters& destination,
                                            PartitionParameters& source,
                                            PartitionParameters& secondSource,
                                            const FsOptions& options, uint8_t* damaged);
[[nodiscard]] Common::Error CalculateMergeParameters(PartitionParameters& destination,
                                                     PartitionParameters& source,
                                                     PartitionParameters& secondSource,
                                                     const FsOptions& options);
[[nodiscard]] Common::Error CalculateCopyParameters(PartitionParameters& destination,
                                                    PartitionParameters& source,
                                                    const FsOptions& options);
[[nodiscard]] Common::Error CalculateFormatParameters(PartitionParameters& destination,
                                                      const FsOptions& options);
[[nodiscard]] Common::Error FormatPartition(PartitionParameters& destination,
                                            const FsOptions& options);
[[nodiscard]] Common::Error ChangeVolumeLabel(PartitionParameters& parameters,
                                              const FsOptions& options, uint8_t* damaged);

// The entries of bits 17 to 19, which no other entry sets.
// Opens the partition from its stored parameters, places it and fixes its boot sector.
[[nodiscard]] Common::Error UpdatePartitionBootSector(PartitionParameters& parameters,
                                                      const FsOptions& options);
// The used-block bitmap and area bounds of the whole disk of the record (level 1 or 3).
[[nodiscard]] Common::Error GetPartitionBitmap(PartitionParameters& parameters, uint32_t level,
                                               Bitmap& bitmap, NumberArray& areaBounds);
[[nodiscard]] Common::Error GetFileDigests(PartitionParameters& parameters, Bitmap& records,
                                           DigestList& digests, Bitmap& unchanged);
// The check at level 4, and the copy after it.
[[nodiscard]] Common::Error CheckFileSystemFully(PartitionParameters& parameters);
[[nodiscard]] Common::Error CopyPartitionAfterFullCheck(PartitionParameters& destination,
                                                        PartitionParameters& source,
                                                        const FsOptions& options, uint8_t* damaged);

// Installs the parameter, format, job and detect entries and the processors' registration steps
// as the disk model's content service.
void InstallContentService();

}  // namespace resizer
