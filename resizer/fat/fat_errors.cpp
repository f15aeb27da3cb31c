/*
 * Turns a FAT fault into a raised internal error through one table built at compile time. A
 * fault's enumerator value does two jobs: it is OR-ed into the 64-bit number of its record, and it
 * is the index by which RaiseFatFault finds that record. The table therefore has to list its
 * records in the order of the enumerators. A static_assert ties the length of the table to kCount,
 * but the order is kept by hand. The records share one error code and differ in number and text.
 */
#include "resizer/fat/fat_errors.h"

#include "resizer/base/error.h"

namespace resizer {
namespace {

// The low 16 bits are zero and belong to the fault's value, so OR-ing a value below 0x10000
// changes nothing in the upper 48 bits. A fault that needed more bits would merge with the base,
// and two faults could then get the same number.
constexpr uint64_t kFat = 0x82DB9339B7FA0000ull;

// Being constexpr, this lets the whole table be a constant expression, which constinit below
// demands. For example, kUnableToInvertFat has the value 20, or 0x14, so its record gets the
// number 0x82DB9339B7FA0014.
constexpr ErrorRecord Record(FatFault fault, const char* text) {
    // The cast is needed because a scoped enumeration does not convert to an integer by itself,
    // and it widens the value to 64 bits before the OR.
    return MakeRecord(kInternalErrorCode, kFat | static_cast<uint64_t>(fault), text);
}

// The position of a record must equal the value of its fault: kInvalidClusterSize is 0 and comes
// first, kNoSpaceInRootDirectory is 55 and comes last. A record placed out of order would still
// compile, yet faults would be raised with the text and number of a neighbour. constinit makes the
// build fail if an initializer needs code at start-up, so the table is ready even for faults
// raised while other globals are being constructed. It does not make the records const.
constinit ErrorRecord kRecords[] = {
    Record(FatFault::kInvalidClusterSize, "Internal error: invalid cluster size"),
    Record(FatFault::kUnknownOsFat16, "Internal error: unknown OS for FAT16"),
    Record(FatFault::kUnknownOsFat32, "Internal error: unknown OS for FAT32"),
    Record(FatFault::kInvalidSectorSize, "Internal error: invalid FAT sector size"),
    Record(FatFault::kInvalidPartitionInformation,
           "Internal error: invalid FAT partition information"),
    Record(FatFault::kInvalidFat16PartitionInformation,
           "Internal error: invalid FAT16 partition information"),
    Record(FatFault::kSetInEmptyCompactArray,
           "Internal error: attempt to set element in empty compact array"),
    Record(FatFault::kGetFromEmptyCompactArray,
           "Internal error: attempt to get element from empty compact array"),
    Record(FatFault::kCompactIndexToSet, "Internal error: invalid compact array index to set"),
    Record(FatFault::kCompactIndexToGet, "Internal error: invalid compact array index to get"),
    Record(FatFault::kZeroSizeInStoreFileSize, "Internal error: zero size in StoreFileSize"),
    Record(FatFault::kRootNotSpecialRead, "Internal error: root directory is not special (read)"),
    Record(FatFault::kRootNotSpecialWrite, "Internal error: root directory is not special (write)"),
    Record(FatFault::kNotEnoughSpaceForLabel,
           "Internal error: not enough space to place volume label"),
    Record(FatFault::kNotEnoughSpaceToConvert,
           "Internal error: not enough space to convert directory"),
    Record(FatFault::kNonDirectoryAsDirectory,
           "Internal error: attempt to copy non-directory as directory"),
    Record(FatFault::kDirectoryBecameCorrupted, "Internal error: FAT directory became corrupted"),
    Record(FatFault::kInvalidBlockMapValue, "Internal error: invalid value in block map"),
    Record(FatFault::kInvalidFat16ClusterValue,
           "Internal error: invalid internal FAT16 cluster value"),
    Record(FatFault::kInvalidFat32ClusterValue,
           "Internal error: invalid internal FAT32 cluster value"),
    Record(FatFault::kUnableToInvertFat, "Internal error: unable to invert FAT"),
    Record(FatFault::kNonFirstBlockInGetFirstBlockIndex,
           "Internal error: non-first block in GetFirstBlockIndex"),
    Record(FatFault::kNextOfNonFirstBlock,
           "Internal error: attempt to get next of non-first block"),
    Record(FatFault::kCantGetNextBlock1, "Internal error: can't get next block #1"),
    Record(FatFault::kCantGetNextBlock2, "Internal error: can't get next block #2"),
    Record(FatFault::kCopingNotStarted, "Internal error: coping not started during resize"),
    Record(FatFault::kCopingNotRestarted, "Internal error: coping not restarted during resize"),
    Record(FatFault::kInvalidBlockNumberInGetBlocks1,
           "Internal error: invalid block number in GetBlocks #1"),
    Record(FatFault::kInvalidBlockNumberInGetBlocks2,
           "Internal error: invalid block number in GetBlocks #2"),
    Record(FatFault::kExactBlockCantBeFree, "Internal error: exact block can't be free"),
    Record(FatFault::kExactBlockShouldBeFirst, "Internal error: exact block should be first"),
    Record(FatFault::kBlockNumberLessThanOffset,
           "Internal error: block number is less then offset"),
    Record(FatFault::kInvalidDirectoryChain, "Internal error: invalid directory FAT chain"),
    Record(FatFault::kNotEnoughSpaceToReadDirectory,
           "Internal error: not enough space to read directory"),
    Record(FatFault::kInvalidBlockToRead, "Internal error: invalid number of block to be read"),
    Record(FatFault::kInvalidBlockToWrite, "Internal error: invalid number of block to be written"),
    Record(FatFault::kInvalidDestDrive, "Internal error: invalid dest drive in StartCoping"),
    Record(FatFault::kTooManyExactBlocks, "Internal error: too many exact mapped blocks"),
    Record(FatFault::kNoRootBlock, "Internal error: no root block"),
    Record(FatFault::kNotEnoughBlocksOnDestination,
           "Internal error: not enough blocks on destination"),
    Record(FatFault::kTooManyRootBlocks, "Internal error: too many root blocks"),
    Record(FatFault::kUnexpectedFreeBlock, "Internal error: unexpected free block"),
    Record(FatFault::kUsedCountIncorrect,
           "Internal error: used block count precalculated incorrectly"),
    Record(FatFault::kDummyReadSuperblock,
           "Internal error: FATSourceProcessorEx::ReadSuperblock is dummy"),
    Record(FatFault::kDummyReadControlStructures,
           "Internal error: FATSourceProcessorEx::ReadControlStructures is dummy"),
    Record(FatFault::kDummyCalculateParameters,
           "Internal error: FATSourceProcessorEx::CalculateParameters is dummy"),
    Record(FatFault::kDummyResize, "Internal error: FATSourceProcessorEx::Resize is dummy"),
    Record(FatFault::kDummyFormat, "Internal error: FATSourceProcessorEx::Format is dummy"),
    Record(FatFault::kDummyGetBitmap, "Internal error: FATSourceProcessorEx::GetBitmap is dummy"),
    Record(FatFault::kCopingNotStartedDuringMerge,
           "Internal error: coping not started during merge"),
    Record(FatFault::kCopingNotRestartedDuringMerge,
           "Internal error: coping not restarted during merge"),
    Record(FatFault::kSourceSectorUndefined, "Internal error: source sector is undefined"),
    Record(FatFault::kInvalidCountInAdapter,
           "Internal error: invalid count in FATAdapterProcessor::ReadBlocks"),
    Record(FatFault::kOffsetNotZero, "Internal error: offset is not zero"),
    Record(FatFault::kNoSpaceInMergedDirectory, "Internal error: no space in merged directory"),
    Record(FatFault::kNoSpaceInRootDirectory, "Internal error: no space in root directory"),
};
// A fault added to the enumeration without a record, or a record without a fault, stops the build
// here; today both sides are 56. Two swapped records keep the count and pass.
static_assert(sizeof kRecords / sizeof kRecords[0] == static_cast<size_t>(FatFault::kCount));

}  // namespace

// The fault must be a real one, below kCount: its value becomes the index with no range check.
// Raise does not come back, which is what lets this function keep its noreturn promise.
void RaiseFatFault(FatFault fault) {
    Raise(kRecords[static_cast<uint32_t>(fault)]);
}

}  // namespace resizer
