#include "common/net/local_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace Common {
namespace {

// A failing accept is retried after this pause; this many failures in a row end the listener.
constexpr long kAcceptRetryPauseMs = 100;
constexpr int kAcceptRetries = 50;

void pause_ms(long milliseconds) {
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

bool peer_is_trusted(int fd) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof(credentials)) {
        return false;
    }
    return credentials.uid == 0 || credentials.uid == ::geteuid();
}

}  // namespace

bool local_address(const std::string& path, ::sockaddr_un& address) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path) ||
        path.find('\0') != std::string::npos) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

local_listener::~local_listener() {
    close();
}

bool local_listener::open(const std::string& path) {
    close();
    ::sockaddr_un address;
    if (!local_address(path, address)) {
        return false;
    }
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // No peer can connect before listen, so the mode is set in between.
    if (::bind(fd, reinterpret_cast<const ::sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    fd_ = fd;
    return true;
}

int local_listener::accept_peer() {
    int failures = 0;
    for (;;) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED || error == EPROTO || error == EAGAIN) {
                continue;
            }
            if ((error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) &&
                ++failures < kAcceptRetries) {
                pause_ms(kAcceptRetryPauseMs);
                continue;
            }
            // Shut down, closed, or a lack of resources that does not pass.
            return -1;
        }
        failures = 0;
        if (!peer_is_trusted(fd)) {
            ::close(fd);
            continue;
        }
        return fd;
    }
}

void local_listener::shut_down() noexcept {
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
    }
}

void local_listener::close() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool read_local_message(int fd, std::string& out, size_t limit) {
    out.clear();
    char buffer[4096];
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long elapsed =
            (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
        if (elapsed >= kLocalMessageTimeoutMs) {
            return false;
        }
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(kLocalMessageTimeoutMs - elapsed));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        const size_t room = limit - out.size() + 1;
        const ssize_t n = ::recv(fd, buffer, room < sizeof(buffer) ? room : sizeof(buffer), 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return true;
        }
        out.append(buffer, static_cast<size_t>(n));
        if (out.size() > limit) {
            out.resize(limit);
            return false;
        }
    }
}

bool post_local_message(const std::string& path, std::string_view message) {
    ::sockaddr_un address;
    if (!local_address(path, address)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    bool ok = ::connect(fd, reinterpret_cast<const ::sockaddr*>(&address), sizeof(address)) == 0;
    while (ok && !message.empty()) {
        const ssize_t n = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        if (ok) {
            message.remove_prefix(static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace Common
