// The path root: every absolute path of the boot medium ("/proc/partitions", "/dev/sda",
// "/etc/hosts", "/bin/qsamba", ...) is resolved here against a root directory, "/" by default or
// the directory named by the environment variable CORVALEN_ROOT. Tests and demo runs point it at
// a sandbox so that nothing reaches the disks or files of the machine they run on.
#pragma once

#include <string>
#include <string_view>

namespace Platform {

// The root directory in force: CORVALEN_ROOT when set and not empty, otherwise "/".
// Read once per call, so a test may change the variable between calls.
std::string RootDirectory();

// Resolves an absolute boot-medium path against the root. A relative path is returned unchanged.
// With the default root the path comes back as it is.
std::string ResolvePath(std::string_view absolutePath);

}  // namespace Platform
