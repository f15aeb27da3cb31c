/*
 * Checks a driver's place on its device when it is built, and takes the driver down once its last
 * count goes. Teardown drops the cached runs first, then reports a changed volume, and deletes an
 * owned device last, since the earlier steps may still use it. The remaining methods are the
 * defaults a driver inherits when it has nothing special to do.
 */
#include "file/file_system_driver.h"

#include <cstring>

#include "common/file/file_object.h"
#include "common/file/posix_dir.h"
#include "disk_admin/disk/smart_op_disk.h"
#include "file/device_transfer.h"
#include "file/driver_requests.h"
#include "file/volume_driver_cache.h"

namespace {

constexpr uint64_t kSectorSizeTag = 0x4653440300000001ull;
constexpr uint64_t kPlaceTag = 0x4653440300000002ull;
constexpr uint64_t kControlTag = 0x4653440300000003ull;

}  // namespace

FileSystemDriver::FileSystemDriver(Fdisk::SimpleDisk* device, uint64_t firstSector,
                                   uint64_t sectorCount)
    : sectorCount_(sectorCount),
      sectorSize_(device != nullptr ? device->GetSectorSize() : 0),
      device_(device),
      firstSector_(firstSector) {
    // A null device arrives here with sector size 0 and is refused in the same way.
    if (!IsUsableSectorSize(sectorSize_)) {
        throw Common::Error(kSectorSizeTag, file_error::not_supported);
    }
    // Written as a subtraction because firstSector + sectorCount could wrap around. With
    // firstSector at UINT64_MAX - 9, a count of 9 passes and 10 is refused.
    if (sectorCount > UINT64_MAX - firstSector) {
        throw Common::Error(kPlaceTag, file_error::seek);
    }
}

FileSystemDriver::~FileSystemDriver() {
    DropAllRuns();
    if ((device_flags & kReportChange) != 0 && modified && device_ != nullptr) {
        // The disk layer re-reads what lies in the volume's sectors at its next update.
        if (auto* disk = dynamic_cast<smart_op_disk*>(device_)) {
            disk->report_change(firstSector_, sectorCount_);
        }
    }
    if ((device_flags & kOwnsDevice) != 0) {
        delete device_;
    }
}

void FileSystemDriver::Release() noexcept {
    // Read before the count drops: afterwards another thread may delete the driver, and its
    // members must not be touched.
    const uint32_t handle = volume_handle;
    if (DropRef() == 0) {
        ReleaseUnusedDriver(this, handle);
    }
}

void FileSystemDriver::NormalizePath(UString& path) {}

void FileSystemDriver::Control(void* request) {
    const uint32_t tag = request_tag(request);
    if (tag == control_tag("GSYP")) {
        static_cast<gsyp_request*>(request)->volume = volume_handle;
        return;
    }
    if (tag == control_tag("DMNT")) {
        Flush();
        return;
    }
    throw Common::Error(kControlTag, file_error::not_supported);
}

bool FileSystemDriver::CanBackup() {
    return false;
}

bool FileSystemDriver::CanRestore() {
    return false;
}
