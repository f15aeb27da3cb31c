// The BIOS disk order the boot loader leaves behind: a table in low memory (at physical address
// 0x700: "BIOS", an entry count n, the table's Adler-32 computed with its own four bytes as 0,
// then n 53-byte entries for BIOS disks 0x80, 0x81, ...) and, on the kernel command line, the
// list "MBRCRCS" of the Adler-32 of each BIOS disk's sector 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "disk_admin/device/bios_disk_entry.h"

namespace BiosTable {
inline constexpr uint64_t kAddress = 0x700;
inline constexpr size_t kHeaderSize = 9;
}  // namespace BiosTable

// The Adler-32 (starting value 1) of the bytes.
[[nodiscard]] uint32_t adler32_of(const uint8_t* data, size_t length);

// Whether the bytes are a whole table with the signature and a matching checksum (extra bytes
// after the entries are not allowed).
[[nodiscard]] bool bios_table_valid(const uint8_t* data, size_t length);
// The entry count of a valid table.
[[nodiscard]] uint32_t bios_table_count(const std::vector<uint8_t>& table);
// Entry i of a valid table (i below the count).
[[nodiscard]] bios_disk_entry bios_table_entry(const std::vector<uint8_t>& table, uint32_t i);

// Reads the table from physical memory ("/dev/mem"); empty unless a valid table is there.
[[nodiscard]] std::vector<uint8_t> read_bios_disk_table();

// The checksum list from the text that follows "MBRCRCS=": up to count numbers of exactly eight
// hexadecimal digits, each followed by one separator; reading stops after the count-th number,
// at the end of the text, at a number that is not eight digits or at a separator other than ",".
// The result has count elements, 0 where the list is shorter.
[[nodiscard]] std::vector<uint32_t> parse_mbr_checksums(std::string_view text, uint32_t count);

// Where the command line carries "MBRCRCS=" (any case, any position): the text after it;
// false when it is absent.
[[nodiscard]] bool find_checksum_key(std::string_view command_line, std::string_view& rest);

// The command line read word by word (words separated by white space), as the local computer
// reads it: each word's key, up to "=", upper-cased and cut to its first 80 characters; words
// without "=" and other keys are passed over. At the key "MBRCRCS": the text after its "=" and
// true (reading ends there); false when no word has the key.
[[nodiscard]] bool find_checksum_word(std::string_view command_line, std::string_view& rest);
