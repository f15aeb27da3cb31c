/*
 * Runs one device transfer and returns its failure as a value, whether the device is null, returns
 * an error or raises Common::Error; noexcept makes other exceptions end the program.
 */
#include "file/device_transfer.h"

#include "common/file/file_object.h"

namespace {

constexpr uint64_t kNoDeviceTag = 0x4653440000000001ull;

}  // namespace

Common::Error DeviceTransfer(Fdisk::SimpleDisk* device, int32_t operation, uint64_t sector,
                             void* buffer, uint64_t count) noexcept {
    if (device == nullptr) {
        return Common::Error(kNoDeviceTag, file_error::not_ready);
    }
    try {
        return device->IoOp(operation, sector, buffer, count);
    } catch (const Common::Error& failure) {
        return failure;
    }
}
