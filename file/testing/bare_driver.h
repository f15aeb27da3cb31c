// Test support: a driver with nothing but the framework's block cache (no directories), for the
// tests of the cache itself. Its WriteDirtyBlocks is the framework's, counted.
#pragma once

#include <atomic>
#include <cstdint>

#include "file/file_system_driver.h"

namespace FileTesting {

class BareDriver : public FileSystemDriver {
public:
    BareDriver(Fdisk::SimpleDisk* device, uint64_t firstSector, uint64_t sectorCount)
        : FileSystemDriver(device, firstSector, sectorCount) {}
    ~BareDriver() override;

    [[nodiscard]] rio_dir* OpenRoot() override { return nullptr; }
    [[nodiscard]] rio_dir* OpenDirectory(const UString& path) override { return nullptr; }
    void GetSpace(uint64_t& capacity, uint64_t& free, uint64_t& available) override {
        capacity = free = available = 0;
    }
    void GetLabel(char16_t* buffer, uint32_t units) override {
        if (units != 0) {
            buffer[0] = 0;
        }
    }
    [[nodiscard]] int CompareIdentifiers(const file_identifier* a,
                                         const file_identifier* b) override {
        return a == b ? 0 : 1;
    }
    [[nodiscard]] DirectoryObject* CreateDirectoryObject(uint32_t id) override;
    void WriteDirtyBlocks() override {
        ++writeBacks;
        FileSystemDriver::WriteDirtyBlocks();
    }

    std::atomic<uint32_t> writeBacks{0};
};

}  // namespace FileTesting
