// The ground of FXFileOps' tree operations (private to them): directories reached by descriptor,
// so that an entry swapped for a symbolic link behind an operation's back is never followed
// out of the tree (every entry is opened relative to its directory with O_NOFOLLOW, and a
// directory opened is checked to be the node examined before), and the pieces that let a copy,
// move or link leave everything as it was when it fails: free names beside an entry, renames
// that replace nothing, and the swap of a finished entry into place.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "toolkit/text/fx_string.h"

namespace FXFileOps::Tree {

// The two paths of a copy, move or link in their native forms, and what the source is.
struct Endpoints {
    std::string from;
    std::string to;
    struct stat source;
};

// Reads the endpoints, the source examined by examine (stat follows a link, lstat does not);
// false when the two paths are the same, either is empty, or the source cannot be examined.
bool ReadEndpoints(const FXString& source, const FXString& target,
                   int (*examine)(const char*, struct stat*), Endpoints& ends);

// An open descriptor, closed when its holder goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }
    // Closes now; false when the close reports an error (a write that did not reach the file).
    [[nodiscard]] bool close();

private:
    int fd_ = -1;
};

// Device and inode are equal.
[[nodiscard]] bool SameNode(const struct stat& a, const struct stat& b);

// A path as the directory that holds its last part, and that part; trailing "/" passed over.
// "/" is "." in "/"; a path without "/" is in ".".
struct Place {
    std::string directory;
    std::string name;
};
[[nodiscard]] Place PlaceOf(const std::string& path);
// "", "." and "..": names that no operation creates, replaces or removes.
[[nodiscard]] bool IsFixedName(const std::string& name);

// Where an operation puts or removes an entry: the directory that holds the path's last part,
// opened, and what is at the name now.
struct Target {
    Place place;
    Descriptor directory;
    bool exists = false;
    struct stat info {};

    [[nodiscard]] int dir() const { return directory.get(); }
};
// Opens the target of the path; false (errno set) for an empty path or a fixed name, for a
// directory that cannot be opened and for an entry that cannot be examined.
[[nodiscard]] bool OpenTarget(const std::string& path, Target& target);

// The directory at the path (symbolic links in it followed: it is the caller's path).
[[nodiscard]] Descriptor OpenDirectory(const std::string& path);
// The directory entry of dir without following a link; invalid when it is a link or not the
// directory node that expected describes.
[[nodiscard]] Descriptor OpenDirectoryAt(int dir, const char* name, const struct stat& expected);
// The names of the open directory except "." and ".."; false when it cannot be read.
[[nodiscard]] bool ListNames(int dir, std::vector<std::string>& names);

// read with an interrupted call repeated: the byte count, 0 at the end, -1 on failure.
[[nodiscard]] ssize_t ReadSome(int fd, void* buffer, size_t size);
// write until every byte is written, an interrupted call repeated.
[[nodiscard]] bool WriteAll(int fd, const void* buffer, size_t size);
// Copies the rest of in to out in blocks of 4096 bytes; false on a read or write failure.
[[nodiscard]] bool CopyData(int in, int out);

// Removes the entry of dir and everything below it, links removed as links. With makeWritable
// directories get their owner's permissions first (for trees this code made itself, whose
// modes may forbid it). False at the first failure.
[[nodiscard]] bool RemoveAt(int dir, const std::string& name, bool makeWritable);

// The directory node is the path's own directory (the path when it is a directory and no link,
// else the directory that holds it) or one above it, walked by "..".
[[nodiscard]] bool Holds(const struct stat& directory, const std::string& path);

// A name that nothing in dir has yet, for a temporary entry beside the others.
[[nodiscard]] std::string FreeName(int dir);
// renameat that replaces nothing (where the file system cannot promise that, the name is
// tested first): 0 or -1.
[[nodiscard]] int RenameNoReplace(int fromDir, const std::string& from, int toDir,
                                  const std::string& to);
// Puts the entry fresh of dir (a finished tree) at name in place of what is there (nothing when
// !exists): a non-directory over a non-directory by one rename, otherwise by renaming the old
// entry aside first and removing it once the new one is in. True when fresh is at name; when it
// fails nothing has changed (the old entry is back and fresh is where it was). oldRemoved tells
// whether the old entry is gone: what could not be removed of it stays under a free name.
[[nodiscard]] bool SwapIn(int dir, const std::string& fresh, const std::string& name, bool exists,
                          bool oldIsDirectory, bool freshIsDirectory, bool& oldRemoved);

// What a copy may do: replace non-directories it meets (overwrite), and whether it is the copy
// of a move, which keeps directory modes exactly and writes every file and directory through to
// the disk before the source goes.
struct CopyMode {
    bool overwrite;
    bool forMove;
};
// Copies the source (its lstat record given) to name in dir, or into the directory already
// there: entries of the source are copied, merged into directories of the same name, and, with
// overwrite, put in place of non-directories. The kinds kept: directories (the mode plus the
// owner's write bit, or exactly for a move), regular files (the mode), FIFOs, character and
// block devices, sockets and symbolic links (as links). A directory met again on its own way
// down (a loop through mounts) is copied empty. Nothing is written inside the source's own
// tree. When any step fails everything is set back: what was made is removed and what was
// replaced is put back.
[[nodiscard]] bool CopyEntry(const std::string& source, const struct stat& sourceInfo, int dir,
                             const std::string& name, CopyMode mode);

}  // namespace FXFileOps::Tree
