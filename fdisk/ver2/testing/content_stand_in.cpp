/*
 * Builds a content service from lambdas bound to this object and installs it through the hook
 * member. Calls are recorded first and then answered from the public settings, such as jobResult
 * or the planning sizes. Parameter reads, detection and the jobs that open their target all go
 * through ReadParameters, which reads one boot sector from the record's disk. LinuxTypeOf is the
 * slower second look, used while the type is still 0 and the matching switch is on.
 */
#include "fdisk/ver2/testing/content_stand_in.h"

#include <algorithm>
#include <cstring>

#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::Testing {

namespace {

// label must have at least 8 characters, padded with spaces, because 8 bytes are compared. A
// sector too short to hold the label is no match.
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

// service_ is declared last in the class, so it is built after the records its lambdas write to
// and destroyed before them. The lambdas hold this, which is why the object can't be copied.
ContentStandIn::ContentStandIn() : service_(Platform::SlotOf<ContentService>(), MakeService()) {}

// Only the records go; the results, type switches and planning values set by the test stay.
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
        // The text is copied because options holds only a pointer to it, which may not be valid
        // after the call.
        formats.push_back(
            {record, options, options.MergeDirName ? options.MergeDirName : std::u16string()});
        return formatResult;
    };
    service.job = [this](uint32_t flags, PartitionParameters* target, PartitionParameters* source,
                         PartitionParameters* second, const FsOptions& options, uint8_t* changed) {
        // Recording comes before any answer, so failing jobs are listed too and the target is
        // stored as it was before the job changed it. A job without a target adds nothing to
        // jobTargets, so its indexes match the other lists only while each job has one.
        jobFlags.push_back(flags);
        jobOptions.push_back(options);
        jobSources.push_back(source != nullptr ? *source : PartitionParameters());
        jobSeconds.push_back(second != nullptr ? *second : PartitionParameters());
        jobTexts.push_back(options.MergeDirName ? options.MergeDirName : std::u16string());
        if (target != nullptr)
            jobTargets.push_back(*target);
        if (changed != nullptr)
            *changed = 0;
        const bool planning = flags == ContentJob::kPlanFormat || flags == ContentJob::kPlanCopy ||
                              flags == ContentJob::kPlanMerge;
        if (planning && target != nullptr && jobResult.IsEmpty()) {
            // A target of 1000 sectors with planLargest 600 is answered with 600; the default
            // planLargest leaves the target's own 1000.
            target->fsSize =
                options.MinimizeSize ? planSmallest : std::min(target->sectorCount, planLargest);
            target->blockSize = planCluster;
            return jobResult;
        }
        if (!jobResult.IsEmpty() || target == nullptr)
            return jobResult;
        // A copy carries the sectors the source tracks to the same place in the target, as the
        // resizer does.
        if (source != nullptr && !planning) {
            // With the source at 100 and the target at 1000, tracked sector 130 becomes 1030. A
            // zero entry, one before the source's start, or one whose offset doesn't fit in the
            // target leaves the target's entry as it was.
            for (int i = 0; i < PartitionParameters::kTrackedSectors; ++i) {
                const uint64_t tracked = source->trackedSectors[i];
                if (tracked != 0 && tracked >= source->start &&
                    tracked - source->start < target->sectorCount)
                    target->trackedSectors[i] = tracked - source->start + target->start;
            }
        }
        if ((flags & kJobOpen) == 0)
            return jobResult;
        // This read also adds the job's flags to parameterFlags, so such a job shows up in both
        // lists.
        Common::Error error = ReadParameters(flags, *target);
        // The analysis (bit 0x200) leaves a valid record.
        if (error.IsEmpty() && (flags & 0x200) != 0)
            target->valid = 1;
        return error;
    };
    service.detect = [this](PartitionParameters& record) {
        ++detections;
        Common::Error error = ReadParameters(ContentJob::kDetect, record);
        // The second look runs only when the boot sector gave no type, so a FAT result is never
        // replaced.
        if (error.IsEmpty() && record.fsType == 0 && linuxTypes)
            record.fsType = LinuxTypeOf(record);
        return error;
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
        // Any type the record had before is overwritten, with 0 when no FAT label is found.
        copy.fsType = FatTypeOf(sector);
        // The volume serial of the FAT boot sector: at 0x27, at 0x43 for FAT32.
        const size_t serial = copy.fsType == FS_TYPE_FAT32 ? 0x43 : 0x27;
        if (copy.fsType != 0 && sector.size() >= serial + 4)
            std::memcpy(copy.volumeId, &sector[serial], 4);
        // The boot sector's 11-byte label field follows the serial.
        if (copy.fsType != 0 && sector.size() >= serial + 4 + 11) {
            // The whole field is cleared first, so nothing of an earlier label stays behind the 11
            // bytes.
            std::memset(copy.volumeLabel, 0, sizeof copy.volumeLabel);
            std::memcpy(copy.volumeLabel, &sector[serial + 4], 11);
        }
        // FAT12/16 (type 9): the root directory's sectors from the boot sector's root entries (32
        // bytes each) and bytes per sector.
        if (copy.fsType == FS_TYPE_FAT16 && sector.size() >= 19) {
            // Both values are little-endian. With 512 entries and 512 bytes per sector, (512 * 32
            // + 511) / 512 gives 32 sectors; the added term rounds a partly used sector up. A zero
            // sector size skips the division and leaves RootSize alone.
            const uint32_t entries = sector[17] | (uint32_t{sector[18]} << 8);
            const uint32_t bytes = sector[11] | (uint32_t{sector[12]} << 8);
            if (bytes != 0)
                copy.RootSize = (entries * 32 + bytes - 1) / bytes;
        }
    }
    // After the FAT values: an NTFS boot sector carries none of them.
    if (error.IsEmpty() && copy.fsType == 0 && ntfsParameters && sector.size() >= 11 &&
        std::memcmp(&sector[3], "NTFS    ", 8) == 0)
        copy.fsType = FS_TYPE_NTFS;
    // Runs last and only while the type is still 0, so a FAT or NTFS match wins.
    if (error.IsEmpty() && copy.fsType == 0 && linuxParameters)
        copy.fsType = LinuxTypeOf(copy);
    // The error is both stored in the record and returned. After a failed read the record is still
    // written back, with its other fields unchanged.
    copy.error = error;
    record = copy;
    return error;
}

