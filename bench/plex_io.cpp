// Sequential 1 MiB reads and writes through a spanned, a striped and a mirrored volume of the
// plex layer over member image files in the page cache, against pread and pwrite of the same
// bytes on the members in the same run. Prints each figure with its ratio to the members'.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/dm/keys.h"
#include "fdisk/ver2/dm/plextor.h"
#include "fdisk/ver2/simple_disk.h"

namespace {

using Fdisk::DM::PlexType;

constexpr uint64_t kMemberBytes = 64ull << 20;
constexpr uint64_t kMemberSectors = kMemberBytes / 512;
constexpr uint64_t kRequest = 1ull << 20;
constexpr uint64_t kRequestSectors = kRequest / 512;
constexpr int kRounds = 31;

// A member disk over an image file.
class FileDisk : public Fdisk::SimpleDisk {
public:
    explicit FileDisk(int fd) : fd_(fd) {
        SetSectorSize(512);
        SetLastSector(kMemberSectors - 1);
    }
    ~FileDisk() override { ::close(fd_); }
    int Fd() const { return fd_; }

    Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) override {
        const size_t bytes = count * 512;
        const off_t at = static_cast<off_t>(first * 512);
        const ssize_t done =
            operation == kRead ? ::pread(fd_, buffer, bytes, at) : ::pwrite(fd_, buffer, bytes, at);
        if (done != static_cast<ssize_t>(bytes))
            return Fdisk::Error(Common::Error::System(done < 0 ? errno : EIO));
        return Fdisk::Error();
    }

private:
    int fd_;
};

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bench_plex_io: %s failed\n", what);
        std::exit(1);
    }
}

std::unique_ptr<FileDisk> MakeMember(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0, "creating a member image");
    std::vector<uint8_t> fill(kRequest);
    for (size_t i = 0; i < fill.size(); ++i)
        fill[i] = static_cast<uint8_t>(i * 31 + 7);
    for (uint64_t at = 0; at < kMemberBytes; at += kRequest)
        Check(::pwrite(fd, fill.data(), kRequest, static_cast<off_t>(at)) ==
                  static_cast<ssize_t>(kRequest),
              "filling a member image");
    return std::make_unique<FileDisk>(fd);
}

void Transfer(bool write, int fd, uint8_t* buffer, uint64_t bytes, uint64_t at) {
    const ssize_t done = write ? ::pwrite(fd, buffer, bytes, static_cast<off_t>(at))
                               : ::pread(fd, buffer, bytes, static_cast<off_t>(at));
    Check(done == static_cast<ssize_t>(bytes), "a member request");
}

// One pass over bytes, in MiB/s.
double Rate(uint64_t bytes, const std::function<void()>& pass) {
    const auto start = std::chrono::steady_clock::now();
    pass();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return static_cast<double>(bytes) / (1 << 20) / took.count();
}

double Median(std::vector<double> rates) {
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

struct Volume {
    const char* name;
    std::unique_ptr<Fdisk::DM::Plextor> plextor;
    std::vector<FileDisk*> members;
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
                Transfer(write, fd, buffer, kRequest, at);
        }
    };
    // The same bytes in the member requests a striped layout makes: one chunk of each member in
    // turn.
    auto chunks = [&](bool write) {
        const uint64_t each = bytes / volume.members.size();
        uint64_t into = 0;  // the place in the request's buffer, as the volume fills it
        for (uint64_t at = 0; at < each; at += volume.piece) {
            for (FileDisk* member : volume.members) {
                Transfer(write, member->Fd(), buffer + into, volume.piece, at);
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
    std::string dir = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    dir += "/bench_plex_io.XXXXXX";
    Check(::mkdtemp(dir.data()) != nullptr, "making a temporary directory");

    std::vector<std::unique_ptr<FileDisk>> files;
    std::vector<std::string> paths;
    auto member = [&]() {
        paths.push_back(dir + "/m" + std::to_string(paths.size()) + ".img");
        files.push_back(MakeMember(paths.back()));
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
        disks[first] = v.members[0], disks[first + 1] = v.members[1];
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
    for (const std::string& path : paths)
        ::unlink(path.c_str());
    ::rmdir(dir.c_str());
    return 0;
}
