// The failures of the NTFS processor: the user-facing records of the resizer raised by name, and
// the internal errors (code 0x70001) of broken invariants, one record each.
#pragma once

#include <cstdint>

#include "resizer/base/error.h"

namespace resizer {

// The numbering starts at 0 and has no gaps, because a value serves both as the index into
// kRecords and as the low part of the record's identifier. A new fault needs its record at the
// same position in the table. Adding it just before kCount keeps the identifiers of the existing
// faults; inserting it earlier shifts every later one.
enum class NtfsFault : uint32_t {
    kOnlyNonResidentHasRunlist,
    kInvalidReqBlocksIndex,
    kAddEmptyRun,
    kInvalidStoredRunlistAdd,
    kRunlistAlreadySorting,
    kRunlistNotSorting,
    kReadNonInitializedRecord,
    kBaseRecordOfUnusedRecord,
    kAtributesOfUnusedRecord,
    kInvalidFindAttrType,
    kSaveInvalidRecord,
    kSaveExpandedRecord,
    kInvalidEnumAttrsType,
    kListRunlistCorrupted,
    kZeroCountInLoadBitmapRunlist,
    kInvalidSectorSize,
    kInvalidPartitionInformation,
    kBackupBootNotMarked,
    kReqBlocksMiscalculated,
    kNonZeroVcnInGetCompressionUnit,
    kNotFileNameAttribute,
    kNotDataAttribute,
    kNotIndexRoot,
    kFreeBlockInRemap,
    kInvalidBlockInRemap,
    kInvalidBlockAfterRemap1,
    kInvalidBlockAfterRemap2,
    kUpdateUnusedRecord,
    kRemapIncorrect,
    kIndexAllocationCorrupted,
    kInvalidIndexAllocationSize,
    kInvalidIndexBitmapSize,
    kIndexBitmapCorrupted,
    kIndexCorrupted1,
    kIndexCorrupted2,
    kIndexCorrupted3,
    kIndexCorrupted4,
    kIndexCorrupted5,
    kAttributeListLost,
    kRecord15Free,
    kStrangeMftData,
    kSplitMftDataFailed,
    kListRunlistOverflowed,
    kNothingToSplit,
    kInvalidAttrlistPatch,
    kHugeAttributeList,
    kStandardRecordIsExtension,
    kInitExpandableRecord,
    kRecordNotInitialized,
    kIntersectionMiscalculated,
    kInvalidRecordInFileFirstBlock,
    kInvalidRecordInGetFileNameStream,
    kZeroSizeNonResident,
    kRootDirectoryOverflowed,
    // Not a fault but the number of faults, 54 here. It must stay last for the size check of the
    // table to mean anything.
    kCount
};

// The noreturn promise lets a function that returns a value end a branch with this call, as the
// default case of FileFirstBlock does.
[[noreturn]] void RaiseNtfsFault(NtfsFault fault);

// The user-facing failures the NTFS parts raise.
[[noreturn]] void RaiseFileRecordCorrupted();
[[noreturn]] void RaiseInvalidFileReference();
// FileRecord::FindListed raises this when a list entry carries the end marker as its type.
[[noreturn]] void RaiseAttributeListCorrupted();
[[noreturn]] void RaiseRunlistCorrupted();
[[noreturn]] void RaiseIndexCorrupted();
[[noreturn]] void RaiseMftBitmapCorrupted();
[[noreturn]] void RaiseBlockBitmapCorrupted();

}  // namespace resizer
