// Sequential 1 MiB reads and writes through a spanned, a striped and a mirrored volume of the
// plex layer over member image files in the page cache, against pread and pwrite of the same
// bytes on the members in the same run. Prints each figure with its ratio to the members'.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/dm/keys.h"
#include "fdisk/ver2/dm/plextor.h"
#include "fdisk/ver2/simple_disk.h"

namespace {

using Fdisk::DM::PlexType;

constexpr const char* kProgram = "bench_plex_io";
constexpr uint64_t kMemberBytes = 64ull << 20;
constexpr uint64_t kMemberSectors = kMemberBytes / 512;
constexpr uint64_t kRequest = 1ull << 20;
constexpr uint64_t kRequestSectors = kRequest / 512;
constexpr int kRounds = 31;

using Bench::ImageDisk;
using Bench::Median;
using Bench::Rate;

void Check(bool ok, const char* what) {
    Bench::Check(ok, kProgram, what);
}

struct Volume {
    const char* name;
    std::unique_ptr<Fdisk::DM::Plextor> plextor;
    std::vector<ImageDisk*> members;
    uint64_t sectors;
    bool mirror;
    uint64_t piece = kRequest;  // a striped layout's chunk: its largest member request
};

Fdisk::NamedVars::VarContainer Vars(PlexType type) {
    Fdisk::NamedVars::VarContainer vars;
    Check(!vars.Set(Fdisk::DM::Keys::PlexTypeName, type), "setting the plex type");
    return vars;
}

void Measure(Volume& volume, uint8_t* buffer) {
    Fdisk::DM::FastPlextorIO& io = volume.plextor->GetIO();
    const uint64_t bytes = volume.sectors * 512;
    // Ours and the peer's rounds alternate, so that both see the same machine.
    auto ours = [&](int32_t operation) {
        for (uint64_t first = 0; first < volume.sectors; first += kRequestSectors)
            Check(!io.Io(operation, first, buffer, kRequestSectors), "a volume request");
    };
    // The members' share of the same bytes in 1 MiB requests: each member's data region once,
    // and for a mirror every member for a write, the first for a read.
    auto peer = [&](bool write) {
        const size_t members = volume.mirror && !write ? 1 : volume.members.size();
        const uint64_t each = volume.mirror ? bytes : bytes / volume.members.size();
        for (size_t m = 0; m < members; ++m) {
            const int fd = volume.members[m]->Fd();
            for (uint64_t at = 0; at < each; at += kRequest)
                Bench::Transfer(write, fd, buffer, kRequest, at, kProgram);
        }
    };
    // The same bytes cut at every chunk, one chunk of each member in turn: what the striped
    // volume would cost if it did not give each member its chunks as one request.
    auto chunks = [&](bool write) {
        const uint64_t each = bytes / volume.members.size();
        uint64_t into = 0;  // the place in the request's buffer, as the volume fills it
        for (uint64_t at = 0; at < each; at += volume.piece) {
            for (ImageDisk* member : volume.members) {
                Bench::Transfer(write, member->Fd(), buffer + into, volume.piece, at, kProgram);
                into = (into + volume.piece) % kRequest;
            }
        }
    };
    for (const bool write : {false, true}) {
        const int32_t operation = write ? Fdisk::SimpleDisk::kWrite : Fdisk::SimpleDisk::kRead;
        std::vector<double> oursRates, peerRates, pieceRates;
        // The passes alternate, so that both see the same machine; the medians are compared.
        for (int i = 0; i < kRounds; ++i) {
            oursRates.push_back(Rate(bytes, [&] { ours(operation); }));
            peerRates.push_back(Rate(bytes, [&] { peer(write); }));
            if (volume.piece != kRequest)
                pieceRates.push_back(Rate(bytes, [&] { chunks(write); }));
        }
        const double oursRate = Median(oursRates);
        const double peerRate = Median(peerRates);
        std::printf("%-9s %-5s  volume %7.0f MiB/s   members %7.0f MiB/s   ratio %.3f", volume.name,
                    write ? "write" : "read", oursRate, peerRate, oursRate / peerRate);
        if (volume.piece != kRequest) {
            const double pieceRate = Median(pieceRates);
            std::printf("   members in %llu KiB chunks %7.0f MiB/s   ratio %.3f",
                        static_cast<unsigned long long>(volume.piece >> 10), pieceRate,
                        oursRate / pieceRate);
        }
        std::printf("\n");
    }
}

}  // namespace

int main() {
    const std::string dir = Bench::TempDir(kProgram);

    std::vector<std::unique_ptr<ImageDisk>> files;
    std::vector<std::string> paths;
    auto member = [&]() {
        paths.push_back(dir + "/m" + std::to_string(paths.size()) + ".img");
        files.push_back(Bench::MakeImageDisk(paths.back(), kMemberBytes, kProgram));
        return files.back().get();
    };
    Fdisk::DM::DiskMap disks;
    std::vector<Volume> volumes;
    const Fdisk::NamedVars::VarContainer none;

    // A volume over two new members (disk ids first and first + 1); each plex is a list of
    // (sub-disk, member) pairs, every extent a whole member.
    using Plex = std::vector<std::pair<uint32_t, uint32_t>>;
    auto volume = [&](const char* name, PlexType type, const std::vector<Plex>& plexes,
                      uint64_t sectors, bool mirror, uint64_t piece) {
        Volume v{
            name, std::make_unique<Fdisk::DM::Plextor>(none), {member(), member()}, sectors, mirror,
            piece};
        const uint32_t first = static_cast<uint32_t>(disks.size()) + 1;
        disks[first] = &v.members[0]->Disk(), disks[first + 1] = &v.members[1]->Disk();
        for (const Plex& extents : plexes) {
            auto& plex = static_cast<Fdisk::DM::SimplePlex&>(
                v.plextor->GetPlex(v.plextor->CreatePlex(Vars(type), &disks)));
            for (const auto& [subDisk, m] : extents)
                plex.AddSubDisk(subDisk, 0, kMemberSectors, first + m, nullptr, true);
        }
        volumes.push_back(std::move(v));
    };
    volume("spanned", PlexType::kSimple, {{{0, 0}, {0, 1}}}, 2 * kMemberSectors, false, kRequest);
    // 128-sector (64 KiB) chunks, the default.
    volume("striped", PlexType::kStriped, {{{0, 0}, {1, 1}}}, 2 * kMemberSectors, false, 64 << 10);
    volume("mirrored", PlexType::kSimple, {{{0, 0}}, {{0, 1}}}, kMemberSectors, true, kRequest);

    const Fdisk::AlignedBuffer buffer(kRequest, 4096);
    std::memset(buffer.GetData(), 0x5A, kRequest);
    std::printf("sequential 1 MiB requests over 64 MiB members in the page cache, median of %d\n",
                kRounds);
    for (Volume& volume : volumes)
        Measure(volume, buffer.GetData());

    volumes.clear();
    files.clear();
    Bench::RemoveImages(paths, dir);
    return 0;
}
