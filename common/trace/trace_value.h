// The compact data values attached to trace messages: a type code and a payload. Texts and byte
// blocks are heap copies that the value owns.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Common {

enum class TraceValueType : uint32_t {
    kLong = 0,     // signed 32-bit integer
    kULong = 1,    // unsigned 32-bit integer
    kDate = 2,     // day count of a date, 64-bit floating point
    kDouble = 3,   // 64-bit floating point
    kText16 = 4,   // NUL-terminated 16-bit text (null for none)
    kLong64 = 5,   // signed 64-bit integer
    kULong64 = 6,  // unsigned 64-bit integer
    kText8 = 7,    // NUL-terminated 8-bit text (null for none)
    kBool = 8,
    kEmpty = 9,
    kBytes = 10,  // byte block with its 32-bit length (null when the length is 0)
};

class TraceValue {
public:
    TraceValue() noexcept = default;
    TraceValue(const TraceValue& other);
    TraceValue(TraceValue&& other) noexcept;
    TraceValue& operator=(const TraceValue& other);
    TraceValue& operator=(TraceValue&& other) noexcept;
    // Frees an owned copy; the value is then empty.
    ~TraceValue() { Clear(); }

    static TraceValue Long(int32_t v);
    static TraceValue ULong(uint32_t v);
    static TraceValue Date(double days);
    static TraceValue Double(double v);
    static TraceValue Text16(const char16_t* text);  // copies; null gives a null text
    static TraceValue Long64(int64_t v);
    static TraceValue ULong64(uint64_t v);
    static TraceValue Text8(const char* text);  // copies; null gives a null text
    static TraceValue Bool(bool v);
    static TraceValue Bytes(const void* data, uint32_t length);  // copies

    void Clear() noexcept;

    [[nodiscard]] TraceValueType type() const noexcept { return type_; }
    [[nodiscard]] int32_t AsLong() const noexcept { return payload_.i32; }
    [[nodiscard]] uint32_t AsULong() const noexcept { return payload_.u32; }
    [[nodiscard]] double AsDouble() const noexcept { return payload_.f64; }  // kDate and kDouble
    [[nodiscard]] int64_t AsLong64() const noexcept { return payload_.i64; }
    [[nodiscard]] uint64_t AsULong64() const noexcept { return payload_.u64; }
    [[nodiscard]] bool AsBool() const noexcept { return payload_.b; }
    [[nodiscard]] const char16_t* AsText16() const noexcept { return payload_.text16; }
    [[nodiscard]] const char* AsText8() const noexcept { return payload_.text8; }
    [[nodiscard]] const uint8_t* BytesData() const noexcept { return payload_.bytes.data; }
    [[nodiscard]] uint32_t BytesLength() const noexcept { return payload_.bytes.length; }

private:
    union Payload {
        int32_t i32;
        uint32_t u32;
        double f64;
        int64_t i64;
        uint64_t u64;
        bool b;
        char16_t* text16;
        char* text8;
        struct {
            uint8_t* data;
            uint32_t length;
        } bytes;
    };

    void CopyFrom(const TraceValue& other);

    TraceValueType type_ = TraceValueType::kEmpty;
    Payload payload_{};
};

// One named value passed along with a trace message; the name is borrowed.
struct NamedTraceData {
    const char* name;
    TraceValue value;
};

}  // namespace Common
