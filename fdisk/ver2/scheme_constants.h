// Constants the partition-scheme drivers share: the GPT partition-type GUIDs and the Apple
// partition-type names. Each source that includes this header builds its own copies at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "common/util/guid.h"

namespace Fdisk {

namespace Gpt {

// A GUID from its text form; the texts below are constants known to be well formed.
inline Common::Guid GuidFromText(const char* text) {
    Common::Guid guid{};
    if (Common::guid_from_string(text, guid) != 1)
        guid = Common::Guid{};
    return guid;
}

static const Common::Guid kNoType{};
static const Common::Guid kUnusedType{};
static const Common::Guid kMicrosoftReservedType =
    GuidFromText("E3C9E316-0B5C-4DB8-817D-F92DF00215AE");
static const Common::Guid kBasicDataType = GuidFromText("EBD0A0A2-B9E5-4433-87C0-68B6B72699C7");
static const Common::Guid kLdmMetadataType = GuidFromText("5808C8AA-7E8F-42E0-85D2-E1E90434CFB3");
static const Common::Guid kLdmDataType = GuidFromText("AF9B60A0-1431-4F62-BC68-3311714A69AD");
static const Common::Guid kEfiSystemType = GuidFromText("C12A7328-F81F-11D2-BA4B-00A0C93EC93B");
static const Common::Guid kMbrSchemeType = GuidFromText("024DEE41-33E7-11D3-9D69-0008C781F39F");

}  // namespace Gpt

namespace ApplePT {

// The 32-byte type-name field of an Apple partition-map entry: the text padded with zero bytes,
// not terminated when it is 32 characters long.
class ApplePartitionType {
public:
    static constexpr size_t kSize = 32;

    ApplePartitionType() { name_.fill(0); }
    explicit ApplePartitionType(const char* text) {
        name_.fill(0);
        std::memcpy(name_.data(), text, strnlen(text, kSize));
    }
    const std::array<char, kSize>& Bytes() const { return name_; }
    bool operator==(const ApplePartitionType&) const = default;

private:
    std::array<char, kSize> name_;
};

static const ApplePartitionType kPartitionMap("Apple_partition_map");
static const ApplePartitionType kBootstrap("Apple_Bootstrap");
static const ApplePartitionType kDriver("Apple_Driver");
static const ApplePartitionType kDriver43("Apple_Driver43");
static const ApplePartitionType kMFS("Apple_MFS");
static const ApplePartitionType kHFS("Apple_HFS");
static const ApplePartitionType kUnixSVR2("Apple_Unix_SVR2");
static const ApplePartitionType kPRODOS("Apple_PRODOS");
static const ApplePartitionType kFree("Apple_Free");
static const ApplePartitionType kScratch("Apple_scratch");
static const ApplePartitionType kDriverATA("Apple_Driver_ATA");
static const ApplePartitionType kDriverATAPI("Apple_Driver_ATAPI");
static const ApplePartitionType kDriver43CD("Apple_Driver43_CD");
static const ApplePartitionType kFWDriver("Apple_FWDriver");
static const ApplePartitionType kVoid("Apple_Void");
static const ApplePartitionType kPatches("Apple_Patches");

}  // namespace ApplePT

}  // namespace Fdisk
