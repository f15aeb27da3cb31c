// Sequential writes and reads through a RAID 5 volume of the plex layer (four members, left
// symmetric, 64 KiB chunks) over member images in the page cache. The peer is the member I/O a
// RAID 5 needs for the same data at least, made with pwrite and pread in the same run: for
// writes, one request per chunk of every stripe, parity included; for reads, one request per data
// chunk, and with a member missing, one request per present chunk of every stripe. Writes are
// measured in requests of the plex's recommended granularity (one stripe of data), in 1 MiB
// requests that do not fall on stripe boundaries, and in 64 KiB requests (one chunk, so that
// every stripe is written in three parts). Prints each figure with its ratio to the peer's (for
// writes also to the peer that computes each stripe's parity before it writes) and the member
// reads the volume made per pass.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/dm/keys.h"
#include "fdisk/ver2/dm/parity_visitors.h"
#include "fdisk/ver2/dm/plextor.h"
#include "fdisk/ver2/dm/xor_block.h"

namespace {

using Bench::Median;
using Bench::Rate;

constexpr const char* kProgram = "bench_parity_io";
constexpr uint32_t kMembers = 4;
constexpr uint64_t kChunk = 128;  // sectors
constexpr uint64_t kChunkBytes = kChunk * 512;
constexpr uint64_t kMemberBytes = 32ull << 20;
constexpr uint64_t kMemberSectors = kMemberBytes / 512;
constexpr uint64_t kVolumeSectors = (kMembers - 1) * kMemberSectors;
constexpr uint64_t kStripes = kMemberBytes / kChunkBytes;
constexpr int kRounds = 11;

void Check(bool ok, const char* what) {
    Bench::Check(ok, kProgram, what);
}

// Counts the reads that reach a member.
class Counted : public Fdisk::SimpleDisk {
public:
    explicit Counted(Fdisk::SimpleDisk* disk) : disk_(disk) {
        SetSectorSize(512);
        SetLastSector(disk->GetLastSector());
    }
    Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) override {
        if (operation == kRead)
            ++reads;
        return disk_->IoOp(operation, first, buffer, count);
    }
    std::atomic<uint64_t> reads{0};

private:
    Fdisk::SimpleDisk* disk_;
};

struct Volume {
    std::unique_ptr<Fdisk::DM::Plextor> plextor;
    uint32_t plexId = 0;
};

// A RAID 5 volume over the members; the member missing (if any) is added as not present.
Volume MakeVolume(const Fdisk::DM::DiskMap* disks, int missing) {
    Fdisk::NamedVars::VarContainer vars;
    Check(!vars.Set(Fdisk::DM::Keys::PlexTypeName, Fdisk::DM::PlexType::kRaid5), "plex type");
    Check(!vars.Set(Fdisk::DM::Keys::ChunkSize, static_cast<unsigned>(kChunk)), "chunk size");
    Check(!vars.Set(Fdisk::DM::Keys::LayoutName, Fdisk::DM::LayoutType::kLeftSymmetric), "layout");
    Volume volume;
    volume.plextor = std::make_unique<Fdisk::DM::Plextor>(Fdisk::NamedVars::VarContainer{});
    volume.plexId = volume.plextor->CreatePlex(vars, disks);
    auto& plex = static_cast<Fdisk::DM::SimplePlex&>(volume.plextor->GetPlex(volume.plexId));
    for (uint32_t m = 0; m < kMembers; ++m)
        plex.AddSubDisk(m, 0, kMemberSectors, m + 1, nullptr, static_cast<int>(m) != missing);
    return volume;
}

}  // namespace

