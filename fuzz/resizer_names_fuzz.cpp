// Fuzz target: the resizer's FAT name helpers over directory entries.
//
// Input: 32-byte directory entries. At every entry LongNameEntryCount must answer a count that
// leaves room for the short entry and stays within 20; the short entry it points at must then
// carry the checksum of the long entries. The 8.3 name of every entry, and the input's first
// units as a 16-bit name, go through IsSpecialSystemFile: a name special among the last two
// entries is special among all of them, and the answer does not depend on letter case.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_report.h"
#include "resizer/utilities.h"

namespace {

constexpr const char* kTarget = "resizer_names";

uint8_t Checksum(const uint8_t* name) {
    uint8_t c = name[0];
    for (int i = 1; i < 11; ++i) {
        c = static_cast<uint8_t>(((c & 1) << 7 | c >> 1) + name[i]);
    }
    return c;
}

void CheckName(const std::u16string& name) {
    const bool all = resizer::IsSpecialSystemFile(name.c_str(), true);
    const bool few = resizer::IsSpecialSystemFile(name.c_str(), false);
    if (few && !all) {
        FuzzFail(kTarget, "special among the last two only");
    }
    std::u16string lower = name;
    for (char16_t& c : lower) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    if (resizer::IsSpecialSystemFile(lower.c_str(), true) != all) {
        FuzzFail(kTarget, "the case of a name changed the answer");
    }
}

// The entry's 8.3 name as a directory listing shows it: "NAME.EXT", or "NAME" without extension.
std::u16string ShortName(const uint8_t* entry) {
    std::u16string name;
    for (int i = 0; i < 8 && entry[i] != ' '; ++i) {
        name.push_back(entry[i]);
    }
    if (entry[8] != ' ') {
        name.push_back(u'.');
        for (int i = 8; i < 11 && entry[i] != ' '; ++i) {
            name.push_back(entry[i]);
        }
    }
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint64_t count = size / 32;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + i * 32;
        const uint32_t n = resizer::LongNameEntryCount(entry, count - i);
        if (n != 0) {
            if (n > 20 || n >= count - i) {
                FuzzFail(kTarget, "a count past the entries or above 20");
            }
            const uint8_t* shortEntry = entry + n * 32;
            if (Checksum(shortEntry) != entry[13] || shortEntry[0] == 0 || shortEntry[0] == 0xE5) {
                FuzzFail(kTarget, "a long name accepted before a short entry that does not match");
            }
        }
        const std::u16string name = ShortName(entry);
        if (name.find(u'\0') == std::u16string::npos) {
            CheckName(name);
        }
    }
    // The input itself as a 16-bit name: up to 16 units, zero-terminated.
    std::u16string units;
    for (size_t i = 0; i + 1 < size && units.size() < 16; i += 2) {
        const char16_t unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (unit == 0) {
            break;
        }
        units.push_back(unit);
    }
    CheckName(units);
    return 0;
}
