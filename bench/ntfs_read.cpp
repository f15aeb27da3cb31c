// Large fragmented streams of an NTFS image (4 KiB clusters; the volume filled with 64 KiB files,
// every other one removed, then four files of 24 MiB grown by interleaved 64 KiB appends through
// an ntfs-3g mount, so that each append lands in a hole of its own) read by record number through
// the NTFS driver, with Read (through the cached clusters) and with ReadAligned (straight into the
// buffer), against `ntfscat -i N` of the same streams into tmpfs, in the same run. The image lies
// in the page cache for all. Medians of five rounds; ratios of the rates.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "bench/ntfs_mount.h"
#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"

namespace {

constexpr const char* kProgram = "bench_ntfs_read";
constexpr int kFiles = 4;
constexpr int kRounds = 5;

std::string Run(const std::string& command) {
    return Bench::Output(kProgram, command);
}

}  // namespace

int main() {
    const std::string dir = Bench::TempDir(kProgram);
    const std::string image = dir + "/disk.img";
    const std::string mnt = dir + "/mnt";
    ::mkdir(mnt.c_str(), 0755);
    (void)Run("truncate -s 256M '" + image + "' && mkntfs -F -Q -c 4096 '" + image +
              "' >/dev/null 2>&1");
    (void)Run("ntfs-3g '" + image + "' '" + mnt + "'");
    // The free space cut into 64 KiB holes, then 24 MiB per file in appends of 64 KiB, the files
    // taking turns: every stream in hundreds of runs.
    const std::string fill =
        "cd '" + mnt +
        "' && head -c 65536 /dev/urandom > chunk && n=0;"
        " while cat chunk > pad$n 2>/dev/null; do n=$((n+1)); done; rm -f pad$n; i=0;"
        " while [ $i -lt $n ]; do rm pad$i; i=$((i+2)); done; i=0; while [ $i -lt 384 ];"
        " do for f in 0 1 2 3; do cat chunk >> f$f; done; i=$((i+1)); done;"
        " rm chunk; stat -c %i f0 f1 f2 f3";
    std::string numbers;
    {
        FILE* pipe = ::popen(fill.c_str(), "r");
        char buffer[256];
        size_t got = 0;
        while (pipe != nullptr && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            numbers.append(buffer, got);
        }
        const int status = pipe != nullptr ? ::pclose(pipe) : -1;
        (void)Run("fusermount -u '" + mnt + "'");
        Bench::Check(status == 0, kProgram, "filling the image");
    }
    std::vector<uint64_t> records;
    std::istringstream in(numbers);
    for (uint64_t n = 0; in >> n;) {
        records.push_back(n);
    }
    Bench::Check(records.size() == kFiles, kProgram, "listing the files");
    (void)Run("cat '" + image + "' > /dev/null");
    const uint64_t total = uint64_t{kFiles} * 384 * 65536;

    std::vector<char> buffer(1 << 20);
    std::vector<double> plain, aligned, ntfscat;
    const std::string shm = "/dev/shm/" + std::string(kProgram) + std::to_string(::getpid());
    uint64_t runs = 0;
    const auto pass = [&](bool useAligned) {
        Bench::MountedNtfs mounted(image, kProgram);
        ntfs::NTFSDriver& ntfs = mounted.ntfs();
        uint64_t read = 0;
        runs = 0;
        for (const uint64_t number : records) {
            ntfs::FileRecordHandle file = ntfs.OpenFileRecord(number);
            ntfs::AttributeHandle data(file->FindAttribute(ntfs::kData, 0, {}), true, file.get());
            const uint64_t size = data->GetDataSize();
            runs += static_cast<ntfs::NonresAttribute*>(data.get())->runs().size();
            for (uint64_t position = 0; position < size;) {
                const uint32_t got =
                    useAligned
                        ? data->ReadAligned(position, static_cast<uint32_t>(buffer.size()),
                                            buffer.data())
                        : data->Read(position, static_cast<uint32_t>(buffer.size()), buffer.data());
                Bench::Check(got > 0, kProgram, "reading");
                Bench::Touch(buffer.data());
                position += got;
                read += got;
            }
        }
        Bench::Check(read == total, kProgram, "reading every byte");
    };
    for (int round = 0; round < kRounds; ++round) {
        plain.push_back(Bench::Seconds([&] { pass(false); }));
        aligned.push_back(Bench::Seconds([&] { pass(true); }));
        ntfscat.push_back(Bench::Seconds([&] {
            std::string command = "mkdir -p '" + shm + "'";
            for (const uint64_t number : records) {
                command += " && ntfscat -i " + std::to_string(number) + " '" + image + "' > '" +
                           shm + "/f" + std::to_string(number) + "'";
            }
            (void)Run(command);
        }));
    }
    (void)Run("rm -rf '" + shm + "'");
    ::rmdir(mnt.c_str());
    Bench::RemoveImages({image}, dir);
    const double mib = static_cast<double>(total) / (1 << 20);
    const double plainRate = mib / Bench::Median(plain);
    const double alignedRate = mib / Bench::Median(aligned);
    const double catRate = mib / Bench::Median(ntfscat);
    std::printf("%d fragmented streams (%.0f MiB, %llu runs) by record number:\n", kFiles, mib,
                static_cast<unsigned long long>(runs));
    std::printf("  Read through cached clusters: %.0f MiB/s (%.2fx ntfscat)\n", plainRate,
                plainRate / catRate);
    std::printf("  ReadAligned into the buffer: %.0f MiB/s (%.2fx ntfscat)\n", alignedRate,
                alignedRate / catRate);
    std::printf("ntfscat -i into tmpfs: %.0f MiB/s\n", catRate);
    return 0;
}
