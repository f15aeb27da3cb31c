// Test support of the copy-only processors: image files opened as sector devices, partition
// records over them, and the small shell helpers the tests share.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/image_file_disk.h"
#include "fdisk/ver2/partition_parameters.h"
#include "fdisk/ver2/testing/open_image.h"
#include "resizer/base/bitmap.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/fs_types.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer::Testing {

// An image file as a sector device (named apart from the ext2 tests' ImageDisk: one name, one
// definition, in the one test program).
struct SectorImage {
    explicit SectorImage(const std::string& hostPath, uint32_t sectorSize = 512) : path(hostPath) {
        Fdisk::Error error;
        image = Fdisk::Testing::OpenImage(hostPath, error, sectorSize);
        EXPECT_TRUE(image != nullptr) << TextOf(error);
    }
    [[nodiscard]] Fdisk::SimpleDisk* get() const { return image.get(); }
    std::string path;
    std::unique_ptr<Fdisk::ImageFileDisk> image;
};

inline PartitionParameters RecordOn(Fdisk::SimpleDisk* disk, uint64_t start, uint64_t count,
                                    int32_t candidates = 0) {
    PartitionParameters record;
    record.disk = disk;
    record.sectorSize = disk->GetSectorSize();
    record.start = start;
    record.sectorCount = count;
    record.candidateTypes = candidates;
    return record;
}

// A sparse image of the size in bytes.
inline void MakeSparse(const std::string& path, uint64_t bytes) {
    TestSupport::ShellChecked("truncate -s " + std::to_string(bytes) + " " + Quote(path));
}

// Writes the bytes of the hexadecimal text at the byte offset of the file.
inline void PatchBytes(const std::string& path, uint64_t offset, const std::string& hex) {
    TestSupport::ShellChecked("printf '%s' " + hex + " | xxd -r -p | dd of=" + Quote(path) +
                              " bs=1 seek=" + std::to_string(offset) + " conv=notrunc status=none");
}

inline std::string Md5(const std::string& path) {
    return TestSupport::ShellChecked("md5sum < " + Quote(path));
}

// The label text of a record's 64 label bytes.
inline std::string LabelOf(const uint8_t* label, size_t max = 64) {
    std::string text;
    for (size_t i = 0; i < max && label[i] != 0; ++i) {
        text.push_back(static_cast<char>(label[i]));
    }
    return text;
}

// count sectors of 512 bytes from first of the image into a new sparse file.
inline void ExtractSectors(const std::string& image, uint64_t first, uint64_t count,
                           const std::string& out) {
    TestSupport::ShellChecked("dd if=" + Quote(image) + " of=" + Quote(out) +
                              " bs=512 skip=" + std::to_string(first) +
                              " count=" + std::to_string(count) + " conv=sparse status=none");
}

// Every block set in used reads the same at the two byte offsets of the two files.
inline void ExpectUsedBlocksEqual(const std::string& a, uint64_t aOffset, const std::string& b,
                                  uint64_t bOffset, const Bitmap& used, uint32_t blockBytes) {
    const int fa = ::open(a.c_str(), O_RDONLY);
    const int fb = ::open(b.c_str(), O_RDONLY);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    std::vector<uint8_t> ba(blockBytes), bb(blockBytes);
    uint64_t differing = 0, compared = 0;
    for (uint32_t i = used.FindSet(0); i != Bitmap::kNone; i = used.FindSet(i + 1)) {
        ASSERT_EQ(::pread(fa, ba.data(), blockBytes, aOffset + uint64_t{i} * blockBytes),
                  ssize_t(blockBytes));
        ASSERT_EQ(::pread(fb, bb.data(), blockBytes, bOffset + uint64_t{i} * blockBytes),
                  ssize_t(blockBytes));
        differing += std::memcmp(ba.data(), bb.data(), blockBytes) != 0;
        ++compared;
    }
    ::close(fa);
    ::close(fb);
    EXPECT_GT(compared, 10u);
    EXPECT_EQ(differing, 0u);
}

}  // namespace resizer::Testing
