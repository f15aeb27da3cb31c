// Fuzz target: the text field's checks of a proposed text.
//
// The first byte is the option byte: bit 0 the integer form, bit 1 the real form, bit 2 the
// length limit with bits 3-7 as the columns. The rest is the text, one code unit a byte. The
// checks must agree with the grammar written here as regular expressions over ASCII (white
// space, sign, digits; for reals a point, digits and an exponent; empty text and a lone sign
// pass), and an accepted integer text read (as the field reads it), written and read again
// must give the same value.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include <unicode/locid.h>

#include "toolkit/text/fx_number.h"
#include "toolkit/widgets/fx_text_field.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "toolkit_textfield fuzz: %s\n", what);
    std::abort();
}

bool Grammar(const std::string& text, bool real) {
    static const std::regex kInteger("[ \\t\\n\\v\\f\\r]*[+-]?[0-9]*[ \\t\\n\\v\\f\\r]*");
    static const std::regex kReal(
        "[ \\t\\n\\v\\f\\r]*[+-]?[0-9]*\\.?[0-9]*([eE][+-]?[0-9]*)?[ \\t\\n\\v\\f\\r]*");
    for (const unsigned char c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return std::regex_match(text, real ? kReal : kInteger);
}

}  // namespace

// Without grouping, so that the grammar is the plain one.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en", "US", "POSIX"), status);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 64) {
        return 0;
    }
    const uint8_t option = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    FXString text;
    for (const unsigned char c : bytes) {
        text.append(static_cast<char16_t>(c));
    }
    uint32_t options = 0;
    if ((option & 1) != 0) {
        options |= TEXTFIELD_INTEGER;
    }
    if ((option & 2) != 0) {
        options |= TEXTFIELD_REAL;
    }
    const int32_t columns = option >> 3;
    if ((option & 4) != 0) {
        options |= TEXTFIELD_LIMITED;
    }
    bool expected = true;
    if ((options & TEXTFIELD_LIMITED) != 0 && static_cast<int32_t>(bytes.size()) > columns) {
        expected = false;
    }
    if ((options & TEXTFIELD_INTEGER) != 0 && !Grammar(bytes, false)) {
        expected = false;
    }
    if ((options & TEXTFIELD_REAL) != 0 && !Grammar(bytes, true)) {
        expected = false;
    }
    if (fxtextfieldaccepts(text, options, columns) != expected) {
        Fail(expected ? "a text of the grammar was refused" : "a text off the grammar passed");
    }
    if (expected && (options & TEXTFIELD_INTEGER) != 0) {
        const int32_t value = FXIntVal(text);
        if (FXIntVal(FXStringVal(value, 10)) != value) {
            Fail("an accepted integer did not read back after writing");
        }
    }
    return 0;
}
