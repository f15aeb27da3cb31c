/*
 * Implements a tagged value whose type_ says which payload member is live and whether it points to
 * a heap copy to free. The factories and CopyFrom make those copies, moves hand the pointer over
 * and empty the source, and Clear frees it. Type and payload must therefore change together, or
 * Clear would free the wrong thing.
 */
#include "common/trace/trace_value.h"

#include <cstring>
#include <new>
#include <utility>

namespace Common {
namespace {

// Counts the units by hand and copies the terminator too: u"sda" gives n = 3, so 4 units or 8
// bytes are copied. Null stays null, distinct from an empty text.
char16_t* CopyText16(const char16_t* text) {
    if (text == nullptr) {
        return nullptr;
    }
    size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    auto* copy = new char16_t[n + 1];
    std::memcpy(copy, text, (n + 1) * sizeof(char16_t));
    return copy;
}

char* CopyText8(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const size_t n = std::strlen(text);
    auto* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

}  // namespace

TraceValue::TraceValue(const TraceValue& other) {
    CopyFrom(other);
}

TraceValue::TraceValue(TraceValue&& other) noexcept : type_(other.type_), payload_(other.payload_) {
    // The source gives up the pointer; otherwise both destructors would free the same block.
    other.type_ = TraceValueType::kEmpty;
    other.payload_ = Payload{};
}

TraceValue& TraceValue::operator=(const TraceValue& other) {
    if (this != &other) {
        // The copy is made first, so if an allocation throws, this value keeps its old content.
        TraceValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TraceValue& TraceValue::operator=(TraceValue&& other) noexcept {
    // Without this check a self-move would clear the value and lose it.
    if (this != &other) {
        Clear();
        type_ = other.type_;
        payload_ = other.payload_;
        other.type_ = TraceValueType::kEmpty;
        other.payload_ = Payload{};
    }
    return *this;
}

// Overwrites the payload without freeing it, so it may only be called on a value that owns
// nothing, as in the copy constructor.
void TraceValue::CopyFrom(const TraceValue& other) {
    type_ = other.type_;
    switch (other.type_) {
        case TraceValueType::kText16:
            payload_.text16 = CopyText16(other.payload_.text16);
            break;
        case TraceValueType::kText8:
            payload_.text8 = CopyText8(other.payload_.text8);
            break;
        case TraceValueType::kBytes: {
            const uint32_t length = other.payload_.bytes.length;
            payload_.bytes.data = nullptr;
            // A block of length 0 has no allocation; its pointer stays null.
            if (length != 0) {
                payload_.bytes.data = new uint8_t[length];
                std::memcpy(payload_.bytes.data, other.payload_.bytes.data, length);
            }
            payload_.bytes.length = length;
            break;
        }
        default:
            // The remaining types own no memory, so copying the union is enough.
            payload_ = other.payload_;
            break;
    }
}

void TraceValue::Clear() noexcept {
    switch (type_) {
        case TraceValueType::kText16:
            delete[] payload_.text16;
            break;
        case TraceValueType::kText8:
            delete[] payload_.text8;
            break;
        case TraceValueType::kBytes:
            delete[] payload_.bytes.data;
            break;
        default:
            break;
    }
    // Resetting both fields makes a second Clear, or the destructor after it, find nothing to
    // free.
    type_ = TraceValueType::kEmpty;
    payload_ = Payload{};
}

TraceValue TraceValue::Long(int32_t v) {
    TraceValue t;
    t.type_ = TraceValueType::kLong;
    t.payload_.i32 = v;
    return t;
}

TraceValue TraceValue::ULong(uint32_t v) {
    TraceValue t;
    t.type_ = TraceValueType::kULong;
    t.payload_.u32 = v;
    return t;
}

TraceValue TraceValue::Date(double days) {
    TraceValue t;
    t.type_ = TraceValueType::kDate;
    // Shares f64 with Double, so AsDouble reads both; only the type tells them apart.
    t.payload_.f64 = days;
    return t;
}

TraceValue TraceValue::Double(double v) {
    TraceValue t;
    t.type_ = TraceValueType::kDouble;
    t.payload_.f64 = v;
    return t;
}

TraceValue TraceValue::Text16(const char16_t* text) {
    TraceValue t;
    t.payload_.text16 = CopyText16(text);
    // Set after the copy, so if the allocation throws, t is still an empty value when it is
    // destroyed.
    t.type_ = TraceValueType::kText16;
    return t;
}

TraceValue TraceValue::Long64(int64_t v) {
    TraceValue t;
    t.type_ = TraceValueType::kLong64;
    t.payload_.i64 = v;
    return t;
}

TraceValue TraceValue::ULong64(uint64_t v) {
    TraceValue t;
    t.type_ = TraceValueType::kULong64;
    t.payload_.u64 = v;
    return t;
}

TraceValue TraceValue::Text8(const char* text) {
    TraceValue t;
    t.payload_.text8 = CopyText8(text);
    t.type_ = TraceValueType::kText8;
    return t;
}

TraceValue TraceValue::Bool(bool v) {
    TraceValue t;
    t.type_ = TraceValueType::kBool;
    t.payload_.b = v;
    return t;
}

TraceValue TraceValue::Bytes(const void* data, uint32_t length) {
    TraceValue t;
    // With length 0, data is not read and may be null.
    if (length != 0) {
        t.payload_.bytes.data = new uint8_t[length];
        std::memcpy(t.payload_.bytes.data, data, length);
    }
    t.payload_.bytes.length = length;
    t.type_ = TraceValueType::kBytes;
    return t;
}

}  // namespace Common
