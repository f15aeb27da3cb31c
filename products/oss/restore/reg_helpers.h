// Small registry operations of the hive repair, over Fdisk::RegKey: copying keys, looking for a
// subkey by name, and the 12-byte "MountedDevices" entries (disk signature and byte offset).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/ustring.h"
#include "fdisk/ver2/reg_key.h"

namespace oss {

// Copies every value of from into to, and with recursive every subkey too (created in to).
void copy_key(Fdisk::RegKey& from, Fdisk::RegKey& to, bool recursive);
// Copies subkey a of key into subkey b of key (created); false when a cannot be opened.
bool copy_subkey(Fdisk::RegKey& key, const UString& a, const UString& b, bool recursive);
// Whether key has a subkey of that name, compared without regard to case.
[[nodiscard]] bool has_subkey(Fdisk::RegKey& key, const UString& name);
// The first subkey's name in iteration order; empty when there is none.
[[nodiscard]] UString first_subkey_name(Fdisk::RegKey& key);
// The names of all direct subkeys, taken before the caller changes the key.
[[nodiscard]] std::vector<UString> subkey_names(Fdisk::RegKey& key);

struct mounted_entry {
    uint32_t signature = 0;
    uint64_t offset = 0;  // bytes
};
// The value when it is a 12-byte binary entry; none for any other type or length.
[[nodiscard]] std::optional<mounted_entry> read_mounted_entry(Fdisk::RegValue& value);
[[nodiscard]] bool write_mounted_entry(Fdisk::RegValue& value, const mounted_entry& entry);

// The value when it is a DWORD; none otherwise.
[[nodiscard]] std::optional<uint32_t> read_dword(Fdisk::RegValue& value);
[[nodiscard]] bool write_string(Fdisk::RegValue& value, const UString& text);

}  // namespace oss
