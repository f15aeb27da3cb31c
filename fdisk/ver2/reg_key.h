// Fdisk::RegKey and Fdisk::RegValue: a registry key and value as the boot repair and the boot
// store editor see them. Values travel as named variables whose name is the registry type tag:
// "DW" (REG_DWORD, unsigned long), "SZ" (REG_SZ, UString), "MSZ" (REG_MULTI_SZ, UString with its
// zeros), "QW" (REG_QWORD, long long) and "BNR" (REG_BINARY when written, any other type when
// read, a vector of bytes). Every object an operation returns is owned by the caller; null means
// none. Nothing here throws except the typed reads of the variables.
#pragma once

#include <memory>
#include <vector>

#include "common/ustring.h"
#include "fdisk/ver2/named_vars.h"

namespace Fdisk {

namespace RegTags {
inline constexpr const char* kDword = "DW";
inline constexpr const char* kString = "SZ";
inline constexpr const char* kMultiString = "MSZ";
inline constexpr const char* kExpandString = "ESZ";
inline constexpr const char* kQword = "QW";
inline constexpr const char* kBinary = "BNR";
}  // namespace RegTags

// The raw bytes of a "BNR" value.
using RegBytes = std::vector<char>;

class RegValue {
public:
    virtual ~RegValue() = default;
    // The value as a variable tagged with its type; the default variable when it cannot be read.
    [[nodiscard]] virtual NamedVars::Var Get() = 0;
    // Writes the variable by its tag; false when it cannot be written. A tag whose variable
    // holds another value type throws NamedVars::Error (wrong type).
    [[nodiscard]] virtual bool Set(const NamedVars::Var& value) = 0;
    [[nodiscard]] virtual UString GetName() = 0;
};

class RegKey {
public:
    class Iterator;
    class KeyIterator;
    class ValueIterator;

    virtual ~RegKey() = default;
    [[nodiscard]] virtual UString GetName() = 0;
    [[nodiscard]] virtual std::unique_ptr<ValueIterator> GetValues() = 0;
    [[nodiscard]] virtual std::unique_ptr<KeyIterator> GetKeys() = 0;
    // A value object for the name, whether or not the value exists (Set creates it).
    [[nodiscard]] virtual std::unique_ptr<RegValue> GetValue(const char16_t* name) = 0;
    virtual void DeleteValue(const char16_t* name) = 0;
    // Opens or creates each backslash-separated component.
    [[nodiscard]] virtual std::unique_ptr<RegKey> CreateKey(const char16_t* path) = 0;
    [[nodiscard]] virtual std::unique_ptr<RegKey> OpenKey(const char16_t* path) = 0;
    // Removes a direct subkey that has no subkeys.
    virtual void DeleteKey(const char16_t* name) = 0;
};

class RegKey::Iterator {
public:
    virtual ~Iterator() = default;
    virtual void Prev() = 0;
    virtual void Next() = 0;
    [[nodiscard]] virtual bool IsValid() = 0;
};

class RegKey::KeyIterator : public RegKey::Iterator {
public:
    [[nodiscard]] virtual std::unique_ptr<RegKey> Current() = 0;
    [[nodiscard]] virtual std::unique_ptr<RegKey> Get() = 0;
};

class RegKey::ValueIterator : public RegKey::Iterator {
public:
    [[nodiscard]] virtual std::unique_ptr<RegValue> Current() = 0;
    [[nodiscard]] virtual std::unique_ptr<RegValue> Get() = 0;
};

}  // namespace Fdisk
