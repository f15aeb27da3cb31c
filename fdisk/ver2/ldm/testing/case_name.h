// Test support: a gtest parameter name from a table case's description (letters and digits
// kept, everything else an underscore).
#pragma once

#include <cctype>
#include <string>

namespace Fdisk::Ldm::Testing {

inline std::string CaseName(const char* description) {
    std::string name;
    for (const char* p = description; *p != 0; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

}  // namespace Fdisk::Ldm::Testing
