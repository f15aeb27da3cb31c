// Formatting a volume: the content layer's option record filled from the operation's parameters,
// then the content layer's format entry over the whole volume.
#include <cstring>
#include <limits>

#include "fdisk/ver2/content_service.h"
#include "fdisk/ver2/file_system.h"
#include "fdisk/ver2/fs_parameter_keys.h"
#include "fdisk/ver2/volume.h"
#include "fdisk/ver2/volume_keys.h"

namespace Fdisk {

namespace {

constexpr uint64_t kTagLabelTooLong = 0x47A0C95E13B60101ull;
constexpr uint64_t kTagValueTooLarge = 0x47A0C95E13B60102ull;
constexpr uint64_t kTagFormatWithoutDevice = 0x47A0C95E13B60103ull;

// A 32-bit option given as an `unsigned long`; a value above 32 bits is refused rather than cut.
[[nodiscard]] Error Read32(const NamedVars::VarContainer& options,
                           const NamedVars::Key<unsigned long>& key, uint32_t& field) {
    const unsigned long value = options.GetDefault(key, 0);
    if (value > std::numeric_limits<uint32_t>::max())
        return Error(kTagValueTooLarge, Codes::kVarDoesNotFit, key.GetName().c_str());
    field = static_cast<uint32_t>(value);
    return Error();
}

// Fills the option record in the order of the keys; the store's type errors are thrown. The
// merge directory's text is kept in mergeDir, to which the record points.
[[nodiscard]] Error FillOptions(const NamedVars::VarContainer& options, FsOptions& record,
                                UString& mergeDir) {
    using namespace Keys::FsParameter;
    record.FS = options.GetDefault(FS, FS_TYPE_FAT16);
    record.BlockSize = options.GetDefault(BlockSize, 0);
    record.ReservedSectors = options.GetDefault(ReservedSectors, 0);
    record.FATCount = options.GetDefault(FATCount, 0);
    record.RootSize = options.GetDefault(RootSize, 0);
    record.Enable64KClusters = options.GetDefault(Enable64KClusters, false);
    if (Error error = Read32(options, BytesPerInode, record.BytesPerInode))
        return error;
    if (Error error = Read32(options, FSOptions, record.FSOptions))
        return error;
    if (Error error = Read32(options, FSOptionsMask, record.FSOptionsMask))
        return error;
    record.DisableFitting = options.GetDefault(DisableFitting, false);
    record.MinimizeSize = options.GetDefault(MinimizeSize, false);
    record.NewSerialNumber = options.GetDefault(NewSerialNumber, false);
    record.SetVolumeLabel = options.GetDefault(SetVolumeLabel, false);
    // The label must fit with its terminating zero; a longer one is refused, not cut, so that
    // the volume never gets a label the user did not give.
    const std::string label = options.GetDefault(VolumeLabel, std::string());
    if (label.size() >= sizeof record.VolumeLabel)
        return Error(kTagLabelTooLong, Codes::kVarDoesNotFit, VolumeLabel.GetName().c_str());
    std::memcpy(record.VolumeLabel, label.c_str(), label.size() + 1);
    record.ExtPartitionStart = options.GetDefault(ExtPartitionStart, 0);
    record.DoNotFixGeometry = options.GetDefault(DoNotFixGeometry, false);
    if (options.Has(MergeDirName)) {
        mergeDir = options.Get(MergeDirName);
        record.MergeDirName = mergeDir.c_str();
    }
    record.Callback = options.GetDefault(Callback, nullptr);
    return Error();
}

}  // namespace

Error FileSystem::Format(const NamedVars::VarContainer& options) {
    FsOptions record;
    UString mergeDir;
    if (Error error = FillOptions(options, record, mergeDir))
        return error;
    // The whole volume, whatever its size: the record's start and size are 64-bit.
    const unsigned long long size = volume_.GetVars().GetRequired(Keys::Size);
    SimpleDisk* device = impl_->GetDevice();
    if (device == nullptr)
        return Error(kTagFormatWithoutDevice, Codes::kIoRefused);
    impl_->sectorSize = device->GetSectorSize();
    impl_->start = 0;
    impl_->sectorCount = size;
    return RunFormatEntry(*impl_, record);
}

}  // namespace Fdisk
