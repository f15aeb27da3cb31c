// device_record: one Linux block device found by the discovery scan (a whole disk, a partition,
// an MD array or a device-mapper map), with its node path, names, bus address, flags and the
// BIOS number the boot loader's configuration gives it.
#pragma once

#include <cstdint>
#include <string>

class stddisk;

struct device_record {
    // Bus kinds.
    static constexpr uint32_t kBusUnknown = 0;
    static constexpr uint32_t kBusScsi = 1;
    static constexpr uint32_t kBusIde = 3;
    static constexpr uint32_t kBusFirewire = 4;
    static constexpr uint32_t kBusUsb = 7;
    static constexpr uint32_t kBusRaid = 8;
    static constexpr uint32_t kBusNetwork = 12;
    // Flags.
    static constexpr uint8_t kCheckRemovable = 0x01;
    static constexpr uint8_t kRaidMember = 0x02;
    static constexpr uint8_t kVirtualDevice = 0x04;
    static constexpr uint8_t kDeviceMapper = 0x08;
    static constexpr uint8_t kNameHasNd = 0x10;
    static constexpr uint8_t kRemovable = 0x20;
    static constexpr uint8_t kCreated = 0x40;
    static constexpr uint8_t kExcluded = 0x80;

    uint32_t major = 0;
    uint32_t minor = 0;
    // First sector (0 for whole disks) and size: 512-byte sectors, or sectors of the device's
    // own size once the disk scan has asked the device. 64-bit, so large disks fit.
    uint64_t start = 0;
    uint64_t size = 0;
    std::string display_name;
    std::string path;
    std::string description;
    uint32_t lun = 0;
    uint32_t channel = 0;
    uint32_t host = 0;
    uint32_t target = 0;
    uint32_t bus_kind = 0;
    uint8_t flags = kCheckRemovable | kCreated;
    uint8_t bios_number = 0;
    uint32_t bios_match_done = 0;
    uint32_t mbr_checksum = 0;
    stddisk* disk = nullptr;

    [[nodiscard]] bool has(uint8_t flag) const { return (flags & flag) != 0; }
    void set(uint8_t flag, bool on = true) {
        flags = on ? static_cast<uint8_t>(flags | flag) : static_cast<uint8_t>(flags & ~flag);
    }
};
