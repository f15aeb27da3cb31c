// moveTree: a rename where the file system allows it, else a complete copy put in place before
// the source goes.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "toolkit/files/fx_file_tree.h"
#include "toolkit/files/fx_file_tree_walk.h"

namespace FXFileOps {
namespace {

using Tree::Descriptor;

// The rename failed because what is at the target cannot be replaced by one rename: a
// directory that is not empty, or a directory and a non-directory.
bool NeedsSwap(int error) {
    return error == ENOTEMPTY || error == EEXIST || error == ENOTDIR || error == EISDIR;
}

// The source, renamed over the target of the same file system that one rename cannot replace:
// the target is renamed aside first and removed once the source is in.
bool RenameOver(const std::string& from, int dir, const std::string& name) {
    const std::string aside = Tree::FreeName(dir);
    if (Tree::RenameNoReplace(dir, name, dir, aside) != 0) {
        return false;
    }
    if (Tree::RenameNoReplace(AT_FDCWD, from, dir, name) != 0) {
        const int error = errno;
        // Undoing the failed step: the failure reported is the step's own (errno kept).
        (void)::renameat(dir, aside.c_str(), dir, name.c_str());
        errno = error;
        return false;
    }
    return Tree::RemoveAt(dir, aside, false);
}

// The source copied to a free name beside the target and put in its place; then the source
// is removed.
bool CopyAcross(const std::string& from, const struct stat& source, int dir,
                const std::string& name, bool exists, const struct stat& target) {
    const std::string fresh = Tree::FreeName(dir);
    if (!Tree::CopyEntry(from, source, dir, fresh, Tree::CopyMode{false, true})) {
        return false;
    }
    bool oldRemoved = true;
    if (!Tree::SwapIn(dir, fresh, name, exists, exists && S_ISDIR(target.st_mode),
                      S_ISDIR(source.st_mode), oldRemoved)) {
        const int error = errno;
        // Undoing the failed step: the failure reported is the step's own (errno kept).
        (void)Tree::RemoveAt(dir, fresh, true);
        errno = error;
        return false;
    }
    if (::fsync(dir) != 0) {
        return false;
    }
    const Tree::Place place = Tree::PlaceOf(from);
    const Descriptor sourceDir = Tree::OpenDirectory(place.directory);
    const bool sourceRemoved =
        sourceDir.valid() && Tree::RemoveAt(sourceDir.get(), place.name, false);
    return oldRemoved && sourceRemoved;
}

}  // namespace

bool moveTree(const FXString& source, const FXString& target, bool overwrite) {
    Tree::Endpoints ends;
    if (!Tree::ReadEndpoints(source, target, ::lstat, ends) ||
        Tree::IsFixedName(Tree::PlaceOf(ends.from).name)) {
        return false;
    }
    const auto& [from, to, info] = ends;
    Tree::Target place;
    if (!Tree::OpenTarget(to, place)) {
        return false;
    }
    const int dir = place.dir();
    const std::string& name = place.place.name;
    const bool exists = place.exists;
    const struct stat& old = place.info;
    if (exists && (!overwrite || Tree::SameNode(info, old))) {
        errno = EEXIST;
        return false;
    }
    // Not into its own tree, and not over a directory that holds it.
    if ((S_ISDIR(info.st_mode) && Tree::Holds(info, to)) ||
        (exists && S_ISDIR(old.st_mode) && Tree::Holds(old, Tree::PlaceOf(from).directory))) {
        errno = EINVAL;
        return false;
    }
    const int renamed = exists ? ::renameat(AT_FDCWD, from.c_str(), dir, name.c_str())
                               : Tree::RenameNoReplace(AT_FDCWD, from, dir, name);
    if (renamed == 0) {
        return true;
    }
    if (errno == EXDEV) {
        return CopyAcross(from, info, dir, name, exists, old);
    }
    if (exists && NeedsSwap(errno)) {
        return RenameOver(from, dir, name);
    }
    return false;
}

}  // namespace FXFileOps
