// A filled NTFS image (4 KiB clusters; 80 directories of 40 files of 100 bytes to 6 KiB, many of
// them resident, and four files of 8 MiB) read whole, file by file, through the framework's
// references over the NTFS driver, against `cp -r` from a fresh read-only ntfs-3g mount into
// tmpfs, in the same run. Both passes include the mount and the walk by path; the image lies in
// the page cache for both. Medians of five rounds; the ratio of the rates.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "bench/tree_read.h"
#include "common/file/dir.h"
#include "file/driver_hold.h"
#include "file/filesys/ntfs/ntfs_driver.h"

namespace {

// Builds one NTFS image through an ntfs-3g mount, then times two ways of reading it back. The
// setup adds up the bytes it writes, and each driver pass must return exactly that sum and the
// expected file count, so a pass that skips data cannot yield a rate. The image is unmounted
// before the rounds begin, and each round's peer command unmounts it again, so the driver opens an
// image that ntfs-3g has released.
constexpr const char* kProgram = "bench_ntfs_tree";
constexpr int kDirectories = 80;
constexpr int kFilesPerDirectory = 40;
constexpr int kLargeFiles = 4;
constexpr size_t kLargeSize = 8 << 20;
constexpr int kRounds = 5;

// The shell reports the last command it ran, so steps joined with && make a failure anywhere in
// the chain stop the benchmark, with the command text as the message.
void Run(const std::string& command) {
    Bench::Check(std::system(command.c_str()) == 0, kProgram, command.c_str());
}

void WriteFile(const std::string& path, size_t size, char fill) {
    std::string data(size, fill);
    FILE* file = std::fopen(path.c_str(), "wb");
    Bench::Check(file != nullptr && std::fwrite(data.data(), 1, size, file) == size, kProgram,
                 "writing the tree");
    std::fclose(file);
}

}  // namespace

int main() {
    const std::string dir = Bench::TempDir(kProgram);
    const std::string image = dir + "/disk.img";
    const std::string mnt = dir + "/mnt";
    ::mkdir(mnt.c_str(), 0755);
    Run("truncate -s 128M '" + image + "' && mkntfs -F -Q -c 4096 '" + image +
        "' >/dev/null 2>&1 && ntfs-3g '" + image + "' '" + mnt + "'");
    // The fixed seed gives the same file sizes on every run, which keeps results comparable.
    std::mt19937 random(1);
    uint64_t total = 0;
    for (int d = 0; d < kDirectories; ++d) {
        const std::string sub = mnt + "/d" + std::to_string(d);
        ::mkdir(sub.c_str(), 0755);
        for (int f = 0; f < kFilesPerDirectory; ++f) {
            // Sizes run from 100 to 6099 bytes; a remainder of 0 gives 100 and 5999 gives 6099.
            const size_t size = 100 + random() % 6000;
            WriteFile(sub + "/file_" + std::to_string(f), size, static_cast<char>('a' + f % 26));
            total += size;
        }
    }
    for (int f = 0; f < kLargeFiles; ++f) {
        WriteFile(mnt + "/large" + std::to_string(f), kLargeSize, static_cast<char>('A' + f));
        total += kLargeSize;
    }
    // Unmounting first makes ntfs-3g write out what it still holds; only then does cat pull the
    // finished image into the page cache.
    Run("fusermount -u '" + mnt + "' && cat '" + image + "' > /dev/null");
    // 80 * 40 + 4 = 3204 files.
    const uint64_t fileCount = kDirectories * kFilesPerDirectory + kLargeFiles;

    std::vector<char> buffer(64 * 1024);
    std::vector<double> ours;
    std::vector<double> ntfs3g;
    const std::string shm = "/dev/shm/" + std::string(kProgram) + std::to_string(::getpid());
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(Bench::Seconds([&] {
            Fdisk::Error error;
            auto device = Fdisk::ImageFileDisk::Open(image, error);
            Bench::Check(device != nullptr, kProgram, "opening the image");
            FileSystemDriver* driver =
                ntfs::NTFSDriver::TryOpen(device.get(), 0, device->GetLastSector() + 1, nullptr);
            Bench::Check(driver != nullptr, kProgram, "mounting");
            // Locals are destroyed in reverse order: root, then this hold, then the device the
            // driver was opened on. Keep the declarations in this order.
            DriverHold hold(*driver);
            std::unique_ptr<rio_dir> root(driver->OpenRoot());
            uint64_t files = 0;
            const uint64_t read = Bench::ReadTree(*root, buffer, files, kProgram);
            Bench::Check(read == total && files == fileCount, kProgram, "reading every byte");
        }));
        ntfs3g.push_back(Bench::Seconds([&] {
            // mkdir without -p fails on an existing directory, so the previous round's copy has to
            // go first.
            Run("rm -rf '" + shm + "' && mkdir '" + shm + "' && ntfs-3g -o ro '" + image + "' '" +
                mnt + "' && cp -r '" + mnt + "/.' '" + shm + "' && fusermount -u '" + mnt + "'");
        }));
    }
    Run("rm -rf '" + shm + "'");
    Bench::RemoveImages({image}, dir);
    const double mib = static_cast<double>(total) / (1 << 20);
    // Both rates divide the same file count, so their ratio is the inverse ratio of the median
    // times: 0.1 s against 0.2 s prints 2.00x.
    const double oursRate = static_cast<double>(fileCount) / Bench::Median(ours);
    const double peerRate = static_cast<double>(fileCount) / Bench::Median(ntfs3g);
    std::printf(
        "%llu files (%.1f MiB) in %d directories through the references: %.0f files/s, "
        "%.0f MiB/s\n",
        static_cast<unsigned long long>(fileCount), mib, kDirectories, oursRate,
        mib / Bench::Median(ours));
    std::printf(
        "cp -r from a read-only ntfs-3g mount into tmpfs: %.0f files/s, %.0f MiB/s "
        "(ours %.2fx)\n",
        peerRate, mib / Bench::Median(ntfs3g), oursRate / peerRate);
    return 0;
}
