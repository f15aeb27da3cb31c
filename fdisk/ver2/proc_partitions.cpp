#include "fdisk/ver2/proc_partitions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

bool parse_partitions_line(std::string_view line, partitions_line& out) {
    out = partitions_line{};
    out.has_nd = contains(line, "nd");
    const std::string copy(line);
    const char* text = copy.c_str();
    unsigned long long numbers[3] = {};
    for (unsigned long long& number : numbers) {
        while (*text == ' ' || *text == '\t') {
            ++text;
        }
        if (!is_digit(*text)) {
            return false;
        }
        char* end = nullptr;
        errno = 0;
        number = std::strtoull(text, &end, 0);
        if (end == text || errno != 0) {
            return false;
        }
        text = end;
    }
    if (numbers[0] > UINT32_MAX || numbers[1] > UINT32_MAX) {
        return false;
    }
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    const char* end = text;
    while (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\r') {
        ++end;
    }
    if (end == text) {
        return false;
    }
    out.major = static_cast<uint32_t>(numbers[0]);
    out.minor = static_cast<uint32_t>(numbers[1]);
    out.blocks = numbers[2];
    out.name.assign(text, end);
    return true;
}

bool safe_device_name(const std::string& name, bool devfs) {
    if (name.empty() || name.front() == '/') {
        return false;
    }
    if (!devfs && name.find('/') != std::string::npos) {
        return false;
    }
    size_t at = 0;
    while (at <= name.size()) {
        const size_t end = std::min(name.find('/', at), name.size());
        const std::string_view part(name.data() + at, end - at);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        at = end + 1;
    }
    return true;
}

uint32_t numbered_disk_minor(uint32_t major, uint32_t minor) {
    if (major == 3 || major == 22) {
        return minor & ~0x3Fu;
    }
    if (major == 8) {
        return minor & ~0x0Fu;
    }
    return minor;
}
