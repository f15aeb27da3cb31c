// What the toolkit asks of files by name: whether they exist and of which kind, whether two names
// are one file, a free name beside a file, the text of a mode and the names of owners, and
// directory creation.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "toolkit/text/fx_string.h"

// The file exists (stat succeeds); it is a directory; it is a regular file.
bool fxexists(const FXString& path);
bool fxisdirectory(const FXString& path);
bool fxisfile(const FXString& path);
// Both exist and are the same file (device and inode).
bool fxidentical(const FXString& a, const FXString& b);
// The first of "<base>.~1~", "<base>.~2~", ... that does not exist; empty when every number is
// taken.
FXString fxuniquename(const FXString& base);

// Ten characters as "ls -l" shows a mode: the kind ("l", "-", "p", "c", "d", "b", "s", or "?"),
// then read, write and execute for owner, group and others, with "s" in the owner's or group's
// execute place for set-user-id and set-group-id and "t" in the others' for the sticky bit
// (whether or not the execute bit is set).
FXString fxpermissions(uint32_t mode);
// The name of the user or group from the system's databases, else the number in decimal.
FXString fxownername(uint32_t uid);
FXString fxgroupname(uint32_t gid);

// Creates the directory: 0 on success, -1 on failure (errno as mkdir set it).
int32_t fxmkdir(const FXString& path, uint32_t mode);
