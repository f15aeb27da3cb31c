// The offline registry: one key of an open hive file, reached through the read interface ri_reg,
// the write interface ro_reg, or both (rio_reg). Nothing here throws: lookups give null, empty
// or 0, setters give false. Every key an operation returns is a new object that the caller
// deletes; only the key that file_reg::open returns owns the hive, and destroying it writes the
// hive's changes back and closes the file, so it is destroyed after every other key of the hive.
#pragma once

#include <cstdint>
#include <vector>

#include "common/file/dir.h"
#include "common/ustring.h"

namespace oss {

class reg_hive;
namespace hive {
struct key_record;
struct value_record;
}  // namespace hive

class ri_reg {
public:
    // The key at a relative path of backslash-separated names (one trailing backslash is
    // ignored); null when a component is missing or the path is empty.
    [[nodiscard]] virtual ri_reg* open_key(const char16_t* path) = 0;
    // Sets size and type to the value's stored size and type and copies the data when it fits
    // the given size; true only when it was copied.
    [[nodiscard]] virtual bool query_value(const char16_t* name, void* buffer, uint32_t& size) = 0;
    [[nodiscard]] virtual bool query_value(const char16_t* name, void* buffer, uint32_t& size,
                                           uint32_t& type) = 0;
    // A REG_SZ value up to its first zero character, else the default.
    [[nodiscard]] virtual UString get_string(const char16_t* name, const char16_t* def) = 0;
    // A REG_DWORD value of at most 4 bytes, else the default.
    [[nodiscard]] virtual uint32_t get_dword(const char16_t* name, uint32_t def) = 0;
    [[nodiscard]] virtual UString key_name() = 0;
    [[nodiscard]] virtual uint32_t subkey_count() = 0;
    [[nodiscard]] virtual UString subkey_name(uint32_t index) = 0;
    [[nodiscard]] virtual uint32_t value_count() = 0;
    [[nodiscard]] virtual UString value_name(uint32_t index) = 0;
    virtual ~ri_reg() = default;
};

class ro_reg {
public:
    // Opens or creates each component of the path.
    [[nodiscard]] virtual ro_reg* create_key(const char16_t* path) = 0;
    // Deletes a direct subkey that has no subkeys of its own.
    [[nodiscard]] virtual bool delete_key(const char16_t* name) = 0;
    [[nodiscard]] virtual bool set_binary(const char16_t* name, const void* data,
                                          uint32_t size) = 0;
    [[nodiscard]] virtual bool set_value(const char16_t* name, const void* data, uint32_t size,
                                         uint32_t type) = 0;
    // A REG_SZ with its terminating zero.
    [[nodiscard]] virtual bool set_string(const char16_t* name, const char16_t* value) = 0;
    [[nodiscard]] virtual bool set_dword(const char16_t* name, uint32_t value) = 0;
    [[nodiscard]] virtual bool delete_value(const char16_t* name) = 0;
    virtual ~ro_reg() = default;
};

class rio_reg : public ri_reg, public ro_reg {
public:
    [[nodiscard]] rio_reg* create_key(const char16_t* path) override = 0;
};

class file_reg : public rio_reg {
public:
    // The root key of the hive file name in dir, owning the hive; null when the file cannot be
    // opened or its base block is refused, with the reason in *why when why is given.
    [[nodiscard]] static file_reg* open(rio_dir* dir, const char16_t* name, bool readOnly,
                                        Common::Error* why = nullptr);
    ~file_reg() override;
    file_reg(const file_reg&) = delete;
    file_reg& operator=(const file_reg&) = delete;

    [[nodiscard]] file_reg* open_key(const char16_t* path) override;
    [[nodiscard]] bool query_value(const char16_t* name, void* buffer, uint32_t& size) override;
    [[nodiscard]] bool query_value(const char16_t* name, void* buffer, uint32_t& size,
                                   uint32_t& type) override;
    [[nodiscard]] UString get_string(const char16_t* name, const char16_t* def) override;
    [[nodiscard]] uint32_t get_dword(const char16_t* name, uint32_t def) override;
    [[nodiscard]] UString key_name() override;
    [[nodiscard]] uint32_t subkey_count() override;
    [[nodiscard]] UString subkey_name(uint32_t index) override;
    [[nodiscard]] uint32_t value_count() override;
    [[nodiscard]] UString value_name(uint32_t index) override;

    [[nodiscard]] file_reg* create_key(const char16_t* path) override;
    [[nodiscard]] bool delete_key(const char16_t* name) override;
    [[nodiscard]] bool set_binary(const char16_t* name, const void* data, uint32_t size) override;
    [[nodiscard]] bool set_value(const char16_t* name, const void* data, uint32_t size,
                                 uint32_t type) override;
    [[nodiscard]] bool set_string(const char16_t* name, const char16_t* value) override;
    [[nodiscard]] bool set_dword(const char16_t* name, uint32_t value) override;
    [[nodiscard]] bool delete_value(const char16_t* name) override;

    // The index of the named value in the key's value list; all ones when there is none.
    [[nodiscard]] uint64_t find_value_index(const char16_t* name);
    // The data of the value at an index in a zero-filled buffer of size + 4 bytes (an inline
    // value gives its whole 4-byte data field); false when the value cannot be read.
    [[nodiscard]] bool read_value_by_index(uint64_t index, std::vector<uint8_t>& data,
                                           uint32_t& size, uint32_t& type);
    // The subkey at an index of the key's subkey list, or null.
    [[nodiscard]] file_reg* open_subkey_by_index(uint32_t index);

    // Closes the hive now, writing its changes back; false when the write failed. Only the
    // owner closes; the key is then without hive and reads as missing.
    [[nodiscard]] bool close();

private:
    file_reg(reg_hive* hive, bool owner, uint64_t cell) : hive_(hive), owner_(owner), cell_(cell) {}
    [[nodiscard]] file_reg* child(uint32_t cell) const;
    [[nodiscard]] uint32_t key_cell() const;
    [[nodiscard]] uint32_t find_value(const char16_t* name, uint32_t* index = nullptr);
    // This key's record; false when the key cannot be read.
    [[nodiscard]] bool read_self(hive::key_record& key);
    // The value at an index of this key's value list.
    [[nodiscard]] bool value_at(uint64_t index, hive::value_record& value);
    [[nodiscard]] uint32_t create_subkey(uint32_t parent, const UString& name);

    reg_hive* hive_ = nullptr;
    bool owner_ = false;
    uint64_t cell_ = 0;
};

}  // namespace oss
