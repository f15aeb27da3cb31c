// The flag words of the content jobs. The content layer (the resizer's job) gives each bit its
// meaning; the file-system model and the disk-administration layer only choose a word and hand
// it to the job entry (content_service.h). Both sides name the words from here.
#pragma once

#include <cstdint>

namespace Fdisk {

// The bits of a job's flag word.
enum ContentJobBits : uint32_t {
    kJobCheckLevel = 0x7,      // level handed to ReadControlStructures
    kJobOpen = 0x100,          // open the source by reading it, detecting the type
    kJobCheck = 0x200,         // read and check the control structures; result valid
    kJobSnapshot = 0x400,      // PrepareSnapshot on the source; result valid
    kJobStored = 0x800,        // open the source from its stored parameters
    kJobLabel = 0x1000,        // set the source's volume label
    kJobDestination = 0x2000,  // create the destination and compute its layout
    kJobFormat = 0x4000,       // format the destination
    kJobResize = 0x8000,       // copy the source into the destination
    kJobMerge = 0x10000,       // open two sources and merge them
    kJobUpdateBootSector = 0x20000,
    kJobBitmap = 0x40000,   // GetBitmap and GetAreaBounds into the caller's objects
    kJobDigests = 0x80000,  // GetDigests into the caller's objects
};

// The flag words in use, named after the entries of the content layer that run them.
namespace ContentJob {

// Detection of the file system (0x100).
inline constexpr uint32_t kDetect = kJobOpen;
// Detection with the control structures read at level 1 (0x101).
inline constexpr uint32_t kAnalyze = kJobOpen | 1;
// Detection and check of the control structures (0x300); with level 4 the full check (0x304).
inline constexpr uint32_t kCheck = kJobOpen | kJobCheck;
inline constexpr uint32_t kCheckFully = kCheck | 4;
// The check of a snapshot that cannot stand for the whole volume (0x500).
inline constexpr uint32_t kCheckSnapshot = kJobOpen | kJobSnapshot;
// A checked source copied into the destination and resized to it (0xa300); after the full
// check (0xa304); with a second source merged in (0x1a300).
inline constexpr uint32_t kCopy = kCheck | kJobDestination | kJobResize;
inline constexpr uint32_t kCopyAfterFullCheck = kCheckFully | kJobDestination | kJobResize;
inline constexpr uint32_t kMerge = kCopy | kJobMerge;
// The destination's layout planned from stored parameters, without I/O: of a copy (0x2800), of
// a merge (0x12800), of an empty file system (0x2000).
inline constexpr uint32_t kPlanCopy = kJobStored | kJobDestination;
inline constexpr uint32_t kPlanMerge = kPlanCopy | kJobMerge;
inline constexpr uint32_t kPlanFormat = kJobDestination;
// A new file system made in the destination (0x6000).
inline constexpr uint32_t kFormat = kJobDestination | kJobFormat;
// The volume label written (0x1100).
inline constexpr uint32_t kLabel = kJobOpen | kJobLabel;
// The boot sector brought up to date from stored parameters (0x20800).
inline constexpr uint32_t kUpdateBootSector = kJobUpdateBootSector | kJobStored;
// The used-block bitmap, with the level of the control structures added (0x40101, 0x40103).
inline constexpr uint32_t kBitmap = kJobBitmap | kJobOpen;
// The digests of the files (0x80100).
inline constexpr uint32_t kDigests = kJobDigests | kJobOpen;

}  // namespace ContentJob
}  // namespace Fdisk
