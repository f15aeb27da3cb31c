/*
 * Splits, cleans up and resolves paths as text; parts are not checked for being symbolic links.
 * absolutePath depends on its order of steps: it expands first, since "~" or a variable may itself
 * supply the leading "/", then tests for an absolute path, then normalises. searchPathList builds
 * on absolutePath and is the one function here that asks whether a path exists. relativePath works
 * on both texts as they are given, without expanding or normalising them.
 */
#include "toolkit/files/fx_file_paths.h"

#include <unicode/uchar.h>

#include <vector>

#include "toolkit/files/fx_file_env.h"
#include "toolkit/files/fx_file_query.h"
#include "toolkit/files/fx_path_parts.h"

namespace FXFileOps {
namespace {

// Where the name part begins: after the last "/".
int32_t NameStart(const FXString& path) {
    // Without a "/" rfind gives -1, so the name starts at 0 and is the whole path.
    return path.rfind(u'/') + 1;
}

// The position of the "." that starts the extension, or -1: the last "." of the name part,
// unless it is the name's first unit.
int32_t ExtensionDot(const FXString& path) {
    const int32_t start = NameStart(path);
    const int32_t dot = path.rfind(u'.');
    // In "/x.d/file" the dot is at 2 and the name at 5, so the dot belongs to a directory. In
    // "/x/.profile" both are at 3, so the dot begins the name.
    return dot > start ? dot : -1;
}

bool IsNameUnit(char16_t unit) {
    // The limit of 128 is needed because u_isalnum also accepts letters beyond ASCII, which must
    // end a variable name.
    return unit == u'_' || (unit < 128 && u_isalnum(unit));
}

}  // namespace

FXString directoryPart(const FXString& path) {
    const int32_t slash = path.rfind(u'/');
    if (slash < 0) {
        return FXString();
    }
    // For a "/" at position 0, left(0) would lose the root.
    return slash == 0 ? FXString(u"/") : path.left(slash);
}

FXString namePart(const FXString& path) {
    const int32_t start = NameStart(path);
    return path.mid(start, path.length() - start);
}

FXString titlePart(const FXString& path) {
    const int32_t start = NameStart(path);
    const int32_t dot = ExtensionDot(path);
    // For "/x/a.tar.gz" the name starts at 3 and the last dot is at 8, so 5 units are taken:
    // "a.tar".
    return path.mid(start, (dot < 0 ? path.length() : dot) - start);
}

FXString extensionPart(const FXString& path) {
    const int32_t dot = ExtensionDot(path);
    return dot < 0 ? FXString() : path.mid(dot + 1, path.length() - dot - 1);
}

FXString withoutExtension(const FXString& path) {
    const int32_t dot = ExtensionDot(path);
    return dot < 0 ? path : path.left(dot);
}

FXString drivePart(const FXString&) {
    return FXString();
}

FXString normalize(const FXString& path) {
    if (path.empty()) {
        return FXString();
    }
    const bool absolute = path[0] == u'/';
    std::vector<FXString> parts;
    size_t kept = 0;  // leading ".." parts of a relative path
    bool trailing = false;
    // Each round moves past one "/", so a run of them yields empty parts, and an absolute path
    // yields an empty first part.
    for (int32_t at = 0; at < path.length();) {
        int32_t end = path.find(u'/', at);
        if (end < 0) {
            end = path.length();
        }
        const FXString part = path.mid(at, end - at);
        at = end + 1;
        // A part is followed by "/" when more text follows it; a last "." or ".." leaves the
        // "/" of the part before it.
        trailing = end < path.length();
        if (foldPathPart(parts, kept, absolute, part)) {
            trailing = true;
        }
    }
    FXString result = joinPathParts(absolute ? FXString(u"/") : FXString(), parts);
    // With no parts left nothing is added: the root would become "//", and a relative path that
    // cancels out would become the root.
    if (trailing && !parts.empty()) {
        result += u'/';
    }
    return result;
}

FXString parentPath(const FXString& path) {
    int32_t end = path.length();
    // Stopping at 1 keeps the "/" of the root itself.
    while (end > 1 && path[end - 1] == u'/') {
        --end;
    }
    int32_t slash = path.rfind(u'/', 0, end);
    if (slash < 0) {
        return FXString();
    }
    // Steps back over a run: in "a//b" the last "/" is at 2, the cut moves to 1 and the result is
    // "a", where directoryPart gives "a/".
    while (slash > 0 && path[slash - 1] == u'/') {
        --slash;
    }
    return slash == 0 ? FXString(u"/") : path.left(slash);
}

bool isAbsolutePath(const FXString& path) {
    return !path.empty() && path[0] == u'/';
}

bool isRootPath(const FXString& path) {
    return path.length() == 1 && path[0] == u'/';
}

FXString expandPath(const FXString& path) {
    FXString result;
    int32_t at = 0;
    const int32_t length = path.length();
    if (length > 0 && path[0] == u'~') {
        int32_t end = path.find(u'/', 1);
        if (end < 0) {
            end = length;
        }
        // For "~root/x" end is 5 and the user name is "root"; for "~/x" it is empty. The loop
        // below then copies from the "/" on.
        result = userHome(path.mid(1, end - 1));
        at = end;
    }
    while (at < length) {
        const char16_t unit = path[at];
        if (unit != u'$') {
            result += unit;
            ++at;
            continue;
        }
        ++at;
        char16_t closing = 0;
        if (at < length && (path[at] == u'{' || path[at] == u'(')) {
            closing = path[at] == u'{' ? u'}' : u')';
            ++at;
        }
        const int32_t start = at;
        while (at < length && IsNameUnit(path[at])) {
            ++at;
        }
        // Inserted values are not scanned again, so a "$" inside one stays as it is. A "$" with no
        // name after it looks up the empty name.
        result += environmentValue(path.mid(start, at - start));
        // A missing closing bracket is accepted, and one of the other kind stays in the text: the
        // name has ended either way.
        if (closing != 0 && at < length && path[at] == closing) {
            ++at;
        }
    }
    return result;
}

FXString absolutePath(const FXString& path) {
    const FXString expanded = expandPath(path);
    if (isAbsolutePath(expanded)) {
        return normalize(expanded);
    }
    // An empty path leaves the "/" added here at the end, and normalize keeps it.
    return normalize(currentDirectory() + u'/' + expanded);
}

FXString absolutePath(const FXString& base, const FXString& path) {
    if (path.empty()) {
        return FXString();
    }
    const FXString expanded = expandPath(path);
    if (isAbsolutePath(expanded)) {
        return normalize(expanded);
    }
    // The base goes through the one-argument form, so it may hold "~" or variables, be relative or
    // be empty.
    return normalize(absolutePath(base) + u'/' + expanded);
}

FXString relativePath(const FXString& base, const FXString& path) {
    if (path.empty()) {
        return FXString();
    }
    const int32_t baseLength = base.length();
    const int32_t pathLength = path.length();
    int32_t common = 0;
    while (common < baseLength && common < pathLength && base[common] == path[common]) {
        ++common;
    }
    // Cut where both texts end a part; within a part that only begins alike ("/a/b" and
    // "/a/bc"), go back to the last "/" before it.
    int32_t cut = common;
    const bool baseEnds = common == baseLength || base[common] == u'/';
    const bool pathEnds = common == pathLength || path[common] == u'/';
    if (!baseEnds || !pathEnds) {
        cut = common > 0 ? path.rfind(u'/', 0, common) : -1;
        if (cut < 0) {
            cut = 0;
        }
    }
    FXString result;
    int32_t parts = 0;
    // Each part of the base after the cut adds one "..". From "/a/b" to "/a/bc" the texts agree
    // for 4 units, but the cut goes back to 2: the base has "b" left, and "bc" is appended to
    // "..".
    for (int32_t at = cut; at < baseLength;) {
        while (at < baseLength && base[at] == u'/') {
            ++at;
        }
        // A trailing "/" of the base is not a part, so "/a/b/" to "/a/b" gives ".".
        if (at == baseLength) {
            break;
        }
        while (at < baseLength && base[at] != u'/') {
            ++at;
        }
        result += parts++ == 0 ? u".." : u"/..";
    }
    int32_t rest = cut;
    while (rest < pathLength && path[rest] == u'/') {
        ++rest;
    }
    if (rest < pathLength) {
        if (parts > 0) {
            result += u'/';
        }
        result += path.mid(rest, pathLength - rest);
    }
    return result.empty() ? FXString(u".") : result;
}

FXString relativePath(const FXString& path) {
    return relativePath(currentDirectory(), path);
}

FXString searchPathList(const FXString& pathList, const FXString& file) {
    // Expanding comes before the test for an absolute name, so "~/x" is checked directly and not
    // searched for in the list.
    const FXString name = normalize(expandPath(file));
    if (isAbsolutePath(name)) {
        return pathExists(name) ? name : FXString();
    }
    for (int32_t at = 0; at < pathList.length();) {
        int32_t end = pathList.find(u':', at);
        if (end < 0) {
            end = pathList.length();
        }
        if (end == at) {
            break;
        }
        const FXString candidate = absolutePath(pathList.mid(at, end - at), name);
        if (pathExists(candidate)) {
            return candidate;
        }
        at = end + 1;
    }
    return FXString();
}

}  // namespace FXFileOps
