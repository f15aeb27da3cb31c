#include "file/mount/system_volume_mounts.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/devices.h"
#include "platform/path_root.h"

namespace {

// Sysfs counts a partition's start and size in 512-byte units whatever the disk's sectors.
constexpr uint64_t kSysfsUnit = 512;

std::string device_name(dev_t device) {
    return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// The first word of a sysfs attribute, or empty when it cannot be read.
std::string attribute(const std::string& device, const char* name) {
    std::ifstream in(Platform::ResolvePath("/sys/dev/block/" + device + "/" + name));
    std::string word;
    in >> word;
    return word;
}

// A decimal sysfs number; a word that is not one, or does not fit 64 bits, is none.
bool number_of(const std::string& text, uint64_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

bool octal(char c) {
    return c >= '0' && c <= '7';
}

// mountinfo writes a blank, tab, newline and backslash of a path as \ and three octal digits.
std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && octal(text[i + 1]) && octal(text[i + 2]) &&
            octal(text[i + 3])) {
            out += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) |
                                     (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The boot-medium path of a host path, or empty when it lies outside the path root.
std::string below_root(const std::string& point) {
    std::string root = Platform::RootDirectory();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root == "/")
        return point;
    if (point.size() > root.size() && point.compare(0, root.size(), root) == 0 &&
        point[root.size()] == '/')
        return point.substr(root.size());
    return {};
}

}  // namespace

namespace SystemVolumeMounts {

bool ParseLine(const std::string& line, std::string& device, std::string& point) {
    std::istringstream in(line);
    std::string id;
    std::string parent;
    std::string root;
    std::string escaped;
    if (!(in >> id >> parent >> device >> root >> escaped) || device.find(':') == std::string::npos)
        return false;
    point = unescape(escaped);
    return true;
}

std::vector<std::string> Of(const std::string& diskPath, uint64_t startBytes, uint64_t bytes) {
    std::vector<std::string> points;
    struct stat status {};
    if (diskPath.empty() || Platform::Devices::Stat(diskPath, &status) != 0 ||
        !S_ISBLK(status.st_mode))
        return points;
    const std::string disk = device_name(status.st_rdev);
    std::ifstream in(Platform::ResolvePath("/proc/self/mountinfo"));
    std::string line;
    while (std::getline(in, line)) {
        std::string device;
        std::string point;
        if (!ParseLine(line, device, point) || device == disk)
            continue;
        // A partition of this disk ("../dev" is the disk's own number) over the same bytes.
        uint64_t start = 0;
        uint64_t size = 0;
        if (attribute(device, "partition").empty() || attribute(device, "../dev") != disk ||
            !number_of(attribute(device, "start"), start) ||
            !number_of(attribute(device, "size"), size) || start * kSysfsUnit != startBytes ||
            size * kSysfsUnit != bytes)
            continue;
        const std::string reachable = below_root(point);
        if (!reachable.empty())
            points.push_back(reachable);
    }
    return points;
}

}  // namespace SystemVolumeMounts
