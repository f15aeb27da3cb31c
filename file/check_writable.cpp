// The write test before a volume's first change: a device that refuses writes is found at the
// first change, before anything of the change reaches the cache's dirty runs or the device.
#include "common/file/file_object.h"
#include "file/device_transfer.h"
#include "file/file_system_driver.h"
#include "file/run_memory.h"

namespace {

constexpr uint64_t kTestReadTag = 0x4653440E00000001ull;
constexpr uint64_t kTestWriteTag = 0x4653440E00000002ull;
constexpr uint64_t kTestMemoryTag = 0x4653440E00000003ull;

// One sector of memory aligned to the sector size, as the device's transfers want it.
class SectorBuffer {
public:
    explicit SectorBuffer(uint32_t size) : size_(size), data_(TakeRunMemory(size, size)) {
        if (data_ == nullptr) {
            throw Common::Error(kTestMemoryTag, file_error::out_of_memory);
        }
    }
    ~SectorBuffer() { GiveRunMemory(data_, size_, size_); }
    SectorBuffer(const SectorBuffer&) = delete;
    SectorBuffer& operator=(const SectorBuffer&) = delete;
    [[nodiscard]] void* data() const noexcept { return data_; }

private:
    uint32_t size_;
    void* data_;
};

}  // namespace

void FileSystemDriver::CheckWritable(const BlockRef& ref) {
    if (writeTested_) {
        return;
    }
    const uint64_t sector = firstSector_ + ref.Block();
    SectorBuffer buffer(sectorSize_);
    const Common::Error readFailure =
        DeviceTransfer(device_, Fdisk::SimpleDisk::kRead, sector, buffer.data(), 1);
    if (readFailure) {
        Common::Error error(kTestReadTag, file_error::read);
        error.SetCause(readFailure);
        throw error;
    }
    const Common::Error writeFailure =
        DeviceTransfer(device_, Fdisk::SimpleDisk::kWrite, sector, buffer.data(), 1);
    if (writeFailure) {
        Common::Error error(kTestWriteTag, file_error::read_only);
        error.SetCause(writeFailure);
        throw error;
    }
    writeTested_ = true;
}
