// Sequential 1 MiB reads through a window over an image in the page cache, against the same
// reads on the image's disk directly in the same run: the window adds a bounds check, an
// addition and its check points to each request. Prints both rates and their ratio.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/contiguous_disk.h"

namespace {

constexpr const char* kProgram = "bench_contiguous_disk";
constexpr uint64_t kImageBytes = 128ull << 20;
constexpr uint64_t kWindowStart = 2048;           // sectors
constexpr uint64_t kWindowSectors = 96ull << 11;  // 96 MiB
constexpr uint64_t kRequestSectors = 2048;        // 1 MiB
constexpr int kRounds = 41;

// Reads the window's sectors in 1 MiB requests through the device, at first + the offset.
void ReadAll(Fdisk::SimpleDisk& device, uint64_t first, uint8_t* buffer) {
    for (uint64_t s = 0; s < kWindowSectors; s += kRequestSectors) {
        Bench::Check(!device.IoOp(Fdisk::SimpleDisk::kRead, first + s, buffer, kRequestSectors),
                     kProgram, "a read");
    }
}

}  // namespace

int main() {
    const std::string dir = Bench::TempDir(kProgram);
    const std::string path = dir + "/disk.img";
    {
        auto disk = Bench::MakeImageDisk(path, kImageBytes, kProgram);
        Fdisk::ContiguousDisk window(&disk->Disk(), kWindowStart, kWindowSectors);
        const Fdisk::AlignedBuffer buffer(kRequestSectors * 512, 4096);
        const uint64_t bytes = kWindowSectors * 512;
        std::vector<double> ours, direct;
        // The passes alternate, so that both see the same machine; the medians are compared.
        for (int i = 0; i < kRounds; ++i) {
            ours.push_back(Bench::Rate(bytes, [&] { ReadAll(window, 0, buffer.GetData()); }));
            direct.push_back(
                Bench::Rate(bytes, [&] { ReadAll(disk->Disk(), kWindowStart, buffer.GetData()); }));
        }
        const double oursRate = Bench::Median(ours);
        const double directRate = Bench::Median(direct);
        std::printf("sequential 1 MiB reads of 96 MiB in the page cache, median of %d\n", kRounds);
        std::printf("window %7.0f MiB/s   disk directly %7.0f MiB/s   ratio %.3f\n", oursRate,
                    directRate, oursRate / directRate);
    }
    Bench::RemoveImages({path}, dir);
    return 0;
}
