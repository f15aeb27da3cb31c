// The copy of a tree: the engine of copyTree and of moves between file systems.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "toolkit/files/fx_file_ops.h"
#include "toolkit/files/fx_file_tree.h"
#include "toolkit/files/fx_file_tree_walk.h"

namespace FXFileOps::Tree {
namespace {

constexpr mode_t kPermissions = 07777;
constexpr size_t kLinkBytes = 4096;

// One copy. Every entry it makes or replaces in a directory that was there before is written
// down (relative to the directory of the target's name), so that a failure can take it back;
// entries below a directory the copy made go with that directory.
class Copier {
public:
    Copier(int base, CopyMode mode) : base_(base), mode_(mode) {}

    bool run(const std::string& source, const struct stat& info, const std::string& name) {
        if (entry(AT_FDCWD, source.c_str(), info, base_, std::string(), name)) {
            return commit();
        }
        const int error = errno;
        rollBack();
        errno = error;
        return false;
    }

private:
    struct Change {
        std::string directory;  // relative to base_, "" for base_ itself
        std::string name;
        std::string aside;  // the name the replaced entry waits under; empty when none
    };

    static std::string Join(const std::string& directory, const std::string& name) {
        return directory.empty() ? name : directory + "/" + name;
    }

    bool inChain(const struct stat& info) const {
        return std::any_of(chain_.begin(), chain_.end(),
                           [&](const struct stat& directory) { return SameNode(directory, info); });
    }

    // The source entry (sourceName in sourceDir, described by s) to name in targetDir.
    bool entry(int sourceDir, const char* sourceName, const struct stat& s, int targetDir,
               const std::string& relative, const std::string& name) {
        struct stat t;
        if (::fstatat(targetDir, name.c_str(), &t, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || IsFixedName(name)) {
                return false;
            }
            changes_.push_back({relative, name, std::string()});
            return fresh(sourceDir, sourceName, s, targetDir, name);
        }
        if (SameNode(s, t)) {
            errno = EEXIST;
            return false;
        }
        if (S_ISDIR(s.st_mode) && S_ISDIR(t.st_mode)) {
            Descriptor from = OpenDirectoryAt(sourceDir, sourceName, s);
            Descriptor into = OpenDirectoryAt(targetDir, name.c_str(), t);
            return from.valid() && into.valid() &&
                   merge(from.get(), s, into.get(), t, Join(relative, name));
        }
        if (S_ISDIR(t.st_mode) || !mode_.overwrite || IsFixedName(name)) {
            errno = EEXIST;
            return false;
        }
        const std::string aside = FreeName(targetDir);
        if (RenameNoReplace(targetDir, name, targetDir, aside) != 0) {
            return false;
        }
        changes_.push_back({relative, name, aside});
        return fresh(sourceDir, sourceName, s, targetDir, name);
    }

