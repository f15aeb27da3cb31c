// The errors the variant raises, with their codes and site tags, and the message texts they carry.
#pragma once

#include <cstdint>

#include "processor/variant/variant.h"

namespace Processor {

inline constexpr uint32_t kVariantConvertCode = 0xf0001;
inline constexpr uint64_t kVariantConvertTag = 0x511e870e2a7a70f6ull;
inline constexpr uint32_t kVariantTypeCode = 0xf0002;
inline constexpr uint64_t kVariantTypeTag = 0x511e870e2a7a70fcull;
inline constexpr uint32_t kVariantArithmeticCode = 0xf0003;
inline constexpr uint64_t kVariantArithmeticTag = 0x511e870e2a7a7101ull;
// Integer division by zero.
inline constexpr uint32_t kVariantDivisionCode = 0xf0004;
inline constexpr uint64_t kVariantDivisionTag = 0x511e870e2a7a7107ull;

// Conversion of `value` to `target` is impossible (message 813).
[[noreturn]] void ThrowConvertError(const Variant& value, uint32_t target);
// Typed access for `requested` to a value of type `actual` (message 814).
[[noreturn]] void ThrowTypeError(uint32_t requested, uint32_t actual);
// Arithmetic on a type without it (message 815).
[[noreturn]] void ThrowArithmeticError(uint32_t type);

}  // namespace Processor
