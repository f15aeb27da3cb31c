// The two questions the layer asks of a volume's file system through the content layer: the
// analysis (job 0x300) and the detection (job 0x101, or the plain detection while the codes are
// off). Both read through the volume's handler when it has an open device: the record is bound to
// the handler for the job (disk, sector size, start 0 and the handler's length) and gets its own
// range back on every path out.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "fdisk/ver2/content_jobs.h"
#include "fdisk/ver2/fs_options.h"
#include "fdisk/ver2/partition_parameters.h"

class vol_handler;

// taken: the holder's volume is taken for an operation. No handler kind of this system offers a
// file-system object of its own, so the analysis always runs the job.
[[nodiscard]] Common::Error da_analyse_volume(PartitionParameters& parameters, vol_handler* handler,
                                              bool taken);
// Mode 0 takes no lock and runs the plain detection; any other mode takes the volume's lock
// (lock_volume, else query_30) for job 0x101 and gives it back when it was taken.
[[nodiscard]] Common::Error da_detect_volume_fs(PartitionParameters& parameters,
                                                vol_handler* handler, uint32_t mode);
// Plans a partition without content: job 0x2000 on the record with the options.
[[nodiscard]] Common::Error da_run_empty_job(PartitionParameters& parameters,
                                             const FsOptions& options);
