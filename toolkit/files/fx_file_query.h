// FXFileOps: tests and attributes of files by name, file-name patterns and times. Each test
// follows symbolic links (C stat) unless said otherwise, and gives false or 0 for an empty path
// or when the call fails.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "toolkit/text/fx_string.h"

namespace FXFileOps {

bool pathExists(const FXString& path);
bool isRegularFile(const FXString& path);
bool isDirectoryPath(const FXString& path);
// The path itself is a symbolic link (C lstat).
bool isSymbolicLink(const FXString& path);
// C access with read, write, execute.
bool canRead(const FXString& path);
bool canWrite(const FXString& path);
bool canExecute(const FXString& path);

// Permission bits of the mode: 0400, 0200, 0100 and all three for the owner, 040 ... for the
// group, 04 ... for others; set-user-id 04000, set-group-id 02000, sticky 01000.
bool hasOwnerRead(const FXString& path);
bool hasOwnerWrite(const FXString& path);
bool hasOwnerExecute(const FXString& path);
bool hasOwnerAll(const FXString& path);
bool hasGroupRead(const FXString& path);
bool hasGroupWrite(const FXString& path);
bool hasGroupExecute(const FXString& path);
bool hasGroupAll(const FXString& path);
bool hasOtherRead(const FXString& path);
bool hasOtherWrite(const FXString& path);
bool hasOtherExecute(const FXString& path);
bool hasOtherAll(const FXString& path);
bool hasSetUserId(const FXString& path);
bool hasSetGroupId(const FXString& path);
bool hasSticky(const FXString& path);

// The whole mode word; the size in bytes.
uint32_t fileMode(const FXString& path);
uint64_t fileSize(const FXString& path);
// The modification, access and status-change times in seconds; the later of the modification
// and status-change times.
int64_t modifiedTime(const FXString& path);
int64_t accessedTime(const FXString& path);
int64_t changedTime(const FXString& path);
int64_t latestTime(const FXString& path);
// True when stat succeeds; the record is filled then.
bool statInfo(const FXString& path, struct stat& info);
// The name of the file's owner or group (the number in decimal when the system has no name);
// empty when stat fails.
FXString ownerName(const FXString& path);
FXString groupName(const FXString& path);
// The two names are one file: equal texts, or both exist (C lstat, links not followed) on the
// same device with the same inode number.
bool sameFile(const FXString& a, const FXString& b);

// The file name matches the pattern under the flags (fxmatchWildcard).
bool patternMatch(const FXString& pattern, const FXString& name, uint32_t flags);

// The present time in seconds (C time).
int64_t currentTime();
// The time as local time, formatted with the C library's wide strftime into at most 1024
// characters (empty when it does not fit); the second form with "%m/%d/%Y %H:%M:%S".
FXString formatTime(const FXString& format, int64_t time);
FXString formatTime(int64_t time);

}  // namespace FXFileOps
