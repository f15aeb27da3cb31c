// Models of the based number parses, built on the C library: strtol and strtoul as a 32-bit C
// library gives them, on the text without its white space. Shared by the tests and the number
// fuzz target. Header-only.
#pragma once

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace ToolkitTesting {

// Texts for the based parses: bases and their prefixes, signs, white space inside and around,
// texts that stop early, and values at and beyond the 32-bit limits.
inline const char* const kBasedParseTexts[] = {
    "0",
    "7",
    "-17",
    "+17",
    "0x1F",
    "0X1f",
    "-0x10",
    "077",
    "019",
    "1010",
    "ffffffff",
    "FFFFFFFF",
    "12a",
    " 12",
    "1 2",
    "\t-5\n",
    "- 5",
    "z",
    "",
    "  ",
    "-",
    "+",
    "--5",
    "+-5",
    "0x",
    "0xg",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "4294967295",
    "4294967296",
    "-1",
    "-4294967295",
    "-4294967296",
    "99999999999999999999",
    "-99999999999999999999",
    "7fffffff",
    "80000000",
    "100000000",
    "0b101",
    "1e5",
    "0.5",
};

inline std::string WithoutSpace(const std::string& text) {
    std::string kept;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            kept.push_back(c);
        }
    }
    return kept;
}

// strtol on the text without white space, at the limits of a 32-bit long. ok: the conversion
// used every character of the text.
inline int32_t SignedModel(const std::string& text, int base, bool& ok) {
    const std::string kept = WithoutSpace(text);
    if (base < 0 || base == 1 || base > 36) {
        ok = false;  // the C library converts nothing (EINVAL) and leaves the end unset
        return 0;
    }
    char* end = nullptr;
    const long value = std::strtol(kept.c_str(), &end, base);
    ok = !text.empty() && static_cast<size_t>(end - kept.c_str()) == text.size();
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

// A 32-bit strtoul: the sign taken off first, the magnitude read by strtoul; out of range the
// largest value, a minus sign negating in 32 bits.
inline uint32_t UnsignedModel(const std::string& text, int base, bool& ok) {
    const std::string kept = WithoutSpace(text);
    if (base < 0 || base == 1 || base > 36) {
        ok = false;
        return 0;
    }
    const bool negative = !kept.empty() && kept[0] == '-';
    const bool signedText = !kept.empty() && (kept[0] == '-' || kept[0] == '+');
    const char* digits = kept.c_str() + (signedText ? 1 : 0);
    char* end = nullptr;
    errno = 0;
    unsigned long magnitude = 0;
    if (*digits != '-' && *digits != '+') {
        magnitude = std::strtoul(digits, &end, base);
    }
    const bool outOfRange = errno == ERANGE || magnitude > UINT32_MAX;
    // No digits: nothing converted, the sign included.
    const size_t used =
        end != nullptr && end != digits ? static_cast<size_t>(end - kept.c_str()) : 0;
    ok = !text.empty() && used == text.size();
    if (outOfRange) {
        return UINT32_MAX;
    }
    const auto small = static_cast<uint32_t>(magnitude);
    return negative ? 0u - small : small;
}

}  // namespace ToolkitTesting
