// The volume instance names under "Enum\STORAGE\Volume": "...Signature<hex>Offset<hex>Length<hex>"
// with the disk's NT signature and the partition's start and length in bytes. The helpers find
// the text after a marker word (up to the next marker, or the end), read it as a hexadecimal
// number and put new text in its place; markers are found without regard to case.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/ustring.h"

namespace oss {

inline constexpr std::string_view kSignatureMarker = "Signature";
inline constexpr std::string_view kOffsetMarker = "Offset";
inline constexpr std::string_view kLengthMarker = "Length";

// The text after the first occurrence of marker, up to the first occurrence of next after it (to
// the end when next is empty); empty when a marker is missing.
[[nodiscard]] UString text_between(const UString& name, std::string_view marker,
                                   std::string_view next);
// The name with that text replaced; the name unchanged when a marker is missing or the current
// text is empty.
[[nodiscard]] UString replace_between(const UString& name, std::string_view marker,
                                      std::string_view next, const UString& text);
// The text read as a hexadecimal number; 0 when it does not parse.
[[nodiscard]] uint64_t hex_between(const UString& name, std::string_view marker,
                                   std::string_view next);

// The three numbers of a name: the signature, and offset and length in bytes.
struct volume_numbers {
    uint32_t signature = 0;
    uint64_t offset = 0;
    uint64_t length = 0;
};
[[nodiscard]] volume_numbers read_volume_name(const UString& name);
// Upper-case hexadecimal without leading zeros.
[[nodiscard]] UString hex_text(uint64_t value);
// The name with each of the three numbers that differs written in upper-case hexadecimal
// without leading zeros; the numbers that are the same keep their text.
[[nodiscard]] UString write_volume_name(const UString& name, const volume_numbers& numbers);

}  // namespace oss
