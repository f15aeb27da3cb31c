/*
 * Reads the boot loader's BIOS disk table from physical memory, checks it and hands out its
 * entries, and separately parses per-disk MBR checksums from a command line. A table is a header,
 * with the signature, the entry count in byte 4 and an Adler-32 in bytes 5 to 8, followed by
 * packed entries. Readers get either a fully validated table or an empty vector, which counts as
 * zero entries. For the checksums, one of the two finders yields the text after the key, in the
 * form that the list parser takes.
 */
#include "disk_admin/device/bios_table.h"

#include <fcntl.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "common/util/hex_digit.h"
#include "common/util/little_endian.h"
#include "platform/devices.h"

// zlib takes the length as a uInt, so longer data goes in pieces of at most 1 GiB with the running
// value carried on. Empty data gives 1, the Adler-32 start value.
uint32_t adler32_of(const uint8_t* data, size_t length) {
    uLong value = ::adler32(0L, Z_NULL, 0);
    while (length > 0) {
        const uInt chunk = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
        value = ::adler32(value, data, chunk);
        data += chunk;
        length -= chunk;
    }
    return static_cast<uint32_t>(value);
}

bool bios_table_valid(const uint8_t* data, size_t length) {
    if (length < BiosTable::kHeaderSize || std::memcmp(data, "BIOS", 4) != 0) {
        return false;
    }
    // The length must match exactly: a count of 2 needs the header plus 106 bytes, and trailing
    // bytes are refused too.
    const size_t expected = BiosTable::kHeaderSize + size_t{data[4]} * bios_disk_entry::kSize;
    if (length != expected) {
        return false;
    }
    std::vector<uint8_t> copy(data, data + length);
    const uint32_t stored = little_endian::GetLe32(copy.data() + 5);
    // The sum is taken with its own field zeroed, hence the copy of the caller's const data.
    std::memset(copy.data() + 5, 0, 4);
    return adler32_of(copy.data(), copy.size()) == stored;
}

uint32_t bios_table_count(const std::vector<uint8_t>& table) {
    return table.size() >= BiosTable::kHeaderSize ? table[4] : 0;
}

// Does no range check: i must be below bios_table_count().
bios_disk_entry bios_table_entry(const std::vector<uint8_t>& table, uint32_t i) {
    bios_disk_entry entry{};
    std::memcpy(&entry, table.data() + BiosTable::kHeaderSize + size_t{i} * bios_disk_entry::kSize,
                sizeof(entry));
    return entry;
}

std::vector<uint8_t> read_bios_disk_table() {
    const int fd = Platform::Devices::Open("/dev/mem", O_RDONLY);
    if (fd < 0) {
        return {};
    }
    std::vector<uint8_t> table(BiosTable::kHeaderSize);
    bool ok = Platform::Devices::Pread(fd, table.data(), table.size(), BiosTable::kAddress) ==
                  static_cast<ssize_t>(table.size()) &&
              std::memcmp(table.data(), "BIOS", 4) == 0;
    if (ok) {
        // The header read only tells the size. The whole table is then read again from its start,
        // so the checksum is verified over the bytes returned.
        table.resize(BiosTable::kHeaderSize + size_t{table[4]} * bios_disk_entry::kSize);
        ok = Platform::Devices::Pread(fd, table.data(), table.size(), BiosTable::kAddress) ==
                 static_cast<ssize_t>(table.size()) &&
             bios_table_valid(table.data(), table.size());
    }
    Platform::Devices::Close(fd);
    return ok ? table : std::vector<uint8_t>{};
}

// Always returns count values, with 0 where the text ends early: "000000ff,12" with count 3 gives
// {0xFF, 0, 0}.
std::vector<uint32_t> parse_mbr_checksums(std::string_view text, uint32_t count) {
    std::vector<uint32_t> list(count, 0);
    size_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (text.size() - at < 8) {
            break;
        }
        uint32_t value = 0;
        for (size_t k = 0; k < 8; ++k) {
            const int digit = hex_digit::ValueOf(static_cast<unsigned char>(text[at + k]));
            if (digit < 0) {
                // A bad digit drops this value whole; those before it stay.
                return list;
            }
            value = value << 4 | static_cast<uint32_t>(digit);
        }
        list[i] = value;
        at += 8;
        if (at >= text.size() || text[at] != ',') {
            break;
        }
        ++at;
    }
    return list;
}

// Matches anywhere, even inside a longer word, ignoring ASCII case. rest views command_line's
// characters and is untouched on failure.
bool find_checksum_key(std::string_view command_line, std::string_view& rest) {
    static constexpr std::string_view kKey = "MBRCRCS=";
    for (size_t at = 0; at + kKey.size() <= command_line.size(); ++at) {
        bool equal = true;
        for (size_t k = 0; k < kKey.size() && equal; ++k) {
            char c = command_line[at + k];
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
            equal = c == kKey[k];
        }
        if (equal) {
            rest = command_line.substr(at + kKey.size());
            return true;
        }
    }
    return false;
}

// Unlike find_checksum_key(), the key must be a whole word directly followed by "=".
bool find_checksum_word(std::string_view command_line, std::string_view& rest) {
    static constexpr std::string_view kKey = "MBRCRCS";
    constexpr size_t kKeyLimit = 80;
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    size_t at = 0;
    while (at < command_line.size()) {
        while (at < command_line.size() && blank(command_line[at])) {
            ++at;
        }
        std::string key;
        while (at < command_line.size() && !blank(command_line[at]) && command_line[at] != '=') {
            // Characters past the limit are skipped but still consumed, so an overlong word cannot
            // match.
            if (key.size() < kKeyLimit) {
                char c = command_line[at];
                if (c >= 'a' && c <= 'z') {
                    c = static_cast<char>(c - 'a' + 'A');
                }
                key.push_back(c);
            }
            ++at;
        }
        if (at >= command_line.size() || command_line[at] != '=') {
            continue;  // a word without "="
        }
        ++at;
        if (key == kKey) {
            rest = command_line.substr(at);
            return true;
        }
        // Skipping the value keeps "a=mbrcrcs=1" from matching.
        while (at < command_line.size() && !blank(command_line[at])) {
            ++at;
        }
    }
    return false;
}
