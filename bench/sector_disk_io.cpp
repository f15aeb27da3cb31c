// Sequential 1 MiB reads and writes of a 1 GiB image in the page cache through a plain disk's
// IoOp (the retry layer over the image-file device and the device facade), against dd bs=1M on
// the same image in the same run. Prints both rates and their ratio.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "disk_admin/disk/plain_disk.h"
#include "fdisk/ver2/aligned_buffer.h"

namespace {

constexpr const char* kProgram = "bench_sector_disk_io";
constexpr uint64_t kImageBytes = 1ull << 30;
constexpr uint64_t kRequestSectors = 2048;  // 1 MiB
constexpr int kRounds = 21;

// A plain disk whose device is the image-file disk.
class ImagePlainDisk : public plain_disk {
public:
    explicit ImagePlainDisk(Fdisk::SimpleDisk& image) : image_(image) {
        SetLastSector(image.GetLastSector());
        SetGeometry(image.GetGeometry());
    }
    Fdisk::Error device_io(int32_t operation, uint64_t sector, void* buffer,
                           uint64_t count) override {
        return image_.IoOp(operation, sector, buffer, count);
    }

private:
    Fdisk::SimpleDisk& image_;
};

void Pass(plain_disk& disk, int32_t operation, uint8_t* buffer) {
    const uint64_t sectors = disk.GetLastSector() + 1;
    for (uint64_t s = 0; s < sectors; s += kRequestSectors)
        Bench::Check(!disk.IoOp(operation, s, buffer, kRequestSectors), kProgram, "a transfer");
}

void Dd(const std::string& command) {
    Bench::Check(std::system(command.c_str()) == 0, kProgram, "dd");
}

}  // namespace

int main() {
    const std::string dir = Bench::TempDir(kProgram);
    const std::string path = dir + "/disk.img";
    {
        auto image = Bench::MakeImageDisk(path, kImageBytes, kProgram);
        ImagePlainDisk disk(image->Disk());
        const Fdisk::AlignedBuffer buffer(kRequestSectors * 512, 4096);
        const std::string ddRead = "dd if='" + path + "' of=/dev/null bs=1M status=none";
        const std::string ddWrite =
            "dd if=/dev/zero of='" + path + "' bs=1M count=1024 conv=notrunc status=none";
        for (const bool write : {false, true}) {
            const int32_t op = write ? Fdisk::SimpleDisk::kWrite : Fdisk::SimpleDisk::kRead;
            std::vector<double> ours, peer;
            // The passes alternate, so that both see the same machine; the medians are compared.
            for (int i = 0; i < kRounds; ++i) {
                ours.push_back(Bench::Rate(kImageBytes, [&] { Pass(disk, op, buffer.GetData()); }));
                peer.push_back(Bench::Rate(kImageBytes, [&] { Dd(write ? ddWrite : ddRead); }));
            }
            const double oursRate = Bench::Median(ours);
            const double peerRate = Bench::Median(peer);
            std::printf(
                "1 MiB %-6s of a 1 GiB image in the page cache, median of %d: IoOp %7.0f "
                "MiB/s   dd bs=1M %7.0f MiB/s   ratio %.3f\n",
                write ? "writes" : "reads", kRounds, oursRate, peerRate, oursRate / peerRate);
        }
    }
    Bench::RemoveImages({path}, dir);
    return 0;
}
