// Reading the key, value and list records of a hive, checked against their cells: a record is
// taken only when its cell is in use and holds the fixed part, the name and the entries that its
// counts announce.
#pragma once

#include <cstdint>
#include <vector>

#include "common/ustring.h"
#include "products/oss/registry/hive_format.h"
#include "products/oss/registry/reg_hive.h"

namespace oss::hive {

// A key record, fixed part and name.
struct key_record {
    uint32_t cell = 0;
    std::vector<uint8_t> bytes;

    [[nodiscard]] uint32_t word(size_t at) const;
    [[nodiscard]] bool name_is_8bit() const;
    [[nodiscard]] const uint8_t* name_bytes() const;
    [[nodiscard]] uint32_t name_length() const;  // in bytes as stored
    [[nodiscard]] UString name() const;
};

// A value record, fixed part and name.
struct value_record {
    uint32_t cell = 0;
    std::vector<uint8_t> bytes;

    [[nodiscard]] uint32_t word(size_t at) const;
    [[nodiscard]] bool name_is_8bit() const;
    [[nodiscard]] const uint8_t* name_bytes() const;
    [[nodiscard]] uint32_t name_length() const;
    [[nodiscard]] UString name() const;
    [[nodiscard]] uint32_t type() const;
    [[nodiscard]] uint32_t stored_size() const;  // without the inline bit
    [[nodiscard]] bool is_inline() const;
};

// A subkey list: its signature and its entries (4 or 8 bytes each).
struct list_record {
    uint32_t cell = 0;
    char kind[2] = {0, 0};
    uint32_t count = 0;
    std::vector<uint8_t> bytes;

    [[nodiscard]] bool is(const char* signature) const;
    [[nodiscard]] uint32_t entry_size() const;
    [[nodiscard]] uint32_t key_at(uint32_t index) const;
    [[nodiscard]] uint32_t check_at(uint32_t index) const;  // hint or hash
};

[[nodiscard]] bool read_key(reg_hive& hive, uint32_t cell, key_record& out);
[[nodiscard]] bool read_value(reg_hive& hive, uint32_t cell, value_record& out);
[[nodiscard]] bool read_list(reg_hive& hive, uint32_t cell, list_record& out);
// The value list of a key: as many cell offsets as its value count.
[[nodiscard]] bool read_value_list(reg_hive& hive, const key_record& key,
                                   std::vector<uint32_t>& out);
// A value's data: size bytes of its data cell, of the segments of its big-data record, or the
// 4-byte data field when it is inline.
[[nodiscard]] bool read_value_data(reg_hive& hive, const value_record& value,
                                   std::vector<uint8_t>& out);
// Whether a value's data is held in a big-data record; then cells holds the cells behind the
// record: its segment list, then the segments.
[[nodiscard]] bool is_big_data(reg_hive& hive, const value_record& value,
                               std::vector<uint32_t>& cells);

// The components of a backslash-separated key path; one trailing backslash is ignored. Empty
// when the path is empty or has an empty component.
[[nodiscard]] std::vector<UString> split_key_path(const char16_t* path);

// Names as the format compares and stores them.
[[nodiscard]] bool name_fits_8bit(const UString& name);
[[nodiscard]] bool name_matches(const uint8_t* stored, uint32_t storedLength, bool is8bit,
                                const UString& name);
[[nodiscard]] uint32_t name_hint(const UString& name);
[[nodiscard]] uint32_t name_hash(const UString& name);
// The stored bytes of a new name (8-bit when its first character is below 256).
[[nodiscard]] std::vector<uint8_t> stored_name(const UString& name);

// The subkeys of a key in list order ("ri" lists walked through their leaf lists; a nested or
// repeated list ends the walk). The visitor returns false to stop.
template <typename Visitor>
bool for_each_subkey(reg_hive& hive, const key_record& key, Visitor&& visit);

}  // namespace oss::hive

#include "products/oss/registry/hive_records_walk.h"
