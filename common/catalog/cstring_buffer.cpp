/*
 * Copies 8-bit text into a new terminated 16-bit buffer; the one-argument form passes strlen + 1,
 * because capacity counts the terminator.
 */
#include "common/catalog/cstring_buffer.h"

#include <cstring>

void CStringBuffer::assign(const char* text) {
    assign(text, text ? std::strlen(text) + 1 : 0);
}

void CStringBuffer::assign(const char* text, size_t capacity) {
    if (!text || capacity == 0) {
        buffer_.reset();
        return;
    }
    size_t length = 0;
    while (length + 1 < capacity && text[length])
        ++length;
    buffer_ = std::make_unique<char16_t[]>(length + 1);
    // The cast keeps high bytes from sign-extending: 0xE9 becomes 0x00E9, not 0xFFE9.
    for (size_t i = 0; i < length; ++i)
        buffer_[i] = static_cast<unsigned char>(text[i]);
    buffer_[length] = 0;
}
