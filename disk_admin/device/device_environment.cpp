#include "disk_admin/device/device_environment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "common/helper/device_inquiry.h"
#include "common/platform_services.h"
#include "disk_admin/device/bios_table.h"
#include "disk_admin/device/proc_text.h"
#include "disk_admin/device/raw_binding.h"
#include "platform/hook_slot.h"
#include "platform/path_root.h"

namespace {

bool exists(const char* path) {
    return path_exists(path);
}

}  // namespace

void disk_handle::close() {
    if (raw_ != -1 && owner_ != nullptr) {
        owner_->env_release_raw_device(raw_);
    }
    raw_ = -1;
    fd_.close();
}

namespace {
Platform::HookSlot<device_environment*> g_replacement;
}  // namespace

device_environment& device_environment::instance() {
    if (device_environment* replacement = g_replacement.Get()) {
        return *replacement;
    }
    // Never destroyed: the disks of the computers destroyed at exit still ask it.
    static device_environment& environment = *new device_environment;
    return environment;
}

device_environment* device_environment::replace_instance(device_environment* environment) {
    return g_replacement.Set(environment);
}

int device_environment::claim_bios_entry(uint32_t checksum, uint32_t device_id) {
    const uint32_t count =
        std::min<uint32_t>(bios_table_count(bios_table_), static_cast<uint32_t>(checksums_.size()));
    bios_claims_.resize(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        if (checksums_[i] == checksum && (bios_claims_[i] == 0 || bios_claims_[i] == device_id)) {
            bios_claims_[i] = device_id;
            return static_cast<int>(i);
        }
    }
    return -1;
}

device_environment::device_environment() : raw_control_(-2) {
    raw_binding_set_.set(0);
    prepare_snapshot_channel();
    read_bios_order();
    probe_kernel();
    detect_devfs();
}

snapshot_node_change prepare_snapshot_node() {
    snapshot_node_change change;
    const std::string path = Platform::ResolvePath(kSnapshotChannelPath);
    struct stat status {};
    bool missing = ::lstat(path.c_str(), &status) != 0;
    if (!missing && !S_ISFIFO(status.st_mode) && ::unlink(path.c_str()) == 0) {
        change.removed = true;
        missing = true;
    }
    if (missing && ::mkfifo(path.c_str(), 0660) == 0) {
        change.created = true;
    }
    return change;
}

void device_environment::prepare_snapshot_channel() {
    const snapshot_node_change change = prepare_snapshot_node();
    if (change.removed) {
        trace_device_line("%s removed", kSnapshotChannelPath);
    }
    if (change.created) {
        trace_device_line("%s created", kSnapshotChannelPath);
    }
    const int fd = Platform::Devices::Open(kSnapshotChannelPath, O_RDWR);
    snapshot_.set(fd < 0 ? -1 : fd);
}

void device_environment::adopt_bios_order(std::vector<uint8_t> table,
                                          std::vector<uint32_t> checksums) {
    if (!bios_table_.empty() || table.empty()) {
        return;
    }
    bios_table_ = std::move(table);
    checksums_ = std::move(checksums);
    bios_claims_.clear();
}

void device_environment::read_bios_order() {
    std::string command_line;
    if (!read_text_file("/proc/cmdline", 65536, command_line)) {
        return;
    }
    std::string_view rest;
    if (!find_checksum_key(command_line, rest)) {
        return;
    }
    bios_table_ = read_bios_disk_table();
    if (!bios_table_.empty()) {
        checksums_ = parse_mbr_checksums(rest, bios_table_count(bios_table_));
    }
}

void device_environment::probe_kernel() {
    struct utsname name {};
    if (Platform::Devices::Uname(&name) != 0) {
        return;
    }
    // Every release from 2.6 on counts, also 3.x and later.
    kernel_2_6_ = Common::kernel_release_is_2_6_or_later(name.release) ? 1 : 0;
    const long size = ::sysconf(_SC_PAGESIZE);
    if (size > 0) {
        page_size_ = size;
    }
    trace_device_line("Kernel %s, page size %ld are detected.", name.release, page_size_);
}

