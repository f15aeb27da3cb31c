/*
 * Drives the channel from the loader's side: the tests write the buffer file, post records on the
 * socket, and then check the mask and the outcome of the waits. The fixture's sandbox holds both
 * paths. A test that expects a working channel writes the buffer file first, even an empty one,
 * because ensure_listener fails without it.
 */
#include "disk_admin/device/loader_events.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/testing/deadline.h"
#include "common/testing/waiters.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using Common::Testing::Eventually;
using Common::Testing::FinishesInTime;
using TestSupport::Sandbox;
using TestSupport::ScopedRoot;

// Puts the number in word 0 in host order and leaves word 1 zero, as the channel reads only the
// first word.
std::string record(uint32_t number) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &number, 4);
    return bytes;
}

// Connects to the channel's socket; -1 when that fails.
int connect_to(const std::string& path) {
    sockaddr_un address{};
    if (!Common::local_address(path, address)) {
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class LoaderEvents : public ::testing::Test {
protected:
    // An empty list still creates the file, which is enough for the channel to start with no event
    // seen.
    void write_buffer(const std::vector<uint32_t>& numbers) {
        std::string bytes;
        for (const uint32_t n : numbers) {
            bytes += record(n);
        }
        box.WriteFile("tmp/loader.events.buf", bytes);
    }
    std::string socket_path() const { return box.File("tmp/loader.events"); }
    bool post(uint32_t number) { return Common::post_local_message(socket_path(), record(number)); }

    // Declared before root, whose initializer uses the sandbox's path; destruction in reverse
    // order ends the root first.
    Sandbox box;
    ScopedRoot root{box.path()};
};

TEST(LoaderEventBit, TheLowFiveBitsOfTheNumberChooseTheBit) {
    // 32 and 35 wrap round to bits 0 and 3, and the largest number has 31 in its low five bits.
    const struct {
        uint32_t number;
        uint32_t bit;
    } cases[] = {{0, 1}, {3, 8}, {31, 0x80000000u}, {32, 1}, {35, 8}, {0xffffffffu, 0x80000000u}};
    for (const auto& c : cases) {
        const std::string bytes = record(c.number);
        EXPECT_EQ(loader_event_bit(reinterpret_cast<const unsigned char*>(bytes.data())), c.bit)
            << c.number;
    }
}

TEST_F(LoaderEvents, BufferedEventsCountAndLaterOnesArriveOnTheSocket) {
    write_buffer({3, 1});
    loader_event_channel channel;
    EXPECT_TRUE(FinishesInTime([&channel] { channel.wait(3); }));
    // Events 3 and 1 give 8 | 2 = 0xA.
    EXPECT_EQ(channel.mask(), 0xAu);
    // Event 0 is not in the buffer, so this wait has to run into its time limit.
    EXPECT_FALSE(channel.wait_for(0, 200));
    struct stat status {};
    ASSERT_EQ(::stat(socket_path().c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    std::thread waiter([&channel] { channel.wait(0); });
    ASSERT_TRUE(post(0));
    waiter.join();
    // The posted event 0 adds 1 to 0xA; the buffered bits stay.
    EXPECT_EQ(channel.mask(), 0xBu);
}

TEST_F(LoaderEvents, RecordsWrittenLateToTheBufferAreSeenAtTheNextWait) {
    write_buffer({1});
    loader_event_channel channel;
    EXPECT_FALSE(channel.wait_for(2, 50));
    // The channel is already listening here, so this passes only if the file is read again before
    // the early return for an open socket. Event 34 sets bit 34 & 31 = 2.
    write_buffer({1, 34});
    EXPECT_TRUE(channel.wait_for(2, 50));
}

TEST_F(LoaderEvents, WithoutABufferFileWaitsReturnAtOnceAndNoSocketIsMade) {
    loader_event_channel channel;
    EXPECT_NE(channel.ensure_listener(), 0);
    channel.wait(0);
    channel.wait(3);
    EXPECT_FALSE(channel.listening());
    // The missing buffer file ends ensure_listener before it reaches the socket.
    EXPECT_EQ(::access(socket_path().c_str(), F_OK), -1);
}

TEST_F(LoaderEvents, ShortSilentAndOversizedConnectionsChangeNothing) {
    write_buffer({});
    loader_event_channel channel;
    ASSERT_EQ(channel.ensure_listener(), 0);
    // Closed after four bytes; more than one record; a client that stays silent is closed
    // by the channel within its time limit, and the channel goes on serving.
    ASSERT_TRUE(Common::post_local_message(socket_path(), std::string(4, '\x05')));
    // Accepting either bad message would show in the final mask, as bit 5 for the short one or bit
    // 6 for the long one.
    ASSERT_TRUE(Common::post_local_message(socket_path(), record(6) + record(7)));
    // Connected ahead of event 9: the listener serves one connection at a time, so event 9 is
    // heard only after the silent client has been given up.
    const int silent = connect_to(socket_path());
    ASSERT_GE(silent, 0);
    ASSERT_TRUE(post(9));
    EXPECT_TRUE(channel.wait_for(9, 10000));
    char byte;
    EXPECT_EQ(::recv(silent, &byte, 1, 0), 0) << "the silent client's connection was closed";
    ::close(silent);
    EXPECT_EQ(channel.mask(), 1u << 9);
}

TEST_F(LoaderEvents, OnlyPeersOfTheProgramsUserAreHeard) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    write_buffer({});
    loader_event_channel channel;
    ASSERT_EQ(channel.ensure_listener(), 0);
    auto as_nobody = [&](bool widen) {
        if (widen) {
            ::chmod(box.path().c_str(), 0755);
            ::chmod(box.File("tmp").c_str(), 0755);
            ::chmod(socket_path().c_str(), 0666);
        }
        // Another program as the other user (no fork of this multi-threaded process): 0 when
        // it connected and wrote (the channel may close on it first), 1 when the socket refused
        // the connection.
        return TestSupport::Shell(
            "setpriv --reuid=65534 --regid=65534 --clear-groups perl -MIO::Socket::UNIX -e '"
            "my $s = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Peer => $ARGV[0]) or "
            "exit($!{EACCES} ? 1 : 4); $SIG{PIPE} = q(IGNORE); print $s pack(q(LL), 12, 0); exit "
            "0' '" +
            socket_path() + "'");
    };
    // The socket file keeps other users out; with its mode widened, the peer check does.
    EXPECT_EQ(as_nobody(false), 1);
    EXPECT_EQ(as_nobody(true), 0);
    // A successful connect and write are not enough: the record for event 12 must leave its bit
    // unset.
    EXPECT_FALSE(channel.wait_for(12, 300));
    // Shows that turning a peer away does not end the listener.
    ASSERT_TRUE(post(13));
    EXPECT_TRUE(channel.wait_for(13, 10000));
    EXPECT_EQ(channel.mask(), 1u << 13);
}

TEST_F(LoaderEvents, ASocketPathTooLongForAnAddressIsNeverCut) {
    Sandbox deep;
    // The 100 letters and "/tmp/loader.events" make 118 characters even without the sandbox's own
    // path, more than the 108 bytes of a Linux sun_path.
    const std::string dir = std::string(100, 'd') + "/tmp";
    deep.WriteFile(dir + "/loader.events.buf", "");
    ScopedRoot deepRoot(deep.File(std::string(100, 'd')));
    loader_event_channel channel;
    EXPECT_NE(channel.ensure_listener(), 0);
    EXPECT_EQ(channel.mask(), 0xffffffffu) << "a channel that cannot be set up lets waits go";
    // Returns although no event 5 was ever sent, because setup fails again.
    channel.wait(5);
    // Nothing was bound under a shortened name: the folder holds only the buffer file.
    std::string listing;
    ASSERT_EQ(TestSupport::Shell("ls -A '" + deep.File(dir) + "'", &listing), 0);
    EXPECT_EQ(listing, "loader.events.buf\n");
}

TEST_F(LoaderEvents, ManyClientsAndWaitersAtOnce) {
    write_buffer({});
    // Shared ownership lets the last reference move into the timed closure below, so the
    // destructor runs under its time limit.
    auto channel = std::make_shared<loader_event_channel>();
    ASSERT_EQ(channel->ensure_listener(), 0);
    std::vector<std::thread> threads;
    std::atomic<int> woken{0};
    for (unsigned n = 0; n < 8; ++n) {
        threads.emplace_back([&, n] {
            channel->wait(n);
            ++woken;
        });
    }
    for (unsigned n = 0; n < 8; ++n) {
        threads.emplace_back([&, n] {
            // Repeats only set a bit that is already set, so 40 posts still end in the mask 0xff.
            for (int i = 0; i < 5; ++i) {
                EXPECT_TRUE(post(n));
            }
        });
    }
    // Also waits for the posting threads, which leaves the closure at the end as the channel's
    // sole user.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(woken.load(), 8);
    EXPECT_EQ(channel->mask(), 0xffu);
    // The destructor stops and joins the listener.
    EXPECT_TRUE(FinishesInTime([c = std::move(channel)]() mutable { c.reset(); }));
}

}  // namespace CORVALEN_UNIT
}  // namespace
