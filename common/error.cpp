// Common::Error: reference handling, cause chains and field access on the first record.
#include "common/error.h"

#include "common/error_kinds.h"

namespace Common {

using ErrorKinds::AddReference;

Error::Error(uint64_t tag, uint32_t code) noexcept : record_(ErrorRecord::Create(tag, code)) {}

Error::Error(uint64_t tag, uint32_t code, const char* text) noexcept
    : record_(ErrorRecord::Create(tag, code, text)) {}

Error::Error(uint64_t tag, uint32_t code, const char16_t* text) noexcept
    : record_(ErrorRecord::Create(tag, code, text)) {}

Error::Error(uint64_t tag, uint32_t code, const UString& text) noexcept
    : record_(ErrorRecord::Create(tag, code, text.c_str())) {}

Error::Error(const ErrorRecord* record) noexcept : record_(const_cast<ErrorRecord*>(record)) {
    if (record_ != nullptr) {
        AddReference(record_);
    }
}

Error::Error(const Error& other) noexcept : Error(other.record_) {}

Error::Error(Error&& other) noexcept : record_(other.record_) {
    other.record_ = nullptr;
}

// NOLINTNEXTLINE(bugprone-unhandled-self-assignment): the new reference is taken first
Error& Error::operator=(const Error& other) noexcept {
    // Take the new reference first: other may be this error or share its chain.
    ErrorRecord* record = other.record_;
    if (record != nullptr) {
        AddReference(record);
    }
    ReleaseRecord(record_);
    record_ = record;
    return *this;
}

Error& Error::operator=(Error&& other) noexcept {
    if (this != &other) {
        ReleaseRecord(record_);
        record_ = other.record_;
        other.record_ = nullptr;
    }
    return *this;
}

Error::~Error() {
    ReleaseRecord(record_);
}

Error Error::System(int errorNumber) noexcept {
    Error error;
    error.record_ = ErrorRecord::CreateSystem(kSystemErrorTag, errorNumber);
    return error;
}

uint32_t Error::GetCode() const noexcept {
    return record_ != nullptr ? record_->code : 0;
}

uint64_t Error::GetTag() const noexcept {
    return record_ != nullptr ? record_->tag : 0;
}

void Error::GetMessage(UString& out) const {
    if (record_ == nullptr) {
        out.clear();
        return;
    }
    record_->ops->GetMessage(record_, out);
}

UString Error::GetMessage() const {
    UString message;
    GetMessage(message);
    return message;
}

uint64_t Error::GetNumberField(const char* name) const noexcept {
    return record_ != nullptr ? record_->ops->GetNumberField(record_, name) : 0;
}

const char* Error::GetTextField(const char* name) const noexcept {
    return record_ != nullptr ? record_->ops->GetTextField(record_, name) : nullptr;
}

const char16_t* Error::GetWideTextField(const char* name) const noexcept {
    return record_ != nullptr ? record_->ops->GetWideTextField(record_, name) : nullptr;
}

const char* Error::GetFieldNames() const noexcept {
    return record_ != nullptr ? record_->ops->GetFieldNames(record_) : "";
}

Error Error::GetCause() const noexcept {
    return Error(record_ != nullptr ? record_->cause : nullptr);
}

Error& Error::SetCause(const Error& cause) noexcept {
    ErrorRecord* newCause = cause.record_;
    if (newCause != nullptr) {
        AddReference(newCause);
    }
    if (record_ == nullptr) {
        record_ = newCause;
        return *this;
    }
    if (ErrorKinds::LoadCount(record_) == 1) {
        // Only this error sees the record, so it may change in place. (The static records
        // keep a count of their own and never get here.)
        ErrorRecord* oldCause = record_->cause;
        record_->cause = newCause;
        ReleaseRecord(oldCause);
        return *this;
    }
    // Shared records are immutable: change a private copy.
    ErrorRecord* copy = record_->ops->Clone(record_);
    if (copy == nullptr) {
        ReleaseRecord(newCause);
        return *this;
    }
    copy->cause = newCause;
    ReleaseRecord(record_);
    record_ = copy;
    return *this;
}

Error& Error::SetSystemCause(int errorNumber) noexcept {
    return SetCause(System(errorNumber));
}

void Error::ReleaseRecord(ErrorRecord* record) noexcept {
    // Iterative, so that long chains cannot exhaust the stack.
    while (record != nullptr) {
        if (ErrorKinds::DropReference(record) != 1) {
            return;
        }
        ErrorRecord* cause = record->cause;
        record->ops->Free(record);
        record = cause;
    }
}

}  // namespace Common
