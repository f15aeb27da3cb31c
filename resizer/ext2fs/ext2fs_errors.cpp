#include "resizer/ext2fs/ext2fs_errors.h"

#include "resizer/error.h"
#include "resizer/ext2fs/ext2fs_processor.h"

namespace resizer::ext2fs {
namespace {

constexpr uint64_t kTag = 0x82DB9339B70D0E00ull;

constinit ErrorRecord kInvalidJournalInode =
    MakeRecord(kInternalErrorCode, kTag | 0x01, "Internal error: invalid journal inode");
constinit ErrorRecord kJournalOffsetTooLarge = MakeRecord(
    kInternalErrorCode, kTag | 0x02, "Internal error: journal block offset larger then supported");
constinit ErrorRecord kTooManyIndirect =
    MakeRecord(kInternalErrorCode, kTag | 0x03, "Internal error: too many indirect blocks");
constinit ErrorRecord kJournalListNotInitialized = MakeRecord(
    kInternalErrorCode, kTag | 0x04, "Internal error: journal block list is not initialized");
constinit ErrorRecord kInvalidInodeToProcess = MakeRecord(
    kInternalErrorCode, kTag | 0x05, "Internal error: invalid number of inode to be processed");
constinit ErrorRecord kNewGroupCountFailed =
    MakeRecord(kInternalErrorCode, kTag | 0x06,
               "Internal error: DoCalculateParameters failed for new group count");
constinit ErrorRecord kRestoreFailed = MakeRecord(
    kInternalErrorCode, kTag | 0x07, "Internal error: DoCalculateParameters failed after restore");
constinit ErrorRecord kParametersIncorrect =
    MakeRecord(kInternalErrorCode, kTag | 0x08,
               "Internal error: ext2fs parameters are incorrectly calculated");
constinit ErrorRecord kInvalidBlock1 =
    MakeRecord(kInternalErrorCode, kTag | 0x09, "Internal error: invalid block (case 1)");
constinit ErrorRecord kInvalidBlock2 =
    MakeRecord(kInternalErrorCode, kTag | 0x0A, "Internal error: invalid block (case 2)");
constinit ErrorRecord kInvalidBlock4 =
    MakeRecord(kInternalErrorCode, kTag | 0x0B, "Internal error: invalid block (case 4)");
constinit ErrorRecord kInvalidBlock5 =
    MakeRecord(kInternalErrorCode, kTag | 0x0C, "Internal error: invalid block (case 5)");
constinit ErrorRecord kBlockCountMismatch =
    MakeRecord(kInternalErrorCode, kTag | 0x0D, "Internal error: block count does not match");
constinit ErrorRecord kCopyNotAvailable =
    MakeRecord(kInternalErrorCode, kTag | 0x0E, "Internal error: ext2 copy is not available");
constinit ErrorRecord kFormatNotAvailable =
    MakeRecord(kInternalErrorCode, kTag | 0x0F, "Internal error: ext2 format is not available");

}  // namespace

void RaiseInvalidJournalInode() {
    Raise(kInvalidJournalInode);
}
void RaiseJournalOffsetTooLarge() {
    Raise(kJournalOffsetTooLarge);
}
void RaiseTooManyIndirectBlocks() {
    Raise(kTooManyIndirect);
}
void RaiseJournalListNotInitialized() {
    Raise(kJournalListNotInitialized);
}
void RaiseInvalidInodeToProcess() {
    Raise(kInvalidInodeToProcess);
}
void RaiseNewGroupCountFailed() {
    Raise(kNewGroupCountFailed);
}
void RaiseRestoreFailed() {
    Raise(kRestoreFailed);
}
void RaiseParametersIncorrect() {
    Raise(kParametersIncorrect);
}
void RaiseCopyNotAvailable() {
    Raise(kCopyNotAvailable);
}
void RaiseFormatNotAvailable() {
    Raise(kFormatNotAvailable);
}

void RaiseInvalidBlock(int which) {
    switch (which) {
        case 1:
            throw FreeInodeBlocksError(kInvalidBlock1);
        case 2:
            throw FreeInodeBlocksError(kInvalidBlock2);
        case 4:
            throw FreeInodeBlocksError(kInvalidBlock4);
        default:
            throw FreeInodeBlocksError(kInvalidBlock5);
    }
}

void RaiseBlockCountMismatch() {
    throw FreeInodeBlocksError(kBlockCountMismatch);
}

}  // namespace resizer::ext2fs
