// FXFileOps: the toolkit's file operations on FXString paths. The wrappers hand names to the C
// library converted to the platform's default code page (FXNativeString) and answer what the
// call answered, with errno as it set it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>

#include "toolkit/util/fx_string.h"

namespace FXFileOps {

// C fopen of the name with the mode, both converted; null on failure (errno as fopen set it).
FILE* fopen(const FXString& name, const FXString& mode);
// C stat, lstat and mkdir of the converted path: 0 on success, -1 on failure.
int stat(const FXString& path, struct stat* info);
int lstat(const FXString& path, struct stat* info);
int mkdir(const FXString& path, mode_t mode);
// The working directory as NUL-terminated UTF-16 text in the buffer of size units, or, with a
// null buffer, in a new block of the size needed (freed with fxfree). Null on failure; a buffer
// too small fails with ERANGE.
char16_t* getcwd(char16_t* buffer, size_t size);

}  // namespace FXFileOps
