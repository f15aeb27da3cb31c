/*
 * Turns the caller's records into calls of RunJob, each with a fixed flag word that selects the
 * work. Detection and checks collect their results in a scratch record and copy it over the
 * caller's record only when the job was not cancelled, while copy, merge, format and planning jobs
 * get the destination record itself. Bitmaps and digests come back through pointers in a
 * JobResults instead. InstallContentService wraps the same functions as callbacks for the disk
 * model and has to run before the model can use them.
 */
#include "resizer/entries.h"

#include <algorithm>
#include <cstring>

#include "disk_admin/disk/snapshot_facet.h"
#include "fdisk/ver2/content_service.h"
#include "fdisk/ver2/simple_disk.h"
#include "resizer/base/error.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/fat/fat_processor.h"
#include "resizer/fsnone/fs_none.h"
#include "resizer/hpfs/hpfs_processor.h"
#include "resizer/jfs/jfs_processor.h"
#include "resizer/job.h"
#include "resizer/ntfs/ntfs_processor.h"
#include "resizer/reiser4/reiser4_processor.h"
#include "resizer/reiserfs/reiserfs_processor.h"
#include "resizer/swap/swap_processor.h"
#include "resizer/xfs/xfs_processor.h"

namespace resizer {
namespace {

// The record a detection or check fills: the caller's placement and cancel byte, the disk's
// sector size, one sector per block and the whole partition as the file system.
PartitionParameters ScratchRecord(const PartitionParameters& parameters) {
    PartitionParameters scratch;
    scratch.disk = parameters.disk;
    scratch.start = parameters.start;
    scratch.sectorCount = parameters.sectorCount;
    scratch.cancelFlag = parameters.cancelFlag;
    // A record without a disk gets sector size 0, so the failure is left to the job instead of a
    // null pointer being followed here.
    scratch.sectorSize = parameters.disk != nullptr ? parameters.disk->GetSectorSize() : 0;
    scratch.blockSize = 1;
    scratch.fsSize = parameters.sectorCount;
    return scratch;
}

// A cancel leaves the caller's record as it was; otherwise it takes the result, and a failure
// is kept in it.
void StoreOutcome(PartitionParameters& parameters, PartitionParameters& scratch,
                  const Common::Error& outcome) {
    if (IsCanceled(outcome)) {
        return;
    }
    // The assignment at the end replaces the whole record, so the caller's snapshotInfo has to be
    // carried into scratch first or it would be lost.
    std::memcpy(scratch.snapshotInfo, parameters.snapshotInfo, sizeof scratch.snapshotInfo);
    if (outcome) {
        scratch.candidateTypes = 0;
        scratch.valid = 0;
        scratch.error = outcome;
    }
    // Fields that neither ScratchRecord nor the job has set fall back to the values of a new
    // record; nothing else of the caller's old record survives.
    parameters = scratch;
}

// Runs a job with the caller's record as source and a scratch record as destination. The outcome
// is both stored and returned, but a cancel shows only in the return value, since StoreOutcome
// then stores nothing.
Common::Error RunCheck(uint32_t flags, PartitionParameters& parameters) {
    PartitionParameters scratch = ScratchRecord(parameters);
    const FsOptions options;
    const Common::Error outcome = RunJob(flags, options, &parameters, nullptr, &scratch, nullptr);
    StoreOutcome(parameters, scratch, outcome);
    return outcome;
}

}  // namespace

Common::Error DetectFileSystem(PartitionParameters& parameters) {
    return RunCheck(ContentJob::kDetect, parameters);
}

Common::Error AnalyzeFileSystem(PartitionParameters& parameters) {
    return RunCheck(ContentJob::kAnalyze, parameters);
}

Common::Error CheckFileSystem(PartitionParameters& parameters) {
    return RunCheck(ContentJob::kCheck, parameters);
}

Common::Error CheckFileSystemFully(PartitionParameters& parameters) {
    return RunCheck(ContentJob::kCheckFully, parameters);
}

// Checks the partition as seen through the snapshot, then rewrites the placement so that the
// stored result describes the real partition. A null snapshot and a failed create_snapshot give
// the same error, which is stored in the record like that of a failed check.
Common::Error CheckFileSystemOnSnapshot(PartitionParameters& parameters,
                                        volume_snapshot* snapshot) {
    PartitionParameters scratch = ScratchRecord(parameters);
    uint32_t words[2] = {0, 0};
    Common::Error outcome;
    if (snapshot == nullptr || !snapshot->create_snapshot(&parameters, words)) {
        outcome = Error(kUnableToCreateSnapshotRecord);
    } else {
        // A copy is redirected to the snapshot, so the caller's own disk and start stay available
        // for putting the placement back afterwards. Sectors of the snapshot count from the
        // partition's beginning, hence start 0.
        PartitionParameters source = parameters;
        source.disk = snapshot;
        source.start = 0;
        // The snapshot's length is its whole last sector number + 1.
        const uint64_t last = snapshot->GetLastSector();
        // Adding 1 to UINT64_MAX would wrap to 0 and leave an empty range, so that value is kept
        // as it is.
        const uint64_t length = last == UINT64_MAX ? last : last + 1;
        // The shorter of the two lengths counts: for a partition of 1000 sectors, a last snapshot
        // sector of 991 gives 992, and one of 1007 gives 1000.
        source.sectorCount = std::min(parameters.sectorCount, length);
        // The scratch record was built from the real disk, so its placement and sector size must
        // be moved to the snapshot as well, to agree with source.
        scratch.disk = snapshot;
        scratch.start = 0;
        scratch.sectorCount = source.sectorCount;
        scratch.fsSize = source.sectorCount;
        scratch.sectorSize = snapshot->GetSectorSize();
        const uint32_t flags =
            snapshot->whole_volume_capable() ? ContentJob::kCheck : ContentJob::kCheckSnapshot;
        const FsOptions options;
        outcome = RunJob(flags, options, &source, nullptr, &scratch, nullptr);
    }
    // Returning here, and not relying on StoreOutcome alone, also keeps the snapshotInfo write at
    // the end from touching the record after a cancel.
    if (IsCanceled(outcome)) {
        return outcome;
    }
    // Without this the caller's record would end up pointing at the snapshot with start 0. fsSize
    // and sectorSize are not put back and stay as the job left them.
    scratch.disk = parameters.disk;
    scratch.start = parameters.start;
    scratch.sectorCount = parameters.sectorCount;
    StoreOutcome(parameters, scratch, outcome);
    // Has to come after StoreOutcome, which overwrites the scratch record's snapshotInfo with the
    // caller's old one. The words are stored after a failed check too.
    std::memcpy(parameters.snapshotInfo, words, sizeof words);
    return outcome;
}

// The destination goes to the job directly, without the scratch record of RunCheck, so nothing
// here takes back what the job has set in it when it fails or is cancelled.
Common::Error CopyPartition(PartitionParameters& destination, PartitionParameters& source,
                            const FsOptions& options, uint8_t* damaged) {
    return RunJob(ContentJob::kCopy, options, &source, nullptr, &destination, damaged);
}

Common::Error CopyPartitionAfterFullCheck(PartitionParameters& destination,
                                          PartitionParameters& source, const FsOptions& options,
                                          uint8_t* damaged) {
    return RunJob(ContentJob::kCopyAfterFullCheck, options, &source, nullptr, &destination,
                  damaged);
}

Common::Error MergePartitions(PartitionParameters& destination, PartitionParameters& source,
                              PartitionParameters& secondSource, const FsOptions& options,
                              uint8_t* damaged) {
    return RunJob(ContentJob::kMerge, options, &source, &secondSource, &destination, damaged);
}

Common::Error CalculateMergeParameters(PartitionParameters& destination,
                                       PartitionParameters& source,
                                       PartitionParameters& secondSource,
                                       const FsOptions& options) {
    return RunJob(ContentJob::kPlanMerge, options, &source, &secondSource, &destination, nullptr);
}

Common::Error CalculateCopyParameters(PartitionParameters& destination, PartitionParameters& source,
                                      const FsOptions& options) {
    return RunJob(ContentJob::kPlanCopy, options, &source, nullptr, &destination, nullptr);
}

// Formatting has no source: the destination record alone gives the place, and the options give the
// rest.
Common::Error CalculateFormatParameters(PartitionParameters& destination,
                                        const FsOptions& options) {
    return RunJob(ContentJob::kPlanFormat, options, nullptr, nullptr, &destination, nullptr);
}

Common::Error FormatPartition(PartitionParameters& destination, const FsOptions& options) {
    return RunJob(ContentJob::kFormat, options, nullptr, nullptr, &destination, nullptr);
}

Common::Error ChangeVolumeLabel(PartitionParameters& parameters, const FsOptions& options,
                                uint8_t* damaged) {
    // The label job's result record lies where the partition lies, so that a label that needs
    // the file system copied anew can be copied onto its own place.
    PartitionParameters result = parameters;
    const Common::Error outcome =
        RunJob(ContentJob::kLabel, options, &parameters, nullptr, &result, damaged);
    // Only the label is taken back, and only on success; the other fields of result are dropped,
    // so the caller's record otherwise keeps its values.
    if (!outcome) {
        std::memcpy(parameters.volumeLabel, result.volumeLabel, sizeof parameters.volumeLabel);
    }
    return outcome;
}

// The record is the job's source and there is no destination, so the outcome is reported by the
// return value and not stored by this function.
Common::Error UpdatePartitionBootSector(PartitionParameters& parameters, const FsOptions& options) {
    return RunJob(ContentJob::kUpdateBootSector, options, &parameters, nullptr, nullptr, nullptr);
}

Common::Error GetPartitionBitmap(PartitionParameters& parameters, uint32_t level, Bitmap& bitmap,
                                 NumberArray& areaBounds) {
    // Levels 0 to 2 become 1, and 3 or more becomes 3; the level sits in the low bits of the flag
    // word.
    const uint32_t flags = ContentJob::kBitmap | (level >= 3 ? 3 : 1);
    PartitionParameters whole = parameters;
    PartitionParameters result;
    if (whole.disk != nullptr) {
        // Widens the copy to the whole disk, whatever range the record names: a last sector of 999
        // gives 1000 sectors from sector 0.
        whole.start = 0;
        whole.sectorCount = whole.disk->GetLastSector() + 1;
    }
    // Holds pointers to the caller's objects, which the job fills; the result record above only
    // serves as destination and is discarded.
    JobResults results;
    results.bitmap = &bitmap;
    results.areaBounds = &areaBounds;
    const FsOptions options;
    return RunJob(flags, options, &whole, nullptr, &result, nullptr, &results);
}

// Unlike GetPartitionBitmap, this keeps the record's own range. All three containers are passed by
// pointer and must outlive the call.
Common::Error GetFileDigests(PartitionParameters& parameters, Bitmap& records, DigestList& digests,
                             Bitmap& unchanged) {
    JobResults results;
    results.digestRecords = &records;
    results.digests = &digests;
    results.unchanged = &unchanged;
    const FsOptions options;
    return RunJob(ContentJob::kDigests, options, &parameters, nullptr, nullptr, nullptr, &results);
}

void InstallContentService() {
    Fdisk::ContentService service;
    service.parameters = [](uint32_t flags, PartitionParameters& record) {
        return RunCheck(flags, record);
    };
    service.format = [](PartitionParameters& record, const FsOptions& options) {
        return FormatPartition(record, options);
    };
    // The model names the record a job fills its target. A job that lays out a destination
    // fills the target from the sources; a label job relabels the target; any other job that
    // opens a partition reads the target's range and stores the result in it, as the checks do.
    service.job = [](uint32_t flags, PartitionParameters* target, PartitionParameters* source,
                     PartitionParameters* secondSource, const FsOptions& options,
                     uint8_t* changed) {
        // Cleared here because the RunCheck path below passes no such byte to the job and would
        // leave the caller's old value standing.
        if (changed != nullptr)
            *changed = 0;
        // Also catches a null target, so the branches below may dereference it.
        if ((flags & kJobDestination) != 0 || target == nullptr)
            return RunJob(flags, options, source, secondSource, target, changed);
        // Tested before kJobOpen, so a word with both bits takes the label path. ChangeVolumeLabel
        // sets its own flag word; the one given here is not passed on.
        if ((flags & kJobLabel) != 0)
            return ChangeVolumeLabel(*target, options, changed);
        // Neither the sources nor the options reach the job on this path, because RunCheck uses
        // default options.
        if ((flags & kJobOpen) != 0)
            return RunCheck(flags, *target);
        // What remains has no destination: the target is handed over as the source.
        return RunJob(flags, options, target, nullptr, nullptr, changed);
    };
    service.detect = [](PartitionParameters& record) { return DetectFileSystem(record); };
    // The processors this program has, in the order of their codes' steps: 7, 9, 10, 8, 5, 4, 2,
    // 11, then 1, 3 and 6, and the one of code 0.
    service.register_processors = [] {
        RegisterNTFSProcessor();
        RegisterFAT16Processor();
        RegisterFAT32Processor();
        RegisterHPFSProcessor();
        RegisterExt2fsProcessor();
        RegisterExt3fsProcessor();
        RegisterReiserFSProcessor();
        RegisterLinuxSwapProcessor();
        // An empty error means success; the registration calls themselves report nothing to this
        // step.
        return Common::Error();
    };
    service.register_more_processors = [] {
        RegisterReiser4Processor();
        RegisterJFSProcessor();
        RegisterXFSProcessor();
        return Common::Error();
    };
    service.register_no_fs_processor = [] {
        RegisterNoFSProcessor();
        return Common::Error();
    };
    Fdisk::SetContentService(std::move(service));
}

}  // namespace resizer
