// Benchmark support: a sector device over an image file of 512-byte sectors, reading and writing
// with pread and pwrite, the image files themselves and their temporary directory (made and
// removed), and plain pread and pwrite of an image's bytes for the peers.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/simple_disk.h"

namespace Bench {

inline void Check(bool ok, const char* program, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s: %s failed\n", program, what);
        std::exit(1);
    }
}

// A new temporary directory for the images under TMPDIR (or /tmp), named after the program.
inline std::string TempDir(const char* program) {
    std::string dir = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    dir += std::string("/") + program + ".XXXXXX";
    Check(::mkdtemp(dir.data()) != nullptr, program, "making a temporary directory");
    return dir;
}

// Removes the images at paths and then their temporary directory dir.
inline void RemoveImages(const std::vector<std::string>& paths, const std::string& dir) {
    for (const std::string& path : paths)
        ::unlink(path.c_str());
    ::rmdir(dir.c_str());
}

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

// A new image of the size at path, filled with a pattern in 1 MiB writes (so that it lies in
// the page cache), opened as a disk.
inline std::unique_ptr<FileDisk> MakeImageDisk(const std::string& path, uint64_t bytes,
                                               const char* program) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0, program, "creating an image");
    constexpr uint64_t kStep = 1 << 20;
    std::vector<uint8_t> fill(kStep);
    for (size_t i = 0; i < fill.size(); ++i)
        fill[i] = static_cast<uint8_t>(i * 31 + 7);
    for (uint64_t at = 0; at < bytes; at += kStep)
        Check(
            ::pwrite(fd, fill.data(), kStep, static_cast<off_t>(at)) == static_cast<ssize_t>(kStep),
            program, "filling an image");
    return std::make_unique<FileDisk>(fd, bytes / 512);
}

// Reads or writes bytes at the byte offset at of an image file straight with pread or pwrite.
inline void Transfer(bool write, int fd, uint8_t* buffer, uint64_t bytes, uint64_t at,
                     const char* program) {
    const ssize_t done = write ? ::pwrite(fd, buffer, bytes, static_cast<off_t>(at))
                               : ::pread(fd, buffer, bytes, static_cast<off_t>(at));
    Check(done == static_cast<ssize_t>(bytes), program, "an image request");
}

}  // namespace Bench
