// Making files and directories, joining files, removing trees and reading links.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "toolkit/core/fx_native_string.h"
#include "toolkit/files/fx_file_ops.h"
#include "toolkit/files/fx_file_tree.h"
#include "toolkit/files/fx_file_tree_walk.h"

namespace FXFileOps {

using Tree::Descriptor;

bool changeMode(const FXString& path, mode_t mode) {
    return chmod(path, mode) == 0;
}

bool makeDirectory(const FXString& path, mode_t mode) {
    return mkdir(path, mode) == 0;
}

bool makeFile(const FXString& path, mode_t mode) {
    Descriptor file(open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
    return file.valid() && file.close();
}

bool joinFiles(const FXString& first, const FXString& second, const FXString& target,
               bool overwrite) {
    if (target == first || target == second) {
        return false;
    }
    Tree::Target place;
    if (!Tree::OpenTarget(FXNativeString(target).text(), place)) {
        return false;
    }
    const int dir = place.dir();
    const bool exists = place.exists;
    const struct stat& old = place.info;
    if (exists && (!overwrite || S_ISDIR(old.st_mode))) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : EEXIST;
        return false;
    }
    // Written beside the target and renamed over it once complete, so that a failure leaves
    // the target as it was (and a target among the sources is read before it is replaced).
    const std::string fresh = Tree::FreeName(dir);
    Descriptor out(
        ::openat(dir, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0777));
    if (!out.valid()) {
        return false;
    }
    bool ok = !exists || !S_ISREG(old.st_mode) || ::fchmod(out.get(), old.st_mode & 07777) == 0;
    for (const FXString* source : {&first, &second}) {
        const Descriptor in(open(*source, O_RDONLY | O_CLOEXEC));
        ok = ok && in.valid() && Tree::CopyData(in.get(), out.get());
    }
    ok = out.close() && ok;
    bool oldRemoved = true;
    if (!ok || !Tree::SwapIn(dir, fresh, place.place.name, exists, false, false, oldRemoved)) {
        const int error = errno;
        // Undoing the failed step: the failure reported is the step's own (errno kept).
        (void)::unlinkat(dir, fresh.c_str(), 0);
        errno = error;
        return false;
    }
    return oldRemoved;
}

bool removeTree(const FXString& path) {
    Tree::Target place;
    return Tree::OpenTarget(FXNativeString(path).text(), place) && place.exists &&
           Tree::RemoveAt(place.dir(), place.place.name, false);
}

FXString linkTarget(const FXString& path) {
    char16_t units[4097];
    if (path.empty() || readlink(path, units, sizeof(units) / sizeof(units[0])) < 0) {
        return FXString();
    }
    return FXString(units);
}

}  // namespace FXFileOps
