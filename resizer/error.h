// The resizer's failures: exceptions holding a Common::Error that points at one static record
// (a code, a 64-bit tag and an English text). Static records are never freed: their own count of
// 1 is never given away. Each message is raised by a small function of its own, so that a call
// site names the message only.
#pragma once

#include <cstdint>

#include "common/error.h"

namespace resizer {

// A static record of the resizer: the common header, then its 8-bit text.
struct ErrorRecord {
    Common::ErrorRecord header;
    const char* text;
};

// The record operations shared by every resizer record (copies are freed, the static records
// are never reached by Free because their count never drops to 0).
extern const Common::ErrorRecordOps kRecordOps;

// Defines a static record. Static records are writable objects: every error value raises
// their count.
constexpr ErrorRecord MakeRecord(uint32_t code, uint64_t tag, const char* text) {
    return ErrorRecord{{1, code, nullptr, &kRecordOps, tag, sizeof(ErrorRecord)}, text};
}

class Error : public Common::Error {
public:
    explicit Error(ErrorRecord& record) noexcept : Common::Error(&record.header) {}
};

class NotEnoughMemory : public Error {
public:
    NotEnoughMemory() noexcept;
};

inline constexpr uint32_t kInternalErrorCode = 0x70001;
inline constexpr uint32_t kNotEnoughMemoryCode = 0x70002;

// "Not enough memory" (0x70002).
extern ErrorRecord kNotEnoughMemoryRecord;

[[noreturn]] void RaiseNotEnoughMemory();
// Raises the record as a resizer::Error.
[[noreturn]] void Raise(ErrorRecord& record);

}  // namespace resizer
