// Helpers of the fuzz targets that decode a disk from their input: little-endian numbers of the
// input's header, and the report of a broken expectation (printed, then the run stops).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// The value of count little-endian bytes.
inline uint64_t FuzzLittle(const uint8_t* bytes, size_t count) {
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value |= uint64_t{bytes[i]} << (8 * i);
    return value;
}

[[noreturn]] inline void FuzzFail(const char* target, const std::string& what) {
    std::fprintf(stderr, "%s fuzz: %s\n", target, what.c_str());
    std::abort();
}
