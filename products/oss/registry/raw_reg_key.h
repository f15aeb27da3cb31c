// RawRegKey and RawRegValue: Fdisk::RegKey and Fdisk::RegValue over a key of an offline hive
// file. OpenHiveRootKey opens a hive; destroying the root key it returns closes the hive and
// writes its changes back, so every other key, value and iterator of that hive goes first.
#pragma once

#include <cstdint>
#include <memory>

#include "common/file/dir.h"
#include "fdisk/ver2/reg_key.h"
#include "products/oss/registry/file_reg.h"

namespace oss {

class RawRegKey : public Fdisk::RegKey {
public:
    class KeyIterator;
    class ValueIterator;

    // Takes the key (null for a key that failed to open).
    explicit RawRegKey(file_reg* key) : key_(key) {}
    ~RawRegKey() override;
    RawRegKey(const RawRegKey&) = delete;
    RawRegKey& operator=(const RawRegKey&) = delete;

    [[nodiscard]] UString GetName() override;
    [[nodiscard]] std::unique_ptr<Fdisk::RegKey::ValueIterator> GetValues() override;
    [[nodiscard]] std::unique_ptr<Fdisk::RegKey::KeyIterator> GetKeys() override;
    [[nodiscard]] std::unique_ptr<Fdisk::RegValue> GetValue(const char16_t* name) override;
    void DeleteValue(const char16_t* name) override;
    [[nodiscard]] std::unique_ptr<Fdisk::RegKey> CreateKey(const char16_t* path) override;
    [[nodiscard]] std::unique_ptr<Fdisk::RegKey> OpenKey(const char16_t* path) override;
    void DeleteKey(const char16_t* name) override;

private:
    file_reg* key_;
};

class RawRegValue : public Fdisk::RegValue {
public:
    // A value of the borrowed key, by name; the index is looked up when first needed.
    RawRegValue(file_reg* key, UString name, uint32_t index = 0xFFFFFFFFu)
        : key_(key), name_(std::move(name)), index_(index) {}

    [[nodiscard]] Fdisk::NamedVars::Var Get() override;
    [[nodiscard]] bool Set(const Fdisk::NamedVars::Var& value) override;
    [[nodiscard]] UString GetName() override { return name_; }

private:
    file_reg* key_;
    UString name_;
    uint32_t index_;
};

class RawRegKey::KeyIterator : public Fdisk::RegKey::KeyIterator {
public:
    explicit KeyIterator(file_reg* key) : key_(key) {}
    void Prev() override { --index_; }
    void Next() override { ++index_; }
    [[nodiscard]] bool IsValid() override;
    // The subkey at the index, taken by its list position; iterating never writes.
    [[nodiscard]] std::unique_ptr<Fdisk::RegKey> Current() override;
    [[nodiscard]] std::unique_ptr<Fdisk::RegKey> Get() override { return Current(); }

private:
    file_reg* key_;
    uint32_t index_ = 0;
    uint32_t count_ = 0xFFFFFFFFu;
};

class RawRegKey::ValueIterator : public Fdisk::RegKey::ValueIterator {
public:
    explicit ValueIterator(file_reg* key) : key_(key) {}
    void Prev() override { --index_; }
    void Next() override { ++index_; }
    [[nodiscard]] bool IsValid() override;
    [[nodiscard]] std::unique_ptr<Fdisk::RegValue> Current() override;
    [[nodiscard]] std::unique_ptr<Fdisk::RegValue> Get() override { return Current(); }

private:
    file_reg* key_;
    uint32_t index_ = 0;
    uint32_t count_ = 0xFFFFFFFFu;
};

// The root key of the hive file name in dir, or null when the hive cannot be opened (the reason
// in *why when why is given).
[[nodiscard]] std::unique_ptr<Fdisk::RegKey> OpenHiveRootKey(rio_dir* dir, const char16_t* name,
                                                             bool readOnly,
                                                             Common::Error* why = nullptr);

}  // namespace oss
