// The entries of the content layer that the file-system model calls: reading a partition's
// file-system parameters, making a new file system, running any content job, detecting a file
// system, and registering the file-system processors. That layer stands above the disk model in
// the link order, so it installs its entries here at start-up (SetContentService); until it does,
// each answers 0x1003E9 (not supported).
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "common/error.h"
#include "fdisk/ver2/content_jobs.h"
#include "fdisk/ver2/fs_options.h"
#include "fdisk/ver2/partition_parameters.h"
#include "platform/hook_slot.h"

namespace Fdisk {

struct ContentService {
    // Runs the content job that the flag word selects on a copy of the record and copies the
    // result back (the detected type code and file-system data).
    std::function<Common::Error(uint32_t flags, PartitionParameters& record)> parameters;
    // Creates a new file system on the record's partition with the options.
    std::function<Common::Error(PartitionParameters& record, const FsOptions& options)> format;
    // One content job: the flag word, the target, the source and the second source (either may
    // be null where the flag word uses none), the options and the changed byte (null where the
    // job reports none; the job clears it first).
    std::function<Common::Error(uint32_t flags, PartitionParameters* target,
                                PartitionParameters* source, PartitionParameters* second_source,
                                const FsOptions& options, uint8_t* changed)>
        job;
    // Detects the file system of the record's range; the record's fsType then holds the
    // detected code, 0 when none was found.
    std::function<Common::Error(PartitionParameters& record)> detect;
    // The registration steps of the file-system processors: those of codes 9, 10, 8, 7, 5, 4, 2
    // and 11, those of codes 1, 3 and 6, and the processor of code 0.
    std::function<Common::Error()> register_processors;
    std::function<Common::Error()> register_more_processors;
    std::function<Common::Error()> register_no_fs_processor;
};

// Installs the program-wide entries; an empty service takes them away again. Their slot is
// Platform::SlotOf<ContentService>() (Platform::ScopedHook installs a service for a scope).
inline void SetContentService(ContentService service) {
    (void)Platform::SlotOf<ContentService>().Set(std::move(service));
}

[[nodiscard]] Common::Error RunParameterEntry(uint32_t flags, PartitionParameters& record);
[[nodiscard]] Common::Error RunFormatEntry(PartitionParameters& record, const FsOptions& options);
[[nodiscard]] Common::Error RunJobEntry(uint32_t flags, PartitionParameters* target,
                                        PartitionParameters* source,
                                        PartitionParameters* second_source,
                                        const FsOptions& options, uint8_t* changed);
[[nodiscard]] Common::Error RunDetectEntry(PartitionParameters& record);
[[nodiscard]] Common::Error RunRegisterProcessors();
[[nodiscard]] Common::Error RunRegisterMoreProcessors();
[[nodiscard]] Common::Error RunRegisterNoFsProcessor();

}  // namespace Fdisk
