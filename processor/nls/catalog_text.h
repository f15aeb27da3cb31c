// The one place where the text formatting reads the message catalog: the unit texts of sizes,
// the code-page names of the language and the variant's error messages.
#pragma once

#include <cstdint>

namespace Processor {

// Catalog numbers read here.
inline constexpr uint32_t kMsgDosCodePage = 447;
inline constexpr uint32_t kMsgIsoCodePage = 449;
inline constexpr uint32_t kMsgUnitBytes = 517;
inline constexpr uint32_t kMsgUnitGB = 518;
inline constexpr uint32_t kMsgUnitKB = 519;
inline constexpr uint32_t kMsgUnitMB = 520;
inline constexpr uint32_t kMsgUnitTB = 521;
inline constexpr uint32_t kMsgEnumFromString = 761;
inline constexpr uint32_t kMsgEnumToString = 762;
inline constexpr uint32_t kMsgVariantConvert = 813;
inline constexpr uint32_t kMsgVariantType = 814;
inline constexpr uint32_t kMsgVariantArithmetic = 815;

// Message `number` of the message catalog as NUL-terminated UTF-16 text; null when the catalog
// has no text for it.
const char16_t* CatalogText(uint32_t number);

// Message `number` as the NUL-terminated 8-bit text it is stored as (the code-page names);
// null when the catalog has no such message.
const char* CatalogNarrowText(uint32_t number);

}  // namespace Processor

namespace Processor {

class String;
class Variant;

// Message `number` with its placeholders {0}, {1}, ... replaced by the texts of the arguments.
String CatalogMessage(uint32_t number, const Variant* arguments, int count);

}  // namespace Processor
