// The static records of the user-facing messages of the resizer, one per code.
#include "resizer/base/error.h"

namespace resizer {

// constinit makes the compiler reject any record that needs code at startup, so the records are
// ready even for errors raised while other static objects are being built. They cannot be const,
// because error values change the count. That count starts at 1, the record's own share, so
// balanced copies and releases never bring it to 0.
constinit ErrorRecord kNotEnoughMemoryRecord =
    MakeRecord(0x70002, 0x82DB9339B70C3AF8ull, "Not enough memory");
// RaiseReadError and RaiseWriteError attach the disk layer's error to a clone of their record, so
// the header here keeps its null cause.
constinit ErrorRecord kReadErrorRecord = MakeRecord(0x70003, 0x82DB9339B70C3AF9ull, "Read error");
// Tags do not run in step with codes: this one ends in FE, while the next code's ends in FA. A tag
// therefore cannot be computed from its code, and each pair has to be kept as written.
constinit ErrorRecord kWriteErrorRecord = MakeRecord(0x70004, 0x82DB9339B70C3AFEull, "Write error");
// Held by the InvalidFileSystem class, so handlers can catch this message by type as well as by
// code.
constinit ErrorRecord kInvalidFormatRecord =
    MakeRecord(0x70005, 0x82DB9339B70C3AFAull, "Invalid format");
constinit ErrorRecord kInvalidPartitionSizeRecord =
    MakeRecord(0x70006, 0x82DB9339B70C3B01ull, "Invalid partition size");
constinit ErrorRecord kFormatImpossibleRecord =
    MakeRecord(0x70007, 0x82DB9339B70C3B02ull, "Format impossible");
constinit ErrorRecord kResizeImpossibleRecord =
    MakeRecord(0x70008, 0x82DB9339B70C3B03ull, "Resize impossible");
constinit ErrorRecord kUnableToSetVolumeLabelRecord =
    MakeRecord(0x70009, 0x82DB9339B70C3B04ull, "Unable to set volume label");
// error.h declares no raise function for this message alone; a call site passes the record to
// Raise, or to RaiseErrorInSuperblock when the handler needs that class. The record does not fix
// the type of the exception.
constinit ErrorRecord kUnsupportedFsVersionRecord =
    MakeRecord(0x7000a, 0x82DB9339B70C3B05ull, "Unsupported FS version");
constinit ErrorRecord kFatCorruptedRecord =
    MakeRecord(0x7000b, 0x82DB9339B70C3B06ull, "FAT corrupted");
// The codes jump here from 0x7000b to 0x7000e. The two skipped ones hold null places in kByCode,
// so that the later entries stay at their code's position.
constinit ErrorRecord kDirectoryCorruptedRecord =
    MakeRecord(0x7000e, 0x82DB9339B70C3B07ull, "Directory corrupted");
constinit ErrorRecord kInvalidFileSizeRecord =
    MakeRecord(0x7000f, 0x82DB9339B70C3B08ull, "Invalid file size");
constinit ErrorRecord kUnsupportedFilesystemRecord =
    MakeRecord(0x70010, 0x82DB9339B70C3B1Aull, "Unsupported filesystem");
constinit ErrorRecord kGroupDescriptorCorruptedRecord =
    MakeRecord(0x70011, 0x82DB9339B70C3B09ull, "Group descriptor corrupted");
constinit ErrorRecord kInodeCorruptedRecord =
    MakeRecord(0x70012, 0x82DB9339B70C3B0Aull, "I-node corrupted");
constinit ErrorRecord kInconsistentLinkCountRecord =
    MakeRecord(0x70013, 0x82DB9339B70C3B0Bull, "Inconsistent link count");
constinit ErrorRecord kInvalidBlockListRecord =
    MakeRecord(0x70014, 0x82DB9339B70C3B0Cull, "Invalid block list");
constinit ErrorRecord kDiskIsFullRecord =
    MakeRecord(0x70015, 0x82DB9339B70C3AFFull, "Disk is full");
constinit ErrorRecord kBlockBitmapCorruptedRecord =
    MakeRecord(0x70016, 0x82DB9339B70C3B0Dull, "Block bitmap corrupted");
constinit ErrorRecord kInodeBitmapCorruptedRecord =
    MakeRecord(0x70017, 0x82DB9339B70C3B0Eull, "I-node bitmap corrupted");
constinit ErrorRecord kMftBitmapCorruptedRecord =
    MakeRecord(0x70018, 0x82DB9339B70C3B0Full, "MFT bitmap corrupted");
constinit ErrorRecord kFileRecordCorruptedRecord =
    MakeRecord(0x70019, 0x82DB9339B70C3B10ull, "File record corrupted");
constinit ErrorRecord kInvalidFileReferenceRecord =
    MakeRecord(0x7001a, 0x82DB9339B70C3B11ull, "Invalid file reference");
constinit ErrorRecord kAttributeListCorruptedRecord =
    MakeRecord(0x7001b, 0x82DB9339B70C3B12ull, "Attribute list corrupted");
constinit ErrorRecord kRunlistCorruptedRecord =
    MakeRecord(0x7001c, 0x82DB9339B70C3B13ull, "Runlist corrupted");
constinit ErrorRecord kNodeCorruptedRecord =
    MakeRecord(0x7001d, 0x82DB9339B70C3B14ull, "Node corrupted");
// The UnfinishedTransactions class always carries this record.
constinit ErrorRecord kUnfinishedTransactionsRecord =
    MakeRecord(0x7001e, 0x82DB9339B70C3B15ull, "Journal contains unfinished transactions");
constinit ErrorRecord kUnsupportedImageVersionRecord =
    MakeRecord(0x7001f, 0x82DB9339B70C3AFBull, "Unsupported image version");
constinit ErrorRecord kImageCorruptedRecord =
    MakeRecord(0x70020, 0x82DB9339B70C3AFCull, "Image corrupted");
constinit ErrorRecord kUnableToCreateSnapshotRecord =
    MakeRecord(0x70021, 0x82DB9339B70C3B16ull, "Unable to create volume snapshot");
// Code 0x70022 is number 34 for ErrorFromCode, which takes the low part of the code: 0x22 is 34.
constinit ErrorRecord kCanceledRecord =
    MakeRecord(0x70022, 0x82DB9339B70C3AFDull, "Operation canceled by user");
constinit ErrorRecord kBadBlocksRecord =
    MakeRecord(0x70023, 0x82DB9339B70C3B17ull, "Unable to resize partition with bad blocks");
constinit ErrorRecord kMergeImpossibleRecord =
    MakeRecord(0x70024, 0x82DB9339B70C3B18ull, "Merge impossible");
// The highest code with a record, number 37. A further code needs an entry at the end of kByCode
// and a higher upper bound in ErrorFromCode.
constinit ErrorRecord kIndexCorruptedRecord =
    MakeRecord(0x70025, 0x82DB9339B70C3B19ull, "Index corrupted");
// The fallback for numbers without a record of their own. Its code, 0x70001, lies below the first
// entry of kByCode, so number 1 reaches it through the range check and not through the table.
constinit ErrorRecord kUnknownErrorRecord =
    MakeRecord(kInternalErrorCode, 0x82DB9339B70C3B68ull, "Internal error: unknown error");

namespace {

// The record of each code from 0x70002 on; none for the codes without a message.
ErrorRecord* const kByCode[] = {
    &kNotEnoughMemoryRecord,
    &kReadErrorRecord,
    &kWriteErrorRecord,
    &kInvalidFormatRecord,
    &kInvalidPartitionSizeRecord,
    &kFormatImpossibleRecord,
    &kResizeImpossibleRecord,
    &kUnableToSetVolumeLabelRecord,
    &kUnsupportedFsVersionRecord,
    &kFatCorruptedRecord,
    nullptr,
    nullptr,
    &kDirectoryCorruptedRecord,
    &kInvalidFileSizeRecord,
    &kUnsupportedFilesystemRecord,
    &kGroupDescriptorCorruptedRecord,
    &kInodeCorruptedRecord,
    &kInconsistentLinkCountRecord,
    &kInvalidBlockListRecord,
    &kDiskIsFullRecord,
    &kBlockBitmapCorruptedRecord,
    &kInodeBitmapCorruptedRecord,
    &kMftBitmapCorruptedRecord,
    &kFileRecordCorruptedRecord,
    &kInvalidFileReferenceRecord,
    &kAttributeListCorruptedRecord,
    &kRunlistCorruptedRecord,
    &kNodeCorruptedRecord,
    &kUnfinishedTransactionsRecord,
    &kUnsupportedImageVersionRecord,
    &kImageCorruptedRecord,
    &kUnableToCreateSnapshotRecord,
    &kCanceledRecord,
    &kBadBlocksRecord,
    &kMergeImpossibleRecord,
    &kIndexCorruptedRecord,
};

}  // namespace

// Returns by value as Common::Error; the resizer's Error adds no data members, so nothing is lost
// in the conversion.
Common::Error ErrorFromCode(uint32_t n) {
    if (n == 0) {
        return Common::Error();
    }
    // The table starts at code 0x70002, hence n - 2: number 14 reads entry 12, "Directory
    // corrupted", and 37 reads entry 35, the last. The range is tested before the table is read,
    // and the null test catches 12 and 13.
    if (n >= 2 && n <= 37 && kByCode[n - 2] != nullptr) {
        return Error(*kByCode[n - 2]);
    }
    return Error(kUnknownErrorRecord);
}

}  // namespace resizer
