/*
 * Supplies the operations table shared by the resizer's static error records, the record for
 * exhausted memory, and the functions that throw. A record carries only a text, so the number,
 * text argument and name lookups answer with empty values.
 */
#include "resizer/error.h"

#include <cstdlib>
#include <cstring>

namespace resizer {
namespace {

const ErrorRecord& Of(const Common::ErrorRecord* record) {
    // Valid only for records laid out by MakeRecord, where the common header is the first member
    // and so shares the record's address.
    return *reinterpret_cast<const ErrorRecord*>(record);
}

// One code unit per byte of the 8-bit text.
void TextOf(const Common::ErrorRecord* record, UString& out) {
    out.clear();
    for (const char* p = Of(record).text; p != nullptr && *p != 0; ++p) {
        // Going through uint8_t avoids sign extension where char is signed: byte 0xE9 becomes
        // 0x00E9, not 0xFFE9.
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
const char* NoNames(const Common::ErrorRecord*) {
    return "";
}

}  // namespace

const Common::ErrorRecordOps kRecordOps = {
    Common::FreeRecordMemory, Common::CloneBySize, TextOf, NoNumber, NoText, NoWideText, NoNames};

// Built at compile time, so it can be raised even during static initialisation and needs no
// allocation when memory has run out.
constinit ErrorRecord kNotEnoughMemoryRecord =
    MakeRecord(kNotEnoughMemoryCode, 0x82DB9339B70C3AF8ull, "Not enough memory");

NotEnoughMemory::NotEnoughMemory() noexcept : Error(kNotEnoughMemoryRecord) {}

void RaiseNotEnoughMemory() {
    throw NotEnoughMemory();
}

void Raise(ErrorRecord& record) {
    throw Error(record);
}

}  // namespace resizer
