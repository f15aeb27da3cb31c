// The readers of the resource document's attributes and elements that the XML shell window
// uses: texts, decimal numbers, flag words looked up in a table, element texts and sections.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/xml/xml_node.h"
#include "toolkit/text/fx_string.h"

namespace FXQXmlReaders {

struct FlagWord {
    const char* word;
    uint32_t value;
};

// The tables of the attributes read as flag words.
extern const FlagWord kCommandFlags[];
extern const FlagWord kTaskbarFlags[];
extern const FlagWord kGroupFlags[];
extern const FlagWord kFontWeights[];
extern const FlagWord kFontSlants[];
extern const FlagWord kFontFlags[];

FXString ToFXString(const UString& text);
UString ToUString(const FXString& text);

// The attribute's value, or the default when it is absent.
FXString TextAttr(const XmlNode& element, const std::string& name, const FXString& fallback);
std::string NarrowAttr(const XmlNode& element, const std::string& name,
                       const std::string& fallback = std::string());
// A decimal number with an optional sign that fits in 32 bits; nothing for any other text.
std::optional<int32_t> ParseInt32(const std::string& text);
// The attribute as such a number, else the default.
int32_t IntAttr(const XmlNode& element, const std::string& name, int32_t fallback);
// The words of the attribute (split at commas, blanks removed) looked up in the table (ended by
// a null word) and ORed together; unknown words add nothing; the default when absent.
uint32_t FlagsAttr(const XmlNode& element, const std::string& name, const FlagWord* table,
                   uint32_t fallback);
// The concatenated texts of the element's content.
FXString ElementText(const XmlNode& element);
// The first child with that tag whose attribute of that name has the value, or null.
const XmlNode* ChildWith(const XmlNode& element, const std::string& tag,
                         const std::string& attribute, const std::string& value);
// The section: the first child of the root with that tag whose "name" is the name, or null.
const XmlNode* FindSection(const XmlNode* document, const std::string& tag,
                           const std::string& name);

}  // namespace FXQXmlReaders
