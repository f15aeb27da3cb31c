// Driver-internal paths: "/" for the root, else "/" followed by components joined with "/",
// without a trailing "/". The POSIX-syntax references use them directly; the drive-letter ones
// convert their paths to this form before they resolve.
#pragma once

#include <string_view>

#include "common/ustring.h"

// Joins a name to a path: a name starting with "/" restarts from the root, empty components and
// "." are skipped, ".." removes the last component (the root stays "/").
[[nodiscard]] UString join_posix_path(const UString& path, std::u16string_view name);

// A name of one component: not empty, without "/", neither "." nor "..".
[[nodiscard]] bool is_single_name(std::u16string_view name);

// The parent's path and the last component; the root gives "/" and an empty leaf.
struct SplitPath {
    UString parent;
    UString leaf;
};
[[nodiscard]] SplitPath split_internal_path(const UString& path);

// The internal form of a drive-letter path in normal form ("C:\" or "C:\a\b\"). The drive must be
// "C" (raises file_error::open, otherwise and for an empty path).
[[nodiscard]] UString windows_to_internal(const UString& path);
