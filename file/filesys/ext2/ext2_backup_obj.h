// Two probes the drive handlers use on a medium before the file-system drivers are tried: the
// partition entry of a boot-record sector to look at, and whether an optical drive can write.
#pragma once

#include <cstdint>
#include <string_view>

#include "file/driver_backup.h"
#include "file/filesys/ext2/ext2_inode_ref.h"

// One of the four 16-byte entries of the boot-record sector in `sector` (at least 512 bytes):
// the first in table order whose type is not 0, whose sector count is not 0, and which is an
// extended-partition entry (0x05, 0x0F) exactly when wantExtended is 1. Null without the
// 0xAA55 signature or when no entry qualifies. The result points into the caller's buffer.
[[nodiscard]] const uint8_t* FindMbrPrimaryEntry(const uint8_t* sector, uint8_t wantExtended);

// Whether the drive at the boot-medium path can record CD-R, CD-RW, DVD-R or DVD-RAM media,
// by the CD-ROM capability request; false when the node does not open or refuses the request.
[[nodiscard]] bool IsRecordableDrive(std::string_view path);

namespace roziri_ext2 {

// The backup object of an entry that is not a regular file: attributes, times and the POSIX
// record (with the device numbers of a device, the target of a symbolic link). 0x4000e for a
// regular file, which is backed up through its file object.
[[nodiscard]] FileSystemDriver::BackupObject* CreateInodeBackupObject(const InodeRef& inode,
                                                                      uint32_t flags);
// A regular file's: attributes, times, its data (plain, or as sparse-block records when it has
// holes or is empty) and the POSIX record.
[[nodiscard]] FileSystemDriver::BackupObject* CreateFileBackupObject(const InodeRef& inode,
                                                                     uint32_t flags);

}  // namespace roziri_ext2
