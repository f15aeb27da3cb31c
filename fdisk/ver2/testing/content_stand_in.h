// Test support: a stand-in for the content layer's entries, installed while it lives. The
// parameter entry reads the boot sector at the record's start and tells FAT boot sectors by their
// file-system label ("FAT12   " or "FAT16   " at 0x36: type 9, "FAT32   " at 0x52: type 10);
// other content is type 0; a FAT boot sector's 4-byte volume serial goes to volumeId and its
// 11-byte label field to volumeLabel, a FAT12/16 boot sector's root entries to RootSize (in
// sectors). The detect entry and the jobs that read (bit 0x100) read the same way. A failed read
// is returned as the entry's error. The format entry records what it was given and answers
// formatResult. Every call is recorded. The service in place before comes
// back when the stand-in goes.
#pragma once

#include <cstdint>
#include <vector>

#include "fdisk/ver2/content_service.h"

namespace Fdisk::Testing {

class ContentStandIn {
public:
    struct Format {
        PartitionParameters record;
        FsOptions options;
        std::u16string mergeDir;  // the text MergeDirName pointed at while the entry ran
    };

    ContentStandIn();
    ContentStandIn(const ContentStandIn&) = delete;
    ContentStandIn& operator=(const ContentStandIn&) = delete;

    // Forgets every call recorded so far (a long-lived stand-in, as in a fuzz target).
    void ClearRecords();

    std::vector<uint32_t> parameterFlags;  // the flag word of each parameter read
    std::vector<Format> formats;
    Common::Error formatResult;
    uint32_t detections = 0;  // calls of the detect entry
    // The detect entry also tells the Linux file systems by their superblocks (ext2, ext3,
    // XFS, JFS, ReiserFS, swap) and NTFS by its boot sector.
    bool linuxTypes = false;
    // The parameter entry also tells NTFS by its boot sector ("NTFS    " at 3: type 7), as the
    // content layer does for the volumes it reads.
    bool ntfsParameters = false;
    // The parameter entry also tells the Linux file systems, as the detect entry does with
    // linuxTypes.
    bool linuxParameters = false;
    // The flag word of each job; a job answers jobResult when it is an error, else a job with
    // bit 0x100 reads the target as the parameter entry does (and 0x200 makes it valid). A
    // copy (a job with a source that plans nothing) carries the source's tracked sectors into
    // the target at the same offset.
    std::vector<uint32_t> jobFlags;
    Common::Error jobResult;
    // Each job's options and target as the job saw them.
    std::vector<FsOptions> jobOptions;
    std::vector<PartitionParameters> jobTargets;
    // Each job's source and second source (a default record where the job had none), and the
    // label text its options pointed at.
    std::vector<PartitionParameters> jobSources;
    std::vector<PartitionParameters> jobSeconds;
    std::vector<std::u16string> jobTexts;
    // The planning jobs (0x2000, 0x2800, 0x12800) answer, when they succeed, the smallest size
    // with the options' MinimizeSize and otherwise the target's size cut to the largest.
    uint64_t planSmallest = 1;
    uint64_t planLargest = UINT64_MAX;
    // The cluster size (sectors) a planning job writes into its target.
    uint32_t planCluster = 0;

private:
    ContentService MakeService();
    Common::Error ReadParameters(uint32_t flags, PartitionParameters& record);
    // The code of the superblock signatures within the first 72 KiB of the record's range.
    int32_t LinuxTypeOf(const PartitionParameters& record);

    Platform::ScopedHook<ContentService> service_;
};

}  // namespace Fdisk::Testing
