// The resizer's FAT copy (CopyPartition, 0xa300) of a filled FAT32 and a filled FAT16 image into
// a partition 1.5 times as large and into one just large enough for the files, against the
// peers' way to the same result in the same run: partclone.fat -b onto a one-partition image of
// the source's size, then fatresize -s to the target size. Every destination is a fresh file;
// the sources lie in the page cache. Medians of three rounds; ratios of the times.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "resizer/entries.h"
#include "resizer/fat/fat_processor.h"
#include "resizer/fsnone/fs_none.h"

namespace {

constexpr const char* kProgram = "bench_fat_clone_resize";
constexpr int kRounds = 3;
constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kPartitionStart = 2048;

std::string Run(const std::string& command) {
    return Bench::Output(kProgram, "PATH=\"$PATH:/usr/sbin:/sbin\"; " + command);
}

std::string Q(const std::string& path) {
    return "'" + path + "'";
}

// A FAT image of the size with files of several sizes in a few directories.
void MakeImage(const std::string& dir, const std::string& image, uint64_t bytes,
               const std::string& mkfs, int files) {
    const std::string tree = dir + "/tree";
    Run("rm -rf " + Q(tree) + " && mkdir -p " + Q(tree) + " && cd " + Q(tree) +
        " && for d in 1 2 3 4; do mkdir dir$d; done && for i in $(seq 1 " + std::to_string(files) +
        "); do head -c $(( (i % 7 + 1) * 300000 + i * 997 )) /dev/urandom > dir$((i % 4 + 1))/"
        "file$i.bin; done");
    Run("rm -f " + Q(image) + " && truncate -s " + std::to_string(bytes) + " " + Q(image) +
        " && mkfs.fat " + mkfs + " " + Q(image) +
        " >/dev/null && MTOOLS_SKIP_CHECK=1 mcopy -s -i " + Q(image) + " " + Q(tree) + "/dir1 " +
        Q(tree) + "/dir2 " + Q(tree) + "/dir3 " + Q(tree) + "/dir4 ::/ && rm -rf " + Q(tree));
}

// Bytes in use: clusters fsck.fat counts as used.
uint64_t UsedBytes(const std::string& image, uint64_t clusterBytes) {
    const std::string out = Run("fsck.fat -n -v " + Q(image) + " 2>&1 | tail -1");
    const size_t slash = out.rfind('/');
    const size_t comma = out.rfind(',', slash);
    Bench::Check(slash != std::string::npos && comma != std::string::npos, kProgram,
                 "reading fsck.fat's counts");
    return std::stoull(out.substr(comma + 1, slash - comma - 1)) * clusterBytes;
}

// A fresh destination file of the size (not timed).
void MakeTarget(const std::string& target, uint64_t targetBytes) {
    Run("rm -f " + Q(target) + " && truncate -s " + std::to_string(targetBytes) + " " + Q(target));
}

void Ours(const std::string& source, const std::string& target, uint64_t targetBytes,
          uint64_t sourceBytes, int32_t type) {
    Fdisk::Error error;
    auto from = Fdisk::ImageFileDisk::Open(source, error);
    auto to = Fdisk::ImageFileDisk::Open(target, error);
    Bench::Check(from && to, kProgram, "opening the images");
    PartitionParameters sourceRecord;
    sourceRecord.disk = from.get();
    sourceRecord.sectorSize = 512;
    sourceRecord.sectorCount = sourceBytes / 512;
    sourceRecord.candidateTypes = -1;
    PartitionParameters destination = sourceRecord;
    destination.disk = to.get();
    destination.sectorCount = targetBytes / 512;
    FsOptions options;
    options.FS = type;
    const Common::Error outcome =
        resizer::CopyPartition(destination, sourceRecord, options, nullptr);
    Bench::Check(outcome.IsEmpty(), kProgram, "the FAT copy");
}

// partclone.fat -b into the partition of a one-partition image of the source's size (made
// beforehand, not timed), then fatresize of that partition to the target size.
double Theirs(const std::string& source, const std::string& disk, uint64_t sourceBytes,
              uint64_t targetBytes) {
    const uint64_t diskBytes = kPartitionStart * 512 + std::max(sourceBytes, targetBytes) + kMiB;
    Run("rm -f " + Q(disk) + " && truncate -s " + std::to_string(diskBytes) + " " + Q(disk) +
        " && printf 'label: dos\\nstart=" + std::to_string(kPartitionStart) +
        ", size=" + std::to_string(sourceBytes / 512) + ", type=c\\n' | sfdisk -q " + Q(disk));
    const double clone = Bench::Seconds([&] {
        (void)Run("partclone.fat -b -q -s " + Q(source) + " -O " + Q(disk) + " -E " +
                  std::to_string(kPartitionStart * 512) + " >/dev/null 2>&1");
    });
    const double resize = Bench::Seconds([&] {
        (void)Run("fatresize -f -q -s " + std::to_string(targetBytes) + " -n 1 " + Q(disk) +
                  " >/dev/null 2>&1");
    });
    return clone + resize;
}

void Measure(const std::string& dir, const char* what, const std::string& mkfs, int32_t type,
             uint64_t sourceBytes, int files, uint64_t clusterBytes) {
    const std::string source = dir + "/source.img";
    const std::string target = dir + "/target.img";
    const std::string disk = dir + "/disk.img";
    MakeImage(dir, source, sourceBytes, mkfs, files);
    Run("cat " + Q(source) + " > /dev/null");
    const uint64_t used = UsedBytes(source, clusterBytes);
    // Just large enough: the used clusters with an eighth more for the system area and slack.
    const uint64_t tight = (used + used / 8 + 8 * kMiB + kMiB - 1) / kMiB * kMiB;
    const uint64_t large = sourceBytes * 3 / 2;
    for (const auto& [name, targetBytes] :
         {std::pair<const char*, uint64_t>{"1.5 times as large", large},
          std::pair<const char*, uint64_t>{"just large enough", tight}}) {
        std::vector<double> ours, theirs;
        for (int round = 0; round < kRounds; ++round) {
            MakeTarget(target, targetBytes);
            ours.push_back(
                Bench::Seconds([&] { Ours(source, target, targetBytes, sourceBytes, type); }));
            theirs.push_back(Theirs(source, disk, sourceBytes, targetBytes));
        }
        // Our last copy is a sound volume (not timed).
        Run("fsck.fat -n " + Q(target) + " >/dev/null");
        const double o = Bench::Median(ours);
        const double t = Bench::Median(theirs);
        std::printf(
            "%s (%llu MiB, %llu MiB used) into %s (%llu MiB): ours %.2f s; partclone.fat -b + "
            "fatresize -s %.2f s (ours %.2fx their speed)\n",
            what, static_cast<unsigned long long>(sourceBytes / kMiB),
            static_cast<unsigned long long>(used / kMiB), name,
            static_cast<unsigned long long>(targetBytes / kMiB), o, t, t / o);
    }
    Bench::RemoveImages({source, target, disk}, dir);
}

}  // namespace

int main() {
    resizer::RegisterNoFSProcessor();
    resizer::RegisterFAT16Processor();
    resizer::RegisterFAT32Processor();
    const std::string dir = Bench::TempDir(kProgram);
    Measure(dir, "filled FAT32", "-F 32 -s 8", 10, 1024 * kMiB, 400, 4096);
    Measure(dir, "filled FAT16", "-F 16 -s 16", 9, 512 * kMiB, 200, 8192);
    return 0;
}