    // The source directory's entries into the target directory that was there.
    bool merge(int from, const struct stat& s, int into, const struct stat& t,
               const std::string& relative) {
        if (inChain(t)) {
            // The target is a directory of the source's own tree.
            errno = EINVAL;
            return false;
        }
        if (inChain(s)) {
            return true;
        }
        chain_.push_back(s);
        std::vector<std::string> names;
        bool ok = ListNames(from, names);
        for (size_t i = 0; ok && i < names.size(); ++i) {
            struct stat info;
            ok = ::fstatat(from, names[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                 entry(from, names[i].c_str(), info, into, relative, names[i]);
        }
        chain_.pop_back();
        return ok;
    }

    // The source entry to name in targetDir, where nothing is.
    bool fresh(int sourceDir, const char* sourceName, const struct stat& s, int targetDir,
               const std::string& name) {
        const mode_t permissions = s.st_mode & kPermissions;
        switch (s.st_mode & S_IFMT) {
            case S_IFDIR:
                return directory(sourceDir, sourceName, s, targetDir, name);
            case S_IFREG:
                return file(sourceDir, sourceName, s, targetDir, name);
            case S_IFLNK: {
                char target[kLinkBytes + 1];
                const ssize_t length = ::readlinkat(sourceDir, sourceName, target, kLinkBytes);
                if (length < 0) {
                    return false;
                }
                target[length] = 0;
                return ::symlinkat(target, targetDir, name.c_str()) == 0;
            }
            case S_IFIFO:
                return ::mkfifoat(targetDir, name.c_str(), S_IRUSR | S_IWUSR) == 0 &&
                       ::fchmodat(targetDir, name.c_str(), permissions, AT_SYMLINK_NOFOLLOW) == 0;
            case S_IFCHR:
            case S_IFBLK:
            case S_IFSOCK:
                return ::mknodat(targetDir, name.c_str(), (s.st_mode & S_IFMT) | S_IRUSR | S_IWUSR,
                                 s.st_rdev) == 0 &&
                       ::fchmodat(targetDir, name.c_str(), permissions, AT_SYMLINK_NOFOLLOW) == 0;
            default:
                errno = EINVAL;
                return false;
        }
    }

    bool directory(int sourceDir, const char* sourceName, const struct stat& s, int targetDir,
                   const std::string& name) {
        Descriptor from = OpenDirectoryAt(sourceDir, sourceName, s);
        if (!from.valid() || ::mkdirat(targetDir, name.c_str(), S_IRWXU) != 0) {
            return false;
        }
        struct stat made;
        if (::fstatat(targetDir, name.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0) {
            return false;
        }
        Descriptor into = OpenDirectoryAt(targetDir, name.c_str(), made);
        const mode_t permissions = s.st_mode & kPermissions;
        if (!into.valid() || ::fchmod(into.get(), permissions | S_IWUSR | S_IXUSR) != 0) {
            return false;
        }
        bool ok = true;
        if (!inChain(s)) {
            chain_.push_back(s);
            std::vector<std::string> names;
            ok = ListNames(from.get(), names);
            for (size_t i = 0; ok && i < names.size(); ++i) {
                struct stat info;
                ok = ::fstatat(from.get(), names[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                     fresh(from.get(), names[i].c_str(), info, into.get(), names[i]);
            }
            chain_.pop_back();
        }
        if (!ok) {
            return false;
        }
        // A copy keeps the directory writable for its owner; a move keeps the mode as it was.
        const mode_t finalMode = mode_.forMove ? permissions : permissions | S_IWUSR;
        if (::fchmod(into.get(), finalMode) != 0) {
            return false;
        }
        return !mode_.forMove || ::fsync(into.get()) == 0;
    }

    bool file(int sourceDir, const char* sourceName, const struct stat& s, int targetDir,
              const std::string& name) {
        // Non-blocking, so that an entry swapped for a FIFO cannot hold the open; it is
        // refused below as another node.
        Descriptor in(::openat(sourceDir, sourceName,
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened;
        if (!in.valid() || ::fstat(in.get(), &opened) != 0) {
            return false;
        }
        if (!SameNode(opened, s) || !S_ISREG(opened.st_mode)) {
            errno = ESTALE;
            return false;
        }
        Descriptor out(::openat(targetDir, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                S_IRUSR | S_IWUSR));
        if (!out.valid() || !CopyData(in.get(), out.get()) ||
            ::fchmod(out.get(), s.st_mode & kPermissions) != 0) {
            return false;
        }
        if (mode_.forMove && ::fsync(out.get()) != 0) {
            return false;
        }
        return out.close();
    }

    // The directory of the change, reached from base_ without following links.
    Descriptor openRelative(const std::string& relative) const {
        Descriptor at(::fcntl(base_, F_DUPFD_CLOEXEC, 0));
        size_t start = 0;
        while (at.valid() && start < relative.size()) {
            size_t end = relative.find('/', start);
            if (end == std::string::npos) {
                end = relative.size();
            }
            const std::string part = relative.substr(start, end - start);
            at = Descriptor(
                ::openat(at.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            start = end + 1;
        }
        return at;
    }

    // Everything done is taken back, the latest first, as far as it goes: the copy has failed
    // already and reports that failure, so a step of the rollback that fails is passed over.
    void rollBack() {
        for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
            const Descriptor at = openRelative(change->directory);
            if (!at.valid()) {
                continue;
            }
            struct stat info;
            if (::fstatat(at.get(), change->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
                (void)RemoveAt(at.get(), change->name, true);
            }
            if (!change->aside.empty()) {
                (void)::renameat(at.get(), change->aside.c_str(), at.get(), change->name.c_str());
            }
        }
        changes_.clear();
    }

    // The copy is complete: what it replaced goes.
    bool commit() {
        bool ok = true;
        for (const Change& change : changes_) {
            if (change.aside.empty()) {
                continue;
            }
            const Descriptor at = openRelative(change.directory);
            ok = at.valid() && RemoveAt(at.get(), change.aside, false) && ok;
        }
        changes_.clear();
        return ok;
    }

    int base_;
    CopyMode mode_;
    std::vector<Change> changes_;
    // The source directories on the way down.
    std::vector<struct stat> chain_;
};

}  // namespace

bool CopyEntry(const std::string& source, const struct stat& sourceInfo, int dir,
               const std::string& name, CopyMode mode) {
    Copier copier(dir, mode);
    return copier.run(source, sourceInfo, name);
}

}  // namespace FXFileOps::Tree

namespace FXFileOps {

bool copyTree(const FXString& source, const FXString& target, bool overwrite) {
    using namespace Tree;
    Endpoints ends;
    if (!ReadEndpoints(source, target, ::lstat, ends)) {
        return false;
    }
    const auto& [from, to, info] = ends;
    if (S_ISDIR(info.st_mode) && Holds(info, to)) {
        errno = EINVAL;
        return false;
    }
    const Place place = PlaceOf(to);
    const Descriptor dir = OpenDirectory(place.directory);
    return dir.valid() && CopyEntry(from, info, dir.get(), place.name, CopyMode{overwrite, false});
}

}  // namespace FXFileOps
