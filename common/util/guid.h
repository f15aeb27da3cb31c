// GUIDs as stored by GPT and dynamic disks: 16 bytes whose first 32-bit field and two following
// 16-bit fields are kept in a fixed byte order, the last 8 bytes as they are. The text form is
// "%08lX-%04hX-%04hX-%02X%02X-%02X%02X%02X%02X%02X%02X" of the numeric field values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/util/little_endian.h"

namespace Common {

// Byte orders of the three leading fields.
struct LittleEndian {
    static uint32_t Load32(const uint8_t* p) { return little_endian::GetLe32(p); }
    static uint16_t Load16(const uint8_t* p) { return little_endian::GetLe16(p); }
    static void Store32(uint8_t* p, uint32_t v) { little_endian::PutLe32(p, v); }
    static void Store16(uint8_t* p, uint16_t v) { little_endian::PutLe16(p, v); }
};

template <class Order>
struct GuidTemplate {
    uint8_t bytes[16];

    uint32_t Data1() const { return Order::Load32(bytes); }
    uint16_t Data2() const { return Order::Load16(bytes + 4); }
    uint16_t Data3() const { return Order::Load16(bytes + 6); }
    const uint8_t* Data4() const { return bytes + 8; }
    uint8_t* Data4() { return bytes + 8; }
    void SetData1(uint32_t v) { Order::Store32(bytes, v); }
    void SetData2(uint16_t v) { Order::Store16(bytes + 4, v); }
    void SetData3(uint16_t v) { Order::Store16(bytes + 6, v); }

    friend bool operator==(const GuidTemplate&, const GuidTemplate&) = default;
};

using Guid = GuidTemplate<LittleEndian>;
static_assert(sizeof(Guid) == 16);

// Size of a buffer that holds the text form with its terminator.
inline constexpr size_t kGuidTextSize = 37;

// Kind 0 makes a random version-4 GUID and returns 1; any other kind returns 0 and leaves the GUID
// untouched.
int create_guid(Guid& guid, int kind);

// Writes the text form into the buffer (at least kGuidTextSize bytes) and returns the buffer;
// a null buffer returns null.
char* guid_to_text(char* buffer, const Guid& guid);
std::string guid_to_string(const Guid& guid);

// Reads the text form (hexadecimal digits of either case; text after the last field is ignored).
// Returns 1 when all 11 fields were read, else 0; on failure the GUID may be partly written.
int guid_from_string(const char* text, Guid& guid);

}  // namespace Common
