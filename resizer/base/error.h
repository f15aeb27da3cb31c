// The resizer's failures: exceptions holding a Common::Error that points at one static record
// (a code, a 64-bit tag and an English text). Static records are never freed: their own count of
// 1 is never given away. Each message is raised by a small function of its own, so that a call
// site names the message only.
#pragma once

#include <cstdint>

#include "common/canceled.h"
#include "common/error.h"

namespace resizer {

// A static record of the resizer: the common header, then its 8-bit text.
struct ErrorRecord {
    Common::ErrorRecord header;
    const char* text;
};

// The record operations shared by every resizer record (copies are freed, the static records
// are never reached by Free because their count never drops to 0).
extern const Common::ErrorRecordOps kRecordOps;

// Defines a static record. Static records are writable objects: every error value raises
// their count.
constexpr ErrorRecord MakeRecord(uint32_t code, uint64_t tag, const char* text) {
    return ErrorRecord{{1, code, nullptr, &kRecordOps, tag, sizeof(ErrorRecord)}, text};
}

class Error : public Common::Error {
public:
    explicit Error(ErrorRecord& record) noexcept : Common::Error(&record.header) {}
    // The record with a lower layer's error attached as its cause.
    Error(ErrorRecord& record, const Common::Error& cause) noexcept;
};

class NotEnoughMemory : public Error {
public:
    NotEnoughMemory() noexcept;
};

// "Invalid format": no processor recognises the partition's content.
class InvalidFileSystem : public Error {
public:
    InvalidFileSystem() noexcept;
};

// A superblock or boot sector that is recognised but damaged. The opening of a processor fills
// in the type code of the file system it was opened as.
class ErrorInSuperblock : public Error {
public:
    explicit ErrorInSuperblock(ErrorRecord& record) noexcept : Error(record) {}
    int32_t fsType = 0;
};

// The change asked for needs the file system to be copied anew (a label that no longer fits).
class ResizeRequired : public Error {
public:
    explicit ResizeRequired(ErrorRecord& record) noexcept : Error(record) {}
};

// "Journal contains unfinished transactions".
class UnfinishedTransactions : public Error {
public:
    UnfinishedTransactions() noexcept;
};

inline constexpr uint32_t kInternalErrorCode = 0x70001;
inline constexpr uint32_t kNotEnoughMemoryCode = 0x70002;
inline constexpr uint32_t kReadErrorCode = 0x70003;
inline constexpr uint32_t kWriteErrorCode = 0x70004;
inline constexpr uint32_t kInvalidFormatCode = 0x70005;
inline constexpr uint32_t kInvalidPartitionSizeCode = 0x70006;
inline constexpr uint32_t kFormatImpossibleCode = 0x70007;
inline constexpr uint32_t kResizeImpossibleCode = 0x70008;
inline constexpr uint32_t kUnableToSetLabelCode = 0x70009;
inline constexpr uint32_t kUnableToCreateSnapshotCode = 0x70021;
inline constexpr uint32_t kMergeImpossibleCode = 0x70024;

// The records of the user-facing messages, by code (0x70002 to 0x70025; 0x7000c and 0x7000d
// have none).
extern ErrorRecord kNotEnoughMemoryRecord;
extern ErrorRecord kReadErrorRecord;
extern ErrorRecord kWriteErrorRecord;
extern ErrorRecord kInvalidFormatRecord;
extern ErrorRecord kInvalidPartitionSizeRecord;
extern ErrorRecord kFormatImpossibleRecord;
extern ErrorRecord kResizeImpossibleRecord;
extern ErrorRecord kUnableToSetVolumeLabelRecord;
extern ErrorRecord kUnsupportedFsVersionRecord;
extern ErrorRecord kFatCorruptedRecord;
extern ErrorRecord kDirectoryCorruptedRecord;
extern ErrorRecord kInvalidFileSizeRecord;
extern ErrorRecord kUnsupportedFilesystemRecord;
extern ErrorRecord kGroupDescriptorCorruptedRecord;
extern ErrorRecord kInodeCorruptedRecord;
extern ErrorRecord kInconsistentLinkCountRecord;
extern ErrorRecord kInvalidBlockListRecord;
extern ErrorRecord kDiskIsFullRecord;
extern ErrorRecord kBlockBitmapCorruptedRecord;
extern ErrorRecord kInodeBitmapCorruptedRecord;
extern ErrorRecord kMftBitmapCorruptedRecord;
extern ErrorRecord kFileRecordCorruptedRecord;
extern ErrorRecord kInvalidFileReferenceRecord;
extern ErrorRecord kAttributeListCorruptedRecord;
extern ErrorRecord kRunlistCorruptedRecord;
extern ErrorRecord kNodeCorruptedRecord;
extern ErrorRecord kUnfinishedTransactionsRecord;
extern ErrorRecord kUnsupportedImageVersionRecord;
extern ErrorRecord kImageCorruptedRecord;
extern ErrorRecord kUnableToCreateSnapshotRecord;
extern ErrorRecord kCanceledRecord;
extern ErrorRecord kBadBlocksRecord;
extern ErrorRecord kMergeImpossibleRecord;
extern ErrorRecord kIndexCorruptedRecord;
// "Internal error: unknown error".
extern ErrorRecord kUnknownErrorRecord;

// The error value of a code number: 0 is success, 2 to 37 the record of code 0x70000 + n, every
// other number "Internal error: unknown error".
[[nodiscard]] Common::Error ErrorFromCode(uint32_t n);

// A job cancelled through its parameters' cancel byte ends with Common::kCanceledCode.
using Common::IsCanceled;

// Raises the record as a resizer::Error.
[[noreturn]] void Raise(ErrorRecord& record);
// Raises the record with a lower layer's error as its cause.
[[noreturn]] void RaiseWithCause(ErrorRecord& record, const Common::Error& cause);

[[noreturn]] void RaiseNotEnoughMemory();
[[noreturn]] void RaiseReadError(const Common::Error& cause);
[[noreturn]] void RaiseWriteError(const Common::Error& cause);
[[noreturn]] void RaiseInvalidFileSystem();
[[noreturn]] void RaiseInvalidPartitionSize();
[[noreturn]] void RaiseFormatImpossible();
[[noreturn]] void RaiseResizeImpossible();
[[noreturn]] void RaiseUnableToSetVolumeLabel();
[[noreturn]] void RaiseUnableToCreateSnapshot();
[[noreturn]] void RaiseCanceled();
[[noreturn]] void RaiseMergeImpossible();
[[noreturn]] void RaiseUnfinishedTransactions();
[[noreturn]] void RaiseUnknownError();
// Raises ErrorInSuperblock with the record; the type code is filled in by the opening.
[[noreturn]] void RaiseErrorInSuperblock(ErrorRecord& record);
[[noreturn]] void RaiseResizeRequired(ErrorRecord& record);

}  // namespace resizer
