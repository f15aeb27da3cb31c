// Heap blocks of the toolkit. Each operation reports failure by its result, never by a message;
// blocks are freed with fxfree.
#pragma once

#include <cstddef>

// A new block of the size (a size of 0 still gives a block); false and null when none.
bool fxalloc(void** pointer, size_t size);
// The same, zero-filled.
bool fxzalloc(void** pointer, size_t size);
// The block resized, its content kept up to the smaller size; size 0 frees it and answers true
// with a null pointer. On failure false, and the pointer and its block stay as they were.
bool fxresize(void** pointer, size_t size);
// A new block holding a copy of size bytes of the source; a null source gives null and false.
bool fxdupblock(void** pointer, size_t size, const void* source);
// Frees a non-null block and sets the pointer to null.
void fxfree(void** pointer);
// A new block with a copy of the NUL-terminated text and its terminator; null for a null text
// or when no block could be had.
char16_t* fxdupwide(const char16_t* text);
