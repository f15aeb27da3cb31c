/*
 * Runs one resizer job from a flag word and returns its outcome as a value. RunJob calls Guarded,
 * which calls Job and turns exceptions into errors; Job opens the source through OpenSource and
 * Detect, then runs the selected steps in a fixed order, ending with the destination and the boot
 * sector. The processors live for one Job call, and JobState carries the source type out even when
 * Job throws. When a label step asks for a resize, RunJob runs a second job that copies the
 * partition as its own type and then checks the label.
 */
#include "resizer/job.h"

#include <cstring>
#include <memory>
#include <new>

#include "resizer/base/error.h"
#include "resizer/registry.h"

namespace resizer {
namespace {

// The low byte is zero, so each record below can or in its own number and get a distinct tag, 0x01
// to 0x06.
constexpr uint64_t kJob = 0x82DB9339B70D0200ull;

constinit ErrorRecord kNoSourceDrive =
    MakeRecord(kInternalErrorCode, kJob | 0x01, "Internal error: source drive not specified");
constinit ErrorRecord kNoDestinationDrive =
    MakeRecord(kInternalErrorCode, kJob | 0x02, "Internal error: destination drive not specified");
constinit ErrorRecord kNoMergeDirName = MakeRecord(
    kInternalErrorCode, kJob | 0x03, "Internal error: merge directory name not specified");
constinit ErrorRecord kUnexpectedResizeRequired = MakeRecord(
    kInternalErrorCode, kJob | 0x04, "Internal error: unexpected ResizeRequired exception");
constinit ErrorRecord kNoSource =
    MakeRecord(kInternalErrorCode, kJob | 0x05, "Internal error: source not specified");
constinit ErrorRecord kNoResultObjects =
    MakeRecord(kInternalErrorCode, kJob | 0x06, "Internal error: result objects not specified");

// Creates the processor of type t, places it on the record and reads its superblock.
std::unique_ptr<FSProcessor> OpenProcessor(int32_t type, const PartitionParameters& record) {
    // Refused before a processor exists, so an empty range never leads to a disk request.
    if (record.sectorCount == 0) {
        RaiseInvalidPartitionSize();
    }
    std::unique_ptr<FSProcessor> processor = CreateProcessor(type);
    processor->SetPlacement(record.disk, record.sectorSize, record.start, record.sectorCount,
                            record.cancelFlag, nullptr, record.trackedSectors);
    // The processor is lost when this throws, so the type just tried is noted in the error on its
    // way out. OpenSource later copies it into the result record.
    try {
        processor->ReadSuperblock();
    } catch (ErrorInSuperblock& error) {
        error.fsType = type;
        throw;
    }
    return processor;
}

// The stored type first, then the candidates in ascending order; only an unrecognised
// superblock lets detection go on.
std::unique_ptr<FSProcessor> Detect(const PartitionParameters& record) {
    const int32_t stored = record.fsType;
    // One bit per type still worth trying. Types without a registered processor drop out, and so
    // does the stored type, which is tried first anyway. With candidates 0x6FC (bits 2 to 7, 9 and
    // 10) and stored type 7, at most 2 to 6, 9 and 10 remain.
    uint32_t candidates = 0;
    for (int32_t type = 1; type < kFsTypeCount; ++type) {
        if ((static_cast<uint32_t>(record.candidateTypes) >> type & 1) != 0 && type != stored &&
            RegisteredProcessor(type) != nullptr) {
            candidates |= 1u << type;
        }
    }
    // With no alternative there is nothing to fall back on, so whatever the stored type throws
    // goes to the caller. For kFsNone this opens the plain sector processor.
    if (candidates == 0) {
        return OpenProcessor(stored, record);
    }
    if (stored != kFsNone) {
        // Only InvalidFileSystem is swallowed. A read error, a cancel or a damaged superblock
        // leaves at once, since a later candidate must not hide it.
        try {
            return OpenProcessor(stored, record);
        } catch (const InvalidFileSystem&) {
        }
    }
    for (int32_t type = 1; type < kFsTypeCount; ++type) {
        if ((candidates >> type & 1) == 0) {
            continue;
        }
        try {
            return OpenProcessor(type, record);
        } catch (const InvalidFileSystem&) {
        }
    }
    // Unrecognised content is acceptable when the record named no type: it is then handled as
    // plain sectors. A record that did name a type fails instead.
    if (stored == kFsNone) {
        return OpenProcessor(kFsNone, record);
    }
    RaiseInvalidFileSystem();
}

// Opens one source either from disk (kJobOpen, which wins if both bits are set) or from the
// parameters in its record (kJobStored). With neither bit it returns null, and Job decides whether
// that is an error.
std::unique_ptr<FSProcessor> OpenSource(uint32_t flags, PartitionParameters& source,
                                        PartitionParameters* result, const FsOptions& options) {
    if ((flags & kJobOpen) != 0) {
        // The result record is filled here just for jobs that read. Label and destination jobs
        // write the destination themselves later, and a digest job leaves it alone.
        const bool update = (flags & (kJobLabel | kJobDestination | kJobDigests)) == 0;
        try {
            std::unique_ptr<FSProcessor> processor;
            if ((flags & kJobDestination) != 0 && options.FS == kFsNone) {
                // A sector copy reads the source as plain sectors.
                processor = OpenProcessor(kFsNone, source);
                // This open skips detection, so the record's parameters are handed over directly.
                processor->SetParameters(source);
            } else {
                processor = Detect(source);
            }
            // Stored parameters count as known when they were marked valid and the processor that
            // opened has the same type. If detection ended on another type they describe something
            // else and are not passed to the check.
            const bool known = source.valid != 0 && source.fsType == processor->GetType();
            // Filled before the control structures are read, so that a check that fails later
            // still leaves what the superblock told.
            if (update && result != nullptr) {
                if (known) {
                    *result = source;
                } else {
                    processor->GetParameters(*result);
                }
            }
            // Bit 0 alone also asks for this read, without the check bit: 0x101 reads at level 1,
            // while 0x300 is a check at level 0.
            if ((flags & (1 | kJobCheck)) != 0) {
                processor->ReadControlStructures(flags & kJobCheckLevel, known ? &source : nullptr);
            }
            if ((flags & kJobSnapshot) != 0) {
                processor->PrepareSnapshot();
            }
            // Taken a second time because reading the control structures can add to what the
            // processor knows. The record becomes valid after a check or a snapshot; a plain
            // detection does not raise the mark.
            if (update && result != nullptr) {
                processor->GetParameters(*result);
                if ((flags & (kJobCheck | kJobSnapshot)) != 0) {
                    result->valid = 1;
                }
            }
            return processor;
        } catch (const ErrorInSuperblock& error) {
            // The error carries the type whose superblock was damaged, so the caller learns what
            // the partition holds although opening it failed.
            if (update && result != nullptr) {
                result->fsType = error.fsType;
            }
            throw;
        }
    }
    if ((flags & kJobStored) != 0) {
        // A source whose record holds an error has no parameters to plan a resize from. A plan for
        // a plain sector copy does not need them and goes on.
        if (options.FS != kFsNone && (flags & kJobDestination) != 0 && source.error) {
            RaiseResizeImpossible();
        }
        std::unique_ptr<FSProcessor> processor =
            CreateProcessor(options.FS == kFsNone ? kFsNone : source.fsType);
        // Planning from stored parameters needs no disk, so the processor is placed just when the
        // boot sector is to be rewritten.
        if ((flags & kJobUpdateBootSector) != 0) {
            processor->SetPlacement(source.disk, source.sectorSize, source.start,
                                    source.sectorCount, source.cancelFlag, nullptr, nullptr);
        }
        processor->SetParameters(source);
        return processor;
    }
    return nullptr;
}

// What the job leaves for the label retry.
struct JobState {
    // Written by Job once the source is open and read by RunJob after an exception, when a return
    // value would have been lost.
    int32_t sourceType = kFsNone;
};

// The steps run in this order: open or merge the sources, hand out bitmap or digests, relabel, lay
// out the destination, format, copy, fix the boot sector. Each step is selected by its own flag,
// and a missing record or result object raises an internal error.
void Job(uint32_t flags, const FsOptions& options, PartitionParameters* source,
         PartitionParameters* second, PartitionParameters* destination, uint8_t* damaged,
         const JobResults* results, JobState& state) {
    const bool opensSource = (flags & (kJobOpen | kJobStored)) != 0;
    // Tested ahead of the general source test, so a null source reports the missing drive when the
    // job needs a disk, and the missing source when it works from stored parameters.
    if ((flags & (kJobOpen | kJobUpdateBootSector)) != 0 &&
        (source == nullptr || source->disk == nullptr)) {
        Raise(kNoSourceDrive);
    }
    if ((opensSource || (flags & kJobMerge) != 0) && source == nullptr) {
        Raise(kNoSource);
    }
    // Declared for the whole function because sourceProcessor only points into one of them. The
    // merged processor is destroyed before the two it was made from.
    std::unique_ptr<FSProcessor> first;
    std::unique_ptr<FSProcessor> secondProcessor;
    std::unique_ptr<FSProcessor> merged;
    FSProcessor* sourceProcessor = nullptr;
    if ((flags & kJobMerge) != 0) {
        const char16_t* name = nullptr;
        // A merge that copies must have a directory name; a merge that is just calculated passes
        // null on to Merge.
        if ((flags & kJobResize) != 0) {
            name = options.MergeDirName;
            if (name == nullptr || name[0] == 0) {
                Raise(kNoMergeDirName);
            }
        }
        if (second == nullptr) {
            Raise(kNoSource);
        }
        if ((flags & kJobOpen) != 0 && second->disk == nullptr) {
            Raise(kNoSourceDrive);
        }
        first = OpenSource(flags, *source, destination, options);
        secondProcessor = OpenSource(flags, *second, destination, options);
        if (first == nullptr || secondProcessor == nullptr) {
            Raise(kNoSource);
        }
        merged = first->Merge(*secondProcessor, name);
        sourceProcessor = merged.get();
    } else if (opensSource) {
        first = OpenSource(flags, *source, destination, options);
        sourceProcessor = first.get();
    }
    if (sourceProcessor != nullptr) {
        // Stored before any step that can throw ResizeRequired from the label change, since the
        // retry takes its type from here.
        state.sourceType = sourceProcessor->GetType();
    }

    if ((flags & (kJobBitmap | kJobDigests | kJobLabel | kJobUpdateBootSector)) != 0 &&
        sourceProcessor == nullptr) {
        Raise(kNoSource);
    }
    if ((flags & kJobBitmap) != 0) {
        if (results == nullptr || results->bitmap == nullptr || results->areaBounds == nullptr) {
            Raise(kNoResultObjects);
        }
        sourceProcessor->GetBitmap(*results->bitmap);
        sourceProcessor->GetAreaBounds(*results->areaBounds);
    }
    if ((flags & kJobDigests) != 0) {
        if (results == nullptr || results->digestRecords == nullptr ||
            results->digests == nullptr || results->unchanged == nullptr) {
            Raise(kNoResultObjects);
        }
        sourceProcessor->GetDigests(*results->digestRecords, *results->digests,
                                    *results->unchanged);
    }
    if ((flags & kJobLabel) != 0) {
        try {
            sourceProcessor->SetVolumeLabel(options);
        } catch (...) {
            // The partition counts as damaged just when sectors were already written. A refusal
            // before the first write leaves the caller's byte at zero.
            if (sourceProcessor->writtenSectors != 0 && damaged != nullptr) {
                *damaged = 1;
            }
            throw;
        }
        // Only the label is taken over from the processor; the other fields of the destination
        // record keep their values.
        PartitionParameters scratch;
        sourceProcessor->GetParameters(scratch);
        if (destination != nullptr) {
            std::memcpy(destination->volumeLabel, scratch.volumeLabel,
                        sizeof destination->volumeLabel);
        }
    }
    if ((flags & kJobDestination) != 0) {
        if (destination == nullptr) {
            Raise(kNoDestinationDrive);
        }
        std::unique_ptr<FSProcessor> target = CreateProcessor(options.FS);
        if ((flags & (kJobFormat | kJobResize)) != 0) {
            if (destination->disk == nullptr) {
                Raise(kNoDestinationDrive);
            }
            // A copy listens to the flag of its source, the same one the source processor was
            // given, so one cancel stops both sides. A format without a copy uses the
            // destination's flag.
            std::atomic<uint8_t>* cancel = (flags & kJobResize) != 0 && source != nullptr
                                               ? source->cancelFlag
                                               : destination->cancelFlag;
            target->SetPlacement(destination->disk, destination->sectorSize, destination->start,
                                 destination->sectorCount, cancel, options.Callback, nullptr);
        } else {
            // A calculation only.
            target->SetPlacement(nullptr, destination->sectorSize, 0, destination->sectorCount,
                                 nullptr, nullptr, nullptr);
        }
        // Must precede Format and Resize, which work with the layout chosen here. Without a source
        // the pointer is null and the layout follows from the options and the size.
        target->CalculateParameters(options, sourceProcessor);
        if ((flags & kJobFormat) != 0) {
            target->Format();
        }
        if ((flags & kJobResize) != 0) {
            if (sourceProcessor == nullptr) {
                Raise(kNoSource);
            }
            // A copy onto a range it overlaps cannot stop half-way: the source is gone where the
            // destination has been written.
            const bool inPlace = target->Overlaps(*sourceProcessor);
            // Both processors received the cancel flag, so both have to give it up. Resetting one
            // would let the other still stop the copy.
            if (inPlace) {
                target->ResetCancelFlag();
                sourceProcessor->ResetCancelFlag();
            }
            try {
                target->Resize(*sourceProcessor);
            } catch (...) {
                // After a failed copy to a separate range the source is still whole, so damage is
                // reported for the overlapping case alone.
                if (inPlace && target->writtenSectors != 0 && damaged != nullptr) {
                    *damaged = 1;
                }
                throw;
            }
        }
        target->GetParameters(*destination);
        // A plan made from a stored record is no better than that record and inherits its mark. In
        // the other cases the source was read in this job, or none was needed, and the result is
        // valid.
        destination->valid = (flags & kJobStored) != 0 && source != nullptr ? source->valid : 1;
    }
    if ((flags & kJobUpdateBootSector) != 0) {
        sourceProcessor->UpdateBootSector(options);
    }
}

// Runs the job and turns whatever leaves it into an error value; ResizeRequired is handed back
// to the caller through retry.
Common::Error Guarded(uint32_t flags, const FsOptions& options, PartitionParameters* source,
                      PartitionParameters* second, PartitionParameters* destination,
                      uint8_t* damaged, const JobResults* results, JobState& state,
                      bool& resizeRequired) {
    // Cleared here because RunJob passes the same variable to both runs, and the second must not
    // inherit the answer of the first.
    resizeRequired = false;
    try {
        Job(flags, options, source, second, destination, damaged, results, state);
        // ResizeRequired is handled before the general error, so that the flag is set as well as
        // the error returned.
        return Common::Error();
    } catch (const ResizeRequired& error) {
        resizeRequired = true;
        return error;
    } catch (const Common::Error& error) {
        return error;
    } catch (const std::bad_alloc&) {
        return NotEnoughMemory();
    } catch (...) {
        return Error(kUnknownErrorRecord);
    }
}

// The label as the file systems store it: trailing spaces and zeros do not count, nor the case
// of ASCII letters.
bool SameLabel(const uint8_t* stored, const char* wanted, size_t size) {
    // Counts up to the first zero or the full field, then drops spaces from the end: "DISK  " has
    // length 4, and a field of spaces has length 0. A label that fills the field needs no
    // terminating zero.
    auto length = [size](const uint8_t* text) {
        size_t n = 0;
        while (n < size && text[n] != 0) {
            ++n;
        }
        while (n > 0 && text[n - 1] == ' ') {
            --n;
        }
        return n;
    };
    const auto* want = reinterpret_cast<const uint8_t*>(wanted);
    const size_t n = length(stored);
    if (n != length(want)) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        // Folds a to z and nothing else, so "Data" equals "DATA" while bytes above 127 must match
        // exactly.
        auto fold = [](uint8_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
        if (fold(stored[i]) != fold(want[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Runs the job at most twice. The second run happens for a label job that ended in ResizeRequired;
// any other outcome is returned as it is.
Common::Error RunJob(uint32_t flags, const FsOptions& options, PartitionParameters* source,
                     PartitionParameters* secondSource, PartitionParameters* destination,
                     uint8_t* damaged, const JobResults* results) {
    if (damaged != nullptr) {
        *damaged = 0;
    }
    JobState state;
    bool resizeRequired = false;
    Common::Error outcome = Guarded(flags, options, source, secondSource, destination, damaged,
                                    results, state, resizeRequired);
    if (!resizeRequired) {
        return outcome;
    }
    // No step but the label change has a fallback, so from another job the request is an internal
    // error.
    if ((flags & kJobLabel) == 0) {
        return Error(kUnexpectedResizeRequired);
    }
    // The label no longer fits the file system as it is: copy the partition onto itself as a
    // file system of its own type, with the caller's options, which set the label on the way.
    FsOptions retry = options;
    // The type comes from the source opened in the first run, not from the record, whose stored
    // type may have been wrong or missing.
    retry.FS = state.sourceType;
    if (damaged != nullptr) {
        *damaged = 0;
    }
    JobState again;
    // The retry uses the copy's flag word in place of the caller's, so the label step is not run
    // again and the source is opened and checked afresh.
    outcome = Guarded(ContentJob::kCopy, retry, source, secondSource, destination, damaged, results,
                      again, resizeRequired);
    // A second request is not followed by a third run, which keeps the retry from looping.
    if (resizeRequired) {
        return Error(kUnexpectedResizeRequired);
    }
    if (outcome) {
        return outcome;
    }
    // NTFS keeps its label as 16-bit units, the others as 8-bit text.
    const bool labelSet =
        destination != nullptr && options.SetVolumeLabel &&
        (retry.FS == kFsNTFS ? std::memcmp(destination->volumeLabel, options.VolumeLabel,
                                           sizeof options.VolumeLabel) == 0
                             : SameLabel(destination->volumeLabel, options.VolumeLabel,
                                         sizeof options.VolumeLabel));
    // A copy can succeed without carrying the label over, so success is claimed only after the
    // comparison. A missing destination record, or options that do not ask for a label, also end
    // in this error.
    if (!labelSet) {
        return Error(kUnableToSetVolumeLabelRecord);
    }
    return Common::Error();
}

}  // namespace resizer
