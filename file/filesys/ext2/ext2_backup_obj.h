// Two probes the drive handlers use on a medium before the file-system drivers are tried: the
// partition entry of a boot-record sector to look at, and whether an optical drive can write.
#pragma once

#include <cstdint>
#include <string_view>

// One of the four 16-byte entries of the boot-record sector in `sector` (at least 512 bytes):
// the first in table order whose type is not 0, whose sector count is not 0, and which is an
// extended-partition entry (0x05, 0x0F) exactly when wantExtended is 1. Null without the
// 0xAA55 signature or when no entry qualifies. The result points into the caller's buffer.
[[nodiscard]] const uint8_t* FindMbrPrimaryEntry(const uint8_t* sector, uint8_t wantExtended);

// Whether the drive at the boot-medium path can record CD-R, CD-RW, DVD-R or DVD-RAM media,
// by the CD-ROM capability request; false when the node does not open or refuses the request.
[[nodiscard]] bool IsRecordableDrive(std::string_view path);
