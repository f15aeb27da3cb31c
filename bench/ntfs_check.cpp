// The analysis of an NTFS volume holding 100,000 small files (100 directories of 1,000 files,
// filled through ntfs-3g) by the resizer's NTFS processor, against "ntfsresize -i -f", which
// scans the whole MFT of the same image, in the same run. The image lies in the page cache for
// both. Medians of five rounds; the ratio of the times.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "fdisk/ver2/image_file_disk.h"
#include "resizer/ntfs/ntfs_processor.h"

namespace {

constexpr const char* kProgram = "bench_ntfs_check";
constexpr int kDirectories = 100;
constexpr int kFilesPerDirectory = 1000;
constexpr int kRounds = 5;

std::string Run(const std::string& command) {
    return Bench::Output(kProgram, command);
}

}  // namespace

int main() {
    const std::string dir = Bench::TempDir(kProgram);
    const std::string image = dir + "/ntfs.img";
    const std::string mountPoint = dir + "/mnt";
    ::mkdir(mountPoint.c_str(), 0755);
    (void)Run("truncate -s 1G '" + image + "' && mkntfs -Q -F -q -c 4096 '" + image +
              "' >/dev/null 2>&1 && ntfs-3g '" + image + "' '" + mountPoint + "'");
    (void)Run("bash -c 'cd \"" + mountPoint + "\" && for d in $(seq 1 " +
              std::to_string(kDirectories) + "); do mkdir d$d; for f in $(seq 1 " +
              std::to_string(kFilesPerDirectory) +
              "); do echo \"file $f of $d\" > d$d/small-file-$f.txt; done; done'");
    (void)Run("umount '" + mountPoint + "'");
    ::rmdir(mountPoint.c_str());
    (void)Run("cat '" + image + "' > /dev/null");

    std::vector<double> ours;
    std::vector<double> peer;
    uint32_t files = 0;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(Bench::Seconds([&] {
            Fdisk::Error error;
            auto disk = Fdisk::ImageFileDisk::Open(image, error);
            Bench::Check(disk != nullptr, kProgram, "opening the image");
            resizer::NTFSProcessor processor;
            processor.SetPlacement(disk.get(), 512, 0, disk->GetLastSector() + 1, nullptr, nullptr,
                                   nullptr);
            processor.ReadSuperblock();
            processor.ReadControlStructures(0, nullptr);
            files = processor.fileCount;
        }));
        peer.push_back(Bench::Seconds(
            [&] { (void)Run("ntfsresize -i -f '" + image + "' > /dev/null 2>&1"); }));
    }
    Bench::Check(files == kDirectories * kFilesPerDirectory, kProgram, "counting the files");
    Bench::RemoveImages({image}, dir);
    const double oursTime = Bench::Median(ours);
    const double peerTime = Bench::Median(peer);
    std::printf("analysis of %u files by the NTFS processor: %.3f s\n", files, oursTime);
    std::printf("ntfsresize -i -f: %.3f s (ours %.2fx its speed)\n", peerTime, peerTime / oursTime);
    return 0;
}
