#include "toolkit/files/fx_file_tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "toolkit/core/fx_native_string.h"

namespace FXFileOps::Tree {
namespace {

constexpr size_t kBlock = 4096;
// How far "..": deeper than any real tree, so that a file system that never reaches its root
// cannot hold the walk.
constexpr int kMaxDepth = 4096;

}  // namespace

Descriptor::~Descriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool Descriptor::close() {
    if (fd_ < 0) {
        return true;
    }
    const int fd = fd_;
    fd_ = -1;
    // The descriptor is gone even when close reports an error: it is not closed twice.
    return ::close(fd) == 0;
}

bool SameNode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Place PlaceOf(const std::string& path) {
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') {
        --end;
    }
    const std::string trimmed = path.substr(0, end);
    if (trimmed == "/") {
        return {"/", "."};
    }
    const size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) {
        return {".", trimmed};
    }
    return {slash == 0 ? std::string("/") : trimmed.substr(0, slash), trimmed.substr(slash + 1)};
}

bool ReadEndpoints(const FXString& source, const FXString& target,
                   int (*examine)(const char*, struct stat*), Endpoints& ends) {
    if (source == target) {
        return false;
    }
    ends.from = FXNativeString(source).text();
    ends.to = FXNativeString(target).text();
    return !ends.from.empty() && !ends.to.empty() && examine(ends.from.c_str(), &ends.source) == 0;
}

bool IsFixedName(const std::string& name) {
    return name.empty() || name == "." || name == "..";
}

bool OpenTarget(const std::string& path, Target& target) {
    target.place = PlaceOf(path);
    if (path.empty() || IsFixedName(target.place.name)) {
        errno = EINVAL;
        return false;
    }
    target.directory = OpenDirectory(target.place.directory);
    if (!target.directory.valid()) {
        return false;
    }
    target.exists =
        ::fstatat(target.dir(), target.place.name.c_str(), &target.info, AT_SYMLINK_NOFOLLOW) == 0;
    return target.exists || errno == ENOENT;
}

Descriptor OpenDirectory(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return Descriptor(fd);
}

Descriptor OpenDirectoryAt(int dir, const char* name, const struct stat& expected) {
    int fd;
    do {
        fd = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    Descriptor opened(fd);
    struct stat info;
    if (!opened.valid() || ::fstat(opened.get(), &info) != 0) {
        return Descriptor();
    }
    if (!SameNode(info, expected)) {
        // Swapped for another directory since it was examined.
        errno = ESTALE;
        return Descriptor();
    }
    return opened;
}

bool ListNames(int dir, std::vector<std::string>& names) {
    names.clear();
    const int copy = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return false;
    }
    DIR* stream = ::fdopendir(copy);
    if (stream == nullptr) {
        ::close(copy);
        return false;
    }
    ::rewinddir(stream);
    bool ok = true;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            ok = errno == 0;
            break;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(stream);
    return ok;
}

ssize_t ReadSome(int fd, void* buffer, size_t size) {
    ssize_t count;
    do {
        count = ::read(fd, buffer, size);
    } while (count < 0 && errno == EINTR);
    return count;
}

bool WriteAll(int fd, const void* buffer, size_t size) {
    const auto* bytes = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t count = ::write(fd, bytes, size);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (count == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes += count;
        size -= static_cast<size_t>(count);
    }
    return true;
}

bool CopyData(int in, int out) {
    char block[kBlock];
    while (true) {
        const ssize_t count = ReadSome(in, block, sizeof(block));
        if (count == 0) {
            return true;
        }
        if (count < 0 || !WriteAll(out, block, static_cast<size_t>(count))) {
            return false;
        }
    }
}

bool RemoveAt(int dir, const std::string& name, bool makeWritable) {
    struct stat info;
    if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        return ::unlinkat(dir, name.c_str(), 0) == 0;
    }
    Descriptor inner = OpenDirectoryAt(dir, name.c_str(), info);
    if (!inner.valid() && makeWritable &&
        ::fchmodat(dir, name.c_str(), (info.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0) {
        inner = OpenDirectoryAt(dir, name.c_str(), info);
    }
    if (!inner.valid()) {
        return false;
    }
    if (makeWritable && (info.st_mode & S_IRWXU) != S_IRWXU &&
        ::fchmod(inner.get(), (info.st_mode & 07777) | S_IRWXU) != 0) {
        return false;
    }
    std::vector<std::string> names;
    if (!ListNames(inner.get(), names)) {
        return false;
    }
    for (const std::string& entry : names) {
        if (!RemoveAt(inner.get(), entry, makeWritable)) {
            return false;
        }
    }
    inner = Descriptor();
    return ::unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0;
}

bool Holds(const struct stat& directory, const std::string& path) {
    struct stat own;
    Descriptor at;
    if (::lstat(path.c_str(), &own) == 0 && S_ISDIR(own.st_mode)) {
        at = OpenDirectoryAt(AT_FDCWD, path.c_str(), own);
    }
    if (!at.valid()) {
        at = OpenDirectory(PlaceOf(path).directory);
    }
    for (int depth = 0; at.valid() && depth < kMaxDepth; ++depth) {
        struct stat here;
        if (::fstat(at.get(), &here) != 0) {
            return false;
        }
        if (SameNode(here, directory)) {
            return true;
        }
        Descriptor up(::openat(at.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat above;
        if (!up.valid() || ::fstat(up.get(), &above) != 0 || SameNode(above, here)) {
            return false;
        }
        at = std::move(up);
    }
    return false;
}

std::string FreeName(int dir) {
    static std::atomic<unsigned> counter{0};
    while (true) {
        char name[64];
        std::snprintf(name, sizeof(name), ".fxtmp%ld_%u", static_cast<long>(::getpid()),
                      counter.fetch_add(1));
        struct stat info;
        if (::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
            return name;
        }
    }
}

int RenameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    struct stat info;
    if (::fstatat(toDir, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(fromDir, from.c_str(), toDir, to.c_str());
}

bool SwapIn(int dir, const std::string& fresh, const std::string& name, bool exists,
            bool oldIsDirectory, bool freshIsDirectory, bool& oldRemoved) {
    oldRemoved = true;
    if (!exists) {
        return RenameNoReplace(dir, fresh, dir, name) == 0;
    }
    if (!oldIsDirectory && !freshIsDirectory) {
        return ::renameat(dir, fresh.c_str(), dir, name.c_str()) == 0;
    }
    const std::string aside = FreeName(dir);
    if (RenameNoReplace(dir, name, dir, aside) != 0) {
        return false;
    }
    if (RenameNoReplace(dir, fresh, dir, name) != 0) {
        const int error = errno;
        // Undoing the failed step: the failure reported is the step's own (errno kept).
        (void)::renameat(dir, aside.c_str(), dir, name.c_str());
        errno = error;
        return false;
    }
    oldRemoved = RemoveAt(dir, aside, false);
    return true;
}

}  // namespace FXFileOps::Tree
