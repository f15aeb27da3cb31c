/*
 * Answers questions about a path with a fresh system call each time, and turns times into text.
 * Mode, kind, size, times and owners come through Status, and Kind, ModeHas and Field reduce its
 * record to one answer; isSymbolicLink and sameFile use lstat instead. Nothing is kept between
 * calls, so two questions about one path can meet different files, while statInfo gives several
 * attributes from one record.
 */
#include "toolkit/files/fx_file_query.h"

#include <unistd.h>

#include <ctime>
#include <cwchar>

#include "toolkit/core/fx_native_string.h"
#include "toolkit/files/fx_file_info.h"
#include "toolkit/files/fx_file_ops.h"
#include "toolkit/text/fx_wildcard.h"

namespace FXFileOps {
namespace {

// Counts the terminating null too, so the longest text that wcsftime can deliver here has 1023
// characters.
constexpr size_t kTimeText = 1024;

// The record is filled only on true, so callers test the result before they read info.
bool Status(const FXString& path, struct stat& info) {
    return !path.empty() && stat(path, &info) == 0;
}

// The mode has all of the bits (the file's mode is 0 when stat fails).
bool ModeHas(const FXString& path, uint32_t bits) {
    struct stat info;
    // Comparing with bits rather than with 0 demands the whole set: mode 0500 against 0700 leaves
    // 0500, which is false.
    return Status(path, info) && (static_cast<uint32_t>(info.st_mode) & bits) == bits;
}

// The field of the path's stat record; 0 when stat fails.
template <class Read>
int64_t Field(const FXString& path, Read read) {
    struct stat info;
    // A 0 can also be genuine, as for an empty file's size; pathExists or statInfo tells failure
    // apart.
    return Status(path, info) ? static_cast<int64_t>(read(info)) : 0;
}

// The type is one number inside S_IFMT, not a set of flags, hence the test for equality: on Linux
// a block device (060000) contains the directory bit (040000).
bool Kind(const FXString& path, uint32_t kind) {
    struct stat info;
    return Status(path, info) && (static_cast<uint32_t>(info.st_mode) & S_IFMT) == kind;
}

// access judges by the real user and group ids, and may let root read a file whose mode bits
// refuse it.
bool Access(const FXString& path, int how) {
    return !path.empty() && access(path, how) == 0;
}

}  // namespace

bool pathExists(const FXString& path) {
    struct stat info;
    return Status(path, info);
}

bool isRegularFile(const FXString& path) {
    return Kind(path, S_IFREG);
}

bool isDirectoryPath(const FXString& path) {
    return Kind(path, S_IFDIR);
}

bool isSymbolicLink(const FXString& path) {
    struct stat info;
    return !path.empty() && lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

bool canRead(const FXString& path) {
    return Access(path, R_OK);
}

bool canWrite(const FXString& path) {
    return Access(path, W_OK);
}

bool canExecute(const FXString& path) {
    return Access(path, X_OK);
}

bool hasOwnerRead(const FXString& path) {
    return ModeHas(path, 0400);
}
bool hasOwnerWrite(const FXString& path) {
    return ModeHas(path, 0200);
}
bool hasOwnerExecute(const FXString& path) {
    return ModeHas(path, 0100);
}
bool hasOwnerAll(const FXString& path) {
    return ModeHas(path, 0700);
}
bool hasGroupRead(const FXString& path) {
    return ModeHas(path, 040);
}
bool hasGroupWrite(const FXString& path) {
    return ModeHas(path, 020);
}
bool hasGroupExecute(const FXString& path) {
    return ModeHas(path, 010);
}
bool hasGroupAll(const FXString& path) {
    return ModeHas(path, 070);
}
bool hasOtherRead(const FXString& path) {
    return ModeHas(path, 04);
}
bool hasOtherWrite(const FXString& path) {
    return ModeHas(path, 02);
}
bool hasOtherExecute(const FXString& path) {
    return ModeHas(path, 01);
}
bool hasOtherAll(const FXString& path) {
    return ModeHas(path, 07);
}
bool hasSetUserId(const FXString& path) {
    return ModeHas(path, 04000);
}
bool hasSetGroupId(const FXString& path) {
    return ModeHas(path, 02000);
}
bool hasSticky(const FXString& path) {
    return ModeHas(path, 01000);
}

// The type bits are included: a regular file with permissions 0644 gives 0100644.
uint32_t fileMode(const FXString& path) {
    return static_cast<uint32_t>(Field(path, [](const struct stat& info) { return info.st_mode; }));
}

uint64_t fileSize(const FXString& path) {
    return static_cast<uint64_t>(Field(path, [](const struct stat& info) { return info.st_size; }));
}

int64_t modifiedTime(const FXString& path) {
    return Field(path, [](const struct stat& info) { return info.st_mtime; });
}

int64_t accessedTime(const FXString& path) {
    return Field(path, [](const struct stat& info) { return info.st_atime; });
}

int64_t changedTime(const FXString& path) {
    return Field(path, [](const struct stat& info) { return info.st_ctime; });
}

int64_t latestTime(const FXString& path) {
    return Field(path, [](const struct stat& info) {
        // A chmod advances the status-change time alone, while a modification time set by hand can
        // lie ahead of it, so either may be later.
        return info.st_mtime > info.st_ctime ? info.st_mtime : info.st_ctime;
    });
}

bool statInfo(const FXString& path, struct stat& info) {
    return Status(path, info);
}

FXString ownerName(const FXString& path) {
    struct stat info;
    return Status(path, info) ? fxownername(info.st_uid) : FXString();
}

FXString groupName(const FXString& path) {
    struct stat info;
    return Status(path, info) ? fxgroupname(info.st_gid) : FXString();
}

bool sameFile(const FXString& a, const FXString& b) {
    // Equal texts are settled without a system call, so a missing path is the same file as itself.
    if (a == b) {
        return true;
    }
    struct stat first;
    struct stat second;
    return !a.empty() && !b.empty() && lstat(a, &first) == 0 && lstat(b, &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool patternMatch(const FXString& pattern, const FXString& name, uint32_t flags) {
    return fxmatchWildcard(pattern, name, flags);
}

int64_t currentTime() {
    return static_cast<int64_t>(std::time(nullptr));
}

FXString formatTime(const FXString& format, int64_t time) {
    const FXNativeWideString wideFormat(format);
    if (wideFormat.text() == nullptr) {
        return FXString();
    }
    // The time zone is read again on every call, as localtime does.
    tzset();
    const time_t seconds = static_cast<time_t>(time);
    struct tm local;
    if (localtime_r(&seconds, &local) == nullptr) {
        return FXString();
    }
    wchar_t text[kTimeText];
    const size_t count = std::wcsftime(text, kTimeText, wideFormat.text(), &local);
    // A count of 0 means too long a text or an empty one; the buffer's contents are then
    // unspecified and must not be read.
    if (count == 0) {
        return FXString();
    }
    return FXString(text);
}

FXString formatTime(int64_t time) {
    return formatTime(FXString(u"%m/%d/%Y %H:%M:%S"), time);
}

}  // namespace FXFileOps
