// device_environment: what this build of the boot medium's Linux is like, probed once per
// process: the kernel release (2.6 or later, or older), the page size, devfs naming and the
// device directory, the snapshot channel ("/dev/snapctl", a named pipe kept open read-write),
// and the BIOS disk order the boot loader left (table and checksum list). It also binds raw
// devices for its own disk opening, keeping the numbers it used or found bound.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "common/mutex.h"
#include "disk_admin/device/bios_disk_entry.h"
#include "disk_admin/device/fd_holder.h"
#include "fdisk/ver2/scheme_log.h"

class device_environment;

// An opened disk: its descriptor and the raw device number bound for it (both -1 when empty).
class disk_handle {
public:
    disk_handle() = default;
    ~disk_handle() { close(); }
    disk_handle(const disk_handle&) = delete;
    disk_handle& operator=(const disk_handle&) = delete;

    [[nodiscard]] int fd() const { return fd_.get(); }
    [[nodiscard]] int raw_number() const { return raw_; }
    // Releases the raw number and closes the descriptor.
    void close();

private:
    friend class device_environment;
    fd_holder fd_;
    int raw_ = -1;
    device_environment* owner_ = nullptr;
};

class device_environment {
public:
    // The process's environment, probed on first use, or the one a test put in its place.
    [[nodiscard]] static device_environment& instance();
    // Puts an environment in place of the process's (null: the process's again); answers the
    // one in place before.
    static device_environment* replace_instance(device_environment* environment);

    // Probes now (tests build their own environments over their sandbox).
    device_environment();
    ~device_environment() = default;
    device_environment(const device_environment&) = delete;
    device_environment& operator=(const device_environment&) = delete;

    [[nodiscard]] std::string device_dir() const { return device_dir_; }
    [[nodiscard]] int snapshot_fd() const { return snapshot_.get(); }
    [[nodiscard]] bool is_kernel_2_6() const { return kernel_2_6_ != 0; }
    [[nodiscard]] bool devfs() const { return devfs_ != 0; }
    [[nodiscard]] long page_size() const { return page_size_; }
    [[nodiscard]] const std::vector<uint32_t>& checksum_list() const { return checksums_; }
    [[nodiscard]] const std::vector<uint8_t>& bios_table() const { return bios_table_; }

    // The BIOS entry whose index holds the first checksum equal to the one given; false when
    // none.
    [[nodiscard]] bool bios_entry_by_checksum(uint32_t checksum, bios_disk_entry& entry) const;
    // The index of the first BIOS entry whose checksum equals the one given and that no other
    // device has claimed; the device claims it. -1 when none is left.
    [[nodiscard]] int claim_bios_entry(uint32_t checksum, uint32_t device_id);
    // Keeps a BIOS disk table and checksum list read elsewhere (the local computer's reading of
    // the command line) when the environment holds no table yet.
    void adopt_bios_order(std::vector<uint8_t> table, std::vector<uint32_t> checksums);

    // The device directory followed by the name.
    [[nodiscard]] std::string node_path(const std::string& name) const {
        return device_dir_ + name;
    }

    // Raw binding of the environment, from the lowest number it has not used or found bound.
    [[nodiscard]] int env_bind_raw_device(std::string& path);
    // Numbers 0 to 255 only.
    void env_release_raw_device(int number);
    // Opens a disk for transfers: through a raw device before 2.6, with O_DIRECT from 2.6 on,
    // read-write when the first page can be read so, else read-only. False when it cannot.
    [[nodiscard]] bool env_open_disk(const std::string& path, disk_handle& handle);

private:
    void prepare_snapshot_channel();
    void read_bios_order();
    void probe_kernel();
    void detect_devfs();

    uint32_t kernel_2_6_ = 0;
    uint8_t devfs_ = 0;
    long page_size_ = 0;
    fd_holder snapshot_;
    std::string device_dir_ = "/dev/";
    Common::Mutex raw_lock_;
    fd_holder raw_control_;
    std::bitset<256> raw_binding_set_;
    std::vector<uint32_t> checksums_;
    std::vector<uint8_t> bios_table_;
    std::vector<uint32_t> bios_claims_;  // per entry: the device id that took it, 0 for none
};

// The snapshot channel's node: a node at "/dev/snapctl" that is no named pipe is removed, and a
// missing or removed one is made a named pipe (permissions 0660). Says what it did.
inline constexpr char kSnapshotChannelPath[] = "/dev/snapctl";
struct snapshot_node_change {
    bool removed = false;
    bool created = false;
};
snapshot_node_change prepare_snapshot_node();

// How devices are named: devfs mounted at "/devfs" (its "/devfs/.devfsd" exists), devfs at
// "/dev" ("/dev/.devfsd"), devfs at "/dev" on Mandrake 10 with a 2.6 kernel (naming taken as
// static), or no devfs.
enum class devfs_kind { none, at_devfs, at_dev, mandrake };
[[nodiscard]] devfs_kind detect_devfs_kind(bool kernel_2_6);

// Traces a line of the device environment (level 1, category 16), printf-style.
inline constexpr Fdisk::TraceLog trace_device_line{1, 16};
