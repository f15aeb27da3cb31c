// The drivers' block cache on a 256 MiB image in the page cache, read through the image-file
// device:
// - hit rate by working-set size: after one pass over W runs, random requests among them, for
//   runs of 1, 8 and 64 sectors and working sets charged from a quarter of the budget to four
//   times it (beyond the budget about budget / charges of the requests can hit);
// - throughput of cold runs through GetBlock (every request a miss: the image is far larger than
//   the budget), sequential and random, against pread of the same sizes at the same places (into
//   one buffer, and into buffers that cycle through as many bytes as the budget, as the cache's
//   runs do) and dd of the same sizes, and of ReadSectors against pread and dd.
// The passes alternate with their peers; medians are compared.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "fdisk/ver2/aligned_buffer.h"
#include "file/file_system_driver.h"

namespace {

constexpr const char* kProgram = "bench_block_cache";
constexpr uint64_t kImageBytes = 256ull << 20;
constexpr uint64_t kSectors = kImageBytes / 512;
constexpr int kRounds = 7;

// Counts the reads that reach the device.
class CountingDevice : public Fdisk::SimpleDisk {
public:
    // The driver sees this object as its disk, so it has to report the wrapped device's sector
    // size and last sector. The wrapped device is held by reference and must outlive it.
    explicit CountingDevice(Fdisk::SimpleDisk& device) : device_(device) {
        SetSectorSize(device.GetSectorSize());
        SetLastSector(device.GetLastSector());
    }
    Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) override {
        // An operation counts once whatever its number of sectors; the hit rate relies on a miss
        // costing one operation.
        ++reads;
        return device_.IoOp(operation, first, buffer, count);
    }
    uint64_t reads = 0;

private:
    Fdisk::SimpleDisk& device_;
};

// A driver with nothing but the block cache.
class CacheOnlyDriver : public FileSystemDriver {
public:
    using FileSystemDriver::FileSystemDriver;
    // These overrides are stubs: the passes call only the inherited GetBlock and ReadSectors.
    rio_dir* OpenRoot() override { return nullptr; }
    rio_dir* OpenDirectory(const UString&) override { return nullptr; }
    void GetSpace(uint64_t& capacity, uint64_t& free, uint64_t& available) override {
        capacity = free = available = 0;
    }
    void GetLabel(char16_t* buffer, uint32_t units) override {}
    int CompareIdentifiers(const file_identifier* a, const file_identifier* b) override {
        return a == b ? 0 : 1;
    }
    DirectoryObject* CreateDirectoryObject(uint32_t id) override { return nullptr; }
};

// What a run is taken to use of the budget: 1,059 for 1 sector, 4,643 for 8 and 33,315 for 64.
// HitRates sizes its working sets by it, so it must agree with the cache's own accounting or the
// factor column misleads.
uint64_t Charge(uint64_t run) {
    return (run + 1) * 512 + 35;
}

// Volatile accesses cannot be optimised away, so the reads of block data that feed them stay in
// the timed loops.
volatile uint8_t gSink;

void HitRates(Fdisk::SimpleDisk& image) {
    std::printf("Hit rate of random requests after one pass over the working set:\n");
    std::printf("  run  working set / budget  hits    budget / charges\n");
    for (const uint64_t run : {1, 8, 64}) {
        for (const double factor : {0.25, 0.5, 0.9, 1.5, 2.0, 4.0}) {
            CountingDevice device(image);
            // A new driver for each combination starts with an empty cache, so no row profits from
            // the runs of the one before.
            CacheOnlyDriver driver(&device, 0, kSectors);
            const uint64_t runs = static_cast<uint64_t>(factor * FileSystemDriver::kCacheBudget /
                                                        static_cast<double>(Charge(run)));
            for (uint64_t r = 0; r < runs; ++r) {
                gSink = gSink + driver.GetBlock(r * run, run).Data()[0];
            }
            // The filling pass must not count as misses of the random requests.
            device.reads = 0;
            // The seed follows from run and factor, such as 8025 for run 8 and factor 0.25, so
            // each execution draws the same requests.
            std::mt19937_64 random(run * 1000 + static_cast<uint64_t>(factor * 100));
            const uint64_t requests = 4 * runs;
            for (uint64_t i = 0; i < requests; ++i) {
                // The operators bind left to right: with 100 runs of 8 sectors a draw of 205 gives
                // 5 * 8 = 40, a start that the filling pass used.
                gSink = gSink + driver.GetBlock(random() % runs * run, run).Data()[0];
            }
            const double hits = 1.0 - static_cast<double>(device.reads) / requests;
            // The share of the working set that the budget can hold: all of it up to factor 1,
            // then 66.7 % at 1.5 and 25 % at 4.
            const double fit = std::min(1.0, 1.0 / factor);
            std::printf("  %3llu  %20.2f  %5.1f %%  %5.1f %%\n",
                        static_cast<unsigned long long>(run), factor, 100 * hits, 100 * fit);
        }
    }
}

void Dd(const std::string& path, uint64_t block) {
    // Blocks of 4,096 bytes give a count of 65,536, the whole image. The callers time this
    // function, so starting the shell and dd is part of the result.
    const std::string command = "dd if='" + path + "' of=/dev/null bs=" + std::to_string(block) +
                                " count=" + std::to_string(kImageBytes / block) + " status=none";
    Bench::Check(std::system(command.c_str()) == 0, kProgram, "dd");
}

