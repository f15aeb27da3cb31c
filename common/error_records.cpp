// The record kinds of the error mechanism: plain, narrow text, UTF-16 text, system and field
// records, and the program's out-of-memory record.
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "common/error.h"
#include "common/error_kinds.h"

namespace Common {
namespace {

// Text and field records keep the offset of their message text right after the header.
struct TextRecordHead {
    ErrorRecord header;
    uint32_t textOffset;  // from the start of the record; 0 when there is no text
};

// Field records add the offset of the names string, the number of fields, and then one value
// offset word per field.
struct FieldRecordHead {
    TextRecordHead text;
    uint32_t namesOffset;
    uint32_t fieldCount;
};

const uint8_t* Bytes(const ErrorRecord* record) {
    return reinterpret_cast<const uint8_t*>(record);
}

uint32_t TextOffset(const ErrorRecord* record) {
    return reinterpret_cast<const TextRecordHead*>(record)->textOffset;
}

// ---- operations shared by several kinds ----

void NoMessage(const ErrorRecord*, UString& out) {
    out.clear();
}
uint64_t NoNumberField(const ErrorRecord*, const char*) {
    return 0;
}
const char* NoTextField(const ErrorRecord*, const char*) {
    return nullptr;
}
const char16_t* NoWideTextField(const ErrorRecord*, const char*) {
    return nullptr;
}
const char* NoFieldNames(const ErrorRecord*) {
    return "";
}

// ---- plain records and the out-of-memory record ----

constexpr ErrorRecordOps kPlainOps = {FreeRecordMemory, CloneBySize,     NoMessage,   NoNumberField,
                                      NoTextField,      NoWideTextField, NoFieldNames};

// The out-of-memory record is static: it behaves as a plain record but is never freed.
void KeepRecord(ErrorRecord*) {}
// Its copies are ordinary plain records.
ErrorRecord* CloneOutOfMemory(const ErrorRecord* record) {
    ErrorRecord* copy = CloneBySize(record);
    if (copy != nullptr) {
        copy->ops = &kPlainOps;
    }
    return copy;
}
constexpr ErrorRecordOps kOutOfMemoryOps = {KeepRecord,    CloneOutOfMemory, NoMessage,
                                            NoNumberField, NoTextField,      NoWideTextField,
                                            NoFieldNames};

// Its own count of 1 is never given away, so a holder always sees it shared.
ErrorRecord gOutOfMemory = {1, kOutOfMemoryCode, nullptr, &kOutOfMemoryOps, 0, sizeof(ErrorRecord)};

// ---- narrow and UTF-16 text records ----

void NarrowMessage(const ErrorRecord* record, UString& out) {
    out.clear();
    uint32_t offset = TextOffset(record);
    if (offset == 0) {
        return;
    }
    for (const uint8_t* p = Bytes(record) + offset; *p != 0; ++p) {
        out.push_back(static_cast<char16_t>(*p));
    }
}

void WideMessage(const ErrorRecord* record, UString& out) {
    out.clear();
    uint32_t offset = TextOffset(record);
    if (offset == 0) {
        return;
    }
    out.assign(reinterpret_cast<const char16_t*>(Bytes(record) + offset));
}

constexpr ErrorRecordOps kNarrowTextOps = {FreeRecordMemory, CloneBySize, NarrowMessage,
                                           NoNumberField,    NoTextField, NoWideTextField,
                                           NoFieldNames};
constexpr ErrorRecordOps kWideTextOps = {FreeRecordMemory, CloneBySize, WideMessage,
                                         NoNumberField,    NoTextField, NoWideTextField,
                                         NoFieldNames};

// ---- system records: the size word holds the C library error number ----

ErrorRecord* CloneSystem(const ErrorRecord* record) {
    auto* copy = static_cast<ErrorRecord*>(std::malloc(sizeof(ErrorRecord)));
    if (copy == nullptr) {
        return nullptr;
    }
    *copy = *record;
    copy->count = 1;
    copy->cause = nullptr;
    return copy;
}

void SystemMessage(const ErrorRecord* record, UString& out) {
    out.clear();
    char buffer[256];
    const char* text = strerror_r(static_cast<int>(record->size), buffer, sizeof buffer);
    // The message is in the locale's multibyte form; each wide character becomes one unit.
    std::mbstate_t state{};
    const char* p = text;
    size_t left = std::strlen(text);
    while (left > 0) {
        wchar_t wide = 0;
        size_t used = std::mbrtowc(&wide, p, left, &state);
        if (used == 0 || used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
            break;
        }
        out.push_back(static_cast<char16_t>(wide));
        p += used;
        left -= used;
    }
}

uint64_t SystemNumberField(const ErrorRecord* record, const char* name) {
    if (name != nullptr && std::strcmp(name, "code") == 0) {
        return record->size;
    }
    return 0;
}

const char* SystemFieldNames(const ErrorRecord*) {
    return "code";
}

constexpr ErrorRecordOps kSystemOps = {FreeRecordMemory,  CloneSystem, SystemMessage,
                                       SystemNumberField, NoTextField, NoWideTextField,
                                       SystemFieldNames};

// ---- field records ----

const FieldRecordHead* FieldHead(const ErrorRecord* record) {
    return reinterpret_cast<const FieldRecordHead*>(record);
}

const uint32_t* ValueOffsets(const ErrorRecord* record) {
    return reinterpret_cast<const uint32_t*>(Bytes(record) + sizeof(FieldRecordHead));
}

// The value of the field called `name` (starting with its type letter), or null.
const uint8_t* FindField(const ErrorRecord* record, const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    const FieldRecordHead* head = FieldHead(record);
    const char* element = reinterpret_cast<const char*>(Bytes(record) + head->namesOffset);
    size_t nameLength = std::strlen(name);
    for (uint32_t index = 0; index < head->fieldCount; ++index) {
        const char* end = std::strchr(element, ',');
        size_t length = end != nullptr ? static_cast<size_t>(end - element) : std::strlen(element);
        if (length == nameLength && std::memcmp(element, name, length) == 0) {
            return Bytes(record) + ValueOffsets(record)[index];
        }
        if (end == nullptr) {
            break;
        }
        element = end + 1;
    }
    return nullptr;
}

uint64_t FieldNumber(const ErrorRecord* record, const char* name) {
    const uint8_t* value = FindField(record, name);
    if (value == nullptr || *value != 'N') {
        return 0;
    }
    uint64_t number = 0;
    for (int i = 7; i >= 0; --i) {
        number = (number << 8) | value[1 + i];
    }
    return number;
}

const char* FieldText(const ErrorRecord* record, const char* name) {
    const uint8_t* value = FindField(record, name);
    if (value == nullptr || *value != 'A') {
        return nullptr;
    }
    return reinterpret_cast<const char*>(value + 1);
}

const char16_t* FieldWideText(const ErrorRecord* record, const char* name) {
    const uint8_t* value = FindField(record, name);
    if (value == nullptr || *value != 'W') {
        return nullptr;
    }
    return reinterpret_cast<const char16_t*>(value + 1);
}

const char* FieldNames(const ErrorRecord* record) {
    return reinterpret_cast<const char*>(Bytes(record) + FieldHead(record)->namesOffset);
}

constexpr ErrorRecordOps kFieldOps = {FreeRecordMemory, CloneBySize,   WideMessage, FieldNumber,
                                      FieldText,        FieldWideText, FieldNames};

// Allocates a record of `size` bytes with its header filled in.
ErrorRecord* Allocate(size_t size, uint64_t tag, uint32_t code, const ErrorRecordOps* ops) {
    auto* record = static_cast<ErrorRecord*>(std::calloc(1, size));
    if (record == nullptr) {
        return nullptr;
    }
    record->count = 1;
    record->code = code;
    record->cause = nullptr;
    record->ops = ops;
    record->tag = tag;
    record->size = static_cast<uint32_t>(size);
    return record;
}

template <typename Char>
ErrorRecord* CreateText(uint64_t tag, uint32_t code, const Char* text, const ErrorRecordOps* ops) {
    if (code == 0) {
        return nullptr;
    }
    size_t length = 0;
    if (text != nullptr) {
        while (text[length] != 0) {
            ++length;
        }
    }
    size_t textBytes = text != nullptr ? (length + 1) * sizeof(Char) : 0;
    if (textBytes > UINT32_MAX - sizeof(TextRecordHead)) {
        return ErrorKinds::OutOfMemoryReference();
    }
    ErrorRecord* record = Allocate(sizeof(TextRecordHead) + textBytes, tag, code, ops);
    if (record == nullptr) {
        return ErrorKinds::OutOfMemoryReference();
    }
    if (text != nullptr) {
        auto* head = reinterpret_cast<TextRecordHead*>(record);
        head->textOffset = sizeof(TextRecordHead);
        std::memcpy(reinterpret_cast<uint8_t*>(record) + sizeof(TextRecordHead), text, textBytes);
    }
    return record;
}

}  // namespace

void FreeRecordMemory(ErrorRecord* record) {
    std::free(record);
}

ErrorRecord* CloneBySize(const ErrorRecord* record) {
    auto* copy = static_cast<ErrorRecord*>(std::malloc(record->size));
    if (copy == nullptr) {
        return nullptr;
    }
    std::memcpy(copy, record, record->size);
    copy->count = 1;
    copy->cause = nullptr;
    return copy;
}

namespace ErrorKinds {

void AddReference(ErrorRecord* record) noexcept {
    __atomic_fetch_add(&record->count, 1, __ATOMIC_RELAXED);
}

int32_t DropReference(ErrorRecord* record) noexcept {
    return __atomic_fetch_sub(&record->count, 1, __ATOMIC_ACQ_REL);
}

int32_t LoadCount(const ErrorRecord* record) noexcept {
    return __atomic_load_n(&record->count, __ATOMIC_ACQUIRE);
}

ErrorRecord* OutOfMemoryReference() noexcept {
    AddReference(&gOutOfMemory);
    return &gOutOfMemory;
}

ErrorRecord* CreateFieldRecord(uint64_t tag, uint32_t code, const std::u16string& message,
                               const std::vector<Field>& fields) noexcept {
    // Layout: head, value offsets, message (UTF-16, 0), names joined by "," and 0, values.
    uint64_t size = sizeof(FieldRecordHead) + 4ull * fields.size();
    const uint64_t textOffset = size;
    size += 2ull * (message.size() + 1);
    const uint64_t namesOffset = size;
    for (const Field& field : fields) {
        size += field.name.size() + 1;
    }
    if (fields.empty()) {
        size += 1;
    }
    std::vector<uint64_t> valueOffsets;
    valueOffsets.reserve(fields.size());
    for (const Field& field : fields) {
        switch (field.type) {
            case 'N':
                valueOffsets.push_back(size);
                size += 1 + 8;
                break;
            case 'A':
                valueOffsets.push_back(size);
                size += 1 + field.narrow.size() + 1;
                break;
            default:
                // The type letter goes on an odd offset so that the 16-bit text is aligned.
                if (size % 2 == 0) {
                    ++size;
                }
                valueOffsets.push_back(size);
                size += 1 + 2 * (field.wide.size() + 1);
                break;
        }
    }
    if (size > UINT32_MAX) {
        return nullptr;
    }
    ErrorRecord* record = Allocate(size, tag, code, &kFieldOps);
    if (record == nullptr) {
        return nullptr;
    }
    uint8_t* base = reinterpret_cast<uint8_t*>(record);
    auto* head = reinterpret_cast<FieldRecordHead*>(record);
    head->text.textOffset = static_cast<uint32_t>(textOffset);
    head->namesOffset = static_cast<uint32_t>(namesOffset);
    head->fieldCount = static_cast<uint32_t>(fields.size());
    auto* offsets = reinterpret_cast<uint32_t*>(base + sizeof(FieldRecordHead));
    std::memcpy(base + textOffset, message.c_str(), 2 * (message.size() + 1));
    uint8_t* names = base + namesOffset;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            *names++ = ',';
        }
        std::memcpy(names, fields[i].name.data(), fields[i].name.size());
        names += fields[i].name.size();
    }
    *names = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& field = fields[i];
        offsets[i] = static_cast<uint32_t>(valueOffsets[i]);
        uint8_t* value = base + valueOffsets[i];
        *value++ = static_cast<uint8_t>(field.type);
        switch (field.type) {
            case 'N':
                for (int b = 0; b < 8; ++b) {
                    value[b] = static_cast<uint8_t>(field.number >> (8 * b));
                }
                break;
            case 'A':
                std::memcpy(value, field.narrow.c_str(), field.narrow.size() + 1);
                break;
            default:
                std::memcpy(value, field.wide.c_str(), 2 * (field.wide.size() + 1));
                break;
        }
    }
    return record;
}

}  // namespace ErrorKinds

ErrorRecord* ErrorRecord::Create(uint64_t tag, uint32_t code) {
    if (code == 0) {
        return nullptr;
    }
    ErrorRecord* record = Allocate(sizeof(ErrorRecord), tag, code, &kPlainOps);
    return record != nullptr ? record : ErrorKinds::OutOfMemoryReference();
}

ErrorRecord* ErrorRecord::Create(uint64_t tag, uint32_t code, const char* text) {
    return CreateText(tag, code, text, &kNarrowTextOps);
}

ErrorRecord* ErrorRecord::Create(uint64_t tag, uint32_t code, const char16_t* text) {
    return CreateText(tag, code, text, &kWideTextOps);
}

ErrorRecord* ErrorRecord::CreateSystem(uint64_t tag, int errorNumber) {
    ErrorRecord* record = Allocate(sizeof(ErrorRecord), tag, kSystemErrorCode, &kSystemOps);
    if (record == nullptr) {
        return ErrorKinds::OutOfMemoryReference();
    }
    record->size = static_cast<uint32_t>(errorNumber);
    return record;
}

ErrorRecord* ErrorRecord::OutOfMemory() {
    return &gOutOfMemory;
}

}  // namespace Common
