// FsOptions: the content layer's record of how to make a new file system, filled by the
// file-system model's Format from the operation's parameters. All fields are zero when made.
#pragma once

#include <cstdint>

// Progress of a long content job: done out of total. A copy between two disks calls it on its
// writer thread, not on the thread that runs the job.
using FsProgressCallback = void (*)(unsigned long done, unsigned long total);

struct FsOptions {
    static constexpr int kLabelSize = 64;  // the label field, terminating zero included

    int32_t FS = 0;  // file-system type code to create
    uint8_t BlockSize = 0;
    uint16_t ReservedSectors = 0;
    uint8_t FATCount = 0;
    uint16_t RootSize = 0;
    bool Enable64KClusters = false;
    uint32_t BytesPerInode = 0;
    uint32_t FSOptions = 0;
    uint32_t FSOptionsMask = 0;  // which bits FSOptions sets
    bool DisableFitting = false;
    bool MinimizeSize = false;
    bool NewSerialNumber = false;
    bool SetVolumeLabel = false;
    char VolumeLabel[kLabelSize] = {};
    // A sector number, 64-bit like every sector number of the model.
    uint64_t ExtPartitionStart = 0;
    bool DoNotFixGeometry = false;
    // A copy leaves the boot sector at the target's start as it is (no boot entry follows it).
    bool KeepBootSector = false;
    // Zero-terminated; not owned, valid while the content job runs.
    const char16_t* MergeDirName = nullptr;
    FsProgressCallback Callback = nullptr;
};
