// The internal errors (code 0x70001) of the ext2 processors: broken invariants of their callers
// or of their own computations, never outside data (which gets the user-facing records).
#pragma once

namespace resizer::ext2fs {

[[noreturn]] void RaiseInvalidJournalInode();
[[noreturn]] void RaiseJournalOffsetTooLarge();
[[noreturn]] void RaiseTooManyIndirectBlocks();
[[noreturn]] void RaiseJournalListNotInitialized();
[[noreturn]] void RaiseInvalidInodeToProcess();
[[noreturn]] void RaiseNewGroupCountFailed();
[[noreturn]] void RaiseRestoreFailed();
[[noreturn]] void RaiseParametersIncorrect();
[[noreturn]] void RaiseInvalidDestinationOptions();
[[noreturn]] void RaiseNoSpaceForJournal();
[[noreturn]] void RaiseTooManyJournalIndirect();
[[noreturn]] void RaiseJournalSizeMiscalculated();
// The broken invariants of a relocation.
enum class RelocationFault {
    kInvalidBlock,
    kFreeBlock,
    kInvalidBlockAfterRemap,
    kInvalidInodeSrc2Int,
    kFreeInodeSrc2Int,
    kInvalidInodeInt2Src,
    kInvalidCalculatedInode,
    kNotDestDataBlock,
    kInvalidInodeDestUsed,
    kDirectoryCorrupted,
    kS1FindFailed,
    kS3FindFailed,
    kS4FindFailed,
    kInvalidJournalBlock,
    kJournalSuperblockCorrupted,
};
[[noreturn]] void RaiseRelocation(RelocationFault fault);
// The failures of WalkInodeBlocks, raised as FreeInodeBlocksError.
[[noreturn]] void RaiseInvalidBlock(int which);
[[noreturn]] void RaiseBlockCountMismatch();

}  // namespace resizer::ext2fs
