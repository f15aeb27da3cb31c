// The byte forms of the operation state text: binary data in letters (each byte two letters
// "a" to "p", the high nibble first; a 16-bit code unit four letters, the most significant
// nibble first), numbers as unsigned decimals, and the tokenizer that splits a text at every
// byte below 33 and at "=".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Appends the bytes as letters.
void da_append_letters(std::string& out, const uint8_t* data, size_t size);
// Appends the code units as letters (four per unit).
void da_append_unit_letters(std::string& out, const char16_t* units, size_t count);
// The number of whole letter pairs at the token's start (stops at the first byte outside
// "a".."p").
[[nodiscard]] size_t da_letter_pairs(const char* token);
// Decodes count bytes from the letters at the token's start; false when the token holds fewer.
[[nodiscard]] bool da_decode_letters(const char* token, uint8_t* out, size_t count);
// The number of leading letters of the token.
[[nodiscard]] size_t da_letter_count(const char* token);

// An unsigned number with automatic base ("0x" hexadecimal, a leading "0" octal, else decimal),
// stopping at the first byte that is no digit of the base; 64-bit, saturating at the top.
[[nodiscard]] uint64_t da_parse_number(const char* token);

// Reads tokens from a zero-terminated text: a token is a maximal run of bytes of value 33 or more
// that are not "=". The current token lives in one shared buffer, so only one reader runs at a
// time.
class da_state_tokenizer {
public:
    explicit da_state_tokenizer(const char* text) : next_(text) {}
    // The next token, or null at the end of the text. Valid until the next call.
    [[nodiscard]] const char* next();

private:
    const char* next_;
};
