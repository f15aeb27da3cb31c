/*
 * Turns a named failure of the NTFS code into a raised error record. RaiseNtfsFault uses the
 * number of the fault as an index into a table of ready-made records and passes the entry it finds
 * to Raise, so the table must keep the order of the enum. The functions without an argument bypass
 * the table: each one raises a single fixed record that is shared with the rest of the resizer.
 * None of them returns, so a caller's path ends at the call.
 */
#include "resizer/ntfs/ntfs_errors.h"

namespace resizer {
namespace {

// The low 16 bits are zero, which leaves room for the fault number. With 54 faults, OR-ing a
// number in cannot touch the upper bits and gives each record an identifier of its own.
constexpr uint64_t kNtfs = 0x82DB9339B7A70000ull;

// Joins the common code, the identifier and the text at compile time. For kAddEmptyRun, whose
// value is 2, the identifier becomes 0x82DB9339B7A70002.
constexpr ErrorRecord Record(NtfsFault fault, const char* text) {
    return MakeRecord(kInternalErrorCode, kNtfs | static_cast<uint64_t>(fault), text);
}

// The position in this array is the lookup key, so the entries stand in the same order as the
// enumerators. The constinit keyword makes the compiler reject any entry that is not a constant
// expression, and the table is therefore filled before dynamic initializers run and can serve a
// failure raised that early. The array is not const, so its entries stay writable.
constinit ErrorRecord kRecords[] = {
    Record(NtfsFault::kOnlyNonResidentHasRunlist,
           "Internal error: only non-resident attribute has runlist"),
    Record(NtfsFault::kInvalidReqBlocksIndex,
           "Internal error: invalid index CountingRunlist::ReqBlocks"),
    Record(NtfsFault::kAddEmptyRun, "Internal error: attempt to add empty run"),
    Record(NtfsFault::kInvalidStoredRunlistAdd,
           "Internal error: invalid call of StoredRunlist::Add"),
    Record(NtfsFault::kRunlistAlreadySorting, "Internal error: runlist is already sorting"),
    Record(NtfsFault::kRunlistNotSorting, "Internal error: runlist is not sorting yet"),
    Record(NtfsFault::kReadNonInitializedRecord,
           "Internal error: attempt to read non-initialized file record"),
    Record(NtfsFault::kBaseRecordOfUnusedRecord,
           "Internal error: FileRecord::BaseRecord called for unused record"),
    Record(NtfsFault::kAtributesOfUnusedRecord,
           "Internal error: FileRecord::Atributes called for unused record"),
    Record(NtfsFault::kInvalidFindAttrType,
           "Internal error: invalid attribute type in FileRecord::FindAttr"),
    Record(NtfsFault::kSaveInvalidRecord, "Internal error: attempt to save invalid record"),
    Record(NtfsFault::kSaveExpandedRecord, "Internal error: attempt to save expanded record"),
    Record(NtfsFault::kInvalidEnumAttrsType, "Internal error: invalid attribute type in EnumAttrs"),
    Record(NtfsFault::kListRunlistCorrupted, "Internal error: attribute list runlist corrupted"),
    Record(NtfsFault::kZeroCountInLoadBitmapRunlist,
           "Internal error: zero count in LoadBitmapRunlist"),
    Record(NtfsFault::kInvalidSectorSize, "Internal error: invalid NTFS sector size"),
    Record(NtfsFault::kInvalidPartitionInformation,
           "Internal error: invalid NTFS partition information"),
    Record(NtfsFault::kBackupBootNotMarked,
           "Internal error: backup boot sector is not marked as used"),
    Record(NtfsFault::kReqBlocksMiscalculated, "Internal error: ReqBlocks miscalculated"),
    Record(NtfsFault::kNonZeroVcnInGetCompressionUnit,
           "Internal error: non-zero vcn in GetCompressionUnit"),
    Record(NtfsFault::kNotFileNameAttribute, "Internal error: not filename attribute"),
    Record(NtfsFault::kNotDataAttribute, "Internal error: not data attribute"),
    Record(NtfsFault::kNotIndexRoot, "Internal error: not index root"),
    Record(NtfsFault::kFreeBlockInRemap, "Internal error: free block in NTFSProcessor::RemapBlock"),
    Record(NtfsFault::kInvalidBlockInRemap,
           "Internal error: invalid block in NTFSProcessor::RemapBlock"),
    Record(NtfsFault::kInvalidBlockAfterRemap1, "Internal error: invalid block after remap #1"),
    Record(NtfsFault::kInvalidBlockAfterRemap2, "Internal error: invalid block after remap #2"),
    Record(NtfsFault::kUpdateUnusedRecord, "Internal error: attempt to update unused FILE record"),
    Record(NtfsFault::kRemapIncorrect, "Internal error: NTFS block remap function is incorrect"),
    Record(NtfsFault::kIndexAllocationCorrupted, "Internal error: index allocation corrupted"),
    Record(NtfsFault::kInvalidIndexAllocationSize, "Internal error: invalid index allocation size"),
    Record(NtfsFault::kInvalidIndexBitmapSize, "Internal error: invalid index bitmap size"),
    Record(NtfsFault::kIndexBitmapCorrupted, "Internal error: index bitmap corrupted"),
    Record(NtfsFault::kIndexCorrupted1, "Internal error: index corrupted #1"),
    Record(NtfsFault::kIndexCorrupted2, "Internal error: index corrupted #2"),
    Record(NtfsFault::kIndexCorrupted3, "Internal error: index corrupted #3"),
    Record(NtfsFault::kIndexCorrupted4, "Internal error: index corrupted #4"),
    Record(NtfsFault::kIndexCorrupted5, "Internal error: index corrupted #5"),
    Record(NtfsFault::kAttributeListLost, "Internal error: attribute list lost after update"),
    Record(NtfsFault::kRecord15Free, "Internal error: record 15 is free"),
    Record(NtfsFault::kStrangeMftData, "Internal error: strange MFT data attribute"),
    Record(NtfsFault::kSplitMftDataFailed, "Internal error: failed to split mft data"),
    Record(NtfsFault::kListRunlistOverflowed, "Internal error: attribute list runlist overflowed"),
    Record(NtfsFault::kNothingToSplit, "Internal error: nothing to split"),
    Record(NtfsFault::kInvalidAttrlistPatch,
           "Internal error: invalid parameters in MakeAttrlistPatch"),
    Record(NtfsFault::kHugeAttributeList, "Internal error: huge attribute list found"),
    Record(NtfsFault::kStandardRecordIsExtension,
           "Internal error: standard record is extension record"),
    Record(NtfsFault::kInitExpandableRecord, "Internal error: init called for expandable record"),
    Record(NtfsFault::kRecordNotInitialized, "Internal error: record not initialized"),
    Record(NtfsFault::kIntersectionMiscalculated, "Internal error: intersection miscalculated"),
    Record(NtfsFault::kInvalidRecordInFileFirstBlock,
           "Internal error: invalid FILE record number in FileFirstBlock"),
    Record(NtfsFault::kInvalidRecordInGetFileNameStream,
           "Internal error: invalid FILE record number in GetFileNameStream"),
    Record(NtfsFault::kZeroSizeNonResident,
           "Internal error: non-resident attribute can't have zero size"),
    Record(NtfsFault::kRootDirectoryOverflowed, "Internal error: root directory overflowed"),
};
// Catches a fault added to the enum without a record, or the reverse. It compares only the counts,
// 54 on both sides: two swapped entries would still compile and then report each other's text, so
// the order has to be checked by eye.
static_assert(sizeof kRecords / sizeof kRecords[0] == static_cast<size_t>(NtfsFault::kCount));

}  // namespace

// The index is not range-checked. The argument has to be a real fault from 0 to 53, because kCount
// is already one past the last entry.
void RaiseNtfsFault(NtfsFault fault) {
    Raise(kRecords[static_cast<uint32_t>(fault)]);
}

// FileRecord::Read raises this for a damaged header, attribute walk or, in a record in use, update
// sequence. It blames the volume's data, whereas the table's records report a broken assumption of
// the program.
void RaiseFileRecordCorrupted() {
    Raise(kFileRecordCorruptedRecord);
}
// Raised by FileRecord::CheckReference when a reference and the loaded record disagree in number,
// sequence or use.
void RaiseInvalidFileReference() {
    Raise(kInvalidFileReferenceRecord);
}
void RaiseAttributeListCorrupted() {
    Raise(kAttributeListCorruptedRecord);
}
void RaiseRunlistCorrupted() {
    Raise(kRunlistCorruptedRecord);
}
void RaiseIndexCorrupted() {
    Raise(kIndexCorruptedRecord);
}
void RaiseMftBitmapCorrupted() {
    Raise(kMftBitmapCorruptedRecord);
}
void RaiseBlockBitmapCorrupted() {
    Raise(kBlockBitmapCorruptedRecord);
}

}  // namespace resizer
