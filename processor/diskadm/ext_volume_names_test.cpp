// The names of ext2-family volumes made by mke2fs with today's defaults and with the features
// of the file systems the layer's codes name, read from the images' superblocks.
#include "processor/diskadm/ext_volume_names.h"

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <fstream>
#include <string>
#include <vector>

#include "disk_admin/testing/mbr_oracles.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

std::string Narrow(const Processor::String& text) {
    std::string out;
    icu::UnicodeString(text).toUTF8String(out);
    return out;
}

struct Case {
    const char* options;  // mke2fs's, after -F -q
    const char* name;     // "" : the code's name holds
};

class ExtVolumeNames : public ::testing::TestWithParam<Case> {};

TEST_P(ExtVolumeNames, NameWhatTheSuperblockSays) {
    CORVALEN_REQUIRE_TOOL("mke2fs");
    const TestSupport::Sandbox box;
    const std::string image = box.File("ext.img");
    DaTesting::Run("truncate -s 8M " + image);
    DaTesting::Run(std::string("mke2fs -F -q ") + GetParam().options + " " + image +
                   " >/dev/null 2>&1");
    std::ifstream in(image, std::ios::binary);
    std::vector<char> superblock(1024);
    in.seekg(1024);
    ASSERT_TRUE(in.read(superblock.data(), 1024));
    EXPECT_EQ(
        Narrow(DaProcessor::ExtVolumeName(reinterpret_cast<const uint8_t*>(superblock.data()))),
        GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Mke2fs, ExtVolumeNames,
                         ::testing::Values(Case{"-t ext4", "Ext4"},
                                           Case{"-t ext4 -O ^has_journal", "Ext4"},
                                           Case{"-t ext3", "Ext3 (256-byte inodes)"},
                                           Case{"-t ext2 -I 256", "Ext2 (256-byte inodes)"},
                                           Case{"-t ext3 -I 128", ""}, Case{"-t ext2 -I 128", ""},
                                           Case{"-t ext3 -I 128 -O extent", "Ext4"}));

// Bytes that are no ext2-family superblock give no name.
TEST(ExtVolumeNamesOther, NoMagicNoName) {
    const std::vector<uint8_t> zeros(1024, 0);
    EXPECT_TRUE(DaProcessor::ExtVolumeName(zeros.data()).isEmpty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
