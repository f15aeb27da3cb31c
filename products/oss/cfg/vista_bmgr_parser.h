// The Windows boot-manager store ("Boot\BCD" beside bootmgr) as a boot configuration: its
// objects are the entries, the boot manager object (the first with a timeout element) holds the
// default and the timeout. The store is read through the offline registry.
#pragma once

#include <cstdint>
#include <memory>

#include "common/ustring.h"
#include "fdisk/ver2/reg_key.h"
#include "products/oss/cfg/nt_boot_parser.h"

class rio_dir;

namespace oss {

// Element types of the store.
inline constexpr uint32_t kBcdAppDevice = 0x11000001;
inline constexpr uint32_t kBcdOsDevice = 0x21000001;
inline constexpr uint32_t kBcdAppPath = 0x12000002;
inline constexpr uint32_t kBcdLoaderPath = 0x42000002;
inline constexpr uint32_t kBcdDescription = 0x12000004;
inline constexpr uint32_t kBcdSystemRoot = 0x22000002;
inline constexpr uint32_t kBcdDefaultObject = 0x23000003;
inline constexpr uint32_t kBcdTimeout = 0x25000004;

// The bytes of a device element that describe the device.
inline constexpr size_t kBcdDeviceRecord = 88;

class vista_bmgr_parser_base : public nt_boot_parser {
public:
    ~vista_bmgr_parser_base() override;

    nt_boot_entry* default_entry() override;
    bool set_default(nt_boot_entry* entry) override;
    bool save_default(nt_boot_entry* entry) override;
    bool restore_default() override;
    bool set_timeout(uint32_t seconds) override;
    bool save_timeout(uint32_t seconds) override;
    bool restore_timeout() override;
    nt_boot_iterator* entries() override;
    uint32_t loader_generation() override { return 2; }

    // The "Elements" key of the object name, from the hive as it stands now; writable asks for
    // the hive opened for writing (made so on the first edit). Null when there is none.
    [[nodiscard]] virtual std::unique_ptr<Fdisk::RegKey> elements(const UString& object,
                                                                  bool writable);
    // The root key to read from, null without a store.
    [[nodiscard]] virtual Fdisk::RegKey* root() { return nullptr; }

    // The store keeps partition offsets in bytes; entries give and take them in sectors of the
    // disk's sector size (512 unless set; 0 keeps it).
    void set_sector_size(uint32_t bytes) {
        if (bytes != 0)
            sector_size_ = bytes;
    }
    [[nodiscard]] uint32_t sector_size() const { return sector_size_; }

protected:
    vista_bmgr_parser_base() = default;

private:
    // The boot manager object's name; false when no object has a timeout element.
    bool boot_manager(UString& name);
    bool save_element(uint32_t type, UString& manager);
    bool restore_element(uint32_t type);

    uint32_t sector_size_ = 512;
};

// Over the hive file: read-only until the first edit, which reopens it for writing; the changes
// reach the file when the parser goes.
class vista_bmgr_parser_raw : public vista_bmgr_parser_base {
public:
    // The hive file name in the subfolder folder of root.
    vista_bmgr_parser_raw(rio_dir* root, const char16_t* folder, const char16_t* name);
    ~vista_bmgr_parser_raw() override;

    std::unique_ptr<Fdisk::RegKey> elements(const UString& object, bool writable) override;
    Fdisk::RegKey* root() override { return written_ ? written_.get() : read_.get(); }

private:
    std::unique_ptr<rio_dir> dir_;  // the folder that holds the hive file
    UString name_;                  // the hive file's name in dir_
    std::unique_ptr<Fdisk::RegKey> read_;
    std::unique_ptr<Fdisk::RegKey> written_;
    bool reopened_ = false;
};

// A store that cannot be opened: nothing found, nothing changed.
class vista_bmgr_parser_win32 : public vista_bmgr_parser_base {};

// Null for a null folder, one without a non-empty bootmgr or without Boot\BCD. The offsets of
// the store's devices count in sectors of sectorSize bytes.
[[nodiscard]] nt_boot_parser* open_vista_bmgr_parser(rio_dir* root, uint32_t sectorSize = 512);

}  // namespace oss
