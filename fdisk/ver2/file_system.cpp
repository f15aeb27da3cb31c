/*
 * Builds the record of a volume's device, runs a detecting read over it during construction and
 * picks the state from the type found. The three public reads share one private helper and differ
 * in the flags passed and the member set. Before answering, the FAT state looks at the detect
 * flag, so clearing it makes the next answer read again.
 */
#include "fdisk/ver2/file_system.h"

#include "fdisk/ver2/content_service.h"
#include "fdisk/ver2/volume.h"

namespace Fdisk {

namespace {
constexpr uint64_t kTagReadWithoutDevice = 0x47A0C95E13B60001ull;
}  // namespace

FileSystem::Impl::Impl(SimpleDisk* device) : device_(device) {
    disk = device;
    candidateTypes = -1;
    if (device == nullptr)
        return;
    sectorSize = device->GetSectorSize();
    start = 0;
    // The last sector counts from zero: a last sector of 0x100000000 gives a count of 0x100000001.
    sectorCount = device->GetLastSector() + 1;
}

FileSystem::FileSystem(Volume& volume) : volume_(volume) {
    state_ = std::make_unique<DummyState>(*this);
    impl_ = std::make_unique<Impl>(volume.GetSimpleDisk());
    // A volume whose file system cannot be read still gets its object, with the placeholder.
    (void)ReadInfo();
    // The state is chosen here once; later reads do not replace it.
    if (impl_->fsType == FS_TYPE_FAT16 || impl_->fsType == FS_TYPE_FAT32)
        state_ = std::make_unique<FAT_State>(*this, *impl_);
}

FileSystem::~FileSystem() = default;

Error FileSystem::Read(uint32_t flags, bool& flag) {
    // The content layer reads through the record's device; without one there is nothing to read.
    if (impl_->GetDevice() == nullptr)
        return Error(kTagReadWithoutDevice, Codes::kIoRefused);
    Error error = RunParameterEntry(flags, *impl_);
    if (error.IsEmpty())
        flag = true;
    return error;
}

Error FileSystem::ReadInfo() {
    return Read(ContentJob::kDetect, infoRead_);
}

Error FileSystem::ReadInfo101() {
    return Read(ContentJob::kAnalyze, info101Read_);
}

Error FileSystem::ReadInfo300() {
    return Read(ContentJob::kCheck, info300Read_);
}

void FileSystem::ResetFlags() {
    infoRead_ = false;
    info101Read_ = false;
    info300Read_ = false;
}

NamedVars::VarContainer& FAT_State::Answer() {
    if (!owner_.IsInfoRead()) {
        Error error = owner_.ReadInfo();
        if (error)
            throw error;
    }
    return vars_;
}

}  // namespace Fdisk
