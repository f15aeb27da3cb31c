// Sequential 1 MiB reads and writes of a 256 MiB loop device through a local disk (disk_u with
// O_DIRECT and O_SYNC), against dd iflag=direct and oflag=direct,sync on the same loop device in
// the same run; and the same transfers from a buffer that is not sector-aligned, which go
// through the bounce buffer four pages at a time. Needs root (losetup).

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "disk_admin/local/local_disk.h"
#include "fdisk/ver2/aligned_buffer.h"

namespace {

constexpr const char* kProgram = "bench_local_disk_io";
// A multiple of the 1 MiB request, so Pass ends exactly at the device's end: 268435456 / (2048 *
// 512) = 256 requests, none of them short.
constexpr uint64_t kDeviceBytes = 256ull << 20;
constexpr uint64_t kRequestSectors = 2048;  // 1 MiB
constexpr int kRounds = 7;

// Collects what the command writes to standard output, its final newline included; a line longer
// than the buffer arrives in pieces and is joined again. A nonzero exit status ends in a failed
// check, seen only at pclose, once all output has been read.
std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    Bench::Check(pipe != nullptr, kProgram, command.c_str());
    char line[512];
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
        out += line;
    Bench::Check(::pclose(pipe) == 0, kProgram, command.c_str());
    return out;
}

// Every request uses the same buffer, so a writing pass stores one 1 MiB block over the whole
// device, and a reading pass keeps just the last block.
void Pass(disk_u& disk, bool write, uint8_t* buffer) {
    // GetLastSector is inclusive: 524287 + 1 = 524288 sectors here.
    const uint64_t sectors = disk.GetLastSector() + 1;
    for (uint64_t s = 0; s < sectors; s += kRequestSectors)
        Bench::Check(disk.IoOp(write ? 3 : 2, s, buffer, kRequestSectors).IsEmpty(), kProgram,
                     "a transfer");
}

}  // namespace

int main() {
    const std::string dir = Bench::TempDir(kProgram);
    const std::string image = dir + "/disk.img";
    Bench::Check(
        std::system(("truncate -s " + std::to_string(kDeviceBytes) + " '" + image + "'").c_str()) ==
            0,
        kProgram, "truncate");
    std::string device = Output("losetup --find --show '" + image + "'");
    // losetup ends the path with a newline, which would otherwise break stat and the dd commands
    // built from it.
    device = device.substr(0, device.find('\n'));
    // The disk reaches the loop device through a node of its own root directory.
    struct stat status {};
    Bench::Check(::stat(device.c_str(), &status) == 0, kProgram, "stat");
    ::mkdir((dir + "/dev").c_str(), 0755);
    // The new node carries the loop device's own device number, so opening it reaches the same
    // device under another name.
    Bench::Check(::mknod((dir + "/dev/bench").c_str(), S_IFBLK | 0600, status.st_rdev) == 0,
                 kProgram, "mknod");
    ::setenv("CORVALEN_ROOT", dir.c_str(), 1);
    {
        // The disk lives only in this block, so it is destroyed before the loop device is detached
        // and its node unlinked.
        std::unique_ptr<disk_u> disk(local_disk_open("/dev/bench"));
        Bench::Check(disk != nullptr, kProgram, "open");
        // The spare 4096 bytes leave room for the shifted start below: 8 + 1048576 still ends
        // inside the buffer.
        const Fdisk::AlignedBuffer aligned(kRequestSectors * 512 + 4096, 4096);
        // Eight bytes past a 4096-byte boundary is not a multiple of 512, which forces the bounced
        // path.
        uint8_t* unaligned = aligned.GetData() + 8;
        const std::string ddRead =
            "dd if=" + device + " of=/dev/null bs=1M iflag=direct status=none";
        // /dev/zero never ends, so the count (256 blocks of 1 MiB) bounds the write; the read
        // stops at the device's end by itself.
        const std::string ddWrite = "dd if=/dev/zero of=" + device +
                                    " bs=1M count=" + std::to_string(kDeviceBytes >> 20) +
                                    " oflag=direct,sync status=none";
        // Reads come first, while nothing has yet been written to the image.
        for (const bool write : {false, true}) {
            std::vector<double> ours, bounced, peer;
            // The three variants alternate within a round, so a change in the machine's load
            // touches all of them rather than one.
            for (int i = 0; i < kRounds; ++i) {
                ours.push_back(
                    Bench::Rate(kDeviceBytes, [&] { Pass(*disk, write, aligned.GetData()); }));
                peer.push_back(Bench::Rate(kDeviceBytes, [&] {
                    Bench::Check(std::system((write ? ddWrite : ddRead).c_str()) == 0, kProgram,
                                 "dd");
                }));
                bounced.push_back(
                    Bench::Rate(kDeviceBytes, [&] { Pass(*disk, write, unaligned); }));
            }
            const double o = Bench::Median(ours), p = Bench::Median(peer),
                         b = Bench::Median(bounced);
            // Both ratios divide by dd's rate, so 900 against 1000 MiB/s prints 0.900, and above 1
            // means faster than dd.
            std::printf(
                "1 MiB %-6s of a 256 MiB loop device, median of %d: aligned %7.1f MiB/s   dd "
                "%s %7.1f MiB/s   ratio %.3f   bounced %7.1f MiB/s (ratio %.3f)\n",
                write ? "writes" : "reads", kRounds, o,
                write ? "oflag=direct,sync" : "iflag=direct", p, o / p, b, b / p);
        }
    }
    (void)std::system(("losetup -d " + device).c_str());
    ::unlink((dir + "/dev/bench").c_str());
    ::rmdir((dir + "/dev").c_str());
    Bench::RemoveImages({image}, dir);
    return 0;
}
