// FXFileOps: creating, copying, moving, linking, removing and listing files and trees. Each
// operation answers true on success (listDirectory a count), with errno as the failing call left
// it.
//
// The tree operations keep to their trees and leave things as they were when they fail:
// - symbolic links are never followed inside a tree (entries are reached by descriptor), and a
//   link found where something is to be written is replaced (with overwrite) or refused, never
//   written through;
// - two names of one file (device and inode, not the text: "a/./x" and "a/x") are refused, and
//   so is a directory copied or moved into its own tree or a tree replaced by what it holds;
// - a copy, move or link that fails removes what it made and puts back what it replaced; what
//   is replaced goes only once its successor is complete.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "toolkit/text/fx_string.h"

namespace FXFileOps {

// C chmod, C mkdir (the registry passes 0777).
bool changeMode(const FXString& path, mode_t mode);
bool makeDirectory(const FXString& path, mode_t mode);
// Creates the file, or empties a file that is there (C open with write-only, create and
// truncate, then close); a symbolic link at the path is refused.
bool makeFile(const FXString& path, mode_t mode);
// The target becomes the first file followed by the second (read and written in blocks of
// 4096 bytes; created with mode 0777 under the process's umask, or with the mode of the regular
// file it replaces). False when the target's text equals either source's, or when the target
// exists (as anything, a link too) and overwrite is false.
bool joinFiles(const FXString& first, const FXString& second, const FXString& target,
               bool overwrite = false);
// Removes the path and, for a directory, everything below it; a symbolic link is removed as a
// link. "." and ".." as the last part are refused.
bool removeTree(const FXString& path);
// A hard link (C link) or symbolic link (C symlink, with the existing path as its text) at the
// new path. False when the two texts are equal, when the existing path does not exist, or when
// the new path exists and overwrite is false; with overwrite what is there is replaced once
// the link is made, unless it is the existing file itself or a directory holding it.
bool hardLink(const FXString& existing, const FXString& created, bool overwrite = false);
bool softLink(const FXString& existing, const FXString& created, bool overwrite = false);
// The symbolic link's target (C readlink, at most 4096 bytes); empty on failure.
FXString linkTarget(const FXString& path);
// Copies the source to the target: a directory into the directory of the target's name (made
// with the source's mode plus the owner's write bit, or merged into the one there), regular
// files with their mode, FIFOs, devices, sockets and symbolic links as they are. Existing
// non-directories are replaced with overwrite and refused without it. A directory met again on
// its own way down (a loop through mounts) is copied empty.
bool copyTree(const FXString& source, const FXString& target, bool overwrite = false);
// Moves the source to the target: renamed within a file system (over a non-directory
// directly); onto another, copied to a free name beside the target, put in place once complete
// (modes kept exactly, data written to the disk), and only then is the source removed. With
// overwrite the target is replaced; without it an existing target is refused.
bool moveTree(const FXString& source, const FXString& target, bool overwrite = false);
// The names in the directory that match the pattern under the flags (fxmatchWildcard), in a
// new array that the caller frees with delete[] (room for 256 names at first, doubled when
// full); the count, 0 with a null array when the directory cannot be read. The empty directory
// name gives the one name "/".
int32_t listDirectory(FXString*& list, const FXString& directory, const FXString& pattern,
                      uint32_t flags);
// The path when nothing is there (not even a link); otherwise the first free one of the path
// without its extension followed by 0, 1, ... 999 and the extension ("/tmp/a.txt" gives
// "/tmp/a0.txt"); empty when all are taken.
FXString uniqueName(const FXString& path);

}  // namespace FXFileOps
