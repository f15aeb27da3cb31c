// The copy without resizing on an XFS v4 image of 2 GiB holding 1 GiB of files (made through a
// protofile), copied by CopyPartition to a fresh image file, against xfs_copy -d and
// partclone.xfs -b of the same image in the same run. The source lies in the page cache. Medians
// of three rounds; ratios of the times.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "resizer/entries.h"
#include "resizer/fs_types.h"
#include "resizer/fsnone/fs_none.h"
#include "resizer/xfs/xfs_processor.h"

namespace {

constexpr const char* kProgram = "bench_noresize_copy";
// An odd count gives Median a true middle value: the second of three sorted times.
constexpr int kRounds = 3;

// The sbin directories, where the XFS tools often live, are missing from many users' PATH;
// appended last, they don't override entries already there.
std::string Run(const std::string& command) {
    return Bench::Output(kProgram, "PATH=\"$PATH:/usr/sbin:/sbin\"; " + command);
}

// Makes the target anew and copies the whole image onto it. The caller times all of this, so
// creating the file counts here just as it does for the peers.
void CopyXfs(const std::string& image, const std::string& target, uint64_t bytes) {
    Run("rm -f '" + target + "'; truncate -s " + std::to_string(bytes) + " '" + target + "'");
    Fdisk::Error error;
    auto from = Fdisk::ImageFileDisk::Open(image, error);
    auto to = Fdisk::ImageFileDisk::Open(target, error);
    Bench::Check(from && to, kProgram, "opening the images");
    // The parameters hold plain pointers to the disks, so from and to must stay alive until
    // CopyPartition returns.
    PartitionParameters source;
    source.disk = from.get();
    source.sectorSize = 512;
    source.sectorCount = bytes / 512;
    // A bit mask of types with only the XFS bit set, whereas options.FS below takes the type
    // number itself.
    source.candidateTypes = 1 << resizer::kFsXFS;
    // Copied once the source is filled in, so both sides have the same sector size and count (2
    // GiB / 512 = 4194304) and only the disk differs; equal sizes make this a copy without
    // resizing.
    PartitionParameters destination = source;
    destination.disk = to.get();
    FsOptions options;
    options.FS = resizer::kFsXFS;
    uint8_t damaged = 0;
    const Common::Error outcome = resizer::CopyPartition(destination, source, options, &damaged);
    Bench::Check(outcome.IsEmpty(), kProgram, "the XFS copy");
}

}  // namespace

int main() {
    resizer::RegisterNoFSProcessor();
    resizer::RegisterXFSProcessor();
    const std::string dir = Bench::TempDir(kProgram);
    const std::string tree = dir + "/tree";
    const std::string proto = dir + "/proto";
    const std::string image = dir + "/source.img";
    const std::string target = dir + "/target.img";
    const uint64_t bytes = 2ull << 30;
    // 128 files of 8 MiB make the 1 GiB of data.
    Run("mkdir '" + tree + "' && for i in $(seq 1 128); do head -c 8M /dev/urandom > '" + tree +
        "'/f$i; done");
    // The protofile names no boot image, leaves the sizes to mkfs.xfs (0 0), describes the root
    // directory, then lists each file with its mode, owner, group and the path to take its
    // contents from; $ closes the directory.
    Run("{ echo /dev/null; echo '0 0'; echo 'd--755 0 0'; for i in $(seq 1 128); do echo \"f$i "
        "---644 0 0 " +
        tree + "/f$i\"; done; echo '$'; } > '" + proto + "'");
    // crc=0 selects the v4 format. mkfs.xfs reads the files from the tree while it builds the
    // image, so the tree is removed only after it succeeds.
    Run("truncate -s " + std::to_string(bytes) + " '" + image +
        "' && mkfs.xfs -q -f -m crc=0 -p '" + proto + "' '" + image + "' 2>/dev/null && rm -rf '" +
        tree + "'");
    // Reads the image once so that the first timed copy finds it in the page cache like the later
    // ones.
    Run("cat '" + image + "' > /dev/null");
    // Prefixed to each peer's command, so every copy starts from a new, empty file of full size.
    const std::string fresh =
        "rm -f '" + target + "'; truncate -s " + std::to_string(bytes) + " '" + target + "'; ";

    std::vector<double> ours, xfsCopy, partclone;
    for (int round = 0; round < kRounds; ++round) {
        // The xfs_repair run that follows is outside every timed section and, with -n, changes
        // nothing; it has to precede the peers, which replace the target.
        ours.push_back(Bench::Seconds([&] { CopyXfs(image, target, bytes); }));
        (void)Run("xfs_repair -n '" + target + "' >/dev/null 2>&1");
        xfsCopy.push_back(Bench::Seconds([&] {
            (void)Run(fresh + "xfs_copy -d '" + image + "' '" + target + "' >/dev/null 2>&1");
        }));
        partclone.push_back(Bench::Seconds([&] {
            (void)Run(fresh + "partclone.xfs -q -b -s '" + image + "' -O '" + target +
                      "' >/dev/null 2>&1");
        }));
    }
    Bench::RemoveImages({image, target, proto}, dir);
    const double oursTime = Bench::Median(ours);
    std::printf("XFS v4 image of 2 GiB with 1 GiB of files, CopyPartition: %.2f s\n", oursTime);
    const std::pair<const char*, double> peers[] = {{"xfs_copy -d", Bench::Median(xfsCopy)},
                                                    {"partclone.xfs -b", Bench::Median(partclone)}};
    // Times, not rates, so the peer's is divided by ours: 3.0 s against 2.0 s prints 1.50x, and
    // above 1 means CopyPartition was faster.
    for (const auto& [name, time] : peers) {
        std::printf("%s: %.2f s (ours %.2fx its speed)\n", name, time, time / oursTime);
    }
    return 0;
}
