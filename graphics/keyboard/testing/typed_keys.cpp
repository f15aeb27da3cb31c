/*
 * Turns text into the byte sequence a keyboard would send: a press is the key's code, a release
 * the same code with the high bit set. The public functions build these sequences, and those that
 * take characters look up their codes in one table of key rows.
 */
#include "graphics/keyboard/testing/typed_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

namespace key_testing {

namespace {

constexpr uint8_t kReleased = 0x80;
constexpr uint8_t kShift = 0x2A;
constexpr uint8_t kAltKey = 0x38;

uint8_t ScanCode(char c) {
    static const char* const rows[] = {"1234567890-", "qwertyuiop", "asdfghjkl;'", "zxcvbnm,."};
    // Codes run on within a row, so a key's code is the row's first plus its index: 'e' is 0x10 +
    // 2 = 0x12.
    static const uint8_t firsts[] = {0x02, 0x10, 0x1E, 0x2C};
    if (c == ' ')
        return 0x39;
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (size_t row = 0; row < std::size(rows); ++row) {
        const char* found = std::strchr(rows[row], lower);
        // strchr also matches the terminator, so a zero character must be ruled out.
        if (found != nullptr && lower != 0)
            return static_cast<uint8_t>(firsts[row] + (found - rows[row]));
    }
    // The test fails but goes on, typing a space instead.
    ADD_FAILURE() << "no key for '" << c << "'";
    return 0x39;
}

}  // namespace

std::vector<uint8_t> Typed(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        const uint8_t code = ScanCode(c);
        // Shift encloses the key: 'B' gives 2A 30 B0 AA.
        if (upper)
            bytes.push_back(kShift);
        bytes.push_back(code);
        bytes.push_back(static_cast<uint8_t>(code | kReleased));
        if (upper)
            bytes.push_back(static_cast<uint8_t>(kShift | kReleased));
    }
    return bytes;
}

std::vector<uint8_t> Alt(char letter) {
    const uint8_t code = ScanCode(letter);
    return {kAltKey, code, static_cast<uint8_t>(code | kReleased),
            static_cast<uint8_t>(kAltKey | kReleased)};
}

std::vector<uint8_t> Key(uint8_t code) {
    return {code, static_cast<uint8_t>(code | kReleased)};
}

}  // namespace key_testing
