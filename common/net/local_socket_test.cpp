#include "common/net/local_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "common/testing/deadline.h"
#include "tests/support/sandbox.h"

namespace {
namespace CORVALEN_UNIT {

using Common::local_listener;
using TestSupport::Sandbox;

TEST(LocalSocket, APathThatDoesNotFitAnAddressFails) {
    Sandbox box;
    local_listener listener;
    const std::string path = box.File(std::string(120, 'x'));
    errno = 0;
    EXPECT_FALSE(listener.open(path));
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_FALSE(listener.is_open());
    EXPECT_EQ(::access(path.substr(0, 107).c_str(), F_OK), -1);
}

TEST(LocalSocket, AShutDownListenerEndsItsAcceptLoop) {
    Sandbox box;
    auto listener = std::make_shared<local_listener>();
    ASSERT_TRUE(listener->open(box.File("s")));
    std::thread shutter([listener] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        listener->shut_down();
    });
    EXPECT_TRUE(
        Common::Testing::FinishesInTime([listener] { EXPECT_EQ(listener->accept_peer(), -1); }));
    shutter.join();
}

TEST(LocalSocket, MessagesAreReadWholeWithinTheirLimit) {
    Sandbox box;
    local_listener listener;
    ASSERT_TRUE(listener.open(box.File("s")));
    for (const size_t size : {size_t{0}, size_t{16}, size_t{17}, size_t{100000}}) {
        std::thread client([&] {
            // A long message may be cut off by the reader's close; only short ones must arrive.
            const bool posted = Common::post_local_message(box.File("s"), std::string(size, 'a'));
            EXPECT_TRUE(posted || size > 16) << size;
        });
        const int fd = listener.accept_peer();
        ASSERT_GE(fd, 0);
        std::string message;
        EXPECT_EQ(Common::read_local_message(fd, message, 16), size <= 16) << size;
        EXPECT_EQ(message.size(), size <= 16 ? size : 16u);
        ::close(fd);
        client.join();
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
