// The value of a hexadecimal digit (0-9, a-f, A-F) in any character type, or -1 for anything else.
#pragma once

namespace hex_digit {

[[nodiscard]] constexpr int ValueOf(char32_t c) noexcept {
    if (c >= U'0' && c <= U'9') {
        return static_cast<int>(c - U'0');
    }
    if (c >= U'a' && c <= U'f') {
        return static_cast<int>(c - U'a') + 10;
    }
    if (c >= U'A' && c <= U'F') {
        return static_cast<int>(c - U'A') + 10;
    }
    return -1;
}

}  // namespace hex_digit
