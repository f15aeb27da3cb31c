#include "toolkit/files/fx_path.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "toolkit/core/fx_error.h"
#include "toolkit/core/fx_heap.h"
#include "toolkit/files/fx_file_info.h"
#include "toolkit/files/fx_file_ops.h"
#include "toolkit/files/fx_path_parts.h"

namespace {

// The length of a drive prefix at the start ("c:"), or 0.
int32_t DriveLength(const FXString& path) {
    if (path.length() >= 2 && path[1] == u':' && path[0] < 128 && u_isalpha(path[0])) {
        return 2;
    }
    return 0;
}

}  // namespace

FXString fxgetcurrentdir() {
    char16_t* units = FXFileOps::getcwd(nullptr, 0);
    if (units == nullptr) {
        fxerror("fxgetcurrentdir: failed.\n");
    }
    FXString directory(units);
    void* block = units;
    fxfree(&block);
    return directory;
}

FXString fxgethomedir() {
    static const FXString home = [] {
        const char* value = std::getenv("HOME");
        return value == nullptr ? FXString() : FXString(value, nullptr);
    }();
    return home;
}

FXString fxexpandpath(const FXString& path) {
    if (path[0] == u'~' && (path.length() == 1 || path[1] == u'/')) {
        return fxgethomedir() + path.mid(1, path.length() - 1);
    }
    return path;
}

bool fxisabsolutepath(const FXString& path) {
    return path[DriveLength(path)] == u'/';
}

FXString fxsimplifypath(const FXString& path) {
    const int32_t drive = DriveLength(path);
    const bool absolute = fxisabsolutepath(path);
    std::vector<FXString> parts;
    size_t kept = 0;  // leading ".." parts of a relative path
    for (int32_t at = drive; at <= path.length();) {
        int32_t end = path.find(u'/', at);
        if (end < 0) {
            end = path.length();
        }
        const FXString part = path.mid(at, end - at);
        at = end + 1;
        FXFileOps::foldPathPart(parts, kept, absolute, part);
    }
    FXString prefix = path.left(drive);
    if (absolute) {
        prefix += u'/';
    }
    return FXFileOps::joinPathParts(prefix, parts);
}

FXString fxabsolutepath(const FXString& base, const FXString& file) {
    const FXString expanded = fxexpandpath(file);
    if (fxisabsolutepath(expanded)) {
        return fxsimplifypath(expanded);
    }
    const FXString from = base.empty() ? fxgetcurrentdir() : base;
    return fxsimplifypath(from + u'/' + expanded);
}

FXString fxsearchpath(const FXString& pathlist, const FXString& file) {
    const FXString expanded = fxexpandpath(file);
    if (fxisabsolutepath(expanded)) {
        return fxexists(expanded) ? fxsimplifypath(expanded) : FXString();
    }
    if (pathlist.empty()) {
        return FXString();
    }
    for (int32_t at = 0; at <= pathlist.length();) {
        int32_t end = pathlist.find(u':', at);
        if (end < 0) {
            end = pathlist.length();
        }
        const FXString directory = fxabsolutepath(FXString(), pathlist.mid(at, end - at));
        at = end + 1;
        const FXString candidate = fxabsolutepath(directory, expanded);
        if (fxexists(candidate)) {
            return candidate;
        }
    }
    return FXString();
}

FXString fxfilename(const FXString& path) {
    const int32_t start = std::max(path.rfind(u'/') + 1, DriveLength(path));
    return path.mid(start, path.length() - start);
}

FXString fxfiletitle(const FXString& path) {
    const FXString name = fxfilename(path);
    const int32_t dot = name.rfind(u'.');
    return dot < 0 ? name : name.left(dot);
}

FXString fxfileextension(const FXString& path) {
    const FXString name = fxfilename(path);
    const int32_t dot = name.rfind(u'.');
    return dot < 0 ? FXString() : name.mid(dot + 1, name.length() - dot - 1);
}

FXString fxfiledirectory(const FXString& path) {
    const int32_t drive = DriveLength(path);
    const int32_t top = drive + 1;  // a top directory ends here: "/" or "c:/"
    int32_t end = path.length();
    while (end > top && path[end - 1] == u'/') {
        --end;
    }
    int32_t slash = end - 1;
    while (slash >= drive && path[slash] != u'/') {
        --slash;
    }
    if (slash < drive) {
        return path;
    }
    while (slash > drive && path[slash - 1] == u'/') {
        --slash;
    }
    return path.left(slash < top ? top : slash);
}

FXString fxfiledirpart(const FXString& path) {
    if (fxisdirectory(path)) {
        return path;
    }
    const int32_t slash = path.rfind(u'/');
    if (slash >= 0) {
        return path.left(slash + 1);
    }
    return fxgetcurrentdir();
}

bool fxistopdir(const FXString& path) {
    const int32_t drive = DriveLength(path);
    return path.length() == drive + 1 && path[drive] == u'/';
}
