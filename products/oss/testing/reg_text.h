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

// A device element (kind 6, by offset) of the partition at the byte offset on the disk with the
// signature.
inline std::string bcd_device(uint64_t byteOffset, uint32_t signature) {
    std::vector<uint8_t> b(88);
    b[16] = 6;
    for (int i = 0; i < 8; ++i)
        b[32 + i] = static_cast<uint8_t>(byteOffset >> (8 * i));
    for (int i = 0; i < 4; ++i)
        b[56 + i] = static_cast<uint8_t>(signature >> (8 * i));
    return "hex(3):" + reg_hex(b);
}

// A .reg text of the keys with their value lines; hivexregedit makes no parents, so every
// parent key is listed first, once.
class reg_keys {
public:
    void key(const std::string& path, const std::string& values = "") {
        for (size_t slash = path.find('\\', 1); slash != std::string::npos;
             slash = path.find('\\', slash + 1))
            open(path.substr(0, slash));
        open(path);
        text_ += values;
    }
    [[nodiscard]] std::string text() const { return header_ + text_ + "\n"; }

private:
    void open(const std::string& path) {
        if (made_.find("|" + path + "|") != std::string::npos)
            return;
        made_ += "|" + path + "|";
        text_ += "\n[" + path + "]\n";
    }
    std::string header_ = "Windows Registry Editor Version 5.00\n";
    std::string text_;
    std::string made_;
};

}  // namespace oss_testing
