// The start-up scan of dynamic disks over a four-disk group whose config area is mostly full
// (spanned volumes of many pieces, some with long drive hints that take several fragments), against
// `ldmtool -d ... scan` of the same images in the same run. Both read the images from the page
// cache; ours is timed from the raw, MBR and GPT drivers' layers to the volume handles, ldmtool
// as a whole program run. Prints the median times and their ratio.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/gpt/ps_gpt_driver.h"
#include "fdisk/ver2/ldm/ldm_context.h"
#include "fdisk/ver2/ldm/ldm_init.h"
#include "fdisk/ver2/ldm/testing/ldm_builder.h"
#include "fdisk/ver2/mbr/ps_mbr_driver.h"
#include "fdisk/ver2/raw/ps_raw_driver.h"

namespace {

constexpr const char* kProgram = "bench_ldm_init";
constexpr uint64_t kSectors = 131072;  // 64 MiB a disk
// ldmtool (libldm) takes a volume number for one byte, and volume numbers start at 5: from the
// 252nd volume on it finds no group at all. The database is filled with pieces instead: each
// volume is spanned over kPieces subdisks, 2 + kPieces records a volume, most of the config
// area's slots. BENCH_LDM_VOLUMES sets another count.
constexpr int kDefaultVolumes = 250;
constexpr uint64_t kPieces = 16;
constexpr uint64_t kPieceSectors = 4;
constexpr uint64_t kVolumeSectors = kPieces * kPieceSectors;
constexpr int kRounds = 15;

class BenchDisk : public Fdisk::Disk {
public:
    explicit BenchDisk(std::unique_ptr<Fdisk::ImageFileDisk> device) : device_(std::move(device)) {}
    void Accept(Fdisk::DiskVisitor&) override {}
    Fdisk::SimpleDisk* GetSimpleDisk() override { return device_.get(); }
    Fdisk::Error Lock() override { return {}; }
    Fdisk::Error Unlock() override { return {}; }

private:
    std::unique_ptr<Fdisk::ImageFileDisk> device_;
};

}  // namespace

int main() {
    const int kVolumes = std::getenv("BENCH_LDM_VOLUMES")
                             ? std::atoi(std::getenv("BENCH_LDM_VOLUMES"))
                             : kDefaultVolumes;
    const std::string dir = Bench::TempDir(kProgram);
    std::vector<std::string> paths;
    for (const char* name : {"a.img", "b.img", "c.img", "d.img"}) {
        paths.push_back(dir + "/" + name);
        const int fd = ::open(paths.back().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        Bench::Check(fd >= 0 && ::ftruncate(fd, kSectors * 512) == 0, kProgram, "an image");
        ::close(fd);
    }
    Fdisk::Ldm::Testing::DynamicDiskSet set;
    for (size_t i = 0; i < 3; ++i)
        set.AddMbrDisk(paths[i], kSectors);
    set.AddGptDisk(paths[3], kSectors);
    std::vector<uint64_t> next(4, 0);
    for (int v = 0; v < kVolumes; ++v) {
        Fdisk::Ldm::Testing::VolumeSpec spec;
        spec.name = "Volume" + std::to_string(v + 1);
        spec.size = kVolumeSectors;
        Fdisk::Ldm::Testing::PlexSpec plex{2, 0, 0, {}};
        for (uint64_t k = 0; k < kPieces; ++k) {
            const size_t disk = static_cast<size_t>(v + k) % 4;
            plex.subdisks.push_back({disk, next[disk], kPieceSectors, k * kPieceSectors});
            next[disk] += kPieceSectors;
        }
        spec.plexes = {plex};
        spec.driveHint = v % 25 == 0 ? std::string(200, 'h') : "";
        set.AddVolume(spec);
    }
    set.Write();
    std::string command = "ldmtool";
    for (const std::string& path : paths)
        command += " -d '" + path + "'";
    command += " scan 2>&1";
    // ldmtool finds the group (and so read every record).
    const std::string scanned = Bench::Output(kProgram, command + "; true");
    if (scanned.find(set.groupGuid) == std::string::npos)
        std::fprintf(stderr, "%s\n", scanned.substr(0, 2000).c_str());
    Bench::Check(scanned.find(set.groupGuid) != std::string::npos, kProgram, "ldmtool's scan");
    {
        std::vector<std::unique_ptr<BenchDisk>> disks;
        Fdisk::DiskMap map;
        for (const std::string& path : paths) {
            Fdisk::Error error;
            auto device = Fdisk::ImageFileDisk::Open(path, error);
            Bench::Check(device != nullptr, kProgram, "opening an image");
            disks.push_back(std::make_unique<BenchDisk>(std::move(device)));
            map[disks.back()->GetId()] = disks.back().get();
        }
        Fdisk::PSRawDriver raw;
        Bench::Check(raw.ProcessDisks(map, {}).IsEmpty(), kProgram, "the raw driver");
        Fdisk::PSMbrDriver mbr;
        (void)mbr.ProcessDisks(raw.GetPortions(), raw.GetPortions());
        Fdisk::PSGptDriver gpt;
        (void)gpt.ProcessDisks(raw.GetPortions(), mbr.GetPortions());
        size_t volumes = 0;
        std::vector<double> ours, peer;
        for (int i = 0; i < kRounds; ++i) {
            ours.push_back(Bench::Seconds([&] {
                Fdisk::LdmContext context;
                context.headLayer = gpt.GetPortions();
                (void)Fdisk::LdmInit(map, context.headLayer, &context);
                volumes = context.volumes.size();
            }));
            peer.push_back(Bench::Seconds([&] { (void)Bench::Output(kProgram, command); }));
        }
        Bench::Check(volumes == static_cast<size_t>(kVolumes), kProgram, "our scan's volumes");
        const double oursTime = Bench::Median(ours);
        const double peerTime = Bench::Median(peer);
        std::printf("scan of a four-disk group of %d volumes (%zu records), median of %d\n",
                    kVolumes, set.records.size(), kRounds);
        std::printf("LdmInit %8.2f ms   ldmtool scan %8.2f ms   time ratio %.3f\n", oursTime * 1e3,
                    peerTime * 1e3, oursTime / peerTime);
    }
    Bench::RemoveImages(paths, dir);
    return 0;
}
