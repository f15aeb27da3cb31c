/*
 * Answers questions about files from stat, which follows symbolic links, so a link counts as what
 * it points to. The tests of names refuse an empty one before the system is asked. Mode texts are
 * worked out from the bits alone, while owner and group names go through DatabaseName, which
 * serves both databases.
 */
#include "toolkit/files/fx_file_info.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "toolkit/files/fx_file_ops.h"
#include "toolkit/files/fx_user_database.h"

bool fxexists(const FXString& path) {
    struct stat info;
    return !path.empty() && FXFileOps::stat(path, &info) == 0;
}

bool fxisdirectory(const FXString& path) {
    struct stat info;
    return !path.empty() && FXFileOps::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool fxisfile(const FXString& path) {
    struct stat info;
    return !path.empty() && FXFileOps::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool fxidentical(const FXString& a, const FXString& b) {
    struct stat first;
    struct stat second;
    return !a.empty() && !b.empty() && FXFileOps::stat(a, &first) == 0 &&
           FXFileOps::stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

FXString fxuniquename(const FXString& base) {
    for (int32_t n = 1; n < INT32_MAX; ++n) {
        FXString number;
        number.format(L"%d", n);
        const FXString candidate = base + u".~" + number + u'~';
        if (!fxexists(candidate)) {
            return candidate;
        }
    }
    return FXString();
}

FXString fxpermissions(uint32_t mode) {
    struct Kind {
        uint32_t type;
        char16_t letter;
    };
    static const Kind kKinds[] = {
        {S_IFLNK, u'l'}, {S_IFREG, u'-'}, {S_IFIFO, u'p'},  {S_IFCHR, u'c'},
        {S_IFDIR, u'd'}, {S_IFBLK, u'b'}, {S_IFSOCK, u's'},
    };
    char16_t text[10];
    text[0] = u'?';
    for (const Kind& kind : kKinds) {
        // The kind is one number in the S_IFMT field and not a set of flags, so the whole field is
        // compared. A mode without a kind, such as 0755, keeps the "?".
        if ((mode & S_IFMT) == kind.type) {
            text[0] = kind.letter;
        }
    }
    static const char16_t kLetters[] = u"rwxrwxrwx";
    for (int i = 0; i < 9; ++i) {
        // The mask runs from the owner's read, 0400, down to the others' execute, 0001: 0640 gives
        // "rw-r-----".
        text[1 + i] = (mode & (0400u >> i)) != 0 ? kLetters[i] : u'-';
    }
    // These letters come after the loop because they overwrite its execute places: 04644 goes from
    // "rw-r--r--" to "rwsr--r--".
    if ((mode & S_ISUID) != 0) {
        text[3] = u's';
    }
    if ((mode & S_ISGID) != 0) {
        text[6] = u's';
    }
    if ((mode & S_ISVTX) != 0) {
        text[9] = u't';
    }
    // The length is given because text has no closing NUL.
    return FXString(text, 10);
}

namespace {

FXString Decimal(uint32_t number) {
    FXString text;
    text.format(L"%u", number);
    return text;
}

// The record's name from the system's database; the number in decimal when there is none.
template <class Record, class Id, class Lookup>
FXString DatabaseName(Id id, int sizeName, char* Record::*name, Lookup lookup) {
    Record record;
    std::vector<char> buffer;
    if (!fxfindrecord(id, sizeName, lookup, record, buffer)) {
        return Decimal(id);
    }
    // The name points into buffer, so the string has to be made before this function returns.
    return FXString(record.*name, nullptr);
}

}  // namespace

FXString fxownername(uint32_t uid) {
    return DatabaseName<passwd>(static_cast<uid_t>(uid), _SC_GETPW_R_SIZE_MAX, &passwd::pw_name,
                                getpwuid_r);
}

FXString fxgroupname(uint32_t gid) {
    return DatabaseName<group>(static_cast<gid_t>(gid), _SC_GETGR_R_SIZE_MAX, &group::gr_name,
                               getgrgid_r);
}

int32_t fxmkdir(const FXString& path, uint32_t mode) {
    return FXFileOps::mkdir(path, static_cast<mode_t>(mode));
}
