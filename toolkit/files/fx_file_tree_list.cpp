// Directory listings and free names.
#include <sys/stat.h>

#include <utility>

#include "toolkit/files/fx_file_ops.h"
#include "toolkit/files/fx_file_paths.h"
#include "toolkit/files/fx_file_tree.h"
#include "toolkit/text/fx_wildcard.h"

namespace FXFileOps {
namespace {

constexpr int32_t kFirstRoom = 256;
constexpr int32_t kUniqueNumbers = 1000;

// Nothing is at the path, not even a symbolic link.
bool IsFree(const FXString& path) {
    struct stat info;
    return lstat(path, &info) != 0;
}

}  // namespace

// The caller owns the array and frees it with delete[]. It is set even when nothing matched and
// the count is 0; a directory that cannot be opened leaves it null. An empty path yields the
// single entry "/" without opening anything.
int32_t listDirectory(FXString*& list, const FXString& directory, const FXString& pattern,
                      uint32_t flags) {
    list = nullptr;
    if (directory.empty()) {
        list = new FXString[1];
        list[0] = FXString(u"/");
        return 1;
    }
    DIR* stream = FXFileOps::opendir(directory);
    if (stream == nullptr) {
        return 0;
    }
    int32_t room = kFirstRoom;
    int32_t count = 0;
    list = new FXString[room];
    while (const FXDirEntry* entry = FXFileOps::readdir(stream)) {
        const FXString name(entry->name);
        if (!fxmatchWildcard(pattern, name, flags)) {
            continue;
        }
        // The array is full: the 257th match moves the 256 names held into room for 512, and so on
        // by doubling. Names that fail the pattern take no room.
        if (count == room) {
            auto* larger = new FXString[2 * room];
            for (int32_t i = 0; i < count; ++i) {
                larger[i] = list[i];
            }
            delete[] list;
            list = larger;
            room *= 2;
        }
        list[count++] = name;
    }
    ::closedir(stream);
    return count;
}

FXString uniqueName(const FXString& path) {
    if (IsFree(path)) {
        return path;
    }
    const FXString extension = extensionPart(path);
    const FXString dotted = extension.empty() ? FXString() : u'.' + extension;
    const FXString stem = withoutExtension(path);
    // The number goes before the extension and counts from 0: a taken "a.txt" gives "a0.txt", then
    // "a1.txt". Once 999 is taken too, the result is an empty string, which callers must check
    // for.
    for (int32_t n = 0; n < kUniqueNumbers; ++n) {
        FXString number;
        number.format(L"%d", n);
        const FXString candidate = stem + number + dotted;
        if (IsFree(candidate)) {
            return candidate;
        }
    }
    return FXString();
}

}  // namespace FXFileOps
