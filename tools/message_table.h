// Reading the UTF-8 message table of resources/ into catalog entries: the build-time compiler
// uses it, and so do the tests that compare the compiled catalog with the table.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace message_table {

struct Entry {
    // The bytes the catalog stores for the message: UTF-16LE text or 8-bit fields, in both
    // cases ending in a 0 unit.
    std::string stored;
    bool narrow = false;
    int line = 0;
};

// Parses the table text; on failure returns false with "line N: what" in error.
bool Parse(const std::string& text, uint32_t messageCount, std::map<uint32_t, Entry>& entries,
           std::string& error);

}  // namespace message_table
