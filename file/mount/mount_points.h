// The temporary mount points of kernel mounts below the path root, and the POSIX directories
// served below them.
#pragma once

#include <string>

#include "common/ustring.h"

class rio_dir;

namespace MountPoints {

// A new directory from a template ending in "XXXXXX" ("/mnt/volume_XXXXXX"), made below the path
// root; its boot-medium path, or empty when it could not be made.
[[nodiscard]] std::string Make(const char* templateText);
// Removes the directory of a boot-medium path (errors are ignored: it may be gone already).
void Remove(const std::string& bootPath);
// The POSIX directory of the mount point followed by a drive path ("/" or "/Data/Sub"), opened
// through the process's current POSIX directory; null when it cannot be opened.
[[nodiscard]] rio_dir* DirectoryBelow(const std::string& bootPath, const UString& path);

}  // namespace MountPoints
