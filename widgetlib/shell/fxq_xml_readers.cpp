/*
 * Turns the attributes and texts of parsed XML nodes into toolkit strings, numbers, flag values
 * and pointers to matching elements. The functions keep no state between calls, and a missing
 * attribute gives the caller's fallback. Numbers and flag words are read from an ASCII copy of the
 * value, which then goes through the decimal parser or a word table. The element searches return
 * pointers into the document itself, so a result must not be used after the document is gone.
 */
#include "widgetlib/shell/fxq_xml_readers.h"

#include <limits>

namespace FXQXmlReaders {

namespace {

// The attribute's value with every code unit beyond ASCII replaced by a control character, so
// that no such unit reads as a digit or as part of a word once narrowed.
std::string AsciiAttr(const XmlNode& element, const std::string& name) {
    const UString value = element.getAttr(name, UString());
    std::string ascii;
    for (const char16_t unit : value) {
        // Plain narrowing could turn a letter into a digit: U+0131 cut to its low byte is 0x31,
        // the character '1'. The control character matches no digit, sign, comma or table word.
        ascii.push_back(unit < 0x80 ? static_cast<char>(unit) : '\x01');
    }
    return ascii;
}

}  // namespace

// The null word ends the table. FlagsAttr gets no length and reads on until it meets that entry,
// so new words go before it.
const FlagWord kCommandFlags[] = {
    {"default", 0x1}, {"autohide", 0x2}, {"text_always", 0x4}, {"no_browser", 0x8}, {nullptr, 0}};
const FlagWord kTaskbarFlags[] = {{"autohide", 0x2}, {nullptr, 0}};
// One word can have different values in different tables: "autohide" is 0x4 here but 0x2 for
// commands and task bars, so a table must be used with its own attribute.
const FlagWord kGroupFlags[] = {{"collapsed", 0x2}, {"autohide", 0x4}, {nullptr, 0}};
const FlagWord kFontWeights[] = {{"thin", 100},     {"extralight", 200}, {"light", 300},
                                 {"normal", 400},   {"regular", 400},    {"medium", 500},
                                 {"demibold", 600}, {"bold", 700},       {"extrabold", 800},
                                 {"heavy", 900},    {"black", 900},      {nullptr, 0}};
// These values are plain numbers, not separate bits. A single word gives its listed value, while
// two are ORed: "regular,italic" gives 1 | 2 = 3, the value of "oblique".
const FlagWord kFontSlants[] = {
    {"dontcare", 0}, {"regular", 1}, {"italic", 2}, {"oblique", 3}, {nullptr, 0}};
const FlagWord kFontFlags[] = {{"antialiased", 0x800}, {"nonantialiased", 0x1000}, {nullptr, 0}};

FXString ToFXString(const UString& text) {
    return FXString(text.data(), static_cast<int32_t>(text.size()));
}

UString ToUString(const FXString& text) {
    const char16_t* units = text.data();
    // A null data pointer counts as empty text, because a string must not be constructed from a
    // null pointer and a length.
    return units != nullptr ? UString(units, static_cast<size_t>(text.length())) : UString();
}

FXString TextAttr(const XmlNode& element, const std::string& name, const FXString& fallback) {
    const auto found = element.attributes.find(name);
    // An attribute that is present but empty gives an empty text, not the fallback.
    return found != element.attributes.end() ? ToFXString(found->second) : fallback;
}

std::string NarrowAttr(const XmlNode& element, const std::string& name,
                       const std::string& fallback) {
    return element.getAttr(name, fallback);
}

std::optional<int32_t> ParseInt32(const std::string& text) {
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // Empty text and a lone sign have no digits and are no number.
    if (at == text.size()) {
        return std::nullopt;
    }
    // Summed in 64 bits and checked after each digit, so that no value wraps.
    int64_t value = 0;
    // The negative side reaches one further, so "-2147483648" parses while "2147483648" does not.
    // The minimum is widened before it is negated, since its negation does not fit in 32 bits.
    const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                   : int64_t{std::numeric_limits<int32_t>::max()};
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[at] - '0');
        if (value > limit) {
            return std::nullopt;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

int32_t IntAttr(const XmlNode& element, const std::string& name, int32_t fallback) {
    if (!element.hasAttr(name)) {
        return fallback;
    }
    // Malformed text such as "12px" gives the fallback, just as an absent attribute does.
    return ParseInt32(AsciiAttr(element, name)).value_or(fallback);
}

uint32_t FlagsAttr(const XmlNode& element, const std::string& name, const FlagWord* table,
                   uint32_t fallback) {
    if (!element.hasAttr(name)) {
        return fallback;
    }
    const std::string text = AsciiAttr(element, name);
    // An attribute that is present starts from 0, not from the fallback. With kGroupFlags,
    // "collapsed, autohide" gives 0x2 | 0x4 = 0x6, and a text without a known word gives 0.
    uint32_t flags = 0;
    size_t start = 0;
    // The last word has no comma after it, so its end is the text size and the next start is size
    // + 1, which ends the loop. Empty text makes one pass with an empty word.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string word;
        // Blanks are dropped inside a word as well as around it, so "auto hide" reads as
        // "autohide".
        for (size_t i = start; i < end; ++i) {
            if (text[i] != ' ' && text[i] != '\t') {
                word.push_back(text[i]);
            }
        }
        for (const FlagWord* entry = table; entry->word != nullptr; ++entry) {
            if (word == entry->word) {
                flags |= entry->value;
                break;
            }
        }
        start = end + 1;
    }
    return flags;
}

FXString ElementText(const XmlNode& element) {
    UString text;
    for (const UString& piece : element.texts) {
        text += piece;
    }
    return ToFXString(text);
}

const XmlNode* ChildWith(const XmlNode& element, const std::string& tag,
                         const std::string& attribute, const std::string& value) {
    UString wide;
    for (const char byte : value) {
        // Going through unsigned char keeps a byte such as 0xE9 at U+00E9. A signed char would be
        // extended to 0xFFE9 and would not match.
        wide.push_back(static_cast<unsigned char>(byte));
    }
    for (const XmlNode* child : element) {
        const auto found = child->attributes.find(attribute);
        // The attribute has to exist: an empty value matches an empty attribute but not a missing
        // one.
        if (child->name == tag && found != child->attributes.end() && found->second == wide) {
            return child;
        }
    }
    return nullptr;
}

const XmlNode* FindSection(const XmlNode* document, const std::string& tag,
                           const std::string& name) {
    // A null document gives null, which the section walker accepts in turn, so the loaders need no
    // check of their own.
    return document != nullptr ? ChildWith(*document, tag, "name", name) : nullptr;
}

}  // namespace FXQXmlReaders
