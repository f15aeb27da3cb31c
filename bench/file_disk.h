// Benchmark support: image files filled so that they lie in the page cache, opened as the
// program's image-file sector device (fdisk/ver2/image_file_disk.h) with a handle of their own
// for the peers, their temporary directory (made and removed), and plain pread and pwrite of an
// image's bytes for the peers.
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

#include "fdisk/ver2/image_file_disk.h"

namespace Bench {

inline void Check(bool ok, const char* program, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s: %s failed\n", program, what);
        std::exit(1);
    }
}

// The standard output of a shell command line; a failing command ends the program.
inline std::string RunCommand(const char* program, const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    Check(pipe != nullptr, program, command.c_str());
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, got);
    }
    Check(::pclose(pipe) == 0, program, command.c_str());
    return out;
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

class ImageDisk {
public:
    ImageDisk(std::unique_ptr<Fdisk::ImageFileDisk> disk, int fd)
        : disk_(std::move(disk)), fd_(fd) {}
    ~ImageDisk() { ::close(fd_); }
    ImageDisk(const ImageDisk&) = delete;
    ImageDisk& operator=(const ImageDisk&) = delete;

    Fdisk::ImageFileDisk& Disk() { return *disk_; }
    // The peer's own handle of the image.
    int Fd() const { return fd_; }

private:
    std::unique_ptr<Fdisk::ImageFileDisk> disk_;
    int fd_;
};

// A new image of the size at path (absolute; the benchmarks run with the default path root),
// filled with a pattern in 1 MiB writes, opened as a disk of 512-byte sectors.
inline std::unique_ptr<ImageDisk> MakeImageDisk(const std::string& path, uint64_t bytes,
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
    Fdisk::Error error;
    auto disk = Fdisk::ImageFileDisk::Open(path, error);
    Check(disk != nullptr, program, "opening an image");
    return std::make_unique<ImageDisk>(std::move(disk), fd);
}

// Reads or writes bytes at the byte offset at of an image file straight with pread or pwrite.
inline void Transfer(bool write, int fd, uint8_t* buffer, uint64_t bytes, uint64_t at,
                     const char* program) {
    const ssize_t done = write ? ::pwrite(fd, buffer, bytes, static_cast<off_t>(at))
                               : ::pread(fd, buffer, bytes, static_cast<off_t>(at));
    Check(done == static_cast<ssize_t>(bytes), program, "an image request");
}

}  // namespace Bench
