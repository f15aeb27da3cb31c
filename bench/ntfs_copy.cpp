// The NTFS copy of a 4 GiB volume holding 2 GiB of files (written through ntfs-3g) into a 3 GiB
// partition on another image: the resizer's NTFS processor (the analysis, the layout and the
// copy with the shrink in one pass) against "ntfsclone --overwrite" followed by
// "ntfsresize -f -f -s" of the clone, in the same run; and a copy of the same size against
// ntfsclone alone. The images lie in the page cache. Medians of three rounds; the ratios.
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

constexpr const char* kProgram = "bench_ntfs_copy";
constexpr int kRounds = 3;
constexpr uint64_t kGiB = 1ull << 30;

std::string Run(const std::string& command) {
    return Bench::Output(kProgram, command);
}

void CopyWithProcessor(const std::string& source, const std::string& target, uint64_t bytes) {
    (void)Run("rm -f '" + target + "' && truncate -s " + std::to_string(bytes) + " '" + target +
              "'");
    Fdisk::Error error;
    auto from = Fdisk::ImageFileDisk::Open(source, error);
    Bench::Check(from != nullptr, kProgram, "opening the source");
    auto to = Fdisk::ImageFileDisk::Open(target, error);
    Bench::Check(to != nullptr, kProgram, "opening the target");
    resizer::NTFSProcessor s;
    s.SetPlacement(from.get(), 512, 0, from->GetLastSector() + 1, nullptr, nullptr, nullptr);
    s.ReadSuperblock();
    s.ReadControlStructures(0, nullptr);
    resizer::NTFSProcessor d;
    d.SetPlacement(to.get(), 512, 0, bytes / 512, nullptr, nullptr, nullptr);
    d.CalculateParameters({}, &s);
    d.Resize(s);
}

}  // namespace

int main() {
    const std::string dir = Bench::TempDir(kProgram);
    const std::string image = dir + "/source.img";
    const std::string target = dir + "/target.img";
    const std::string mountPoint = dir + "/mnt";
    ::mkdir(mountPoint.c_str(), 0755);
    (void)Run("truncate -s 4G '" + image + "' && mkntfs -Q -F -q -c 4096 '" + image +
              "' >/dev/null 2>&1 && ntfs-3g '" + image + "' '" + mountPoint + "'");
    // 2 GiB: 64 directories of 16 files of 2 MiB, interleaved so that the files are scattered.
    (void)Run("bash -c 'cd \"" + mountPoint +
              "\" && for d in $(seq 1 64); do mkdir d$d; for f in $(seq 1 16); do "
              "head -c 2097152 /dev/urandom > d$d/f$f.bin; done; done'");
    (void)Run("umount '" + mountPoint + "'");
    ::rmdir(mountPoint.c_str());
    (void)Run("cat '" + image + "' > /dev/null");

    std::vector<double> ours;
    std::vector<double> peer;
    std::vector<double> oursSame;
    std::vector<double> peerSame;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(Bench::Seconds([&] { CopyWithProcessor(image, target, 3 * kGiB); }));
        (void)Run("ntfsfix -n '" + target + "' > /dev/null");
        peer.push_back(Bench::Seconds([&] {
            (void)Run("rm -f '" + target + "' && truncate -s 4G '" + target +
                      "' && ntfsclone -q --overwrite '" + target + "' '" + image +
                      "' && ntfsresize -f -f -s 3G '" + target + "' > /dev/null 2>&1");
        }));
        oursSame.push_back(Bench::Seconds([&] { CopyWithProcessor(image, target, 4 * kGiB); }));
        peerSame.push_back(Bench::Seconds([&] {
            (void)Run("rm -f '" + target + "' && truncate -s 4G '" + target +
                      "' && ntfsclone -q --overwrite '" + target + "' '" + image + "'");
        }));
    }
    Bench::RemoveImages({image, target}, dir);
    const double a = Bench::Median(ours);
    const double b = Bench::Median(peer);
    const double c = Bench::Median(oursSame);
    const double e = Bench::Median(peerSame);
    std::printf("copy and shrink to 3 GiB by the NTFS processor: %.3f s\n", a);
    std::printf("ntfsclone --overwrite + ntfsresize -f -f -s: %.3f s (ours %.2fx its speed)\n", b,
                b / a);
    std::printf("copy of the same size by the NTFS processor: %.3f s\n", c);
    std::printf("ntfsclone --overwrite: %.3f s (ours %.2fx its speed)\n", e, e / c);
    return 0;
}
