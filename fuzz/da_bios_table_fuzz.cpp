// Fuzz target: the BIOS disk order the boot loader leaves: the table read from low memory (its
// signature, count and checksum) and the "MBRCRCS" checksum list of the kernel command line,
// found anywhere in the line or read word by word.
//
// Input: byte 0 is the length of the table part (0-255, taken from the rest); the table part
// follows, the command line after it.
// Nothing may crash; a valid table's entries lie inside it; the list has one number per entry.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "disk_admin/device/bios_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t table_length = std::min<size_t>(data[0], size - 1);
    const std::vector<uint8_t> table(data + 1, data + 1 + table_length);
    const std::string_view line(reinterpret_cast<const char*>(data + 1 + table_length),
                                size - 1 - table_length);
    uint32_t count = 0;
    if (bios_table_valid(table.data(), table.size())) {
        count = bios_table_count(table);
        if (BiosTable::kHeaderSize + size_t{count} * bios_disk_entry::kSize != table.size()) {
            std::abort();
        }
        for (uint32_t i = 0; i < count; ++i) {
            (void)bios_table_entry(table, i).highest_cylinder();
        }
    }
    const auto check = [&](std::string_view rest) {
        // The rest is the line's own tail.
        if (rest.size() > line.size() || rest.data() + rest.size() != line.data() + line.size()) {
            std::abort();
        }
        if (parse_mbr_checksums(rest, count ? count : 4).size() != (count ? count : 4)) {
            std::abort();
        }
    };
    std::string_view anywhere;
    if (find_checksum_key(line, anywhere)) {
        check(anywhere);
    }
    std::string_view word;
    if (find_checksum_word(line, word)) {
        check(word);
        // A word's key is also found by the search anywhere.
        if (!find_checksum_key(line, anywhere)) {
            std::abort();
        }
    }
    return 0;
}
