/*
 * Holds the records of the ext2 code's internal errors and the functions that raise them. The
 * records are private and built at compile time, so a caller picks an error by calling a function,
 * or by passing a fault or case number, and control doesn't come back from it. Most functions hand
 * their record to Raise, while the two for walking an inode's blocks throw FreeInodeBlocksError,
 * which lets a caller catch those failures by type.
 */
#include "resizer/ext2fs/ext2fs_errors.h"

#include "resizer/base/error.h"
#include "resizer/ext2fs/ext2fs_processor.h"

namespace resizer::ext2fs {
namespace {

// The low byte is zero, which leaves room for the number of the error: ORed with 0x0D the tag ends
// in 0E0D. A new error needs a number of its own, or two would carry the same tag.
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
constinit ErrorRecord kInvalidDestinationOptions = MakeRecord(
    kInternalErrorCode, kTag | 0x0F, "Internal error: invalid options for destination fs");
constinit ErrorRecord kNoSpaceForJournal =
    MakeRecord(kInternalErrorCode, kTag | 0x10, "Internal error: not enough space for journal");
constinit ErrorRecord kTooManyJournalIndirect = MakeRecord(
    kInternalErrorCode, kTag | 0x11, "Internal error: too many indirect blocks for journal");
constinit ErrorRecord kJournalSizeMiscalculated = MakeRecord(
    kInternalErrorCode, kTag | 0x12, "Internal error: total journal size is miscalculated");

// Indexed by RelocationFault, so the order here must be that of the enumerators. The tags are no
// guide to the index, as they skip 0x2D: kInvalidJournalBlock has the value 13 and the tag 0x2E.
constinit ErrorRecord kRelocationRecords[] = {
    MakeRecord(kInternalErrorCode, kTag | 0x20,
               "Internal error: invalid block in Ext2fsProcessor::RemapBlock"),
    MakeRecord(kInternalErrorCode, kTag | 0x21,
               "Internal error: free block in Ext2fsProcessor::RemapBlock"),
    MakeRecord(kInternalErrorCode, kTag | 0x22, "Internal error: invalid block after remap"),
    MakeRecord(kInternalErrorCode, kTag | 0x23, "Internal error: invalid inode in InodeSrc2Int"),
    MakeRecord(kInternalErrorCode, kTag | 0x24, "Internal error: free inode in InodeSrc2Int"),
    MakeRecord(kInternalErrorCode, kTag | 0x25, "Internal error: invalid inode in InodeInt2Src"),
    MakeRecord(kInternalErrorCode, kTag | 0x26,
               "Internal error: invalid calculated inode in RemapInode"),
    MakeRecord(kInternalErrorCode, kTag | 0x27,
               "Internal error: specified block is not dest data block"),
    MakeRecord(kInternalErrorCode, kTag | 0x28, "Internal error: invalid inode in DestInodeIsUsed"),
    MakeRecord(kInternalErrorCode, kTag | 0x29, "Internal error: EXT2 directory became corrupted"),
    MakeRecord(kInternalErrorCode, kTag | 0x2A, "Internal error: DI.Find() failed #1"),
    MakeRecord(kInternalErrorCode, kTag | 0x2B, "Internal error: DI.Find() failed #2"),
    MakeRecord(kInternalErrorCode, kTag | 0x2C, "Internal error: DU.Find() failed"),
    MakeRecord(kInternalErrorCode, kTag | 0x2E, "Internal error: invalid block journal"),
    MakeRecord(kInternalErrorCode, kTag | 0x2F, "Internal error: journal superblock got corrupted"),
};

}  // namespace

void RaiseRelocation(RelocationFault fault) {
    // A fault of value 7, kNotDestDataBlock, takes the record tagged 0x27. An enumerator added
    // without a record would index past the table.
    Raise(kRelocationRecords[static_cast<int>(fault)]);
}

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
void RaiseInvalidDestinationOptions() {
    Raise(kInvalidDestinationOptions);
}
// Raised while Format hands out journal blocks: past the last group, or in a group whose
// descriptor counts no free block.
void RaiseNoSpaceForJournal() {
    Raise(kNoSpaceForJournal);
}
void RaiseTooManyJournalIndirect() {
    Raise(kTooManyJournalIndirect);
}
// Raised before the first write of a new journal, when its data and indirect blocks don't add up
// to the planned total or the list holds fewer blocks than that.
void RaiseJournalSizeMiscalculated() {
    Raise(kJournalSizeMiscalculated);
}

// Values other than 1, 2 and 4 take the record of case 5, so 3 is reported as 5 too. The default
// branch throws as well, which keeps the function from returning, as its declaration promises.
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