devfs_kind detect_devfs_kind(bool kernel_2_6) {
    if (exists("/devfs/.devfsd")) {
        return devfs_kind::at_devfs;
    }
    if (!exists("/dev/.devfsd")) {
        return devfs_kind::none;
    }
    return exists("/etc/mandrake-release") && kernel_2_6 ? devfs_kind::mandrake
                                                         : devfs_kind::at_dev;
}

void device_environment::detect_devfs() {
    switch (detect_devfs_kind(kernel_2_6_ != 0)) {
        case devfs_kind::at_devfs:
            devfs_ = 1;
            device_dir_ = "/devfs/";
            trace_device_line("DefFS mounted at /devfs.");
            break;
        case devfs_kind::at_dev:
            devfs_ = 1;
            device_dir_ = "/dev/";
            trace_device_line("DevFS mounted at /dev.");
            break;
        case devfs_kind::mandrake:
            devfs_ = 0;
            device_dir_ = "/dev/";
            trace_device_line("Mandrake 10 detected. Force no devds.");
            break;
        case devfs_kind::none:
            devfs_ = 0;
            break;
    }
}

bool device_environment::bios_entry_by_checksum(uint32_t checksum, bios_disk_entry& entry) const {
    const uint32_t count = bios_table_count(bios_table_);
    for (uint32_t i = 0; i < checksums_.size() && i < count; ++i) {
        if (checksums_[i] == checksum) {
            entry = bios_table_entry(bios_table_, i);
            return true;
        }
    }
    return false;
}

int device_environment::env_bind_raw_device(std::string& path) {
    Common::MutexLock lock(raw_lock_);
    dev_t rdev = 0;
    if (!RawBinding::block_device(path, rdev)) {
        return -1;
    }
    RawBinding::open_control(raw_control_);
    if (raw_control_.get() < 0) {
        return -1;
    }
    for (int number = 0; number < 256; ++number) {
        if (raw_binding_set_.test(static_cast<size_t>(number))) {
            continue;
        }
        const int bound = RawBinding::query(raw_control_.get(), number);
        raw_binding_set_.set(static_cast<size_t>(number));
        if (bound < 0) {
            return -1;
        }
        if (bound > 0) {
            continue;
        }
        std::string node;
        if (!RawBinding::bind_number(raw_control_.get(), number, rdev, node)) {
            return -1;
        }
        path = node;
        return number;
    }
    return -1;
}

void device_environment::env_release_raw_device(int number) {
    if (number < 0 || number > 255) {
        return;
    }
    Common::MutexLock lock(raw_lock_);
    if (raw_control_.get() >= 0 && RawBinding::unbind(raw_control_.get(), number)) {
        raw_binding_set_.reset(static_cast<size_t>(number));
    }
}

bool device_environment::env_open_disk(const std::string& path, disk_handle& handle) {
    handle.close();
    std::string target = path;
    if (!is_kernel_2_6()) {
        handle.raw_ = env_bind_raw_device(target);
        handle.owner_ = this;
        if (handle.raw_ == -1) {
            target = path;
        }
    }
    constexpr size_t kProbe = 4096;
    std::unique_ptr<void, decltype(&std::free)> buffer(std::aligned_alloc(kProbe, kProbe),
                                                       &std::free);
    if (!buffer) {
        return false;
    }
    int flags = O_RDWR | O_SYNC | (is_kernel_2_6() ? O_DIRECT : 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = Platform::Devices::Open(target, flags);
        if (fd >= 0 &&
            Platform::Devices::Pread(fd, buffer.get(), kProbe, 0) == static_cast<ssize_t>(kProbe)) {
            handle.fd_.set(fd);
            return true;
        }
        if (fd >= 0) {
            Platform::Devices::Close(fd);
        }
        flags &= ~O_RDWR;
    }
    return false;
}
