#include "tests/support/loop_device.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace TestSupport {
namespace {
namespace CORVALEN_UNIT {

// The kernel may clear a device a moment after its last descriptor closes.
std::string LoopsOfAfterSettling(const std::string& image) {
    std::string listed = LoopsOf(image);
    for (int tries = 0; tries < 50 && !listed.empty(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        listed = LoopsOf(image);
    }
    return listed;
}

class AttachedLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("losetup");
        AttachedLoop probe(image);
        if (probe.device().empty()) {
            if (InCi()) {
                FAIL() << probe.error();
            }
            GTEST_SKIP() << "no loop device could be made (not root?): " << probe.error();
        }
    }

    Sandbox box;
    const std::string image = box.MakeImage("disk.img", 1 << 20);
};

TEST_F(AttachedLoopTest, ServesTheImageAndDetachesItsOwnDevice) {
    std::string device;
    {
        AttachedLoop loop(image, "--sector-size 4096");
        ASSERT_FALSE(loop.device().empty()) << loop.error();
        device = loop.device();
        EXPECT_NE(loop.rdev(), 0u);
        EXPECT_NE(LoopsOf(image).find(device + ":"), std::string::npos) << LoopsOf(image);
        EXPECT_EQ(ShellChecked("blockdev --getss --getsize64 " + device), "4096\n1048576\n");
        const std::string read =
            ShellChecked("dd if=" + device + " bs=4096 count=1 status=none | wc -c");
        EXPECT_EQ(read, "4096\n");
    }
    EXPECT_EQ(LoopsOfAfterSettling(image), "");
}

TEST_F(AttachedLoopTest, MovedLoopDetachesOnce) {
    AttachedLoop first(image);
    ASSERT_FALSE(first.device().empty()) << first.error();
    const std::string device = first.device();
    AttachedLoop second(std::move(first));
    EXPECT_TRUE(first.device().empty());
    EXPECT_EQ(second.device(), device);
    EXPECT_TRUE(first.Detach());
    EXPECT_NE(LoopsOf(image), "");
    EXPECT_TRUE(second.Detach()) << second.error();
    EXPECT_EQ(LoopsOfAfterSettling(image), "");
}

// A tool that writes through the device leaves its bytes in the kernel's cache of the device:
// our descriptor keeps the device open, so the tool's close does not write them back, and the
// image file reads as before until Flush.
TEST_F(AttachedLoopTest, FlushPutsWhatAToolWroteThroughTheDeviceIntoTheImage) {
    AttachedLoop loop(image);
    ASSERT_FALSE(loop.device().empty()) << loop.error();
    const std::string pattern = box.File("pattern.bin");
    ShellChecked("head -c 65536 /dev/urandom > '" + pattern + "'");
    ShellChecked("dd if='" + pattern + "' of=" + loop.device() +
                 " bs=4096 seek=16 conv=notrunc status=none");
    ASSERT_TRUE(loop.Flush()) << loop.error();
    EXPECT_EQ(ShellChecked("cmp -s -i 0:65536 -n 65536 '" + pattern + "' '" + image +
                           "' && echo same || echo different"),
              "same\n");
    EXPECT_TRUE(loop.Detach()) << loop.error();
    EXPECT_FALSE(loop.Flush());
}

TEST_F(AttachedLoopTest, MissingImageGivesAnError) {
    AttachedLoop loop(box.File("absent.img"));
    EXPECT_TRUE(loop.device().empty());
    EXPECT_NE(loop.error().find("absent.img"), std::string::npos) << loop.error();
}

// A test process that aborts (or crashes) with its device attached leaves no device behind.
TEST_F(AttachedLoopTest, GoesWithAProcessThatAborts) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        AttachedLoop loop(image);
        const std::string line = loop.device() + "\n";
        (void)!::write(report[1], line.data(), line.size());
        // Whether the device works after the attach is the parent's question.
        ::signal(SIGABRT, SIG_DFL);
        std::abort();
    }
    ::close(report[1]);
    std::string device;
    char buffer[64];
    ssize_t got;
    while ((got = ::read(report[0], buffer, sizeof buffer)) > 0) {
        device.append(buffer, static_cast<size_t>(got));
    }
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    ASSERT_EQ(device.rfind("/dev/loop", 0), 0u) << device;
    EXPECT_EQ(LoopsOfAfterSettling(image), "") << "left by " << device;
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace TestSupport
