// The last-error codes of the numeric-id interface, named once: those the interface itself sets
// and those its operations set (the operation manager keeps them as its DA error code). Several
// values have two names, one per situation they are set in.
#pragma once

#include <cstdint>

inline constexpr uint32_t kDaNoError = 0;
// 1: no operation limits computed (a read), or no edit open (an operation).
inline constexpr uint32_t kDaNoLimits = 1;
inline constexpr uint32_t kDaNoEdit = 1;
inline constexpr uint32_t kDaNoFreeArea = 2;
inline constexpr uint32_t kDaNoDisk = 3;
inline constexpr uint32_t kDaNoBackupTarget = 4;
inline constexpr uint32_t kDaSizeOutOfRange = 5;
// 6: an unknown or rejected id or argument, or no merge or split set up.
inline constexpr uint32_t kDaUnknownId = 6;
inline constexpr uint32_t kDaNoRelocation = 6;
inline constexpr uint32_t kDaNoObject = 7;
inline constexpr uint32_t kDaDiskOperationFailed = 8;
inline constexpr uint32_t kDaSectorSizesDiffer = 11;
inline constexpr uint32_t kDaCannotPlace = 12;
inline constexpr uint32_t kDaNoLabel = 13;
inline constexpr uint32_t kDaSaveStackEmpty = 14;
inline constexpr uint32_t kDaRefreshFailed = 15;
inline constexpr uint32_t kDaPlanningFailed = 16;
inline constexpr uint32_t kDaHolderRefuses = 17;
inline constexpr uint32_t kDaLimitUnavailable = 0x12;
inline constexpr uint32_t kDaNoComputer = 0x13;
inline constexpr uint32_t kDaNoArchive = 19;
inline constexpr uint32_t kDaVerifyDiffers = 0x14;
inline constexpr uint32_t kDaBackupFailed = 21;
inline constexpr uint32_t kDaNotModifiable = 22;
inline constexpr uint32_t kDaUiRefused = 23;
inline constexpr uint32_t kDaWipeFailed = 24;
inline constexpr uint32_t kDaVolumeNotTaken = 28;
inline constexpr uint32_t kDaDeleteRefused = 29;
inline constexpr uint32_t kDaOpenStateUnknown = 30;
inline constexpr uint32_t kDaBusy = 31;

// Whether a replay or execution of the journal ends after a command that left the code.
[[nodiscard]] constexpr bool da_error_ends_replay(uint32_t code) {
    return code == kDaDiskOperationFailed || code == kDaUiRefused || code == kDaVolumeNotTaken ||
           (code >= kDaBusy && code <= 37);
}
