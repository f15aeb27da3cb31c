/*
 * Serves disks to the emulated computer from a list the test fills, numbered from 1. Each open
 * request makes a new device over the disk's image, and a disk with an entry in failingWrites gets
 * a wrapper that checks writes against its rules first. The wrapper refers to the rules in the
 * provider's map, so the write count carries on from one open to the next, and the provider and
 * that entry must outlive the disks handed out.
 */
#include "disk_admin/testing/image_provider.h"

#include <algorithm>
#include <cstring>

#include "fdisk/ver2/image_file_disk.h"
#include "fdisk/ver2/testing/open_image.h"

namespace DaTesting {

namespace {
constexpr uint64_t kTagNoDisk = 0x494D475000000001ull;
constexpr uint64_t kTagFailedWrite = 0x494D475000000002ull;
constexpr uint32_t kNoDiskCode = 0x1003EB;

// The image of a disk with failing writes: fails the writes its rules name, passes on the rest.
class FailingImage : public Fdisk::SimpleDisk {
public:
    FailingImage(std::unique_ptr<Fdisk::ImageFileDisk> image, ImageProvider::FailingWrites& rules)
        : image_(std::move(image)), rules_(rules) {
        SetSectorSize(image_->GetSectorSize());
        SetLastSector(image_->GetLastSector());
        CopyGeometry(*image_);
    }

    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override {
        if (operation == kWrite) {
            // Writes are counted only while from is set. With from at 3, two writes get past this
            // test and the third fails; a write that fails for its sectors has been counted as
            // well.
            const bool counted = rules_.from != 0 && ++rules_.writes >= rules_.from;
            // The first listed sector at or after the start decides. With sector 10 listed, a
            // write of 4 at 8 covers 8 to 11 and fails, while a write of 2 at 8 ends before it and
            // passes.
            auto sector = rules_.sectors.lower_bound(first);
            if (counted || (sector != rules_.sectors.end() && *sector < first + count))
                return Fdisk::Error(kTagFailedWrite, kNoDiskCode);
        }
        return image_->IoOp(operation, first, buffer, count);
    }

private:
    std::unique_ptr<Fdisk::ImageFileDisk> image_;
    ImageProvider::FailingWrites& rules_;
};

}  // namespace

std::shared_ptr<Fdisk::SimpleDisk> ImageProvider::open_disk(uint32_t number) {
    // Counted before the checks, so refused requests are included.
    ++opens;
    if (number == 0 || number > disks.size() || disks[number - 1].fails)
        return nullptr;
    const Disk& disk = disks[number - 1];
    Fdisk::Error error;
    std::unique_ptr<Fdisk::ImageFileDisk> image =
        disk.hostPath ? Fdisk::Testing::OpenImage(disk.path, error, disk.sectorSize)
                      : Fdisk::ImageFileDisk::Open(disk.path, error, disk.sectorSize);
    if (auto rules = failingWrites.find(number); image && rules != failingWrites.end())
        return std::make_shared<FailingImage>(std::move(image), rules->second);
    return std::shared_ptr<Fdisk::SimpleDisk>(std::move(image));
}

Fdisk::Error ImageProvider::disk_info(uint32_t number, emulated_disk_record* record) {
    // The fails flag is not looked at here: a disk that cannot be opened still gives its record.
    if (number == 0 || number > disks.size())
        return Fdisk::Error(kTagNoDisk, kNoDiskCode);
    *record = disks[number - 1].record;
    return {};
}

emulated_disk_record MakeRecord(uint8_t bios, uint32_t bus, uint32_t major, uint32_t minor,
                                uint32_t unit, const std::string& name) {
    emulated_disk_record record;
    record.set_bios_number(bios);
    record.set_address(bus, major, minor, unit);
    std::memcpy(&record.bytes[emulated_disk_record::kNameAt], name.data(),
                std::min(name.size(), emulated_disk_record::kNameLength));
    return record;
}

}  // namespace DaTesting
