// FXFileOps: the toolkit's file operations on FXString paths. This header holds the thin
// wrappers of the C library: each hands its names to the call converted to the platform's
// default code page (FXNativeString) and answers what the call answered, with errno as it set
// it. The operations built on them are declared in fx_file_env.h (environment and working
// directory), fx_file_paths.h (path texts), fx_file_query.h (tests and attributes),
// fx_file_tree.h (creating, copying, moving, linking, removing and listing) and fx_wide_text.h
// (wide-character calls).
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "toolkit/text/fx_string.h"

namespace FXFileOps {

// C fopen of the name with the mode, both converted; null on failure (errno as fopen set it).
// fopen64 is the same through the C library's large-file entry (on this platform every stream
// already has 64-bit offsets).
FILE* fopen(const FXString& name, const FXString& mode);
FILE* fopen64(const FXString& name, const FXString& mode);
// C open of the converted path, without and with a creation mode: the descriptor, or -1.
int open(const FXString& path, int flags);
int open(const FXString& path, int flags, mode_t mode);

// The calls of the same name: 0 on success, -1 on failure.
int stat(const FXString& path, struct stat* info);
int lstat(const FXString& path, struct stat* info);
int chmod(const FXString& path, mode_t mode);
int access(const FXString& path, int how);
int rename(const FXString& from, const FXString& to);
int remove(const FXString& path);
int chdir(const FXString& path);
int mkdir(const FXString& path, mode_t mode);
int rmdir(const FXString& path);
int mkfifo(const FXString& path, mode_t mode);
int mknod(const FXString& path, mode_t mode, dev_t device);
int link(const FXString& existing, const FXString& created);
int symlink(const FXString& target, const FXString& created);
// C opendir; null on failure. The stream is closed with closedir.
DIR* opendir(const FXString& path);

// The symbolic link's target (at most 4096 bytes) converted into the buffer of size units,
// NUL-terminated and cut to fit; the byte count of the target, or -1 on failure.
ssize_t readlink(const FXString& path, char16_t* buffer, size_t size);
// The working directory as NUL-terminated UTF-16 text in the buffer of size units, or, with a
// null buffer, in a new block of the size needed (freed with fxfree). Null on failure; a buffer
// too small fails with ERANGE.
char16_t* getcwd(char16_t* buffer, size_t size);

// The next entry of the directory stream (C readdir): its inode number and its name in UTF-16,
// in one record shared by the whole program and overwritten by the next call; null at the end.
struct FXDirEntry {
    uint32_t inode;
    char16_t name[270];
};
const FXDirEntry* readdir(DIR* stream);

// The environment variable's value (C getenv of the converted name) in UTF-16, in one buffer
// shared by the whole program and overwritten by the next call; null when it is unset. The
// buffer grows to hold the whole value.
const char16_t* getenv(const FXString& name);

// C fgets of up to size bytes (the line feed kept), converted into the buffer of size units and
// NUL-terminated; null at the end of the stream or on failure.
char16_t* fgets(char16_t* buffer, int32_t size, FILE* stream);

}  // namespace FXFileOps
