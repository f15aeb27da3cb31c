/*
 * Builds, splits and converts path text without touching a volume. Joining and conversion both
 * yield the slash form that split_internal_path takes apart at its last separator.
 */
#include "file/driver_path.h"

#include <algorithm>

#include "common/file/file_object.h"

namespace {

constexpr uint64_t kDriveTag = 0x4653440900000001ull;

}  // namespace

UString join_posix_path(const UString& path, std::u16string_view name) {
    // The root becomes empty text because each component brings its own slash; keeping it would
    // turn "/" and "a" into "//a".
    UString result = (!name.empty() && name.front() == u'/') || path == u"/" ? UString() : path;
    size_t position = 0;
    while (position < name.size()) {
        size_t end = name.find(u'/', position);
        if (end == std::u16string_view::npos) {
            end = name.size();
        }
        const std::u16string_view component = name.substr(position, end - position);
        position = end + 1;
        if (component.empty() || component == u".") {
            continue;
        }
        if (component == u"..") {
            // "/a/b" becomes "/a" and "/a" becomes empty, which the return turns into the root.
            const size_t slash = result.rfind(u'/');
            result.resize(slash == UString::npos ? 0 : slash);
            continue;
        }
        result.push_back(u'/');
        result.append(component);
    }
    return result.empty() ? UString(u"/") : result;
}

bool is_single_name(std::u16string_view name) {
    return !name.empty() && name.find(u'/') == std::u16string_view::npos && name != u"." &&
           name != u"..";
}

SplitPath split_internal_path(const UString& path) {
    const size_t slash = path.rfind(u'/');
    if (slash == UString::npos) {
        return {UString(u"/"), path};
    }
    return {slash == 0 ? UString(u"/") : path.substr(0, slash), path.substr(slash + 1)};
}

UString windows_to_internal(const UString& path) {
    if (path.empty() || path[0] != u'C') {
        throw Common::Error(kDriveTag, file_error::open);
    }
    if (path.size() <= 3) {
        return u"/";
    }
    // Drops the drive, the colon and the final backslash: "C:\a\b\" has 7 characters, so 4 are
    // kept, giving "/a/b". Without that final backslash the last name would lose a character.
    UString internal = path.substr(2, path.size() - 3);
    std::replace(internal.begin(), internal.end(), u'\\', u'/');
    return internal;
}
