// The PNG writer of the stand-in screens: a written file is a PNG, and a file whose bytes cannot
// reach the disk is reported, even when they all fit the stream's buffer until it is closed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing/memory_framebuffer.h"
#include "tests/support/sandbox.h"

namespace {
namespace CORVALEN_UNIT {

const std::vector<uint8_t> kTwoByTwo = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

TEST(WriteRgbPng, WritesAPngFile) {
    const TestSupport::Sandbox box;
    ASSERT_TRUE(Platform::WriteRgbPng(box.File("small.png"), 2, 2, kTwoByTwo));
    EXPECT_EQ(box.ReadFile("small.png").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(WriteRgbPng, ReportsAFileThatCannotBeWritten) {
    // Every write to /dev/full fails with ENOSPC; a picture this small is only written at the
    // close.
    EXPECT_FALSE(Platform::WriteRgbPng("/dev/full", 2, 2, kTwoByTwo));
    EXPECT_FALSE(Platform::WriteRgbPng("/dev/full", 2, 2, std::vector<uint8_t>(5)))
        << "too few bytes for the picture";
}

}  // namespace CORVALEN_UNIT
}  // namespace
