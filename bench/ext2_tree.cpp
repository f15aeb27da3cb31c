// A tree of many small files in many directories (ext2, 1 KiB blocks, 120 directories of 40
// files of 100 bytes to 6 KiB) walked and read through the framework's references over the ext2
// driver, against debugfs "rdump / dir" into tmpfs on the same image in the same run. The image
// lies in the page cache for both. Medians of five rounds; the ratio of the rates.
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
#include "file/filesys/ext2/ext2_driver.h"

namespace {

constexpr const char* kProgram = "bench_ext2_tree";
constexpr int kDirectories = 120;
constexpr int kFilesPerDirectory = 40;
constexpr int kRounds = 5;

// Output isn't captured, only the exit status counts: anything but zero ends the program, with the
// whole command line as the failure text.
void Run(const std::string& command) {
    Bench::Check(std::system(command.c_str()) == 0, kProgram, command.c_str());
}

// The clock is monotonic, so a change of the system time during a pass can't distort the result. A
// check that fails inside the pass exits the process, so no time is returned for an incomplete
// one.
double Seconds(const std::function<void()>& pass) {
    const auto start = std::chrono::steady_clock::now();
    pass();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    const std::string dir = Bench::TempDir(kProgram);
    const std::string tree = dir + "/tree";
    const std::string image = dir + "/disk.img";
    ::mkdir(tree.c_str(), 0755);
    // The fixed seed gives the same file sizes on every run, which keeps runs comparable.
    std::mt19937 random(1);
    uint64_t total = 0;
    for (int d = 0; d < kDirectories; ++d) {
        const std::string sub = tree + "/d" + std::to_string(d);
        ::mkdir(sub.c_str(), 0755);
        for (int f = 0; f < kFilesPerDirectory; ++f) {
            // Sizes run from 100 to 6099 bytes, so with 1 KiB blocks a file takes between one
            // block and six (6099 needs more than 5 * 1024).
            const size_t size = 100 + random() % 6000;
            std::string data(size, static_cast<char>('a' + f % 26));
            FILE* file = std::fopen((sub + "/f" + std::to_string(f)).c_str(), "wb");
            Bench::Check(file != nullptr && std::fwrite(data.data(), 1, size, file) == size,
                         kProgram, "writing the tree");
            std::fclose(file);
            total += size;
        }
    }
    // The order matters: mkfs.ext2 -d must have copied the tree before it is deleted, and the
    // final cat pulls the finished image into the page cache before the first timed round.
    Run("truncate -s 64M '" + image + "' && mkfs.ext2 -q -F -b 1024 -d '" + tree + "' '" + image +
        "' && rm -rf '" + tree + "' && cat '" + image + "' > /dev/null");

    std::vector<char> buffer(64 * 1024);
    std::vector<double> ours;
    std::vector<double> debugfs;
    const std::string shm = "/dev/shm/" + std::string(kProgram) + std::to_string(::getpid());
    for (int round = 0; round < kRounds; ++round) {
        // Opening the device and mounting are part of the timed pass, and both objects are new
        // each round.
        ours.push_back(Seconds([&] {
            Fdisk::Error error;
            auto device = Fdisk::ImageFileDisk::Open(image, error);
            Bench::Check(device != nullptr, kProgram, "opening the image");
            FileSystemDriver* driver = roziri_ext2::ext2Driver::TryOpen(
                device.get(), 0, device->GetLastSector() + 1, nullptr);
            Bench::Check(driver != nullptr, kProgram, "mounting");
            // Locals go in reverse order: the root first, then the hold, and last the device, to
            // which the driver was given only a raw pointer.
            DriverHold hold(*driver);
            std::unique_ptr<rio_dir> root(driver->OpenRoot());
            uint64_t files = 0;
            // The sum of bytes must match what was written. The lost+found directory that mkfs
            // adds is empty and doesn't disturb it.
            Bench::Check(Bench::ReadTree(*root, buffer, files, kProgram) == total, kProgram,
                         "reading every byte");
        }));
        // rdump needs an existing target directory, so each round clears the last copy and makes
        // it anew.
        debugfs.push_back(Seconds([&] {
            Run("rm -rf '" + shm + "' && mkdir '" + shm + "' && debugfs -R 'rdump / " + shm +
                "' '" + image + "' >/dev/null 2>&1");
        }));
    }
    Run("rm -rf '" + shm + "'");
    Bench::RemoveImages({image}, dir);
    // 120 * 40 = 4800 files, so a median pass of 0.5 s would print as 9600 files/s.
    const double files = kDirectories * kFilesPerDirectory;
    const double oursRate = files / Bench::Median(ours);
    const double debugfsRate = files / Bench::Median(debugfs);
    std::printf("%d small files in %d directories through the references: %.0f files/s\n",
                kDirectories * kFilesPerDirectory, kDirectories, oursRate);
    std::printf("debugfs rdump into tmpfs: %.0f files/s (ours %.2fx)\n", debugfsRate,
                oursRate / debugfsRate);
    return 0;
}
