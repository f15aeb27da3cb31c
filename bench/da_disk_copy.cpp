// The Disk Clone's whole-disk copy (commands 44 and 46, rebuilt and executed) of a filled MBR
// source onto a target, both loop devices that the local computer finds in a sandbox root, as
// the program reaches disks (its own device I/O), against dd bs=1M of the same byte ranges (each
// partition and the first track) from the same source onto the same target in the same run. The
// source is a 512 MiB image with a FAT32 and an ext2 partition filled by mkfs.fat/mcopy and
// mkfs.ext2 -d; the resizer copies their used blocks, dd every byte of the ranges. The disks are
// rescanned first, as the program does once it has selected the computer, so that the disks'
// read-speed measurement is not in the time. Best of three rounds each; the ratio of the rates
// (dd's time over ours).
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/local/local_disk.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/testing/local_machine.h"
#include "disk_admin/testing/loop_device.h"
#include "disk_admin/types/da_ids.h"
#include "resizer/entries.h"

namespace {

constexpr const char* kProgram = "bench_da_disk_copy";
constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kSourceBytes = 512 * kMiB;
constexpr int kRounds = 3;

std::string Run(const std::string& command) {
    return Bench::Output(kProgram, "PATH=\"$PATH:/usr/sbin:/sbin\"; " + command);
}

struct Range {
    uint64_t start, sectors;
};

// One clone of the source onto the target, the layer started anew over the sandbox's devices.
double CloneOnce(const DaTesting::LoopDevice& source, const DaTesting::LoopDevice& target) {
    da_init(kDaInitReal);
    da_computer* computer = da_local_computer();
    Bench::Check(computer != nullptr, kProgram, "making the local computer");
    const auto disks = DaTesting::DisksByPath(*computer);
    const auto from = disks.find(source.node());
    const auto to = disks.find(target.node());
    Bench::Check(from != disks.end() && to != disks.end(), kProgram, "finding the loop devices");
    (void)da_set_value(da::DAC_RESCAN_ALL_FS, 0);
    (void)da_set_value(da::DAC_SELECT_DISK, to->second->serial_id());
    (void)da_set_value(da::DAC_COPY_DISK, from->second->serial_id());
    (void)da_set_value(da::DAC_COPY_MBR, from->second->serial_id());
    da_rebuild(1);
    const double seconds = Bench::Seconds([] { da_execute(nullptr); });
    Bench::Check(da_get_value(da::DAV_LAST_ERROR) == 0, kProgram, "the disk copy");
    da_shutdown();
    return seconds;
}

}  // namespace

int main() {
    DaTesting::LocalMachine machine;
    const TestSupport::Sandbox& box = machine.box();
    const std::string base = box.File("work");
    const std::string image = box.File("source.img");
    const std::vector<Range> parts = {{2048, 393216}, {397312, 598016}};
    Run("mkdir -p " + base + " && truncate -s " + std::to_string(kSourceBytes) + " " + image);
    Run("printf 'label: dos\\n2048,393216,c,*\\n397312,598016,83\\n' | sfdisk -q " + image);
    Run("mkdir -p " + base + "/tree && head -c 150M /dev/urandom > " + base +
        "/tree/big.bin && "
        "for i in $(seq 1 200); do head -c 100K /dev/urandom > " +
        base + "/tree/f$i.bin; done");
    Run("truncate -s " + std::to_string(parts[0].sectors * 512) + " " + base + "/fat.img && " +
        "mkfs.fat -F 32 " + base + "/fat.img >/dev/null && mcopy -s -i " + base + "/fat.img " +
        base + "/tree/* ::/");
    Run("truncate -s " + std::to_string(parts[1].sectors * 512) + " " + base + "/ext2.img && " +
        "mkfs.ext2 -q -F -I 128 -d " + base + "/tree " + base + "/ext2.img");
    Run("dd if=" + base + "/fat.img of=" + image + " bs=1M seek=1 conv=notrunc status=none");
    Run("dd if=" + base + "/ext2.img of=" + image +
        " bs=512 seek=" + std::to_string(parts[1].start) + " conv=notrunc status=none");
    Run("rm -rf " + base);
    const DaTesting::LoopDevice source(box, "source.img", kSourceBytes, 512);
    const DaTesting::LoopDevice target(box, "target.img", kSourceBytes, 512);
    Bench::Check(!source.device().empty() && !target.device().empty(), kProgram,
                 "attaching the loop devices");
    box.WriteFile("proc/partitions", std::string(DaTesting::kPartitionsHeader) +
                                         DaTesting::ShowLoop(box, source) +
                                         DaTesting::ShowLoop(box, target));
    resizer::InstallContentService();
    (void)da_register_fs_processors();
    (void)da_register_more_fs_processors();

    // dd as a user would run it (through the page cache), with direct writes, and with the
    // direct synchronous writes the layer's own device opens use; each flushed at its end.
    struct Peer {
        const char* name;
        const char* flags;
        double best;
    };
    Peer peers[] = {{"dd bs=1M", "seek_bytes", 1e30},
                    {"dd bs=1M oflag=direct", "seek_bytes,direct", 1e30},
                    {"dd bs=1M oflag=direct,sync", "seek_bytes,direct,sync", 1e30}};
    double ours = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        Run("cat " + source.device() + " > /dev/null");
        ours = std::min(ours, CloneOnce(source, target) + Bench::Seconds([] { Run("sync"); }));
        for (Peer& peer : peers) {
            const double dd = Bench::Seconds([&] {
                Run("dd if=" + source.device() + " of=" + target.device() +
                    " bs=512 count=63 conv=notrunc status=none");
                for (const Range& r : parts)
                    Run("dd if=" + source.device() + " of=" + target.device() +
                        " bs=1M iflag=skip_bytes,count_bytes oflag=" + peer.flags + " skip=" +
                        std::to_string(r.start * 512) + " seek=" + std::to_string(r.start * 512) +
                        " count=" + std::to_string(r.sectors * 512) + " conv=notrunc status=none");
                Run("sync");
            });
            peer.best = std::min(peer.best, dd);
        }
    }
    const double mib = static_cast<double>(parts[0].sectors + parts[1].sectors) * 512 / kMiB;
    std::printf("da_disk_copy: %.1f MiB/s (44 and 46 of %.0f MiB of partitions)", mib / ours, mib);
    for (const Peer& peer : peers)
        std::printf("; %s %.1f MiB/s, ratio %.2f", peer.name, mib / peer.best, peer.best / ours);
    std::printf("\n");
    return 0;
}
