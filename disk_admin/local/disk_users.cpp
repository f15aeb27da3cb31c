#include "disk_admin/local/disk_users.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "platform/devices.h"
#include "platform/path_root.h"

namespace DiskUsers {
namespace {

std::string device_name(dev_t device) {
    return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

bool all_digits(const char* name) {
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

// The entries of a host directory, without "." and "..".
std::vector<std::string> entries(const std::string& directory) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

std::string first_line(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A process other than this one that has the node open, as the system's process table shows it.
User process_user(dev_t node) {
    const std::string proc = Platform::ResolvePath("/proc");
    const std::string self = std::to_string(getpid());
    // This program's own image (not a boot-medium path: it is where this process runs from).
    struct stat selfImage {};
    const bool haveSelf = stat("/proc/self/exe", &selfImage) == 0;
    for (const std::string& pid : entries(proc)) {
        if (!all_digits(pid.c_str()) || pid == self)
            continue;
        const std::string fds = proc + "/" + pid + "/fd";
        for (const std::string& fd : entries(fds)) {
            struct stat status {};
            if (stat((fds + "/" + fd).c_str(), &status) != 0 || !S_ISBLK(status.st_mode) ||
                status.st_rdev != node)
                continue;
            struct stat image {};
            if (haveSelf && stat((proc + "/" + pid + "/exe").c_str(), &image) == 0 &&
                same_file(image, selfImage))
                return {User::Kind::kThisProgram, {}};
            const std::string name = first_line(proc + "/" + pid + "/comm");
            if (name.empty())
                return {User::Kind::kUnnamed, {}};
            return {User::Kind::kProgram, name};
        }
    }
    return {};
}

// The disk's own number and those of its partitions, as sysfs lists them.
std::set<std::string> disk_and_partitions(const std::string& disk) {
    std::set<std::string> devices{disk};
    const std::string block = Platform::ResolvePath("/sys/dev/block/" + disk);
    for (const std::string& name : entries(block)) {
        const std::string dir = block + "/" + name;
        struct stat status {};
        if (stat((dir + "/partition").c_str(), &status) != 0)
            continue;
        const std::string number = first_line(dir + "/dev");
        if (!number.empty())
            devices.insert(number);
    }
    return devices;
}

// A kernel user above one of the devices: an array or a mapped device built over it.
bool has_holders(const std::set<std::string>& devices) {
    for (const std::string& device : devices) {
        if (!entries(Platform::ResolvePath("/sys/dev/block/" + device + "/holders")).empty())
            return true;
    }
    return false;
}

bool mounted(const std::set<std::string>& devices) {
    std::ifstream in(Platform::ResolvePath("/proc/self/mountinfo"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string id;
        std::string parent;
        std::string device;
        if (words >> id >> parent >> device && devices.count(device) != 0)
            return true;
    }
    return false;
}

}  // namespace

User Of(const std::string& diskPath) {
    struct stat status {};
    if (diskPath.empty() || Platform::Devices::Stat(diskPath, &status) != 0 ||
        !S_ISBLK(status.st_mode))
        return {};
    if (User user = process_user(status.st_rdev); user.kind != User::Kind::kNone)
        return user;
    // Nobody the process table shows: the kernel's exclusive claims tell the rest.
    const int fd = Platform::Devices::Open(diskPath, O_RDONLY | O_EXCL | O_NONBLOCK);
    if (fd >= 0) {
        // A read-only descriptor: its close has nothing to report
        (void)Platform::Devices::Close(fd);
        return {};
    }
    if (errno != EBUSY)
        return {};
    const std::set<std::string> devices = disk_and_partitions(device_name(status.st_rdev));
    if (!has_holders(devices) && mounted(devices))
        return {};
    return {User::Kind::kUnnamed, {}};
}

}  // namespace DiskUsers
