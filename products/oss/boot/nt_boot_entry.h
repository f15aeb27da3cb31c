// One entry of a Windows boot configuration (boot.ini or the boot-manager store): where the
// system it starts lies, and how to change that after a clone. Getters give the value through
// the out-parameter and answer whether the entry has that item; setters answer whether the
// change was stored. The OS device holds the system folder, the application device the loader.
#pragma once

#include <cstdint>
#include <string>

#include "common/ustring.h"

namespace oss {

class nt_boot_entry {
public:
    virtual ~nt_boot_entry() = default;

    [[nodiscard]] virtual UString description() = 0;

    // BIOS disk number, 0x80 for the first disk.
    [[nodiscard]] virtual bool os_device_bios_disk(uint32_t& number) = 0;
    [[nodiscard]] virtual bool set_os_device_bios_disk(uint32_t number) = 0;
    [[nodiscard]] virtual bool app_device_bios_disk(uint32_t& number) = 0;
    [[nodiscard]] virtual bool set_app_device_bios_disk(uint32_t number) = 0;
    // MBR disk signature.
    [[nodiscard]] virtual bool os_device_signature(uint32_t& signature) = 0;
    [[nodiscard]] virtual bool set_os_device_signature(uint32_t signature) = 0;
    [[nodiscard]] virtual bool app_device_signature(uint32_t& signature) = 0;
    [[nodiscard]] virtual bool set_app_device_signature(uint32_t signature) = 0;
    // Start sector of the device's partition.
    [[nodiscard]] virtual bool os_device_offset(uint64_t& sector) = 0;
    [[nodiscard]] virtual bool set_os_device_offset(uint64_t sector) = 0;
    [[nodiscard]] virtual bool app_device_offset(uint64_t& sector) = 0;
    [[nodiscard]] virtual bool set_app_device_offset(uint64_t sector) = 0;
    // Partition number.
    [[nodiscard]] virtual bool os_device_partition(uint32_t& number) = 0;
    [[nodiscard]] virtual bool set_os_device_partition(uint32_t number) = 0;
    [[nodiscard]] virtual bool app_device_partition(uint32_t& number) = 0;
    [[nodiscard]] virtual bool set_app_device_partition(uint32_t number) = 0;

    // Text that identifies where the entry points.
    [[nodiscard]] virtual std::string location_text() = 0;
    [[nodiscard]] virtual UString system_root() = 0;
    // The path of a saved boot sector to chain to.
    [[nodiscard]] virtual UString boot_sector_file() = 0;
    [[nodiscard]] virtual bool is_nt_system() = 0;
    [[nodiscard]] virtual bool is_legacy_loader() = 0;
    // The entry names a DOS path such as C:\.
    [[nodiscard]] virtual bool is_dos_path() = 0;
};

}  // namespace oss
