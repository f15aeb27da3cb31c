/*
 * Converts between binary data and its letter form, parses numbers and splits a text into tokens.
 * The writers append to the caller's string, while the readers take a zero-terminated token such
 * as da_state_tokenizer::next returns. Decoding measures the token first through da_letter_pairs
 * and da_letter_count, whose scan ends at the terminating zero at the latest.
 */
#include "products/oss/state/da_state_coding.h"

namespace {

[[nodiscard]] bool is_letter(char c) {
    return c >= 'a' && c <= 'p';
}

[[nodiscard]] bool is_separator(unsigned char c) {
    return c < 33 || c == '=';
}

// The token buffer shared by every reader, made on first use.
std::string& token_buffer() {
    // Never deleted, so the buffer stays usable even during static destruction at exit.
    static std::string* buffer = new std::string();
    return *buffer;
}

}  // namespace

void da_append_letters(std::string& out, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        // 0x3F becomes "dp": 3 gives 'd' and 15 gives 'p'.
        out.push_back(static_cast<char>('a' + (data[i] >> 4)));
        out.push_back(static_cast<char>('a' + (data[i] & 15)));
    }
}

void da_append_unit_letters(std::string& out, const char16_t* units, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint16_t unit = units[i];
        for (int shift = 12; shift >= 0; shift -= 4)
            out.push_back(static_cast<char>('a' + ((unit >> shift) & 15)));
    }
}

size_t da_letter_count(const char* token) {
    size_t n = 0;
    while (is_letter(token[n]))
        ++n;
    return n;
}

size_t da_letter_pairs(const char* token) {
    return da_letter_count(token) / 2;
}

bool da_decode_letters(const char* token, uint8_t* out, size_t count) {
    // Checked before the first write, so out is untouched on failure; an odd last letter does not
    // count.
    if (da_letter_pairs(token) < count)
        return false;
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(((token[2 * i] - 'a') << 4) | (token[2 * i + 1] - 'a'));
    return true;
}

uint64_t da_parse_number(const char* token) {
    uint32_t base = 10;
    if (token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        base = 16;
        token += 2;
    } else if (token[0] == '0') {
        base = 8;
    }
    uint64_t value = 0;
    for (;; ++token) {
        const char c = *token;
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            break;
        if (digit >= base)
            break;
        // Tested before multiplying, since the product could wrap: in decimal, 1844674407370955161
        // may still take the digit 5 but saturates with 6.
        if (value > (UINT64_MAX - digit) / base)
            return UINT64_MAX;
        value = value * base + digit;
    }
    return value;
}

const char* da_state_tokenizer::next() {
    // The zero test must stay, because zero also counts as a separator and skipping it would run
    // past the text.
    while (*next_ != 0 && is_separator(static_cast<unsigned char>(*next_)))
        ++next_;
    if (*next_ == 0)
        return nullptr;
    std::string& token = token_buffer();
    token.clear();
    while (*next_ != 0 && !is_separator(static_cast<unsigned char>(*next_)))
        token.push_back(*next_++);
    return token.c_str();
}
