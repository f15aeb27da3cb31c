// The internal errors (code 0x70001) of the FAT processors: broken invariants of their callers
// or of the processors' own model, each with its own record.
#pragma once

#include <cstdint>

namespace resizer {

// Values run from 0 without gaps, because they index the record table and form the low bits of the
// error number. Inserting or moving an enumerator renumbers the ones after it, and with them their
// error numbers. A new fault goes in just before kCount, with its record at the same place in the
// table.
enum class FatFault : uint32_t {
    kInvalidClusterSize,
    kUnknownOsFat16,
    kUnknownOsFat32,
    kInvalidSectorSize,
    kInvalidPartitionInformation,
    kInvalidFat16PartitionInformation,
    kSetInEmptyCompactArray,
    kGetFromEmptyCompactArray,
    kCompactIndexToSet,
    kCompactIndexToGet,
    kZeroSizeInStoreFileSize,
    kRootNotSpecialRead,
    kRootNotSpecialWrite,
    kNotEnoughSpaceForLabel,
    kNotEnoughSpaceToConvert,
    kNonDirectoryAsDirectory,
    kDirectoryBecameCorrupted,
    kInvalidBlockMapValue,
    kInvalidFat16ClusterValue,
    kInvalidFat32ClusterValue,
    kUnableToInvertFat,
    kNonFirstBlockInGetFirstBlockIndex,
    kNextOfNonFirstBlock,
    kCantGetNextBlock1,
    kCantGetNextBlock2,
    kCopingNotStarted,
    kCopingNotRestarted,
    kInvalidBlockNumberInGetBlocks1,
    kInvalidBlockNumberInGetBlocks2,
    kExactBlockCantBeFree,
    kExactBlockShouldBeFirst,
    kBlockNumberLessThanOffset,
    kInvalidDirectoryChain,
    kNotEnoughSpaceToReadDirectory,
    kInvalidBlockToRead,
    kInvalidBlockToWrite,
    kInvalidDestDrive,
    kTooManyExactBlocks,
    kNoRootBlock,
    kNotEnoughBlocksOnDestination,
    kTooManyRootBlocks,
    kUnexpectedFreeBlock,
    kUsedCountIncorrect,
    kDummyReadSuperblock,
    kDummyReadControlStructures,
    kDummyCalculateParameters,
    kDummyResize,
    kDummyFormat,
    kDummyGetBitmap,
    kCopingNotStartedDuringMerge,
    kCopingNotRestartedDuringMerge,
    kSourceSectorUndefined,
    kInvalidCountInAdapter,
    kOffsetNotZero,
    kNoSpaceInMergedDirectory,
    kNoSpaceInRootDirectory,
    // The number of faults, not a fault itself: it has no record and must not be raised.
    kCount,
};

// Since this never returns, a caller with a result to give needs no return statement after the
// call.
[[noreturn]] void RaiseFatFault(FatFault fault);

}  // namespace resizer
