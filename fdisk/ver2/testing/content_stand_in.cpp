#include "fdisk/ver2/testing/content_stand_in.h"

#include <algorithm>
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

ContentStandIn::ContentStandIn() : service_(Platform::SlotOf<ContentService>(), MakeService()) {}

void ContentStandIn::ClearRecords() {
    parameterFlags.clear();
    formats.clear();
    detections = 0;
    jobFlags.clear();
    jobOptions.clear();
    jobTargets.clear();
    jobSources.clear();
    jobSeconds.clear();
    jobTexts.clear();
}

ContentService ContentStandIn::MakeService() {
    ContentService service;
    service.parameters = [this](uint32_t flags, PartitionParameters& record) {
        return ReadParameters(flags, record);
    };
    service.format = [this](PartitionParameters& record, const FsOptions& options) {
        formats.push_back(
            {record, options, options.MergeDirName ? options.MergeDirName : std::u16string()});
        return formatResult;
    };
    service.job = [this](uint32_t flags, PartitionParameters* target, PartitionParameters* source,
                         PartitionParameters* second, const FsOptions& options, uint8_t* changed) {
        jobFlags.push_back(flags);
        jobOptions.push_back(options);
        jobSources.push_back(source != nullptr ? *source : PartitionParameters());
        jobSeconds.push_back(second != nullptr ? *second : PartitionParameters());
        jobTexts.push_back(options.MergeDirName ? options.MergeDirName : std::u16string());
        if (target != nullptr)
            jobTargets.push_back(*target);
        if (changed != nullptr)
            *changed = 0;
        const bool planning = flags == 0x2000 || flags == 0x2800 || flags == 0x12800;
        if (planning && target != nullptr && jobResult.IsEmpty()) {
            target->fsSize = options.MinimizeSize ? planSmallest
                                                  : std::min(target->sectorCount, planLargest);
            target->blockSize = planCluster;
            return jobResult;
        }
        if (!jobResult.IsEmpty() || (flags & kReadParameters) == 0 || target == nullptr)
            return jobResult;
        Common::Error error = ReadParameters(flags, *target);
        // The analysis (bit 0x200) leaves a valid record.
        if (error.IsEmpty() && (flags & 0x200) != 0)
            target->valid = 1;
        return error;
    };
    service.detect = [this](PartitionParameters& record) {
        ++detections;
        return ReadParameters(kReadParameters, record);
    };
    return service;
}

Common::Error ContentStandIn::ReadParameters(uint32_t flags, PartitionParameters& record) {
    parameterFlags.push_back(flags);
    // The job works on a copy that takes the record's place afterwards.
    PartitionParameters copy = record;
    std::vector<uint8_t> sector(copy.sectorSize);
    Common::Error error = copy.disk->IoOp(SimpleDisk::kRead, copy.start, sector.data(), 1);
    if (error.IsEmpty()) {
        copy.fsType = FatTypeOf(sector);
        // The volume serial of the FAT boot sector: at 0x27, at 0x43 for FAT32.
        const size_t serial = copy.fsType == FS_TYPE_FAT32 ? 0x43 : 0x27;
        if (copy.fsType != 0 && sector.size() >= serial + 4)
            std::memcpy(copy.volumeId, &sector[serial], 4);
        // The boot sector's 11-byte label field follows the serial.
        if (copy.fsType != 0 && sector.size() >= serial + 4 + 11) {
            std::memset(copy.volumeLabel, 0, sizeof copy.volumeLabel);
            std::memcpy(copy.volumeLabel, &sector[serial + 4], 11);
        }
    }
    copy.error = error;
    record = copy;
    return error;
}

}  // namespace Fdisk::Testing
