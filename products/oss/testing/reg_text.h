// The value texts of the .reg files that the tests give hivexregedit --merge: bytes as
// "hex(n):" lists, strings as UTF-16 with their terminating zero, and the element keys of a
// boot-manager store.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace oss_testing {

// "01,02,ab": the bytes as the .reg format lists them.
inline std::string reg_hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, "%02x", bytes[i]);
        out += (i ? "," : "") + std::string(b);
    }
    return out;
}

// A string value (type 1) of 8-bit text widened to UTF-16.
inline std::string reg_sz(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (char c : text + std::string(1, '\0')) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(0);
    }
    return "hex(1):" + reg_hex(bytes);
}

// The key of one element of a store object, with its value.
inline std::string bcd_element(const std::string& object, const char* type,
                               const std::string& value) {
    return "[\\Objects\\" + object + "\\Elements\\" + type + "]\n\"Element\"=" + value + "\n\n";
}

}  // namespace oss_testing