int main() {
    const std::string dir = Bench::TempDir(kProgram);
    std::vector<std::string> paths;
    std::vector<std::unique_ptr<Bench::ImageDisk>> files;
    std::vector<std::unique_ptr<Counted>> counted;
    Fdisk::DM::DiskMap disks;
    for (uint32_t m = 0; m < kMembers; ++m) {
        paths.push_back(dir + "/m" + std::to_string(m) + ".img");
        files.push_back(Bench::MakeImageDisk(paths.back(), kMemberBytes, kProgram));
        counted.push_back(std::make_unique<Counted>(&files.back()->Disk()));
        disks[m + 1] = counted.back().get();
    }
    Volume healthy = MakeVolume(&disks, -1);
    Volume degraded = MakeVolume(&disks, 1);
    Fdisk::DM::FastPlextorIO& io = healthy.plextor->GetIO();

    Fdisk::DM::RecommendedGranularity granularity(0);
    healthy.plextor->GetPlex(healthy.plexId).GetIO()->Accept(granularity);
    const uint64_t stripe = granularity.GetValue();
    Check(stripe == (kMembers - 1) * kChunk, "the recommended granularity");

    const uint64_t largest = std::max<uint64_t>(2048, stripe);
    const Fdisk::AlignedBuffer buffer(static_cast<uint32_t>(largest * 512), 4096);
    for (uint32_t i = 0; i < buffer.GetSize(); ++i)
        buffer.GetData()[i] = static_cast<uint8_t>(i * 13 + 1);
    const uint64_t bytes = kVolumeSectors * 512;

    auto reads = [&] {
        uint64_t total = 0;
        for (auto& disk : counted)
            total += disk->reads.exchange(0);
        return total;
    };
    // The volume in requests of n sectors.
    auto ours = [&](Fdisk::DM::FastPlextorIO& volume, int32_t operation, uint64_t n) {
        for (uint64_t first = 0; first < kVolumeSectors; first += n) {
            const uint64_t count = std::min(n, kVolumeSectors - first);
            Check(!volume.Io(operation, first, buffer.GetData(), count), "a volume request");
        }
    };
    // Every stripe's chunks straight to the members, skipping member skip (-1: none) and, for
    // reads of a healthy volume, the parity chunk. With xor, each stripe's parity is computed
    // from its data chunks first, as any RAID 5 write must.
    const Fdisk::AlignedBuffer parityChunk(static_cast<uint32_t>(kChunkBytes), 4096);
    auto peer = [&](bool write, bool withParity, int skip, bool xorParity) {
        for (uint64_t s = 0; s < kStripes; ++s) {
            const uint32_t parity = static_cast<uint32_t>(kMembers - 1 - s % kMembers);
            if (xorParity) {
                std::memcpy(parityChunk.GetData(), buffer.GetData(), kChunkBytes);
                for (uint32_t d = 1; d < kMembers - 1; ++d)
                    Fdisk::DM::XorInto(parityChunk.GetData(), buffer.GetData() + d * kChunkBytes,
                                       kChunkBytes);
            }
            for (uint32_t m = 0; m < kMembers; ++m) {
                if (static_cast<int>(m) == skip || (m == parity && !withParity))
                    continue;
                uint8_t* chunk = m == parity && xorParity
                                     ? parityChunk.GetData()
                                     : buffer.GetData() + (m % 3) * kChunkBytes;
                Bench::Transfer(write, files[m]->Fd(), chunk, kChunkBytes, s * kChunkBytes,
                                kProgram);
            }
        }
    };
    struct Case {
        const char* name;
        Fdisk::DM::FastPlextorIO* volume;
        int32_t operation;
        uint64_t request;
        bool withParity;
        int skip;
    };
    const int32_t kRead = Fdisk::SimpleDisk::kRead;
    const int32_t kWrite = Fdisk::SimpleDisk::kWrite;
    Fdisk::DM::FastPlextorIO* without = &degraded.plextor->GetIO();
    const Case cases[] = {
        {"write, one stripe per request", &io, kWrite, stripe, true, -1},
        {"write, 1 MiB requests", &io, kWrite, 2048, true, -1},
        {"write, 64 KiB requests", &io, kWrite, kChunk, true, -1},
        {"read, 1 MiB requests", &io, kRead, 2048, false, -1},
        {"read, member 1 missing", without, kRead, 2048, true, 1},
    };
    std::printf("RAID 5, %u members of %llu MiB in the page cache, %llu KiB chunks; median of %d\n",
                kMembers, static_cast<unsigned long long>(kMemberBytes >> 20),
                static_cast<unsigned long long>(kChunkBytes >> 10), kRounds);
    for (const Case& c : cases) {
        const bool write = c.operation == kWrite;
        std::vector<double> oursRates, peerRates, xorRates;
        uint64_t memberReads = 0;
        for (int i = 0; i < kRounds; ++i) {
            (void)reads();
            oursRates.push_back(Rate(bytes, [&] { ours(*c.volume, c.operation, c.request); }));
            memberReads = reads();
            peerRates.push_back(Rate(bytes, [&] { peer(write, c.withParity, c.skip, false); }));
            if (write)
                xorRates.push_back(Rate(bytes, [&] { peer(write, true, -1, true); }));
        }
        const double oursRate = Median(oursRates);
        const double peerRate = Median(peerRates);
        std::printf("%-31s volume %6.0f MiB/s   members %6.0f MiB/s   ratio %.3f", c.name, oursRate,
                    peerRate, oursRate / peerRate);
        if (write) {
            const double xorRate = Median(xorRates);
            std::printf("   members with parity XOR %6.0f MiB/s   ratio %.3f", xorRate,
                        oursRate / xorRate);
        }
        std::printf("   member reads per pass %llu\n",
                    static_cast<unsigned long long>(memberReads));
    }

    healthy.plextor.reset();
    degraded.plextor.reset();
    counted.clear();
    files.clear();
    Bench::RemoveImages(paths, dir);
    return 0;
}
