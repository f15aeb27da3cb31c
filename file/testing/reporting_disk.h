// Test support: a disk of the disk-administration layer over another sector device (an image
// file's), whose change report is recorded instead of reaching a computer, so that a test sees
// what a driver reports when it goes. The records outlive the disk (a driver may own and delete
// it), and so does the mark that it was deleted.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "disk_admin/disk/smart_op_disk.h"

namespace FileTesting {

class ReportingDisk : public smart_op_disk {
public:
    struct Record {
        std::vector<std::pair<uint64_t, uint64_t>> reports;  // (start, count) of each report
        bool deleted = false;
    };

    ReportingDisk(Fdisk::SimpleDisk& device, Record& record) : device_(device), record_(record) {
        SetSectorSize(device.GetSectorSize());
        SetLastSector(device.GetLastSector());
        CopyGeometry(device);
    }

    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override {
        return transfer(operation, first, buffer, count);
    }
    [[nodiscard]] Fdisk::Error device_io(int32_t operation, uint64_t sector, void* buffer,
                                         uint64_t count) override {
        return device_.IoOp(operation, sector, buffer, count);
    }
    ~ReportingDisk() override { record_.deleted = true; }

    void report_change(uint64_t start, uint64_t count) override {
        record_.reports.emplace_back(start, count);
    }
    [[nodiscard]] da_computer* computer() const override { return nullptr; }
    [[nodiscard]] uint64_t sector_offset() const override { return 0; }
    [[nodiscard]] uint32_t serial_id() const override { return 1; }

private:
    Fdisk::SimpleDisk& device_;
    Record& record_;
};

}  // namespace FileTesting
