// The ext2 copy with resizing on a 2 GiB ext2 image (4 KiB blocks) holding 1 GiB in 40 files:
// cloned to another image file and grown to 3 GiB, and cloned and shrunk to 1200 MiB
// (CopyPartition), against e2image -ra of the same image followed by resize2fs of the clone, in
// the same run. Every destination is a fresh file; the source lies in the page cache. Medians
// of three rounds; the ratio of our time to the peers' sum for each direction.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "resizer/entries.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/fs_types.h"

namespace {

constexpr const char* kProgram = "bench_ext2_clone_resize";
constexpr int kRounds = 3;
constexpr uint64_t kMiB = 1 << 20;

std::string Run(const std::string& command) {
    return Bench::Output(kProgram, "PATH=\"$PATH:/usr/sbin:/sbin\"; " + command);
}

void Clone(const std::string& image, const std::string& target, uint64_t targetBytes) {
    Run("rm -f '" + target + "'; truncate -s " + std::to_string(targetBytes) + " '" + target + "'");
    Fdisk::Error error;
    auto from = Fdisk::ImageFileDisk::Open(image, error);
    auto to = Fdisk::ImageFileDisk::Open(target, error);
    Bench::Check(from && to, kProgram, "opening the images");
    PartitionParameters source;
    source.disk = from.get();
    source.sectorSize = 512;
    source.sectorCount = from->GetLastSector() + 1;
    source.candidateTypes = 1 << resizer::kFsExt2;
    PartitionParameters destination;
    destination.disk = to.get();
    destination.sectorSize = 512;
    destination.sectorCount = targetBytes / 512;
    FsOptions options;
    options.FS = resizer::kFsExt2;
    const Common::Error outcome = resizer::CopyPartition(destination, source, options, nullptr);
    Bench::Check(outcome.IsEmpty(), kProgram, "the ext2 copy");
}

// The peers' clone, then their resize of it; answers the seconds of each.
std::pair<double, double> Peer(const std::string& image, const std::string& target,
                               uint64_t sourceBytes, uint64_t targetBytes) {
    const double clone = Bench::Seconds([&] {
        Run("rm -f '" + target + "' && e2image -ra '" + image + "' '" + target +
            "' 2>/dev/null && truncate -s " +
            std::to_string(std::max<uint64_t>(targetBytes, sourceBytes)) + " '" + target + "'");
    });
    const double resize = Bench::Seconds([&] {
        Run("resize2fs -f '" + target + "' " + std::to_string(targetBytes / kMiB) +
            "M >/dev/null 2>&1");
    });
    return {clone, resize};
}

}  // namespace

int main() {
    resizer::RegisterExt2fsProcessor();
    resizer::RegisterExt3fsProcessor();
    const std::string dir = Bench::TempDir(kProgram);
    const std::string tree = dir + "/tree";
    const std::string image = dir + "/source.img";
    const std::string target = dir + "/target.img";
    const uint64_t bytes = uint64_t{2} << 30;
    Run("mkdir '" + tree + "' && for i in $(seq 1 40); do head -c 26843545 /dev/urandom > '" +
        tree + "'/f$i; done");
    Run("truncate -s " + std::to_string(bytes) + " '" + image +
        "' && mkfs.ext2 -q -F -b 4096 -I 128 -d '" + tree + "' '" + image + "' && rm -rf '" + tree +
        "'");
    Run("cat '" + image + "' > /dev/null");

    struct Direction {
        const char* name;
        uint64_t bytes;
        std::vector<double> ours, clones, resizes, peers;
    };
    Direction directions[] = {{"grown to 3 GiB", uint64_t{3} << 30, {}, {}, {}, {}},
                              {"shrunk to 1200 MiB", 1200 * kMiB, {}, {}, {}, {}}};
    for (int round = 0; round < kRounds; ++round) {
        for (Direction& d : directions) {
            d.ours.push_back(Bench::Seconds([&] { Clone(image, target, d.bytes); }));
            Run("e2fsck -fn '" + target + "' >/dev/null 2>&1");
            const auto [clone, resize] = Peer(image, target, bytes, d.bytes);
            d.clones.push_back(clone);
            d.resizes.push_back(resize);
            d.peers.push_back(clone + resize);
        }
    }
    Bench::RemoveImages({image, target}, dir);
    for (const Direction& d : directions) {
        const double ours = Bench::Median(d.ours);
        const double peers = Bench::Median(d.peers);
        std::printf(
            "2 GiB ext2 with 1 GiB in 40 files, cloned and %s: %.2f s; e2image -ra "
            "%.2f s + resize2fs %.2f s = %.2f s (ours %.2f of the peers' time)\n",
            d.name, ours, Bench::Median(d.clones), Bench::Median(d.resizes), peers, ours / peers);
    }
    return 0;
}
