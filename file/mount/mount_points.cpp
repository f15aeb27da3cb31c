#include "file/mount/mount_points.h"

#include <unistd.h>

#include <cstdlib>

#include "common/file/posix_dir.h"
#include "common/file/process_paths.h"
#include "common/text/utf.h"
#include "platform/path_root.h"

namespace MountPoints {

std::string Make(const char* templateText) {
    const std::string boot = templateText;
    std::string resolved = Platform::ResolvePath(boot);
    if (::mkdtemp(resolved.data()) == nullptr)
        return {};
    // The template's X's are the last characters of both paths.
    return boot.substr(0, boot.size() - 6) + resolved.substr(resolved.size() - 6);
}

void Remove(const std::string& bootPath) {
    if (!bootPath.empty())
        // Best-effort cleanup: a directory still in use stays behind, harmlessly.
        (void)::rmdir(Platform::ResolvePath(bootPath).c_str());
}

rio_dir* DirectoryBelow(const std::string& bootPath, const UString& path) {
    std::string tail;
    utf16_to_utf8(tail, path);
    if (tail.empty() || tail.front() != '/')
        tail.insert(tail.begin(), '/');
    const std::string full = Platform::ResolvePath(bootPath) + (tail == "/" ? "" : tail);
    UString wide;
    if (!utf8_to_utf16(wide, full.data(), full.size()))
        return nullptr;
    return current_posix_dir()->open_dir(wide.c_str());
}

}  // namespace MountPoints
