// The layer's ids the controls of an open create or resize edit read and set (the size
// spinners, the free-space spinners and the graphical resizer). The layer names its ids only by
// number. The area and fit values (250 to 260) and the kind (118) are read through
// DaProcessor::ReadEditValue, which takes them from the edit's placement: the layer's own
// answers to 250 to 260 are the limits of the space around the partition. The layer answers
// 287 with the head count (the last head plus one), 289 with the smallest and 290 with the
// largest size; ReadEditValue gives these two in the measure of the fit size (without the track
// of a logical partition's boot record, which the layer's own answers count).
#pragma once

#include <cstdint>

inline constexpr uint32_t DA_OP_START = 99;          // set: the start wanted
inline constexpr uint32_t DA_OP_PRIMARY = 118;       // get: primary (1) or logical (0)
inline constexpr uint32_t DA_OP_SIZE = 120;          // set: the size wanted
inline constexpr uint32_t DA_OP_START_WANTED = 196;  // get: the start last set
inline constexpr uint32_t DA_OP_SIZE_WANTED = 209;   // get: the size last set
inline constexpr uint32_t DA_OP_AREA_START = 250;    // get: first sector of the free area
inline constexpr uint32_t DA_OP_AREA_SIZE = 253;     // get: its length
inline constexpr uint32_t DA_OP_FIT_START = 259;     // get: the start the layer resolved
inline constexpr uint32_t DA_OP_FIT_SIZE = 260;      // get: the size the layer resolved
inline constexpr uint32_t DA_OP_VALID = 266;         // get: the edit is placed and valid
inline constexpr uint32_t DA_DISK_HEADS = 287;       // get: heads of the disk
inline constexpr uint32_t DA_DISK_SECTORS_PER_TRACK = 288;
inline constexpr uint32_t DA_OP_MIN_SIZE = 289;  // get: smallest size allowed
inline constexpr uint32_t DA_OP_MAX_SIZE = 290;  // get: largest size allowed
inline constexpr uint32_t DA_DISK_SECTOR_SIZE = 307;
