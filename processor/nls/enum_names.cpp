/*
 * Turns declaration texts into a table of names and values, looks entries up in either direction
 * and throws a Common::Error when there is no match. The constructor fills the table once, with a
 * running counter supplying the values that a declaration leaves out. Failed lookups end in
 * ThrowEnumError, which builds one memory block holding the record header, the message and both
 * text fields. The functions in kEnumErrorOps read that block back through its offsets, so the
 * layout and the readers must change together.
 */
#include "processor/nls/enum_names.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/error.h"
#include "processor/nls/catalog_text.h"
#include "processor/string/string.h"
#include "processor/variant/variant.h"

namespace Processor {
namespace {

// The record kind of enumeration errors: a UTF-16 message and the two 8-bit text fields
// "ErrorValue" and "EnumTypeName", all in one allocation after the header.
struct EnumErrorRecord {
    // Must stay the first member: the record is passed around as a pointer to its header and cast
    // back.
    Common::ErrorRecord header;
    // Offsets rather than pointers, so they stay right when the block is copied to another
    // address.
    uint32_t messageOffset;  // from the start of the record
    uint32_t valueOffset;
    uint32_t typeOffset;
};

constexpr char kFieldValue[] = "ErrorValue";
constexpr char kFieldType[] = "EnumTypeName";
// Must list the same names as the two constants above, separated by a comma without blanks,
// because the full error text splits the list at commas and asks for each piece by name.
constexpr char kFieldNames[] = "ErrorValue,EnumTypeName";

// Valid only for records whose ops are kEnumErrorOps, since nothing here checks the kind.
const EnumErrorRecord* AsEnum(const Common::ErrorRecord* record) {
    return reinterpret_cast<const EnumErrorRecord*>(record);
}

const char* At(const Common::ErrorRecord* record, uint32_t offset) {
    return reinterpret_cast<const char*>(record) + offset;
}

void GetMessageText(const Common::ErrorRecord* record, UString& out) {
    // Reads up to the first zero code unit, so it depends on the terminator that ThrowEnumError
    // writes after the message.
    out.assign(reinterpret_cast<const char16_t*>(At(record, AsEnum(record)->messageOffset)));
}

uint64_t GetNumber(const Common::ErrorRecord*, const char*) {
    return 0;
}

const char* GetText(const Common::ErrorRecord* record, const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    if (std::strcmp(name, kFieldValue) == 0) {
        return At(record, AsEnum(record)->valueOffset);
    }
    if (std::strcmp(name, kFieldType) == 0) {
        return At(record, AsEnum(record)->typeOffset);
    }
    return nullptr;
}

const char16_t* GetWideText(const Common::ErrorRecord*, const char*) {
    return nullptr;
}

const char* GetNames(const Common::ErrorRecord*) {
    return kFieldNames;
}

// Filled by position, so the order has to follow the members of ErrorRecordOps.
constexpr Common::ErrorRecordOps kEnumErrorOps = {Common::FreeRecordMemory,
                                                  Common::CloneBySize,
                                                  GetMessageText,
                                                  GetNumber,
                                                  GetText,
                                                  GetWideText,
                                                  GetNames};

[[noreturn]] void ThrowEnumError(uint64_t tag, uint32_t code, uint32_t message,
                                 const std::string& value, const std::string& typeName) {
    Variant arguments[2] = {Variant(value), Variant(typeName)};
    String text = CatalogMessage(message, arguments, 2);
    // Bytes, not code units: a message of 10 units takes 22 with its terminator.
    size_t messageBytes = (static_cast<size_t>(text.length()) + 1) * sizeof(char16_t);
    size_t size = sizeof(EnumErrorRecord) + messageBytes + value.size() + 1 + typeName.size() + 1;
    auto* record = static_cast<EnumErrorRecord*>(std::malloc(size));
    if (record == nullptr) {
        throw Common::Error(Common::ErrorRecord::OutOfMemory());
    }
    // This one reference belongs to ThrowEnumError until it is released below.
    record->header.count = 1;
    record->header.code = code;
    record->header.cause = nullptr;
    record->header.ops = &kEnumErrorOps;
    record->header.tag = tag;
    record->header.size = static_cast<uint32_t>(size);
    record->messageOffset = sizeof(EnumErrorRecord);
    // The 16-bit message comes first, straight after the header, where it is aligned; the 8-bit
    // texts behind it can start at any address.
    record->valueOffset = static_cast<uint32_t>(record->messageOffset + messageBytes);
    record->typeOffset = static_cast<uint32_t>(record->valueOffset + value.size() + 1);
    char* base = reinterpret_cast<char*>(record);
    // Copies the text without a terminator, because getBuffer does not promise one; the memset
    // adds it.
    std::memcpy(base + record->messageOffset, text.getBuffer(), messageBytes - sizeof(char16_t));
    std::memset(base + record->messageOffset + messageBytes - sizeof(char16_t), 0,
                sizeof(char16_t));
    std::memcpy(base + record->valueOffset, value.c_str(), value.size() + 1);
    std::memcpy(base + record->typeOffset, typeName.c_str(), typeName.size() + 1);
    Common::Error error(&record->header);  // takes its own reference
    // The count goes from 2 back to 1, leaving `error` as the owner. It has to happen before the
    // throw, which leaves the function.
    Common::Error::ReleaseRecord(&record->header);
    throw error;
}

// The declaration's name: the text up to the first blank, "=", tab or end.
std::string DeclarationName(const char* declaration) {
    // "B = 9" gives "B". A declaration that starts with a blank gives an empty name.
    size_t length = std::strcspn(declaration, " =\t");
    return std::string(declaration, length);
}

}  // namespace

// Names are copied, so the declarations need not outlive the call, but none of them may be null. A
// null type name becomes an empty one.
EnumNames::EnumNames(const char* const* declarations, int count, const char* typeName)
    : typeName_(typeName == nullptr ? "" : typeName) {
    entries_.reserve(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i) {
        const char* declaration = declarations[i];
        // Starts with the counter's value, which stays when the declaration has no number.
        Entry entry{DeclarationName(declaration), counter_};
        // From the end of the name on to the first decimal digit; a sign is not looked at.
        const char* p = declaration + entry.name.size();
        // Digits inside the name do not count, as the search starts behind it: "A1" has no number,
        // "A1 = 5" has 5.
        while (*p != 0 && (*p < '0' || *p > '9')) {
            ++p;
        }
        if (*p != 0) {
            int32_t value = 0;
            while (*p >= '0' && *p <= '9') {
                // Unsigned arithmetic makes a number that is too large wrap instead of
                // overflowing: "X = 4294967295" becomes -1, and the next entry without a number
                // gets 0.
                value = static_cast<int32_t>(static_cast<uint32_t>(value) * 10u +
                                             static_cast<uint32_t>(*p - '0'));
                ++p;
            }
            entry.value = value;
            counter_ = value;
        }
        ++counter_;
        entries_.push_back(std::move(entry));
    }
}

std::string EnumNames::ToString(int32_t value) const {
    // With "A = 1" and "B = 1" the value 1 gives "A", though FromString still finds both names.
    for (const Entry& entry : entries_) {
        if (entry.value == value) {
            return entry.name;
        }
    }
    // Does not return, which is why no return statement follows the loop.
    ThrowEnumError(kEnumToStringTag, kEnumToStringCode, kMsgEnumToString, std::to_string(value),
                   typeName_);
}

int32_t EnumNames::FromString(const std::string& name) const {
    for (const Entry& entry : entries_) {
        // An exact comparison, so case and blanks count.
        if (entry.name == name) {
            return entry.value;
        }
    }
    ThrowEnumError(kEnumFromStringTag, kEnumFromStringCode, kMsgEnumFromString, name, typeName_);
}

}  // namespace Processor
