// The binary form of an error chain: format byte 0x01, then per record its code, tag, UTF-8
// message and typed fields, all integers little-endian.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/error_kinds.h"
#include "common/text/utf.h"

namespace Common {
namespace {

constexpr uint8_t kFormatByte = 0x01;

// Texts are UTF-8 with each 16-bit unit encoded on its own, so any text without a 0 unit reads
// back unchanged; a byte that does not decode makes the read fail.
bool ReadUtf8(std::u16string& out, const uint8_t* bytes, size_t length) {
    return utf8_to_utf16(out, reinterpret_cast<const char*>(bytes), length);
}

// The output buffer; any failed growth poisons it.
class Writer {
public:
    ~Writer() { std::free(data_); }

    void Append(const void* bytes, size_t count) {
        if (failed_ || !Reserve(count)) {
            return;
        }
        std::memcpy(data_ + length_, bytes, count);
        length_ += count;
    }
    void AppendByte(uint8_t byte) { Append(&byte, 1); }
    void AppendLittleEndian(uint64_t value, int bytes) {
        uint8_t buffer[8];
        for (int i = 0; i < bytes; ++i) {
            buffer[i] = static_cast<uint8_t>(value >> (8 * i));
        }
        Append(buffer, static_cast<size_t>(bytes));
    }
    void AppendString(const std::string& text) {
        Append(text.data(), text.size());
        AppendByte(0);
    }

    uint8_t* Release(size_t& length) {
        if (failed_) {
            length = 0;
            return nullptr;
        }
        uint8_t* data = data_;
        length = length_;
        data_ = nullptr;
        return data;
    }

private:
    bool Reserve(size_t count) {
        size_t needed = length_ + count;
        if (needed <= capacity_) {
            return true;
        }
        size_t grown = capacity_ + capacity_ / 2;
        size_t capacity = needed > grown ? needed : grown;
        auto* data = static_cast<uint8_t*>(std::realloc(data_, capacity));
        if (data == nullptr) {
            failed_ = true;
            return false;
        }
        data_ = data;
        capacity_ = capacity;
        return true;
    }

    uint8_t* data_ = nullptr;
    size_t length_ = 0;
    size_t capacity_ = 0;
    bool failed_ = false;
};

// Reading side: a bounded view of the input.
class Reader {
public:
    Reader(const uint8_t* data, size_t length) : data_(data), length_(length) {}

    size_t Left() const { return length_ - position_; }
    uint64_t LittleEndian(int bytes) {
        uint64_t value = 0;
        for (int i = bytes - 1; i >= 0; --i) {
            value = (value << 8) | data_[position_ + static_cast<size_t>(i)];
        }
        position_ += static_cast<size_t>(bytes);
        return value;
    }
    // Length of the 0-terminated string at the position, or false when no 0 follows inside
    // the input.
    bool StringLength(size_t& length) const {
        const void* zero = std::memchr(data_ + position_, 0, Left());
        if (zero == nullptr) {
            return false;
        }
        length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - (data_ + position_));
        return true;
    }
    const uint8_t* Here() const { return data_ + position_; }
    void Skip(size_t count) { position_ += count; }

private:
    const uint8_t* data_;
    size_t length_;
    size_t position_ = 0;
};

// Reads the fields of one record up to and including the empty name.
bool ReadFields(Reader& reader, std::vector<ErrorKinds::Field>& fields) {
    for (;;) {
        size_t nameLength = 0;
        if (!reader.StringLength(nameLength)) {
            return false;
        }
        if (nameLength == 0) {
            reader.Skip(1);
            return true;
        }
        ErrorKinds::Field field;
        field.name.assign(reinterpret_cast<const char*>(reader.Here()), nameLength);
        // Names are kept in a comma-separated list, so a comma cannot be part of one.
        if (field.name.find(',') != std::string::npos) {
            return false;
        }
        reader.Skip(nameLength + 1);
        if (reader.Left() < 2) {
            return false;
        }
        field.type = static_cast<char>(reader.LittleEndian(1));
        size_t valueLength = 0;
        switch (field.type) {
            case 'N':
                if (reader.Left() < 8) {
                    return false;
                }
                field.number = reader.LittleEndian(8);
                break;
            case 'A':
                if (!reader.StringLength(valueLength)) {
                    return false;
                }
                field.narrow.assign(reinterpret_cast<const char*>(reader.Here()), valueLength);
                reader.Skip(valueLength + 1);
                break;
            case 'W':
                if (!reader.StringLength(valueLength) ||
                    !ReadUtf8(field.wide, reader.Here(), valueLength)) {
                    return false;
                }
                reader.Skip(valueLength + 1);
                break;
            default:
                return false;
        }
        fields.push_back(std::move(field));
    }
}

// Splits a record's field names list; "" has no names.
std::vector<std::string> SplitNames(const char* names) {
    std::vector<std::string> result;
    if (names == nullptr || *names == 0) {
        return result;
    }
    const char* start = names;
    for (const char* p = names;; ++p) {
        if (*p == ',' || *p == 0) {
            result.emplace_back(start, static_cast<size_t>(p - start));
            if (*p == 0) {
                break;
            }
            start = p + 1;
        }
    }
    return result;
}

}  // namespace

