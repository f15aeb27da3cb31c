/*
 * Loops over read and write so that short transfers and interrupting signals stay hidden from
 * callers.
 */
#include "common/util/fd_io.h"

#include <unistd.h>

#include <cerrno>

namespace Common {

// Appends to out, whose existing content counts toward the limit. Reaching the limit and end of
// input both return true; after a failure, out keeps what was read.
bool read_up_to(int fd, size_t limit, std::string& out) {
    char buffer[4096];
    while (out.size() < limit) {
        const size_t room = limit - out.size();
        const ssize_t n = ::read(fd, buffer, room < sizeof(buffer) ? room : sizeof(buffer));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

bool write_whole(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        // After a short write, continues with the rest: 4 of 10 bytes written leaves 6.
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace Common
