// The record in which a disk provider describes one of its disks to the emulated computer: the
// BIOS drive number, the device address and a display name, 84 bytes. The record comes from
// outside the layer: the name need not end in a zero byte and is read within its 64 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/util/little_endian.h"

struct emulated_disk_record {
    static constexpr size_t kSize = 84;
    static constexpr size_t kBiosNumberAt = 0;
    static constexpr size_t kBusKindAt = 4;
    static constexpr size_t kMajorAt = 8;
    static constexpr size_t kMinorAt = 12;
    static constexpr size_t kUnitAt = 16;
    static constexpr size_t kNameAt = 20;
    static constexpr size_t kNameLength = 64;

    std::array<uint8_t, kSize> bytes{};

    [[nodiscard]] uint8_t bios_number() const { return bytes[kBiosNumberAt]; }
    [[nodiscard]] uint32_t bus_kind() const { return little_endian::GetLe32(&bytes[kBusKindAt]); }
    [[nodiscard]] uint32_t address_major() const {
        return little_endian::GetLe32(&bytes[kMajorAt]);
    }
    [[nodiscard]] uint32_t address_minor() const {
        return little_endian::GetLe32(&bytes[kMinorAt]);
    }
    [[nodiscard]] uint32_t address_unit() const { return little_endian::GetLe32(&bytes[kUnitAt]); }
    [[nodiscard]] const char* name() const {
        return reinterpret_cast<const char*>(&bytes[kNameAt]);
    }
    // The name's length within its field: up to the first zero byte, at most 64.
    [[nodiscard]] size_t name_length() const {
        size_t length = 0;
        while (length < kNameLength && bytes[kNameAt + length] != 0)
            ++length;
        return length;
    }

    void set_bios_number(uint8_t number) { bytes[kBiosNumberAt] = number; }
    void set_address(uint32_t bus, uint32_t major, uint32_t minor, uint32_t unit) {
        little_endian::PutLe32(&bytes[kBusKindAt], bus);
        little_endian::PutLe32(&bytes[kMajorAt], major);
        little_endian::PutLe32(&bytes[kMinorAt], minor);
        little_endian::PutLe32(&bytes[kUnitAt], unit);
    }
};
static_assert(sizeof(emulated_disk_record) == emulated_disk_record::kSize);
