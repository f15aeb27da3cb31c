/*
 * Resets the shared device table and scan settings for a fresh probe, and separately loads the
 * BIOS disk order. The snapshot channel lives in one process-wide descriptor, which preparation
 * opens once and then copies into the scan settings. A preparation that fails at a directory
 * leaves the earlier steps in effect.
 */
#include "disk_admin/computer/local_environment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string_view>
#include <utility>
#include <vector>

#include "disk_admin/device/bios_table.h"
#include "disk_admin/device/device_environment.h"
#include "disk_admin/device/device_table.h"
#include "disk_admin/device/md_live_devices.h"
#include "disk_admin/device/proc_text.h"
#include "disk_admin/disk/da_lock.h"
#include "platform/devices.h"
#include "platform/path_root.h"

namespace {

std::atomic<int> g_channel{-1};

// An open descriptor is kept, so repeated preparation does not leak one; after a failed open the
// value stays -1 and the next preparation tries again. The caller holds the da_lock, which keeps
// the check and the store together.
void open_snapshot_channel() {
    (void)prepare_snapshot_node();
    if (g_channel.load() >= 0) {
        return;
    }
    const int fd = Platform::Devices::Open(kSnapshotChannelPath, O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        g_channel.store(fd);
    }
}

void apply_devfs_naming(scan_settings& settings) {
    switch (detect_devfs_kind(device_environment::instance().is_kernel_2_6())) {
        case devfs_kind::at_devfs:
            settings.devfs = true;
            settings.device_dir = "/devfs/";
            break;
        case devfs_kind::at_dev:
            settings.devfs = true;
            settings.device_dir = "/dev/";
            break;
        case devfs_kind::mandrake:
            settings.devfs = false;
            settings.device_dir = "/dev/";
            break;
        // device_dir keeps its earlier value here.
        case devfs_kind::none:
            settings.devfs = false;
            break;
    }
}

}  // namespace

int local_snapshot_channel() {
    return g_channel.load();
}

bool ensure_directory(const std::string& path) {
    const std::string resolved = Platform::ResolvePath(path);
    struct stat status {};
    // lstat does not follow links, so a symbolic link to a directory counts as a non-directory and
    // is replaced.
    if (::lstat(resolved.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            return true;
        }
        // Whatever is in the directory's place goes; the mkdir and lstat below tell whether that
        // worked
        (void)::unlink(resolved.c_str());
    }
    // The lstat below tells whether the directory is there
    (void)::mkdir(resolved.c_str(), 0775);
    return ::lstat(resolved.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool prepare_local_environment() {
    {
        // The change listener scans the same table.
        const da_lock_scope lock;
        device_table& table = the_device_table();
        table.disks().clear();
        table.partitions().clear();
        open_snapshot_channel();
        scan_settings& settings = device_scan_settings();
        settings.snapshot_fd = local_snapshot_channel();
        apply_devfs_naming(settings);
    }
    install_md_live_devices();
    // Parents come first, because ensure_directory creates only the last path component.
    for (const char* directory : {"/var", "/var/lock", "/var/lock/subsys"}) {
        if (!ensure_directory(directory)) {
            return false;
        }
    }
    return true;
}

void read_bios_disk_order() {
    device_environment& environment = device_environment::instance();
    // A failed attempt below stores nothing, so a later call reads again.
    if (!environment.bios_table().empty()) {
        return;
    }
    std::string command_line;
    if (!read_text_file("/proc/cmdline", 65536, command_line)) {
        return;
    }
    // A view owns no text: command_line must stay unchanged until the checksums are parsed.
    std::string_view rest;
    if (!find_checksum_word(command_line, rest)) {
        return;
    }
    std::vector<uint8_t> table = read_bios_disk_table();
    if (table.empty()) {
        return;
    }
    // The count has to be taken before the table is moved away below.
    std::vector<uint32_t> checksums = parse_mbr_checksums(rest, bios_table_count(table));
    environment.adopt_bios_order(std::move(table), std::move(checksums));
}
