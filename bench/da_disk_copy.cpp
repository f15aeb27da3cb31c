// The Disk Clone's whole-disk copy (commands 44 and 46, rebuilt and executed) of a filled MBR
// source onto a loop-device target, against dd bs=1M of the same byte ranges (each partition and
// the first track) onto the same target in the same run. The source is a 512 MiB image with a
// FAT32 and an ext2 partition filled by mkfs.fat/mcopy and mkfs.ext2 -d; the resizer copies
// their used blocks, dd every byte of the ranges. Best of three rounds each; the ratio of the
// rates (dd's time over ours).
#include <unistd.h>

#include <cstdio>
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
#include "disk_admin/computer/emulated_computer.h"
#include "disk_admin/computer/local_computer_access.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/testing/image_provider.h"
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

std::unique_ptr<DaTesting::ImageProvider> pending;

double CloneOnce(const std::string& source, const std::string& target_device) {
    auto provider = std::make_unique<DaTesting::ImageProvider>();
    provider->disks.push_back(
        {source, true, DaTesting::MakeRecord(0x80, 3, 0, 0, 0, "source"), 512, false});
    provider->disks.push_back(
        {target_device, true, DaTesting::MakeRecord(0x81, 3, 0, 1, 0, "target"), 512, false});
    pending = std::move(provider);
    (void)da_set_local_computer_maker(
        [](uint32_t) -> da_computer* { return new emulated_computer(std::move(pending)); });
    da_init(kDaInitReal);
    da_computer* computer = da_local_computer();
    Bench::Check(computer != nullptr && computer->first_disk() != nullptr &&
                     computer->first_disk()->next_disk() != nullptr,
                 kProgram, "making the computer");
    const uint32_t from = computer->first_disk()->serial_id();
    const uint32_t to = computer->first_disk()->next_disk()->serial_id();
    (void)da_set_value(49, to);
    (void)da_set_value(44, from);
    (void)da_set_value(46, from);
    da_rebuild(1);
    const double seconds = Bench::Seconds([] { da_execute(nullptr); });
    Bench::Check(da_get_value(148) == 0, kProgram, "the disk copy");
    da_shutdown();
    return seconds;
}

}  // namespace

int main() {
    char folder[] = "/tmp/bench_da_disk_copy.XXXXXX";
    Bench::Check(::mkdtemp(folder) != nullptr, kProgram, "a temporary folder");
    const std::string base(folder);
    const std::string source = base + "/source.img";
    const std::string target = base + "/target.img";
    const std::vector<Range> parts = {{2048, 393216}, {397312, 598016}};
    Run("truncate -s " + std::to_string(kSourceBytes) + " " + source);
    Run("printf 'label: dos\\n2048,393216,c,*\\n397312,598016,83\\n' | sfdisk -q " + source);
    Run("mkdir -p " + base + "/tree && head -c 150M /dev/urandom > " + base +
        "/tree/big.bin && "
        "for i in $(seq 1 200); do head -c 100K /dev/urandom > " +
        base + "/tree/f$i.bin; done");
    Run("truncate -s " + std::to_string(parts[0].sectors * 512) + " " + base + "/fat.img && " +
        "mkfs.fat -F 32 " + base + "/fat.img >/dev/null && mcopy -s -i " + base + "/fat.img " +
        base + "/tree/* ::/");
    Run("truncate -s " + std::to_string(parts[1].sectors * 512) + " " + base + "/ext2.img && " +
        "mkfs.ext2 -q -F -I 128 -d " + base + "/tree " + base + "/ext2.img");
    Run("dd if=" + base + "/fat.img of=" + source + " bs=1M seek=1 conv=notrunc status=none");
    Run("dd if=" + base + "/ext2.img of=" + source +
        " bs=512 seek=" + std::to_string(parts[1].start) + " conv=notrunc status=none");
    Run("truncate -s " + std::to_string(kSourceBytes) + " " + target);
    const std::string loop = Run("losetup --find --show " + target);
    const std::string device = loop.substr(0, loop.find('\n'));
    resizer::InstallContentService();
    (void)da_register_fs_processors();
    (void)da_register_more_fs_processors();

    double ours = 1e30, peer = 1e30, peer_direct = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        Run("cat " + source + " > /dev/null");
        ours = std::min(ours, CloneOnce(source, device) + Bench::Seconds([] { Run("sync"); }));
        // dd as a user would run it (through the page cache), and with the direct writes the
        // layer itself uses on a block device; both flushed, as the layer's writes are.
        for (int direct = 0; direct < 2; ++direct) {
            const std::string flags = direct != 0 ? "oflag=seek_bytes,direct" : "oflag=seek_bytes";
            const double dd = Bench::Seconds([&] {
                Run("dd if=" + source + " of=" + device +
                    " bs=512 count=63 conv=notrunc status=none");
                for (const Range& r : parts)
                    Run("dd if=" + source + " of=" + device +
                        " bs=1M iflag=skip_bytes,count_bytes " + flags + " skip=" +
                        std::to_string(r.start * 512) + " seek=" + std::to_string(r.start * 512) +
                        " count=" + std::to_string(r.sectors * 512) + " conv=notrunc status=none");
                Run("sync");
            });
            double& best = direct != 0 ? peer_direct : peer;
            best = std::min(best, dd);
        }
    }
    Run("losetup -d " + device);
    Run("rm -rf " + base);
    const double mib = static_cast<double>(parts[0].sectors + parts[1].sectors) * 512 / kMiB;
    std::printf(
        "da_disk_copy: %.1f MiB/s (44 and 46 of %.0f MiB of partitions); dd bs=1M %.1f "
        "MiB/s, ratio %.2f; dd bs=1M oflag=direct %.1f MiB/s, ratio %.2f\n",
        mib / ours, mib, mib / peer, peer / ours, mib / peer_direct, peer_direct / ours);
    return 0;
}
