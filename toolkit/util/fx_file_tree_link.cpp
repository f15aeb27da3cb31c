// hardLink and softLink: the link is made beside what it replaces and renamed over it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "toolkit/util/fx_file_tree.h"
#include "toolkit/util/fx_file_tree_walk.h"
#include "toolkit/util/fx_native_string.h"

namespace FXFileOps {
namespace {

enum class LinkKind { hard, symbolic };

// linkat resolves a relative existing name from the working directory and the new name from dir.
// With flag 0 a symbolic link is itself hard-linked, not its target; symlinkat stores the text
// unchanged.
bool MakeLink(LinkKind kind, const std::string& existing, int dir, const std::string& name) {
    if (kind == LinkKind::hard) {
        return ::linkat(AT_FDCWD, existing.c_str(), dir, name.c_str(), 0) == 0;
    }
    return ::symlinkat(existing.c_str(), dir, name.c_str()) == 0;
}

bool Link(LinkKind kind, const FXString& existing, const FXString& created, bool overwrite) {
    using namespace Tree;
    if (existing == created) {
        return false;
    }
    const std::string from = FXNativeString(existing).text();
    const std::string to = FXNativeString(created).text();
    struct stat target;
    // A name that could not be converted arrives here as empty text. stat follows links, so a
    // dangling link is refused as the existing file.
    if (from.empty() || to.empty() || ::stat(from.c_str(), &target) != 0) {
        return false;
    }
    const Place place = PlaceOf(to);
    if (IsFixedName(place.name)) {
        errno = EEXIST;
        return false;
    }
    const Descriptor dir = OpenDirectory(place.directory);
    if (!dir.valid()) {
        return false;
    }
    struct stat old;
    // Because links are not followed, a dangling link under the new name counts as an old entry.
    // Only ENOENT allows the direct way without a swap.
    if (::fstatat(dir.get(), place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT && MakeLink(kind, from, dir.get(), place.name);
    }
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
    // The link gets a name of its own first, so if making it fails the old entry is still in
    // place.
    const std::string fresh = FreeName(dir.get());
    if (!MakeLink(kind, from, dir.get(), fresh)) {
        return false;
    }
    bool oldRemoved = true;
    if (!SwapIn(dir.get(), fresh, place.name, true, S_ISDIR(old.st_mode), false, oldRemoved)) {
        // unlinkat may change errno, so the cause of the failed swap is kept across it.
        const int error = errno;
        (void)::unlinkat(dir.get(), fresh.c_str(), 0);
        errno = error;
        return false;
    }
    // Reached after a successful swap: false here is what SwapIn reported through oldRemoved, not
    // a failure to make the link.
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