void Report(const char* what, uint64_t sectors, const std::vector<double>& ours,
            const std::vector<double>& pread, const std::vector<double>* cycling,
            const std::vector<double>* dd) {
    // The vectors hold rates, not times, so a ratio above 1 means the driver was faster: 3,000
    // against 4,000 MiB/s prints 0.75. A null peer leaves out its column.
    const double o = Bench::Median(ours);
    const double p = Bench::Median(pread);
    std::printf("  %-22s %4llu sectors: %6.0f MiB/s  pread %6.0f (ratio %.2f)", what,
                static_cast<unsigned long long>(sectors), o, p, o / p);
    if (cycling != nullptr) {
        const double c = Bench::Median(*cycling);
        std::printf("  pread, cycling %6.0f (ratio %.2f)", c, o / c);
    }
    if (dd != nullptr) {
        const double d = Bench::Median(*dd);
        std::printf("  dd %6.0f (ratio %.2f)", d, o / d);
    }
    std::printf("\n");
}

void Throughput(Bench::ImageDisk& image, const std::string& path) {
    std::printf("Throughput in MiB/s, medians of %d passes over the 256 MiB image:\n", kRounds);
    // Holds 1 MiB, the largest request of the ReadSectors passes below.
    const Fdisk::AlignedBuffer buffer(2048 * 512, 4096);
    const Fdisk::AlignedBuffer budget(FileSystemDriver::kCacheBudget, 4096);
    for (const bool randomOrder : {false, true}) {
        for (const uint64_t run : {1, 8, 64}) {
            std::vector<uint64_t> places;
            // Gives 524,288, 65,536 or 8,192 places. The run sizes divide the sector count, so
            // each pass reads exactly the kImageBytes that its rate is computed from.
            for (uint64_t b = 0; b + run <= kSectors; b += run) {
                places.push_back(b);
            }
            if (randomOrder) {
                std::shuffle(places.begin(), places.end(), std::mt19937_64(run));
            }
            std::vector<double> ours, pread, cycling, dd;
            for (int round = 0; round < kRounds; ++round) {
                // Built anew for each round, outside the timed part; a cache kept from the round
                // before could turn some of the cold requests into hits.
                CacheOnlyDriver driver(&image.Disk(), 0, kSectors);
                ours.push_back(Bench::Rate(kImageBytes, [&] {
                    for (const uint64_t b : places) {
                        gSink = gSink + driver.GetBlock(b, run).Data()[0];
                    }
                }));
                pread.push_back(Bench::Rate(kImageBytes, [&] {
                    for (const uint64_t b : places) {
                        Bench::Transfer(false, image.Fd(), buffer.GetData(), run * 512, b * 512,
                                        kProgram);
                    }
                }));
                cycling.push_back(Bench::Rate(kImageBytes, [&] {
                    // Whole runs that fit in the budget-sized buffer. The slot returns to 0 after
                    // the last one, so no transfer reaches past the buffer's end.
                    const uint64_t slots = FileSystemDriver::kCacheBudget / (run * 512);
                    uint64_t slot = 0;
                    for (const uint64_t b : places) {
                        Bench::Transfer(false, image.Fd(), budget.GetData() + slot * run * 512,
                                        run * 512, b * 512, kProgram);
                        slot = slot + 1 == slots ? 0 : slot + 1;
                    }
                }));
                // dd reads front to back, so it is a peer of the sequential order only.
                if (!randomOrder) {
                    dd.push_back(Bench::Rate(kImageBytes, [&] { Dd(path, run * 512); }));
                }
            }
            Report(randomOrder ? "GetBlock, random" : "GetBlock, sequential", run, ours, pread,
                   &cycling, randomOrder ? nullptr : &dd);
        }
    }
    for (const uint64_t request : {8, 64, 2048}) {
        std::vector<double> ours, pread, dd;
        for (int round = 0; round < kRounds; ++round) {
            CacheOnlyDriver driver(&image.Disk(), 0, kSectors);
            ours.push_back(Bench::Rate(kImageBytes, [&] {
                // Nothing here shortens a last partial request: 8, 64 and 2048 divide the sector
                // count, while a size that does not would run past the image's end.
                for (uint64_t b = 0; b < kSectors; b += request) {
                    driver.ReadSectors(buffer.GetData(), b, request, 8);
                }
            }));
            pread.push_back(Bench::Rate(kImageBytes, [&] {
                for (uint64_t b = 0; b < kSectors; b += request) {
                    Bench::Transfer(false, image.Fd(), buffer.GetData(), request * 512, b * 512,
                                    kProgram);
                }
            }));
            dd.push_back(Bench::Rate(kImageBytes, [&] { Dd(path, request * 512); }));
        }
        Report("ReadSectors, sequential", request, ours, pread, nullptr, &dd);
    }
}

}  // namespace

int main() {
    const std::string dir = Bench::TempDir(kProgram);
    const std::string path = dir + "/disk.img";
    {
        auto image = Bench::MakeImageDisk(path, kImageBytes, kProgram);
        HitRates(image->Disk());
        Throughput(*image, path);
    }
    // The block above has ended, so the image disk object is destroyed before its file is removed.
    Bench::RemoveImages({path}, dir);
    return 0;
}
