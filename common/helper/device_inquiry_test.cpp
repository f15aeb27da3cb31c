#include "common/helper/device_inquiry.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstring>

#include "common/helper/testing/helper_sandbox.h"
#include "tests/support/shell.h"

namespace Common {
namespace {
namespace CORVALEN_UNIT {

TEST(DeviceInquiryTest, EveryReleaseFromTwoSixOnCounts) {
    struct release_case {
        const char* release;
        bool later;
    };
    const release_case cases[] = {
        {"2.6.32-5-686", true},
        {"2.6.", true},
        {"2.6", true},
        {"2.10.1", true},
        {"3.0.0", true},
        {"4.19.0-21-amd64", true},
        {"6.1.0-13-amd64", true},
        {"10.2", true},
        {"2.4.37", false},
        {"2.5.75", false},
        {"2.2", false},
        {"1.2.13", false},
        {"2", false},
        {"2.x", false},
        {"", false},
        {"linux-6.1", false},
        {nullptr, false},
    };
    for (const release_case& c : cases) {
        EXPECT_EQ(kernel_release_is_2_6_or_later(c.release), c.later)
            << (c.release != nullptr ? c.release : "null");
    }
}

TEST(DeviceInquiryTest, RunningKernelIsRecognised) {
    utsname name{};
    ASSERT_EQ(::uname(&name), 0);
    EXPECT_EQ(kernel_is_2_6(), kernel_release_is_2_6_or_later(name.release));
    // Every kernel this program is built and tested on is far newer than 2.6.
    EXPECT_TRUE(kernel_is_2_6());
}

TEST(DeviceInquiryTest, PresenceFromInquiryData) {
    struct presence_case {
        uint8_t byte0;
        uint8_t byte1;
        uint8_t byte3;
        bool absent;
    };
    const presence_case cases[] = {
        {0x20, 0x80, 0x02, true},   // removable, qualifier 001, format 2
        {0x25, 0x80, 0x12, true},   // other device type and flag bits do not matter
        {0x20, 0x80, 0x01, false},  // format 1
        {0x20, 0x00, 0x02, false},  // not removable
        {0x00, 0x80, 0x02, false},  // qualifier 000: connected
        {0x60, 0x80, 0x02, false},  // qualifier 011
        {0x00, 0x00, 0x00, false},
    };
    for (const presence_case& c : cases) {
        uint8_t inquiry[36] = {};
        inquiry[0] = c.byte0;
        inquiry[1] = c.byte1;
        inquiry[3] = c.byte3;
        EXPECT_EQ(inquiry_reports_absent(inquiry), c.absent)
            << int(c.byte0) << " " << int(c.byte1) << " " << int(c.byte3);
    }
}

TEST(DeviceInquiryTest, InquiryOfAnImageFileFailsAndCountsAsPresent) {
    helper_testing::HelperSandbox sandbox;
    ASSERT_EQ(TestSupport::Shell("mkdir -p '" + sandbox.file("dev") +
                                 "' && head -c 4096 "
                                 "/dev/zero > '" +
                                 sandbox.file("dev/sda") + "'"),
              0);
    scsi_inquiry_buffer buffer;
    std::memset(&buffer, 0xAB, sizeof(buffer));
    EXPECT_FALSE(scsi_inquiry("/dev/sda", buffer));
    EXPECT_TRUE(scsi_device_present("/dev/sda"));
    // A node that does not exist in the sandbox.
    EXPECT_FALSE(scsi_inquiry("/dev/sdz", buffer));
    EXPECT_TRUE(scsi_device_present("/dev/sdz"));
    EXPECT_FALSE(scsi_inquiry(nullptr, buffer));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Common
