// The framework's own access to a volume's sector device: one transfer whose failure comes back
// as an error value, also when the device raises it instead of returning it.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "fdisk/ver2/simple_disk.h"

// Sector sizes a cache can lay runs out on: a power of two, at least 1.
[[nodiscard]] constexpr bool IsUsableSectorSize(uint32_t size) noexcept {
    return size != 0 && (size & (size - 1)) == 0;
}

// Reads (Fdisk::SimpleDisk::kRead) or writes (kWrite) count sectors at the device sector.
[[nodiscard]] Common::Error DeviceTransfer(Fdisk::SimpleDisk* device, int32_t operation,
                                           uint64_t sector, void* buffer, uint64_t count) noexcept;