int32_t ContentStandIn::LinuxTypeOf(const PartitionParameters& record) {
    // Enough for the furthest signature below, whose 6 bytes at 65536 + 52 end at 65594, well
    // inside 73728.
    constexpr size_t kBytes = 72 * 1024;
    const uint32_t size = record.sectorSize;
    if (size == 0 || record.disk == nullptr)
        return 0;
    // Rounded up to whole sectors: 144 at 512 bytes each, 18 at 4096. A shorter record cuts the
    // count, so the read stays within its range.
    const uint64_t count = std::min<uint64_t>((kBytes + size - 1) / size, record.sectorCount);
    std::vector<uint8_t> bytes(count * size);
    // A failed read counts as no known type; the error itself is not passed on.
    if (!record.disk->IoOp(SimpleDisk::kRead, record.start, bytes.data(), count).IsEmpty())
        return 0;
    // The size test makes a signature beyond the end of a short buffer a mismatch instead of an
    // overrun.
    const auto at = [&](size_t offset, const char* text) {
        const size_t length = std::strlen(text);
        return bytes.size() >= offset + length && std::memcmp(&bytes[offset], text, length) == 0;
    };
    if (at(3, "NTFS    "))
        return FS_TYPE_NTFS;
    if (at(0, "XFSB"))
        return FS_TYPE_XFS;
    // Swap keeps its signature in the last 10 bytes of the first page, here taken as 4096 bytes.
    if (at(4096 - 10, "SWAPSPACE2") || at(4096 - 10, "SWAP-SPACE"))
        return FS_TYPE_SWAP;
    // The ext superblock starts at byte 1024 with its magic 0xEF53 stored low byte first at 56.
    // Bit 0x04 of the compatible features at 92 means a journal, which is what tells ext3 from
    // ext2.
    if (bytes.size() >= 1024 + 100 && bytes[1024 + 56] == 0x53 && bytes[1024 + 57] == 0xEF)
        return (bytes[1024 + 92] & 0x04) != 0 ? FS_TYPE_EXT3 : FS_TYPE_EXT2;
    if (at(32768, "JFS1"))
        return FS_TYPE_JFS;
    if (at(65536 + 52, "ReIsEr"))
        return FS_TYPE_REISERFS;
    return 0;
}

}  // namespace Fdisk::Testing
