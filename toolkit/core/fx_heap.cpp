/*
 * Wraps the C heap so that callers get a result and a pointer that is either usable or null. The
 * duplicating functions build on fxalloc, and resizing to nothing goes through fxfree.
 */
#include "toolkit/core/fx_heap.h"

#include <cstdlib>
#include <cstring>

bool fxalloc(void** pointer, size_t size) {
    *pointer = std::malloc(size == 0 ? 1 : size);
    return *pointer != nullptr;
}

bool fxzalloc(void** pointer, size_t size) {
    *pointer = std::calloc(size == 0 ? 1 : size, 1);
    return *pointer != nullptr;
}

bool fxresize(void** pointer, size_t size) {
    if (size == 0) {
        fxfree(pointer);
        return true;
    }
    // Kept in a local first: on failure realloc returns null but leaves the old block alive, and
    // overwriting the caller's pointer would lose it.
    void* resized = std::realloc(*pointer, size);
    if (resized == nullptr) {
        return false;
    }
    *pointer = resized;
    return true;
}

bool fxdupblock(void** pointer, size_t size, const void* source) {
    *pointer = nullptr;
    if (source == nullptr || !fxalloc(pointer, size)) {
        return false;
    }
    if (size != 0) {
        std::memcpy(*pointer, source, size);
    }
    return true;
}

void fxfree(void** pointer) {
    if (*pointer != nullptr) {
        std::free(*pointer);
        *pointer = nullptr;
    }
}

char16_t* fxdupwide(const char16_t* text) {
    if (text == nullptr) {
        return nullptr;
    }
    size_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    void* copy = nullptr;
    // The terminator is copied too: "ab" takes 3 units, 6 bytes.
    if (!fxdupblock(&copy, (length + 1) * sizeof(char16_t), text)) {
        return nullptr;
    }
    return static_cast<char16_t*>(copy);
}
