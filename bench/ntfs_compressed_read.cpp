// Compressed files of an NTFS image (4 KiB clusters; a directory given the compression flag in
// an ntfs-3g mount with -o compression; four files of 16 MiB: text lines with a quarter of random
// bytes mixed in, so that some units compress and some are stored) read by record number
// through the NTFS driver, against `cat` of the same files through an ntfs-3g FUSE mount
// (remounted before each round, the mount not timed), in the same run. The image lies in the
// page cache for both. Medians of five rounds; the ratio of the rates.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "bench/ntfs_mount.h"
#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"

namespace {

constexpr const char* kProgram = "bench_ntfs_compressed_read";
constexpr int kFiles = 4;
constexpr uint64_t kFileBytes = 16 << 20;
constexpr int kRounds = 5;

std::string Run(const std::string& command) {
    return Bench::Output(kProgram, command);
}

std::string Contents(int seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    std::string s;
    s.reserve(kFileBytes);
    char line[96];
    for (uint64_t n = 0; s.size() < kFileBytes; ++n) {
        if (n % 512 == 511) {
            // 16 KiB of noise after every 48 KiB or so of text.
            for (int i = 0; i < 16384; ++i) {
                s.push_back(static_cast<char>(random()));
            }
            continue;
        }
        const int length = std::snprintf(
            line, sizeof line, "%08llu file %d block %llu status ok value %u\n",
            static_cast<unsigned long long>(n), seed, static_cast<unsigned long long>(n / 37),
            static_cast<unsigned>(random() % 100000));
        s.append(line, static_cast<size_t>(length));
    }
    s.resize(kFileBytes);
    return s;
}

}  // namespace

int main() {
    const std::string dir = Bench::TempDir(kProgram);
    const std::string image = dir + "/disk.img";
    const std::string mnt = dir + "/mnt";
    ::mkdir(mnt.c_str(), 0755);
    std::vector<std::string> contents;
    for (int i = 0; i < kFiles; ++i) {
        contents.push_back(Contents(i));
        std::ofstream(dir + "/src" + std::to_string(i), std::ios::binary) << contents.back();
    }
    (void)Run("truncate -s 160M '" + image + "' && mkntfs -F -Q -c 4096 '" + image +
              "' >/dev/null 2>&1");
    (void)Run("ntfs-3g -o compression '" + image + "' '" + mnt + "'");
    std::string numbers = Run("cd '" + mnt +
                              "' && mkdir c && setfattr -n system.ntfs_attrib_be -v 0x00000810 c"
                              " && for i in 0 1 2 3; do cp '" +
                              dir + "'/src$i c/f$i; done && stat -c %i c/f0 c/f1 c/f2 c/f3");
    (void)Run("fusermount -u '" + mnt + "'");
    (void)Run("rm -f '" + dir + "'/src*");
    std::vector<uint64_t> records;
    std::istringstream in(numbers);
    for (uint64_t n = 0; in >> n;) {
        records.push_back(n);
    }
    Bench::Check(records.size() == kFiles, kProgram, "listing the files");
    (void)Run("cat '" + image + "' > /dev/null");
    const uint64_t total = uint64_t{kFiles} * kFileBytes;

    std::vector<char> buffer(1 << 20);
    std::vector<double> driverTimes, fuseTimes;
    uint64_t allocated = 0;
    bool same = true;
    const auto pass = [&](bool compare) {
        Bench::MountedNtfs mounted(image, kProgram);
        ntfs::NTFSDriver& ntfs = mounted.ntfs();
        uint64_t read = 0;
        allocated = 0;
        for (size_t f = 0; f < records.size(); ++f) {
            ntfs::FileRecordHandle file = ntfs.OpenFileRecord(records[f]);
            ntfs::AttributeHandle data(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
            Bench::Check(data && (ntfs::Get<uint16_t>(data->GetRecordHeader(), ntfs::attr::kFlags) &
                                  ntfs::attr::kCompressionMask) != 0,
                         kProgram, "finding a compressed stream");
            const uint64_t size = data->GetDataSize();
            allocated += ntfs::Get<uint64_t>(data->GetRecordHeader(), 64);  // compressed size
            for (uint64_t position = 0; position < size;) {
                const uint32_t got =
                    data->Read(position, static_cast<uint32_t>(buffer.size()), buffer.data());
                Bench::Check(got > 0, kProgram, "reading");
                if (compare &&
                    std::memcmp(buffer.data(), contents[f].data() + position, got) != 0) {
                    same = false;
                }
                Bench::Touch(buffer.data());
                position += got;
                read += got;
            }
        }
        Bench::Check(read == total, kProgram, "reading every byte");
    };
    pass(true);
    Bench::Check(same, kProgram, "reading the bytes written");
    for (int round = 0; round < kRounds; ++round) {
        driverTimes.push_back(Bench::Seconds([&] { pass(false); }));
        (void)Run("ntfs-3g -o ro '" + image + "' '" + mnt + "'");
        fuseTimes.push_back(
            Bench::Seconds([&] { (void)Run("cat '" + mnt + "'/c/f* > /dev/null"); }));
        (void)Run("fusermount -u '" + mnt + "'");
    }
    ::rmdir(mnt.c_str());
    Bench::RemoveImages({image}, dir);
    const double mib = static_cast<double>(total) / (1 << 20);
    const double driverRate = mib / Bench::Median(driverTimes);
    const double fuseRate = mib / Bench::Median(fuseTimes);
    std::printf("%d compressed files (%.0f MiB, %.0f MiB on disk) by record number:\n", kFiles, mib,
                static_cast<double>(allocated) / (1 << 20));
    std::printf("  Read through the driver: %.0f MiB/s (%.2fx ntfs-3g)\n", driverRate,
                driverRate / fuseRate);
    std::printf("cat through an ntfs-3g FUSE mount: %.0f MiB/s\n", fuseRate);
    return 0;
}
