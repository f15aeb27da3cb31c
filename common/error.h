// Common::Error: the program-wide error value. One counted pointer to a chain of error records;
// no record means success. Records are immutable once shared; causes are attached by SetCause.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/ustring.h"

namespace Common {

struct ErrorRecord;

// The seven operations of a record kind. Layers may define kinds of their own.
struct ErrorRecordOps {
    void (*Free)(ErrorRecord* record);
    ErrorRecord* (*Clone)(const ErrorRecord* record);  // count 1, cause null; null on failure
    void (*GetMessage)(const ErrorRecord* record, UString& out);
    uint64_t (*GetNumberField)(const ErrorRecord* record, const char* name);
    const char* (*GetTextField)(const ErrorRecord* record, const char* name);
    const char16_t* (*GetWideTextField)(const ErrorRecord* record, const char* name);
    const char* (*GetFieldNames)(const ErrorRecord* record);
};

// Header shared by every record kind; the kind's content follows in the same allocation.
struct ErrorRecord {
    int32_t count;  // changed atomically
    uint32_t code;  // never 0 in a record
    ErrorRecord* cause;
    const ErrorRecordOps* ops;
    uint64_t tag;
    uint32_t size;  // total allocation size (the system kind keeps the errno here)

    // Creators: return the shared out-of-memory record when allocation fails, null for code 0.
    static ErrorRecord* Create(uint64_t tag, uint32_t code);
    static ErrorRecord* Create(uint64_t tag, uint32_t code, const char* text);
    static ErrorRecord* Create(uint64_t tag, uint32_t code, const char16_t* text);
    static ErrorRecord* CreateSystem(uint64_t tag, int errorNumber);
    // The one record every creator returns when it cannot allocate. This accessor adds no
    // reference; hold it through Error(const ErrorRecord*).
    static ErrorRecord* OutOfMemory();
};

// Operations for kinds whose record is one malloc'ed block: its release, and (when `size` holds
// the block's length) a copy of it with count 1 and cause null, or null when out of memory.
void FreeRecordMemory(ErrorRecord* record);
[[nodiscard]] ErrorRecord* CloneBySize(const ErrorRecord* record);

// Codes and tags of the error mechanism itself.
inline constexpr uint32_t kSystemErrorCode = 0xfff1;
inline constexpr uint32_t kOutOfMemoryCode = 0xfff2;
inline constexpr uint64_t kSystemErrorTag = 0xBD28FDBD64EDB8B7ull;

class [[nodiscard]] Error {
public:
    Error() noexcept = default;
    Error(uint64_t tag, uint32_t code) noexcept;
    Error(uint64_t tag, uint32_t code, const char* text) noexcept;
    Error(uint64_t tag, uint32_t code, const char16_t* text) noexcept;
    Error(uint64_t tag, uint32_t code, const UString& text) noexcept;
    explicit Error(const ErrorRecord* record) noexcept;  // takes a new reference
    Error(const Error& other) noexcept;
    Error(Error&& other) noexcept;
    Error& operator=(const Error& other) noexcept;
    Error& operator=(Error&& other) noexcept;
    ~Error();

    // A system error record (tag kSystemErrorTag, code 0xfff1, field "code").
    [[nodiscard]] static Error System(int errorNumber) noexcept;

    [[nodiscard]] bool IsEmpty() const noexcept { return record_ == nullptr; }
    explicit operator bool() const noexcept { return record_ != nullptr; }

    [[nodiscard]] uint32_t GetCode() const noexcept;
    [[nodiscard]] uint64_t GetTag() const noexcept;
    void GetMessage(UString& out) const;
    [[nodiscard]] UString GetMessage() const;
    [[nodiscard]] uint64_t GetNumberField(const char* name) const noexcept;
    [[nodiscard]] const char* GetTextField(const char* name) const noexcept;
    [[nodiscard]] const char16_t* GetWideTextField(const char* name) const noexcept;
    [[nodiscard]] const char* GetFieldNames() const noexcept;
    // The next error of the chain (empty at its end).
    [[nodiscard]] Error GetCause() const noexcept;

    // A new chain: this error's first record with the number field `name` set to value (its
    // other fields, code, tag and message kept), then this error's causes. Empty stays empty;
    // a record that cannot be made answers this error unchanged.
    [[nodiscard]] Error WithNumberField(const char* name, uint64_t value) const noexcept;

    Error& SetCause(const Error& cause) noexcept;
    Error& SetSystemCause(int errorNumber) noexcept;

    [[nodiscard]] const ErrorRecord* GetRecord() const noexcept { return record_; }

    // Binary form: format byte 0x01, then code, tag, UTF-8 message and fields per record.
    // Returns a malloc'ed buffer (free with std::free), or null with length 0 on failure.
    [[nodiscard]] static uint8_t* Serialize(const Error& error, size_t& length);
    // Never fails outright: malformed input yields the records read so far.
    [[nodiscard]] static Error Deserialize(const uint8_t* data, size_t length);

    static void ReleaseRecord(ErrorRecord* record) noexcept;

private:
    ErrorRecord* record_ = nullptr;
};

}  // namespace Common
