// The header page of a Linux swap area: its first 4096 bytes, little-endian. The current format
// ("SWAPSPACE2") keeps a version, the last page, a list of bad pages, an identifier and a label;
// the old format ("SWAP-SPACE") keeps a bitmap of the usable pages instead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/util/little_endian.h"

namespace resizer {

class SwapHeader : public little_endian::Record<4096> {
public:
    static constexpr uint32_t kBytes = 4096;
    static constexpr size_t kBootArea = 1024;
    static constexpr size_t kVersion = 1024;
    static constexpr size_t kLastPage = 1028;
    static constexpr size_t kBadPageCount = 1032;
    static constexpr size_t kIdentifier = 1036;
    static constexpr size_t kLabel = 1052;
    static constexpr size_t kIdentifierBytes = 16;
    static constexpr size_t kLabelBytes = 16;
    static constexpr size_t kBadPages = 1536;
    static constexpr size_t kSignature = 4086;
    static constexpr size_t kSignatureBytes = 10;
    // Bad pages a header may list: those that fit between kBadPages and the signature.
    static constexpr uint32_t kMaxBadPages = 637;
    // The old format's bitmap of usable pages covers pages 0 to kOldLastPage.
    static constexpr uint32_t kOldLastPage = 32687;
    static constexpr const char* kSignature2 = "SWAPSPACE2";
    static constexpr const char* kSignatureOld = "SWAP-SPACE";

    [[nodiscard]] bool HasSignature(const char* signature) const {
        return std::memcmp(bytes.data() + kSignature, signature, kSignatureBytes) == 0;
    }
    void SetSignature(const char* signature) {
        std::memcpy(bytes.data() + kSignature, signature, kSignatureBytes);
    }
    [[nodiscard]] uint32_t Version() const { return U32(kVersion); }
    void SetVersion(uint32_t v) { SetU32(kVersion, v); }
    [[nodiscard]] uint32_t LastPage() const { return U32(kLastPage); }
    void SetLastPage(uint32_t v) { SetU32(kLastPage, v); }
    [[nodiscard]] uint32_t BadPageCount() const { return U32(kBadPageCount); }
    // i below kMaxBadPages.
    [[nodiscard]] uint32_t BadPage(uint32_t i) const { return U32(kBadPages + 4 * size_t{i}); }
    const uint8_t* Identifier() const { return bytes.data() + kIdentifier; }
    uint8_t* Identifier() { return bytes.data() + kIdentifier; }
    const uint8_t* Label() const { return bytes.data() + kLabel; }
    uint8_t* Label() { return bytes.data() + kLabel; }
    // Old format: bit i of the first page's little-endian words set = page i usable.
    [[nodiscard]] bool OldPageUsable(uint32_t page) const {
        return (U32(size_t{page} / 32 * 4) >> (page % 32) & 1) != 0;
    }
};

static_assert(sizeof(SwapHeader) == SwapHeader::kBytes);
static_assert(SwapHeader::kBadPages + 4 * SwapHeader::kMaxBadPages <= SwapHeader::kSignature);
static_assert((SwapHeader::kOldLastPage + 1) / 8 <= SwapHeader::kSignature);

}  // namespace resizer
