/*
 * Ties each broken invariant of the ReiserFS copy to a constant record and gives it one function
 * that raises it. Two conditions, impossible fitting and a corrupt node, are thrown as classes of
 * their own, so a handler can pick them out by type; the others hand their record to Raise.
 * Control does not come back from these functions, so a caller needs no code after the call.
 */
#include "resizer/reiserfs/reiserfs_errors.h"

#include "resizer/base/error.h"
#include "resizer/reiserfs/reiserfs_processor.h"

namespace resizer {

CorruptNodeError::CorruptNodeError() noexcept : Error(kNodeCorruptedRecord) {}

namespace reiserfs {
namespace {

// The low byte is zero and takes the number of the error: 0x0800 | 0x03 ends in 0x0803. A new
// record needs a number not yet used here.
constexpr uint64_t kTag = 0x82DB9339B70D0800ull;

constinit ErrorRecord kNotAllBlocksProcessed =
    MakeRecord(kInternalErrorCode, kTag | 0x01, "Internal error: not all blocks are processed");
constinit ErrorRecord kFittingImpossible =
    MakeRecord(kInternalErrorCode, kTag | 0x02, "Internal error: fitting is impossible");
constinit ErrorRecord kInvalidSafeShrinkBlocks = MakeRecord(
    kInternalErrorCode, kTag | 0x03, "Internal error: invalid value of SafeShrinkBlocks");
constinit ErrorRecord kInvalidBlockInBlockIsCopied =
    MakeRecord(kInternalErrorCode, kTag | 0x04, "Internal error: invalid block in BlockIsCopied");
constinit ErrorRecord kFreeBlockInBlockIsCopied =
    MakeRecord(kInternalErrorCode, kTag | 0x05, "Internal error: free block in BlockIsCopied");
constinit ErrorRecord kInvalidBlockInRemap =
    MakeRecord(kInternalErrorCode, kTag | 0x06,
               "Internal error: invalid block in ReiserFSProcessor::RemapBlock");
constinit ErrorRecord kFreeBlockInRemap = MakeRecord(
    kInternalErrorCode, kTag | 0x07, "Internal error: free block in ReiserFSProcessor::RemapBlock");
constinit ErrorRecord kRemapIncorrect = MakeRecord(
    kInternalErrorCode, kTag | 0x08, "Internal error: ReiserFS block remap function is incorrect");

}  // namespace

void RaiseNotAllBlocksProcessed() {
    Raise(kNotAllBlocksProcessed);
}
FittingImpossible::FittingImpossible() noexcept : Error(kFittingImpossible) {}

// Throws the derived type itself, so that a catch of FittingImpossible takes this condition and
// lets other errors pass.
void RaiseFittingImpossible() {
    throw FittingImpossible();
}
void RaiseInvalidSafeShrinkBlocks() {
    Raise(kInvalidSafeShrinkBlocks);
}
void RaiseInvalidBlockInBlockIsCopied() {
    Raise(kInvalidBlockInBlockIsCopied);
}
void RaiseFreeBlockInBlockIsCopied() {
    Raise(kFreeBlockInBlockIsCopied);
}
void RaiseInvalidBlockInRemap() {
    Raise(kInvalidBlockInRemap);
}
void RaiseFreeBlockInRemap() {
    Raise(kFreeBlockInRemap);
}
void RaiseRemapIncorrect() {
    Raise(kRemapIncorrect);
}
void RaiseBitmapCorrupted() {
    Raise(kBlockBitmapCorruptedRecord);
}
void RaiseNodeCorrupted() {
    throw CorruptNodeError();
}

}  // namespace reiserfs
}  // namespace resizer
