// Fdisk::Error: the disk model's error value, a Common::Error with no fields of its own. Lookups
// by id throw it; operations that answer a request return it (empty for success).
#pragma once

#include <cstdint>

#include "common/error.h"

namespace Fdisk {

class [[nodiscard]] Error : public Common::Error {
public:
    Error() noexcept = default;
    Error(uint64_t tag, uint32_t code) noexcept : Common::Error(tag, code) {}
    Error(uint64_t tag, uint32_t code, const char* text) noexcept
        : Common::Error(tag, code, text) {}
    // Shares the other error's record chain; this is how a plain error becomes a disk-model one.
    Error(const Common::Error& other) noexcept : Common::Error(other) {}  // NOLINT(implicit)
};

// Error codes of the disk-model core.
namespace Codes {
inline constexpr uint32_t kNotImplemented = 0x1003E9;
inline constexpr uint32_t kOutOfMemory = 0x1003EE;
inline constexpr uint32_t kIoRefused = 0x1003F1;
inline constexpr uint32_t kBadRefreshMode = 0x100BBC;
// The layered refresh did not settle within its pass limit.
inline constexpr uint32_t kRefreshDidNotSettle = 0x100BBD;
// An array member whose portion is not among the portions or disks it was built from.
inline constexpr uint32_t kNoMemberPortion = 0x101B58;
inline constexpr uint32_t kNoObject = 0x101B59;
inline constexpr uint32_t kNoDriver = 0x101B5A;
inline constexpr uint32_t kNoComputer = 0x101B5B;
inline constexpr uint32_t kNoDisk = 0x101B5C;
inline constexpr uint32_t kNoVolume = 0x101B5D;
inline constexpr uint32_t kNoPortion = 0x101B5E;
inline constexpr uint32_t kLayer = 0x101B5F;
// A request to a window device that does not lie inside the window.
inline constexpr uint32_t kBeyondWindow = 0x101F40;
inline constexpr uint32_t kCannotCreatePortion = 0x102328;
inline constexpr uint32_t kCannotDeletePortion = 0x102329;
inline constexpr uint32_t kCannotChangePortion = 0x10232A;
// Named variables.
inline constexpr uint32_t kVarWrongType = 0x1007D0;
inline constexpr uint32_t kVarMissing = 0x1007D1;
inline constexpr uint32_t kVarReadOnly = 0x1007D2;
inline constexpr uint32_t kVarRequired = 0x101B61;
// A variable's value does not fit the field it is copied to (the error names the variable).
inline constexpr uint32_t kVarDoesNotFit = 0x1007D3;
}  // namespace Codes

// The result of operations that create a portion: the error and, on success, the new id.
struct [[nodiscard]] CreateResult {
    Error error;
    uint32_t portionId = 0;
};

}  // namespace Fdisk
