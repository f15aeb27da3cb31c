// hardLink and softLink: the link is made beside what it replaces and renamed over it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "toolkit/files/fx_file_tree.h"
#include "toolkit/files/fx_file_tree_walk.h"

namespace FXFileOps {
namespace {

enum class LinkKind { hard, symbolic };

bool MakeLink(LinkKind kind, const std::string& existing, int dir, const std::string& name) {
    if (kind == LinkKind::hard) {
        return ::linkat(AT_FDCWD, existing.c_str(), dir, name.c_str(), 0) == 0;
    }
    return ::symlinkat(existing.c_str(), dir, name.c_str()) == 0;
}

bool Link(LinkKind kind, const FXString& existing, const FXString& created, bool overwrite) {
    using namespace Tree;
    Endpoints ends;
    if (!ReadEndpoints(existing, created, ::stat, ends)) {
        return false;
    }
    const auto& [from, to, target] = ends;
    Target place;
    if (!OpenTarget(to, place)) {
        return false;
    }
    const int dir = place.dir();
    const std::string& name = place.place.name;
    if (!place.exists) {
        return MakeLink(kind, from, dir, name);
    }
    const struct stat& old = place.info;
    // The new name must not be the existing file itself (the file a symbolic link would point
    // at, or the link itself), nor a directory that holds it.
    struct stat own;
    const bool itself = SameNode(old, target) ||
                        (::lstat(from.c_str(), &own) == 0 && SameNode(old, own)) ||
                        (S_ISDIR(old.st_mode) && Holds(old, from));
    if (!overwrite || itself) {
        errno = EEXIST;
        return false;
    }
    const std::string fresh = FreeName(dir);
    if (!MakeLink(kind, from, dir, fresh)) {
        return false;
    }
    bool oldRemoved = true;
    if (!SwapIn(dir, fresh, name, true, S_ISDIR(old.st_mode), false, oldRemoved)) {
        const int error = errno;
        // Undoing the failed step: the failure reported is the step's own (errno kept).
        (void)::unlinkat(dir, fresh.c_str(), 0);
        errno = error;
        return false;
    }
    return oldRemoved;
}

}  // namespace

bool hardLink(const FXString& existing, const FXString& created, bool overwrite) {
    return Link(LinkKind::hard, existing, created, overwrite);
}

bool softLink(const FXString& existing, const FXString& created, bool overwrite) {
    return Link(LinkKind::symbolic, existing, created, overwrite);
}

}  // namespace FXFileOps