uint8_t* Error::Serialize(const Error& error, size_t& length) {
    Writer writer;
    writer.AppendByte(kFormatByte);
    UString message;
    std::string utf8;
    for (const ErrorRecord* record = error.record_; record != nullptr; record = record->cause) {
        writer.AppendLittleEndian(record->code, 4);
        writer.AppendLittleEndian(record->tag, 8);
        record->ops->GetMessage(record, message);
        utf16_to_utf8(utf8, message.c_str());
        writer.AppendString(utf8);
        for (const std::string& name : SplitNames(record->ops->GetFieldNames(record))) {
            if (name.empty()) {
                continue;  // an empty name would end the record's fields
            }
            writer.AppendString(name);
            if (const char* text = record->ops->GetTextField(record, name.c_str())) {
                writer.AppendByte('A');
                writer.AppendString(text);
            } else if (const char16_t* wide = record->ops->GetWideTextField(record, name.c_str())) {
                writer.AppendByte('W');
                utf16_to_utf8(utf8, wide);
                writer.AppendString(utf8);
            } else {
                writer.AppendByte('N');
                writer.AppendLittleEndian(record->ops->GetNumberField(record, name.c_str()), 8);
            }
        }
        writer.AppendByte(0);
    }
    return writer.Release(length);
}

Error Error::WithNumberField(const char* name, uint64_t value) const noexcept {
    if (record_ == nullptr || name == nullptr || *name == 0 || std::strchr(name, ',') != nullptr) {
        return *this;
    }
    try {
        std::vector<ErrorKinds::Field> fields;
        for (const std::string& own : SplitNames(record_->ops->GetFieldNames(record_))) {
            if (own.empty() || own == name) {
                continue;
            }
            ErrorKinds::Field field;
            field.name = own;
            if (const char* text = record_->ops->GetTextField(record_, own.c_str())) {
                field.type = 'A';
                field.narrow = text;
            } else if (const char16_t* wide =
                           record_->ops->GetWideTextField(record_, own.c_str())) {
                field.type = 'W';
                field.wide = wide;
            } else {
                field.number = record_->ops->GetNumberField(record_, own.c_str());
            }
            fields.push_back(std::move(field));
        }
        ErrorKinds::Field added;
        added.name = name;
        added.number = value;
        fields.push_back(std::move(added));
        UString message;
        record_->ops->GetMessage(record_, message);
        ErrorRecord* record =
            ErrorKinds::CreateFieldRecord(record_->tag, record_->code, message, fields);
        if (record == nullptr) {
            return *this;
        }
        Error result;
        result.record_ = record;
        if (record_->cause != nullptr) {
            result.SetCause(Error(record_->cause));
        }
        return result;
    } catch (...) {
        // Out of memory while gathering the fields: the error as it was.
        return *this;
    }
}

Error Error::Deserialize(const uint8_t* data, size_t length) {
    Error result;
    if (data == nullptr || length == 0 || data[0] != kFormatByte) {
        return result;
    }
    Reader reader(data, length);
    reader.Skip(1);
    ErrorRecord* last = nullptr;
    std::u16string message;
    std::vector<ErrorKinds::Field> fields;
    while (reader.Left() >= 12) {
        uint32_t code = static_cast<uint32_t>(reader.LittleEndian(4));
        if (code == 0) {
            break;
        }
        uint64_t tag = reader.LittleEndian(8);
        size_t messageLength = 0;
        if (!reader.StringLength(messageLength) ||
            !ReadUtf8(message, reader.Here(), messageLength)) {
            break;
        }
        reader.Skip(messageLength + 1);
        fields.clear();
        if (!ReadFields(reader, fields)) {
            break;
        }
        ErrorRecord* record = ErrorKinds::CreateFieldRecord(tag, code, message, fields);
        if (record == nullptr) {
            break;
        }
        // The result holds the first record; each later one is held by its predecessor.
        if (last == nullptr) {
            result.record_ = record;
        } else {
            last->cause = record;
        }
        last = record;
    }
    return result;
}

}  // namespace Common
