/*
 * Reads a file up to a byte limit and cuts text into lines of bounded width.
 */
#include "disk_admin/device/proc_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/devices.h"

bool read_text_file(const char* path, size_t limit, std::string& out) {
    out.clear();
    const int fd = Platform::Devices::Open(path, O_RDONLY);
    if (fd < 0) {
        return false;
    }
    char buffer[4096];
    while (out.size() < limit) {
        // The request shrinks near the limit: with 5000, a full first read of 4096 leaves at most
        // 904.
        const ssize_t got = ::read(fd, buffer, std::min(sizeof(buffer), limit - out.size()));
        // A read error ends the loop like end of file: the bytes so far are kept and the result is
        // still true.
        if (got <= 0) {
            break;
        }
        out.append(buffer, static_cast<size_t>(got));
    }
    Platform::Devices::Close(fd);
    return true;
}

std::vector<std::string_view> split_lines(std::string_view text, size_t width) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        const bool feed = end != std::string_view::npos;
        if (!feed) {
            end = text.size();
        }
        std::string_view line = text.substr(0, end);
        text.remove_prefix(feed ? end + 1 : end);
        // With width 4, "abcdefghij" becomes "abcd", "efgh" and "ij". The width must be above zero
        // for the loop to end.
        while (line.size() > width) {
            lines.push_back(line.substr(0, width));
            line.remove_prefix(width);
        }
        lines.push_back(line);
    }
    return lines;
}

bool path_exists(const std::string& path) {
    struct stat status {};
    return Platform::Devices::Stat(path, &status) == 0;
}
