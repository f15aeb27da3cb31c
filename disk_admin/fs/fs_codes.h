// The layer's file-system codes (0 none, 1 Reiser4, 2 ReiserFS, 3 JFS, 4 ext3, 5 ext2, 6 XFS,
// 7 NTFS, 8 HPFS, 9 FAT16 and FAT12, 10 FAT32, 11 swap) and the helpers over them. The helpers
// that tie codes to partition types answer 0 or false while the codes are switched off (until the
// file-system processors are registered at program start).
#pragma once

#include <cstdint>

inline constexpr uint32_t kDaFsNone = 0;
inline constexpr uint32_t kDaFsReiser4 = 1;
inline constexpr uint32_t kDaFsReiserFs = 2;
inline constexpr uint32_t kDaFsJfs = 3;
inline constexpr uint32_t kDaFsExt3 = 4;
inline constexpr uint32_t kDaFsExt2 = 5;
inline constexpr uint32_t kDaFsXfs = 6;
inline constexpr uint32_t kDaFsNtfs = 7;
inline constexpr uint32_t kDaFsHpfs = 8;
inline constexpr uint32_t kDaFsFat16 = 9;
inline constexpr uint32_t kDaFsFat32 = 10;
inline constexpr uint32_t kDaFsSwap = 11;
inline constexpr uint32_t kDaFsLast = kDaFsSwap;

// The switch of the type helpers; set when the processors are registered.
[[nodiscard]] bool da_fs_codes_enabled();
void set_da_fs_codes_enabled(bool on);

// The partition type a new partition of the code is written with: FAT16 0x0E with lba, else 0x01
// for a 12-bit FAT, else 0x04 below 65,536 sectors, else 0x06; FAT32 0x0C with lba, else 0x0B;
// 0 for a code above 11.
[[nodiscard]] uint32_t da_fs_partition_type(uint32_t code, bool lba, uint64_t sectors, bool fat12);
// Bytes of the volume label and of the volume serial of the code (0 above 11).
[[nodiscard]] uint32_t da_fs_label_size(uint32_t code);
[[nodiscard]] uint32_t da_fs_serial_size(uint32_t code);
// The code of a partition-type byte.
[[nodiscard]] uint32_t da_fs_from_partition_type(uint32_t type);
// Whether a partition-type byte suits a code.
[[nodiscard]] bool da_fs_matches_partition_type(uint32_t code, uint32_t type);
[[nodiscard]] bool da_is_linux_fs(uint32_t code);
[[nodiscard]] bool da_is_windows_fs(uint32_t code);
[[nodiscard]] bool da_is_ntfs_fs(uint32_t code);
[[nodiscard]] bool da_is_fat_fs(uint32_t code);
[[nodiscard]] bool da_is_ext_fs(uint32_t code);
[[nodiscard]] bool da_fs_has_label(uint32_t code);

struct PartitionParameters;
// The first data sector of a FAT file system: the reserved sectors, the FATs and, for FAT16 (and
// FAT12), the fixed root area.
[[nodiscard]] uint64_t da_fat_first_data_sector(const PartitionParameters& params);
