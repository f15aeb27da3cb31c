/*
 * Answers the disk model's questions about live MD devices by reading the scan settings at each
 * call and forwarding extent queries.
 */
#include "disk_admin/device/md_live_devices.h"

#include "disk_admin/device/device_scan.h"
#include "disk_admin/device/device_table.h"
#include "fdisk/ver2/md/md_live_devices.h"

namespace {

class scan_live_devices : public Fdisk::MD::LiveDevices {
public:
    std::string DeviceDirectory() const override { return device_scan_settings().device_dir; }
    bool DevfsNames() const override { return device_scan_settings().devfs; }
    bool QueryExtent(uint32_t major, uint32_t minor, uint64_t& first, uint64_t& length) override {
        return query_extent(major, minor, first, length);
    }
};

}  // namespace

void install_md_live_devices() {
    // Static because its address is handed over and must stay valid after this function returns.
    static scan_live_devices devices;
    Fdisk::MD::SetLiveDevices(&devices);
}
