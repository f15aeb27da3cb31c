// Conversions of a variant to one native value each. Each either returns the value or throws
// Processor::Variant::Error 0xf0001 naming the source value and the target type.
#pragma once

#include <cstdint>
#include <string>

#include "processor/variant/variant.h"

namespace Processor {

[[nodiscard]] double ConvertToDate(const Variant& value);
[[nodiscard]] double ConvertToDouble(const Variant& value);
[[nodiscard]] int32_t ConvertToLong(const Variant& value);
[[nodiscard]] uint32_t ConvertToULong(const Variant& value);
[[nodiscard]] int64_t ConvertToLong64(const Variant& value);
[[nodiscard]] uint64_t ConvertToULong64(const Variant& value);
[[nodiscard]] bool ConvertToBool(const Variant& value);
[[nodiscard]] String ConvertToString(const Variant& value);
[[nodiscard]] std::string ConvertToIdentifier(const Variant& value);
// A new reference to a block holding the bytes (an empty block for TEmpty).
[[nodiscard]] ObjectRef<Binary> ConvertToBinary(const Variant& value);
// The object; null for the null interface.
[[nodiscard]] ObjectRef<Interface> ConvertToObject(const Variant& value);

// A number text: "0x..." in hexadecimal, any other text in the locale format; the whole text
// must be a number. Throws the conversion error naming the text and TDouble.
[[nodiscard]] double ParseNumberText(const icu::UnicodeString& text);

// Base64 (standard alphabet, "=" padding, no line breaks).
[[nodiscard]] String EncodeBase64(const uint8_t* data, uint32_t size);
// Blanks, tabs and line ends are skipped; false for invalid text.
[[nodiscard]] bool DecodeBase64(const icu::UnicodeString& text, ObjectRef<Binary>& out);

}  // namespace Processor
