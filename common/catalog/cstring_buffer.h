// CStringBuffer: an owned, NUL-terminated 16-bit copy of an 8-bit text.
#pragma once

#include <cstddef>
#include <memory>

class CStringBuffer {
public:
    CStringBuffer() = default;
    explicit CStringBuffer(const char* text) { assign(text); }

    // The buffer becomes the text with every byte widened to one unit; null text: null buffer.
    void assign(const char* text);
    // At most capacity - 1 characters, always terminated (capacity 0: null buffer).
    void assign(const char* text, size_t capacity);

    [[nodiscard]] const char16_t* get() const { return buffer_.get(); }
    operator const char16_t*() const { return buffer_.get(); }

private:
    std::unique_ptr<char16_t[]> buffer_;
};
