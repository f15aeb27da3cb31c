// Test support for the JFS processor: images made by mkfs.jfs, the oracles' view of them
// (fsck.jfs -n -v, the superblock jfs_debugfs shows, blkid) and the processor opened over an
// image.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "resizer/ext2fs/testing/ext2_images.h"
#include "resizer/jfs/jfs_processor.h"
#include "tests/support/sandbox.h"

namespace resizer::Testing {

// A zeroed (sparse) image of the size with "mkfs.jfs -q" and the arguments run on it.
std::string MakeJfs(const TestSupport::Sandbox& box, const std::string& name, uint64_t bytes,
                    const std::string& arguments = "");

// What "fsck.jfs -n -v" reports: its exit status and the numbers of its summary by label
// ("File count", "Directory count", "Free block count", "Block count").
struct JfsFsck {
    int status = -1;
    std::string output;
    std::map<std::string, uint64_t> counts;
};
JfsFsck RunJfsFsck(const std::string& image);

// The superblock fields jfs_debugfs shows, by name ("s_size", "s_agsize", "s_fpack", ...), of
// the primary superblock or, with secondary, of the one at 0xF000.
std::map<std::string, std::string> DebugfsSuperblock(const std::string& image,
                                                     bool secondary = false);

// The guest-made content of tests/fixtures/jfs-content unpacked into the sandbox under the name;
// answers its path.
std::string UnpackJfsContent(const TestSupport::Sandbox& box, const std::string& name);
// What find and stat said about that content in the guest, by name ("regular", "linksum", ...).
std::map<std::string, uint64_t> JfsContentCounts();
// The same for another fixture directory of tests/fixtures ("jfs-dirty", "jfs-extents"): its
// compressed image
// unpacked under the name, and its counts.txt.
std::string UnpackJfsFixture(const TestSupport::Sandbox& box, const std::string& fixture,
                             const std::string& name);
std::map<std::string, uint64_t> JfsFixtureCounts(const std::string& fixture);

// The processor over a whole image of 512-byte sectors; the superblock is read.
struct OpenedJfs {
    explicit OpenedJfs(const std::string& image);
    ImageDisk disk;
    JFSProcessor processor;
};

// The text of the full check's failure, or "" when it passes.
std::string CheckFailure(JFSProcessor& processor);

}  // namespace resizer::Testing
