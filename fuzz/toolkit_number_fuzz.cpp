// Fuzz target: the toolkit's number parses (FXIntVal, FXUIntVal with a base and without one,
// FXFloatVal, FXDoubleVal).
//
// The first byte of the input is the base as a signed byte (0, 2, 8, 10 and 16 matter; others
// reach the C library's base checks); the rest is the text, one code unit a byte. The base byte
// 0x7F instead reads the rest as UTF-16LE, so that code units of 256 and more are reached.
// Based parses, in the given base and in 0, 2, 8, 10 and 16, must agree with the C library's
// strtol and strtoul on 8-bit texts at 32-bit limits; numbers written by FXStringVal must read
// back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unicode/locid.h>

#include "toolkit/testing/number_models.h"
#include "toolkit/text/fx_number.h"

namespace {

[[noreturn]] void Fail(const char* what, int base) {
    std::fprintf(stderr, "toolkit_number fuzz: %s (base %d)\n", what, base);
    std::abort();
}

constexpr uint8_t kUtf16Input = 0x7F;

void CheckBased(const FXString& text, const std::string& bytes, bool narrow, int base) {
    bool ok = true;
    const int32_t value = FXIntVal(text, base, &ok);
    bool okUnsigned = true;
    const uint32_t unsignedValue = FXUIntVal(text, base, &okUnsigned);
    if (!narrow) {
        if (value != 0 || ok || unsignedValue != 0 || okUnsigned) {
            Fail("a unit of 256 or more did not give 0", base);
        }
        return;
    }
    bool expectedOk = false;
    if (value != ToolkitTesting::SignedModel(bytes, base, expectedOk) || ok != expectedOk) {
        Fail("FXIntVal disagrees with strtol", base);
    }
    if (unsignedValue != ToolkitTesting::UnsignedModel(bytes, base, expectedOk) ||
        okUnsigned != expectedOk) {
        Fail("FXUIntVal disagrees with strtoul", base);
    }
}

}  // namespace

// The locale's number format is that of en_US, whatever the machine's settings.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en", "US"), status);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) {
        return 0;
    }
    const int base = static_cast<int8_t>(data[0]);
    FXString text;
    std::string bytes;
    bool narrow = true;
    if (data[0] == kUtf16Input) {
        for (size_t i = 1; i + 1 < size; i += 2) {
            const char16_t unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
            text.append(unit);
            narrow = narrow && unit < 256;
            bytes.push_back(static_cast<char>(unit));
        }
    } else {
        for (size_t i = 1; i < size; ++i) {
            text.append(static_cast<char16_t>(data[i]));
            bytes.push_back(static_cast<char>(data[i]));
        }
    }
    CheckBased(text, bytes, narrow, base);
    for (int each : {0, 2, 8, 10, 16}) {
        CheckBased(text, bytes, narrow, each);
    }

    // The locale's number parse: any text gives a value of its type.
    const int32_t parsed = FXIntVal(text);
    const uint32_t parsedUnsigned = FXUIntVal(text);
    const double real = FXDoubleVal(text);
    (void)FXFloatVal(text);
    (void)real;

    // What FXStringVal writes reads back, with the locale's format and in every base.
    if (FXIntVal(FXStringVal(parsed)) != parsed ||
        FXUIntVal(FXStringVal(parsedUnsigned)) != parsedUnsigned) {
        Fail("a formatted number did not read back", 10);
    }
    for (int each = 2; each <= 16; ++each) {
        if (each == 10) {
            continue;  // base 10 is the locale's form, with grouping, read back above
        }
        bool ok = false;
        if (FXUIntVal(FXStringVal(parsedUnsigned, each), each, &ok) != parsedUnsigned || !ok) {
            Fail("a formatted unsigned number did not read back", each);
        }
    }
    return 0;
}
