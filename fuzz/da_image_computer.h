// The emulated computer the disk-administration fuzz targets run on: two small sfdisk images
// read into memory once (disk 1 with primaries, an extended partition and two logicals; disk 2
// with one FAT32 partition), served by a provider whose disks stop the run on any write unless
// the target allows writes, which then land in an overlay of the image and must stay inside it.
// Each target defines FuzzDa::Fail, which reports and aborts.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disk_admin/computer/emulated_computer.h"
#include "disk_admin/computer/emulated_disk_record.h"
#include "disk_admin/disk/meter_clock.h"
#include "fdisk/ver2/testing/sparse_disk.h"
#include "fuzz/sparse_image.h"

namespace FuzzDa {

// The disks' throughput meter reads the program's clock, which the on-screen helpers stop; the
// speed test of a rescan reads until its window has passed. A meter clock of its own, stepping
// 100 ms a reading, ends the test after its first reads whatever the program's clock does.
inline void UseSteppingMeterClock() {
    static uint64_t now_ms = 0;
    da_set_meter_clock([]() -> uint64_t { return now_ms += 100; });
}

[[noreturn]] void Fail(const std::string& what);

using Image = std::shared_ptr<Fdisk::Testing::SparseDisk>;

// Whether a write may land in an image's overlay (an execution the target runs on purpose).
inline bool writes_allowed = false;
// What the report says when a write comes while writes are not allowed.
inline const char* write_refusal = "a write to an image";

class ImageDisk : public Fdisk::SimpleDisk {
public:
    explicit ImageDisk(Image image) : image_(std::move(image)) {
        SetSectorSize(image_->GetSectorSize());
        SetLastSector(image_->GetLastSector());
        SetGeometry(image_->GetGeometry());
    }
    Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) override {
        const uint32_t size = GetSectorSize();
        if (operation == kWrite) {
            if (!writes_allowed)
                Fail(write_refusal);
            if (count != 0 && (first > GetLastSector() || count - 1 > GetLastSector() - first))
                Fail("a write outside the disk");
            for (uint64_t i = 0; i < count; ++i) {
                const auto* bytes = static_cast<const uint8_t*>(buffer) + i * size;
                overlay_[first + i].assign(bytes, bytes + size);
            }
            return Fdisk::Error();
        }
        if (operation == kRereadPartitionTable)
            return Fdisk::Error();
        Fdisk::Error error = image_->IoOp(operation, first, buffer, count);
        if (!error && operation == kRead) {
            for (auto it = overlay_.lower_bound(first);
                 it != overlay_.end() && it->first < first + count; ++it)
                std::memcpy(static_cast<uint8_t*>(buffer) + (it->first - first) * size,
                            it->second.data(), size);
        }
        return error;
    }

private:
    Image image_;
    std::map<uint64_t, std::vector<uint8_t>> overlay_;
};

class MemoryProvider : public da_disk_provider {
public:
    uint32_t disk_count() override { return static_cast<uint32_t>(images.size()); }
    std::shared_ptr<Fdisk::SimpleDisk> open_disk(uint32_t number) override {
        if (number == 0 || number > images.size())
            return nullptr;
        return std::make_shared<ImageDisk>(images[number - 1]);
    }
    Fdisk::Error disk_info(uint32_t number, emulated_disk_record* record) override {
        *record = emulated_disk_record();
        record->set_bios_number(static_cast<uint8_t>(0x7F + number));
        record->set_address(3, 0, number, 0);
        return Fdisk::Error();
    }
    std::vector<Image> images;
};

// Makes the two images with sfdisk in a temporary folder named after the target and reads them
// into memory; the files are removed again.
inline std::vector<Image> MakeImages(const std::string& target) {
    std::string pattern = "/tmp/" + target + ".XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        Fail("no temporary folder");
    const std::string scripts[] = {
        "label: dos\nlabel-id: 0x1a2b3c4d\nstart=2048, size=2048, type=6, bootable\n"
        "start=4096, size=2048, type=7\nstart=6144, size=8192, type=5\n"
        "start=8192, size=2048, type=83\nstart=12288, size=2048, type=c\n",
        "label: dos\nlabel-id: 0x55667788\nstart=2048, size=4096, type=b\n"};
    std::vector<Image> images;
    for (int i = 0; i < 2; ++i) {
        const std::string image = pattern + "/" + std::to_string(i) + ".img";
        const std::string script = image + ".txt";
        std::ofstream(script) << scripts[i];
        const std::string command = "truncate -s 8M " + image + " && sfdisk -q " + image + " < " +
                                    script + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            Fail("sfdisk failed");
        Image device = ReadSparseImage(image);
        if (!device)
            Fail("short image " + image);
        images.push_back(device);
        std::remove(script.c_str());
        std::remove(image.c_str());
    }
    ::rmdir(pattern.c_str());
    return images;
}

}  // namespace FuzzDa
