// Every file of a filled ext2 image (4 KiB blocks, 300 files of 4 KiB to 1 MiB, about 150 MiB)
// read through the ext2 driver, against the peers on the same image in the same run: debugfs
// "rdump / dir" into tmpfs, and cat of every file from the kernel's ext2 on a read-only loop
// mount (mounted afresh each round, so that its own caches start empty). The image itself lies
// in the page cache for all three. Medians of five rounds; ratios of the rates.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "file/filesys/ext2/ext2_driver.h"
#include "file/filesys/ext2/ext2_inode.h"
#include "file/filesys/ext2/ext2_super.h"

namespace {

constexpr const char* kProgram = "bench_ext2_read";
constexpr int kFiles = 300;
constexpr int kRounds = 5;

std::string Run(const std::string& command) {
    return Bench::RunCommand(kProgram, command);
}

}  // namespace

int main() {
    const std::string dir = Bench::TempDir(kProgram);
    const std::string tree = dir + "/tree";
    const std::string image = dir + "/disk.img";
    ::mkdir(tree.c_str(), 0755);
    std::mt19937 random(1);
    uint64_t total = 0;
    for (int i = 0; i < kFiles; ++i) {
        const size_t size = 4096 + random() % (1 << 20);
        std::string data(size, '\0');
        for (char& c : data) {
            c = static_cast<char>(random());
        }
        FILE* file = std::fopen((tree + "/f" + std::to_string(i)).c_str(), "wb");
        Bench::Check(file != nullptr && std::fwrite(data.data(), 1, size, file) == size, kProgram,
                     "writing the tree");
        std::fclose(file);
        total += size;
    }
    (void)Run("truncate -s 256M '" + image + "' && mkfs.ext2 -q -F -b 4096 -d '" + tree + "' '" +
              image + "' && rm -rf '" + tree + "'");
    // The files' inode numbers, from debugfs: the driver's directories come later.
    std::vector<uint32_t> inodes;
    {
        std::istringstream lines(Run("debugfs -R 'ls -p /' '" + image + "' 2>/dev/null"));
        std::string line;
        while (std::getline(lines, line)) {
            if (line.find("/100644/") != std::string::npos) {
                inodes.push_back(static_cast<uint32_t>(std::stoul(line.substr(1))));
            }
        }
    }
    Bench::Check(inodes.size() == kFiles, kProgram, "listing the files");
    (void)Run("cat '" + image + "' > /dev/null");

    std::vector<char> buffer(1 << 20);
    std::vector<double> ours;
    std::vector<double> debugfs;
    std::vector<double> kernel;
    const std::string shm = "/dev/shm/" + std::string(kProgram) + std::to_string(::getpid());
    const std::string mountPoint = dir + "/mnt";
    ::mkdir(mountPoint.c_str(), 0755);
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(Bench::Seconds([&] {
            Fdisk::Error error;
            auto device = Fdisk::ImageFileDisk::Open(image, error);
            Bench::Check(device != nullptr, kProgram, "opening the image");
            std::unique_ptr<FileSystemDriver> driver(roziri_ext2::ext2Driver::TryOpen(
                device.get(), 0, device->GetLastSector() + 1, nullptr));
            Bench::Check(driver != nullptr, kProgram, "mounting");
            auto& super = static_cast<roziri_ext2::ext2Driver*>(driver.get())->super();
            uint64_t read = 0;
            for (const uint32_t number : inodes) {
                roziri_ext2::InodeRef inode = super.GetInode(number);
                uint64_t position = 0;
                while (const uint32_t got = inode.AsFile()->Read(
                           buffer.data(), position, static_cast<uint32_t>(buffer.size()))) {
                    position += got;
                    Bench::Touch(buffer.data());
                }
                read += position;
            }
            Bench::Check(read == total, kProgram, "reading every byte");
        }));
        debugfs.push_back(Bench::Seconds([&] {
            (void)Run("rm -rf '" + shm + "' && mkdir '" + shm + "' && debugfs -R 'rdump / " + shm +
                      "' '" + image + "' >/dev/null 2>&1");
        }));
        kernel.push_back(Bench::Seconds([&] {
            (void)Run("loop=$(losetup -r --find --show '" + image + "') && mount -t ext2 -o ro " +
                      "\"$loop\" '" + mountPoint + "' && cat '" + mountPoint +
                      "'/f* > /dev/null; umount '" + mountPoint + "'; losetup -d \"$loop\"");
        }));
    }
    (void)Run("rm -rf '" + shm + "'");
    ::rmdir(mountPoint.c_str());
    Bench::RemoveImages({image}, dir);
    const double mib = static_cast<double>(total) / (1 << 20);
    const double oursRate = mib / Bench::Median(ours);
    const double debugfsRate = mib / Bench::Median(debugfs);
    const double kernelRate = mib / Bench::Median(kernel);
    std::printf("every file of %d (%.0f MiB) through the ext2 driver: %.0f MiB/s\n", kFiles, mib,
                oursRate);
    std::printf("debugfs rdump into tmpfs: %.0f MiB/s (ours %.2fx)\n", debugfsRate,
                oursRate / debugfsRate);
    std::printf("kernel ext2, read-only loop mount, cat: %.0f MiB/s (ours %.2fx)\n", kernelRate,
                oursRate / kernelRate);
    return 0;
}
