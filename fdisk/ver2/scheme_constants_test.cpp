/*
 * Checks the constants against the values that outside data is compared with: GUIDs by their text
 * form and raw byte order, Apple names by all 32 bytes of the field.
 */
#include "fdisk/ver2/scheme_constants.h"

#include <gtest/gtest.h>

#include <string>

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

TEST(SchemeConstants, GptTypesReadBackAsTheirTexts) {
    const std::pair<const Common::Guid*, const char*> types[] = {
        {&Gpt::kNoType, "00000000-0000-0000-0000-000000000000"},
        {&Gpt::kUnusedType, "00000000-0000-0000-0000-000000000000"},
        {&Gpt::kMicrosoftReservedType, "E3C9E316-0B5C-4DB8-817D-F92DF00215AE"},
        {&Gpt::kBasicDataType, "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"},
        {&Gpt::kLdmMetadataType, "5808C8AA-7E8F-42E0-85D2-E1E90434CFB3"},
        {&Gpt::kLdmDataType, "AF9B60A0-1431-4F62-BC68-3311714A69AD"},
        {&Gpt::kEfiSystemType, "C12A7328-F81F-11D2-BA4B-00A0C93EC93B"},
        {&Gpt::kMbrSchemeType, "024DEE41-33E7-11D3-9D69-0008C781F39F"},
    };
    // GuidFromText turns a text it cannot parse into the zero GUID instead of reporting it, so a
    // mistyped constant would show up here as a row of zeros.
    for (const auto& [guid, text] : types)
        EXPECT_EQ(Common::guid_to_string(*guid), text);
    // On disk the first three fields are little-endian: basic data starts A2 A0 D0 EB.
    EXPECT_EQ(Gpt::kBasicDataType.bytes[0], 0xA2);
    // The first text group, EBD0A0A2, is stored reversed, so its leading EB lands in byte 3.
    EXPECT_EQ(Gpt::kBasicDataType.bytes[3], 0xEB);
    // The last two groups keep their text order: 87C0 puts 87 in byte 8.
    EXPECT_EQ(Gpt::kBasicDataType.bytes[8], 0x87);
}

TEST(SchemeConstants, AppleTypeNamesArePaddedFields) {
    EXPECT_EQ(std::string(ApplePT::kFree.Bytes().data(), 10), "Apple_Free");
    // The name fills bytes 0 to 9, and equality compares the whole array, so one stray byte in 10
    // to 31 would stop a match.
    for (size_t i = 10; i < ApplePT::ApplePartitionType::kSize; ++i) {
        EXPECT_EQ(ApplePT::kFree.Bytes()[i], 0);
    }
    EXPECT_EQ(ApplePT::kDriver43CD, ApplePT::ApplePartitionType("Apple_Driver43_CD"));
    // Both names share their first 14 characters; byte 14 is zero in one and an underscore in the
    // other.
    EXPECT_FALSE(ApplePT::kDriver43 == ApplePT::kDriver43CD);
    // 40 characters are cut to 32 and leave no terminator, hence the explicit length when the
    // field is read back.
    const std::string longName(40, 'x');
    ApplePT::ApplePartitionType full(longName.c_str());
    EXPECT_EQ(std::string(full.Bytes().data(), 32), std::string(32, 'x'));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
