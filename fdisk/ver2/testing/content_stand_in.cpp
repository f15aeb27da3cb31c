#include "fdisk/ver2/testing/content_stand_in.h"

#include <cstring>

#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::Testing {

namespace {

bool LabelAt(const std::vector<uint8_t>& sector, size_t offset, const char* label) {
    return sector.size() >= offset + 8 && std::memcmp(&sector[offset], label, 8) == 0;
}

int32_t FatTypeOf(const std::vector<uint8_t>& sector) {
    if (LabelAt(sector, 0x36, "FAT12   ") || LabelAt(sector, 0x36, "FAT16   "))
        return FS_TYPE_FAT16;
    if (LabelAt(sector, 0x52, "FAT32   "))
        return FS_TYPE_FAT32;
    return 0;
}

}  // namespace

ContentStandIn::ContentStandIn()
    : service_(Platform::SlotOf<ContentService>(),
               {
                   [this](uint32_t flags, PartitionParameters& record) {
                       return ReadParameters(flags, record);
                   },
                   [this](PartitionParameters& record, const FsOptions& options) {
                       formats.push_back(
                           {record, options,
                            options.MergeDirName ? options.MergeDirName : std::u16string()});
                       return formatResult;
                   },
               }) {}

Common::Error ContentStandIn::ReadParameters(uint32_t flags, PartitionParameters& record) {
    parameterFlags.push_back(flags);
    // The job works on a copy that takes the record's place afterwards.
    PartitionParameters copy = record;
    std::vector<uint8_t> sector(copy.sectorSize);
    Common::Error error = copy.disk->IoOp(SimpleDisk::kRead, copy.start, sector.data(), 1);
    if (error.IsEmpty())
        copy.fsType = FatTypeOf(sector);
    copy.error = error;
    record = copy;
    return error;
}

}  // namespace Fdisk::Testing
