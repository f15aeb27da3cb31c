// Test support for the NTFS processor: source volumes made by the fixture script
// (tests/fixtures/ntfs), the oracles' figures of an image (ntfscluster -i, ntfsinfo -m), and the
// processor opened over a whole image.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "resizer/ext2fs/testing/ext2_images.h"
#include "resizer/ntfs/ntfs_processor.h"

namespace resizer::Testing {

// Runs the fixture script: an image of the bytes at the cluster size, and what the mounted
// volume showed ("files", "directories", "extranames", "bytes", "swapbytes").
std::map<std::string, uint64_t> MakeNtfsSource(const std::string& image, uint64_t bytes,
                                               uint32_t cluster, uint32_t names);
// A plain "mkntfs -Q" volume.
void MakeNtfs(const std::string& image, uint64_t bytes, uint32_t cluster,
              const std::string& arguments = "");
// Runs the image rearranging script (testing/ntfs-fixture.py) on the image with the arguments
// and answers the number it prints; 0 (with a failure added) when it prints none.
uint64_t RearrangeImage(const std::string& image, const std::string& arguments);
// "name : value" lines of an oracle's output, by name, as numbers.
std::map<std::string, uint64_t> OracleFigures(const std::string& command);
std::string Sha256Of(const std::string& path);
// Bytes written into an image file at a byte offset (ReadBytes of the ext2 support reads).
void WriteBytes(const std::string& image, uint64_t offset, const void* bytes, size_t n);

// One run as "ntfsinfo -v" dumps it; lcn -1 for a hole.
struct DumpedRun {
    uint64_t vcn;
    int64_t lcn;
    uint64_t length;
    bool operator==(const DumpedRun&) const = default;
};
// The runs ntfsinfo -v dumps for the attributes of the type in the record (or path), in order.
std::vector<DumpedRun> DumpedRuns(const std::string& image, const std::string& which,
                                  uint32_t type);
// The set bits of an attribute's content as ntfscat gives it.
uint64_t SetBitsOf(const std::string& image, const std::string& arguments);

// The processor over sectors [start, start + count) of an image (count 0: to its end); the
// boot sector is read.
struct OpenedNtfs {
    explicit OpenedNtfs(const std::string& image, uint64_t start = 0, uint64_t count = 0);
    ImageDisk disk;
    NTFSProcessor processor;
};

// The failure text of the analysis at the level, or "" when it passes.
std::string AnalysisFailure(NTFSProcessor& processor, uint32_t level);

}  // namespace resizer::Testing
