// Which boot loader a boot sector starts, from the loader file names in its code area, and the
// version character of a Windows NT loader file.
#pragma once

#include <cstdint>
#include <span>

#include "common/ustring.h"

class rio_dir;

namespace oss {

// The loader codes.
inline constexpr int kLoaderMsDos = 0;  // IO.SYS and MSDOS.SYS (MS-DOS, Windows 9x)
inline constexpr int kLoaderPtsBio = 1;
inline constexpr int kLoaderPtsDos = 2;
inline constexpr int kLoaderKernelSys = 3;
inline constexpr int kLoaderLdr = 4;  // $LDR$
inline constexpr int kLoaderNtldr = 5;
inline constexpr int kLoaderBootmgr = 6;
inline constexpr int kLoaderIbmBio = 7;
inline constexpr int kLoaderOs2Boot = 8;
inline constexpr int kLoaderF11 = 9;
inline constexpr int kLoaderOtherFat = 10;
inline constexpr int kLoaderOther = 11;
inline constexpr int kLoaderTorvlan = 12;  // also: nothing recognisable on NTFS

// The boot sector is the sector's bytes; a shorter span is searched as far as it reaches.
[[nodiscard]] int fat_loader_code(std::span<const uint8_t> bootSector);
[[nodiscard]] int fat32_loader_code(std::span<const uint8_t> bootSector);
[[nodiscard]] int ntfs_loader_code(std::span<const uint8_t> bootSector);
[[nodiscard]] int other_loader_code(std::span<const uint8_t> bootSector);

// The byte after "OS Loader V" (any case) in the file "ntldr" of a root directory; 0 when the
// file is missing, empty, unreadable or lacks the text.
[[nodiscard]] char ntldr_version(rio_dir* root);

// The major and minor file version of systemDir + "\\system32\\ntoskrnl.exe" below dir; false
// when the kernel cannot be read or carries no version.
[[nodiscard]] bool ntoskrnl_version(rio_dir* dir, const UString& systemDir, uint32_t& major,
                                    uint32_t& minor);

}  // namespace oss
