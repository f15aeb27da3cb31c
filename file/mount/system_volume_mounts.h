// The system's own mounts of a volume: mounts that the kernel made of the partition device that
// covers the volume's byte range on its disk, whoever asked for them (the desktop, fstab, a
// user's mount). The program's temporary mounts are found the same way while they exist.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SystemVolumeMounts {

// The mount points (boot-medium paths) of the mounts whose device is a partition of the disk
// node `diskPath` starting at `startBytes` and `bytes` long, in the order the kernel lists them.
// Mounts that lie outside the path root are not reachable by the program and are left out.
[[nodiscard]] std::vector<std::string> Of(const std::string& diskPath, uint64_t startBytes,
                                          uint64_t bytes);

// One line of /proc/self/mountinfo: the device ("major:minor") and the mount point, its octal
// escapes decoded; false for a line of another shape.
[[nodiscard]] bool ParseLine(const std::string& line, std::string& device, std::string& point);

}  // namespace SystemVolumeMounts
