// Listening UNIX-domain stream sockets of the boot medium ("/tmp/loader.events",
// "/tmp/dhcp_handler") and the short messages posted to them. Only processes of the program's
// own user (root on the boot medium) may connect: the socket file has mode 0600 and every
// accepted peer's credentials are checked. A connection is read to its end with a size limit
// and a time limit, so a client that stays silent cannot stall the channel.
#pragma once

#include <sys/un.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace Common {

// The most a waiting reader gives a silent peer before it closes the connection.
inline constexpr int kLocalMessageTimeoutMs = 2000;

class local_listener {
public:
    local_listener() = default;
    ~local_listener();
    local_listener(const local_listener&) = delete;
    local_listener& operator=(const local_listener&) = delete;

    // Removes the path, then binds a new socket to it with mode 0600 and listens with a backlog
    // of 16. False (errno set) when any step fails, also when the path does not fit an address
    // (ENAMETOOLONG; it is never cut). A socket open before is closed first.
    [[nodiscard]] bool open(const std::string& path);
    [[nodiscard]] bool is_open() const noexcept { return fd_ >= 0; }
    [[nodiscard]] int fd() const noexcept { return fd_; }

    // Waits for the next connection of a peer of this process's user and answers its
    // descriptor, with the receive time limit set. Other peers are closed unread. Answers -1
    // when the listener has ended: it was shut down, or accept kept failing (a lasting error
    // such as a closed descriptor at once, a lack of descriptors or memory after a few seconds
    // of retries).
    [[nodiscard]] int accept_peer();

    // Wakes a thread in accept_peer, which then answers -1; the descriptor stays open until
    // close. Safe from any thread.
    void shut_down() noexcept;
    // Closes the descriptor (after the accepting thread has left).
    void close() noexcept;

private:
    int fd_ = -1;
};

// Reads the connection to its end into `out`: false when more than `limit` bytes arrive, when
// the peer stays silent for kLocalMessageTimeoutMs, or when reading fails. `out` holds what
// arrived in every case.
[[nodiscard]] bool read_local_message(int fd, std::string& out, size_t limit);

// Connects to the socket at the path, writes the message and closes; false when the connection
// or the write fails.
[[nodiscard]] bool post_local_message(const std::string& path, std::string_view message);

// Fills a sockaddr_un for the path; false (ENAMETOOLONG) when it does not fit with its
// terminating zero.
[[nodiscard]] bool local_address(const std::string& path, ::sockaddr_un& address);

}  // namespace Common
