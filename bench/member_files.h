// Helpers of the plex-layer benchmarks: member disks over image files in the page cache,
// plain pread/pwrite of the same bytes as the peer, and the median of timed passes.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/simple_disk.h"

namespace Bench {

inline void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "benchmark: %s failed\n", what);
        std::exit(1);
    }
}

// A member disk over an image file.
class FileDisk : public Fdisk::SimpleDisk {
public:
    FileDisk(int fd, uint64_t sectors) : fd_(fd) {
        SetSectorSize(512);
        SetLastSector(sectors - 1);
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

// A member image of bytes bytes, filled so that its pages are in the page cache.
inline std::unique_ptr<FileDisk> MakeMember(const std::string& path, uint64_t bytes) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0, "creating a member image");
    constexpr uint64_t kFill = 1ull << 20;
    std::vector<uint8_t> fill(kFill);
    for (size_t i = 0; i < fill.size(); ++i)
        fill[i] = static_cast<uint8_t>(i * 31 + 7);
    for (uint64_t at = 0; at < bytes; at += kFill)
        Check(
            ::pwrite(fd, fill.data(), kFill, static_cast<off_t>(at)) == static_cast<ssize_t>(kFill),
            "filling a member image");
    return std::make_unique<FileDisk>(fd, bytes / 512);
}

inline void Transfer(bool write, int fd, uint8_t* buffer, uint64_t bytes, uint64_t at) {
    const ssize_t done = write ? ::pwrite(fd, buffer, bytes, static_cast<off_t>(at))
                               : ::pread(fd, buffer, bytes, static_cast<off_t>(at));
    Check(done == static_cast<ssize_t>(bytes), "a member request");
}

// One pass over bytes, in MiB/s.
inline double Rate(uint64_t bytes, const std::function<void()>& pass) {
    const auto start = std::chrono::steady_clock::now();
    pass();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return static_cast<double>(bytes) / (1 << 20) / took.count();
}

inline double Median(std::vector<double> rates) {
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

// A temporary directory under TMPDIR (or /tmp) for the member images.
inline std::string TempDir(const char* name) {
    std::string dir = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    dir += std::string("/") + name + ".XXXXXX";
    Check(::mkdtemp(dir.data()) != nullptr, "making a temporary directory");
    return dir;
}

}  // namespace Bench
