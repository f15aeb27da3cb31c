// The file version of a Windows executable (a PE image), read from the fixed block of its version
// resource. Detection reads the kernel's to tell the Windows NT releases apart.
#pragma once

#include <cstddef>
#include <cstdint>

class rio_dir;

namespace oss {

// Opens path in dir (a relative path whose directories the folder resolves) and reads the
// version; false for a missing or unreadable file or one that is not a PE image with a version
// resource. Every offset the file gives is checked against the part of the file it must lie in.
[[nodiscard]] bool pe_file_version(rio_dir* dir, const char16_t* path, uint32_t& major,
                                   uint32_t& minor);

// The same on bytes in memory: the fuzz target's entry and the reader the test uses for
// damaged images.
[[nodiscard]] bool pe_bytes_version(const uint8_t* data, size_t size, uint32_t& major,
                                    uint32_t& minor);

}  // namespace oss
