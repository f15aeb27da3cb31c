/*
 * Turns the static records into exceptions and supplies the operations through which the common
 * error layer reads them. A raise function picks a record and, where handlers need to tell the
 * failure apart by type, a class of its own; the exception then points at the record's header.
 * Reading goes the other way: the common layer calls through kRecordOps, and TextOf gets from the
 * header back to the full record to reach its text.
 */
#include "resizer/base/error.h"

#include <cstdlib>
#include <cstring>

namespace resizer {
namespace {

// Works because header is the first member of ErrorRecord, so both share one address. Only records
// laid out as the resizer's ErrorRecord may come here.
const ErrorRecord& Of(const Common::ErrorRecord* record) {
    return *reinterpret_cast<const ErrorRecord*>(record);
}

// One code unit per byte of the 8-bit text.
void TextOf(const Common::ErrorRecord* record, UString& out) {
    out.clear();
    for (const char* p = Of(record).text; p != nullptr && *p != 0; ++p) {
        // Going through uint8_t keeps bytes above 0x7F positive: 0xE9 becomes 0x00E9, not 0xFFE9
        // where char is signed.
        out.push_back(static_cast<char16_t>(static_cast<uint8_t>(*p)));
    }
}

uint64_t NoNumber(const Common::ErrorRecord*, const char*) {
    return 0;
}
const char* NoText(const Common::ErrorRecord*, const char*) {
    return nullptr;
}
const char16_t* NoWideText(const Common::ErrorRecord*, const char*) {
    return nullptr;
}
// An empty string rather than null, so the field names can be read as text without a check.
const char* NoNames(const Common::ErrorRecord*) {
    return "";
}

}  // namespace

// The entries are positional and must keep the order of the members of ErrorRecordOps. The extern
// declaration in the header gives this const table its external linkage.
const Common::ErrorRecordOps kRecordOps = {
    Common::FreeRecordMemory, Common::CloneBySize, TextOf, NoNumber, NoText, NoWideText, NoNames};

Error::Error(ErrorRecord& record, const Common::Error& cause) noexcept
    : Common::Error(&record.header) {
    // The cause goes onto a clone, not onto the shared static record; otherwise every later error
    // of that record would carry it.
    SetCause(cause);
}

NotEnoughMemory::NotEnoughMemory() noexcept : Error(kNotEnoughMemoryRecord) {}
InvalidFileSystem::InvalidFileSystem() noexcept : Error(kInvalidFormatRecord) {}
UnfinishedTransactions::UnfinishedTransactions() noexcept : Error(kUnfinishedTransactionsRecord) {}

void Raise(ErrorRecord& record) {
    // Throws exactly Error, whatever the record: a handler for NotEnoughMemory does not catch
    // Raise(kNotEnoughMemoryRecord), hence the functions below that throw their own class.
    throw Error(record);
}
void RaiseWithCause(ErrorRecord& record, const Common::Error& cause) {
    throw Error(record, cause);
}

void RaiseNotEnoughMemory() {
    throw NotEnoughMemory();
}
void RaiseReadError(const Common::Error& cause) {
    RaiseWithCause(kReadErrorRecord, cause);
}
void RaiseWriteError(const Common::Error& cause) {
    RaiseWithCause(kWriteErrorRecord, cause);
}
void RaiseInvalidFileSystem() {
    throw InvalidFileSystem();
}
void RaiseInvalidPartitionSize() {
    Raise(kInvalidPartitionSizeRecord);
}
void RaiseFormatImpossible() {
    Raise(kFormatImpossibleRecord);
}
void RaiseResizeImpossible() {
    Raise(kResizeImpossibleRecord);
}
void RaiseUnableToSetVolumeLabel() {
    Raise(kUnableToSetVolumeLabelRecord);
}
void RaiseUnableToCreateSnapshot() {
    Raise(kUnableToCreateSnapshotRecord);
}
void RaiseCanceled() {
    Raise(kCanceledRecord);
}
void RaiseMergeImpossible() {
    Raise(kMergeImpossibleRecord);
}
void RaiseUnfinishedTransactions() {
    throw UnfinishedTransactions();
}
void RaiseUnknownError() {
    Raise(kUnknownErrorRecord);
}
void RaiseErrorInSuperblock(ErrorRecord& record) {
    // fsType is still 0 when this leaves.
    throw ErrorInSuperblock(record);
}
void RaiseResizeRequired(ErrorRecord& record) {
    throw ResizeRequired(record);
}

}  // namespace resizer
