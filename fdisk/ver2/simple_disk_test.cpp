#include "fdisk/ver2/simple_disk.h"

#include <gtest/gtest.h>

#include <numeric>

#include "fdisk/ver2/testing/image_file_disk.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "tests/support/shell.h"

namespace Fdisk {
namespace {

using Testing::ImageFileDisk;
using Testing::MemoryDisk;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 512);
    return bytes;
}

TEST(SimpleDisk, DefaultGeometry) {
    MemoryDisk disk(1);
    SimpleDiskRestricted view(nullptr, kViewFull);
    EXPECT_EQ(view.GetSectorSize(), 0u);
    EXPECT_EQ(view.GetLastSector(), 0u);
    EXPECT_EQ(view.GetSectorsPerTrack(), 63);
    EXPECT_EQ(view.GetMaxHead(), 15);
    EXPECT_EQ(view.GetMaxCylinder(), 0u);
}

TEST(SimpleDisk, RestrictedViewCopiesTheDiskOnce) {
    MemoryDisk disk(1001);
    disk.SetGeometry({32, 63, 77});
    SimpleDiskRestricted view(&disk, kViewFull);
    disk.SetLastSector(5);
    EXPECT_EQ(view.GetSectorSize(), 512u);
    EXPECT_EQ(view.GetLastSector(), 1000u);
    EXPECT_EQ(view.GetSectorsPerTrack(), 32);
    EXPECT_EQ(view.GetMaxHead(), 63);
    EXPECT_EQ(view.GetMaxCylinder(), 77u);
}

struct ModeCase {
    int32_t mode;
    bool withDisk;
    bool reachesDisk;
    uint32_t returned;  // 0: the disk's own result
    uint32_t thrown;
};

class RestrictedModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(RestrictedModes, EveryOperation) {
    const ModeCase c = GetParam();
    for (int32_t op : {SimpleDisk::kRead, SimpleDisk::kWrite, SimpleDisk::kRereadPartitionTable}) {
        MemoryDisk disk(16);
        SimpleDiskRestricted view(c.withDisk ? &disk : nullptr, c.mode);
        std::vector<uint8_t> buffer(512 * 2);
        uint32_t thrown = 0;
        uint32_t returned = 0;
        try {
            returned = view.IoOp(op, 3, buffer.data(), 2).GetCode();
        } catch (const Error& error) {
            thrown = error.GetCode();
        }
        EXPECT_EQ(thrown, c.thrown) << "op " << op;
        EXPECT_EQ(returned, c.returned) << "op " << op;
        EXPECT_EQ(disk.Requests().size(), c.reachesDisk ? 1u : 0u) << "op " << op;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, RestrictedModes,
                         ::testing::Values(ModeCase{0, true, true, 0, 0},
                                           ModeCase{1, true, true, 0, 0},
                                           ModeCase{2, true, false, Codes::kIoRefused, 0},
                                           ModeCase{2, false, false, Codes::kIoRefused, 0},
                                           ModeCase{0, false, false, 0, Codes::kNoDisk},
                                           ModeCase{1, false, false, 0, Codes::kNoDisk},
                                           ModeCase{5, true, false, Codes::kNotImplemented, 0},
                                           ModeCase{-1, true, false, Codes::kNotImplemented, 0}));

TEST(SimpleDisk, RestrictedViewReturnsTheDisksOwnFailure) {
    MemoryDisk disk(16);
    disk.FailNext(SimpleDisk::kWrite, 0x4242);
    SimpleDiskRestricted view(&disk, kViewPassThrough);
    std::vector<uint8_t> buffer(512);
    EXPECT_EQ(view.IoOp(SimpleDisk::kWrite, 0, buffer.data(), 1).GetCode(), 0x4242u);
}

class ImageFile : public ::testing::Test {
protected:
    TestSupport::Sandbox dir;
};

TEST_F(ImageFile, ReportsSizeAndSynthesisedGeometry) {
    const std::string path = dir.MakeImage("disk.img", 20480 * 512);
    Error error;
    auto disk = ImageFileDisk::Open(path, error);
    ASSERT_TRUE(disk) << error.GetCode();
    EXPECT_EQ(disk->GetSectorSize(), 512u);
    EXPECT_EQ(disk->GetLastSector(), 20479u);
    EXPECT_EQ(disk->GetSectorsPerTrack(), 63);
    EXPECT_EQ(disk->GetMaxHead(), 254);
    // The highest cylinder in use: the one the last sector lies in.
    EXPECT_EQ(disk->GetMaxCylinder(), (20479u / 255) / 63);
}

TEST_F(ImageFile, RefusesWhatIsNotADiskImage) {
    Error error;
    EXPECT_FALSE(ImageFileDisk::Open(dir.path() + "/absent.img", error));
    EXPECT_EQ(error.GetCode(), Common::kSystemErrorCode);
    const std::string tiny = dir.path() + "/tiny.img";
    Testing::WriteAt(dir.MakeImage("tiny.img", 0), 0, std::vector<uint8_t>(100, 1));
    EXPECT_FALSE(ImageFileDisk::Open(tiny, error));
    EXPECT_FALSE(ImageFileDisk::Open(dir.path(), error));  // a directory
}

// Writes through a disk and a restricted view over it land on exactly the sectors asked for;
// dd and cmp read the image file independently.
TEST_F(ImageFile, WritesLandOnTheSectorsAsked) {
    const std::string path = dir.MakeImage("disk.img", 64 * 512);
    Error error;
    auto disk = ImageFileDisk::Open(path, error);
    ASSERT_TRUE(disk);
    SimpleDiskRestricted view(disk.get(), kViewFull);

    const auto first = Pattern(3 * 512, 11);
    ASSERT_TRUE(view.IoOp(SimpleDisk::kWrite, 5, const_cast<uint8_t*>(first.data()), 3).IsEmpty());
    const auto last = Pattern(512, 99);
    ASSERT_TRUE(disk->IoOp(SimpleDisk::kWrite, 63, const_cast<uint8_t*>(last.data()), 1).IsEmpty());

    const std::string expected = dir.path() + "/expected.bin";
    Testing::WriteAt(dir.MakeImage("expected.bin", 0), 0, first);
    EXPECT_EQ(TestSupport::Shell("dd if=" + path +
                                 " bs=512 skip=5 count=3 status=none | cmp -s - " + expected),
              0);
    // Nothing else changed: the image equals zeros with the two patterns in place.
    std::vector<uint8_t> image(64 * 512, 0);
    std::copy(first.begin(), first.end(), image.begin() + 5 * 512);
    std::copy(last.begin(), last.end(), image.begin() + 63 * 512);
    EXPECT_EQ(Testing::ReadFile(path), image);

    std::vector<uint8_t> back(2 * 512);
    ASSERT_TRUE(view.IoOp(SimpleDisk::kRead, 6, back.data(), 2).IsEmpty());
    EXPECT_TRUE(std::equal(back.begin(), back.end(), first.begin() + 512));
    EXPECT_TRUE(view.IoOp(SimpleDisk::kRereadPartitionTable, 0, nullptr, 0).IsEmpty());
}

TEST_F(ImageFile, RequestsPastTheEndTransferNothing) {
    const std::string path = dir.MakeImage("disk.img", 8 * 512);
    Error error;
    auto disk = ImageFileDisk::Open(path, error);
    ASSERT_TRUE(disk);
    std::vector<uint8_t> buffer(4 * 512, 0xAB);
    struct Range {
        uint64_t first, count;
    };
    for (Range r : {Range{7, 2}, Range{8, 1}, Range{UINT64_MAX, 2}, Range{1, UINT64_MAX}}) {
        EXPECT_EQ(disk->IoOp(SimpleDisk::kWrite, r.first, buffer.data(), r.count).GetCode(),
                  Common::kSystemErrorCode)
            << r.first << "+" << r.count;
    }
    EXPECT_EQ(Testing::ReadFile(path), std::vector<uint8_t>(8 * 512, 0));
    EXPECT_EQ(disk->IoOp(9, 0, buffer.data(), 1).GetCode(), Codes::kNotImplemented);
}

// Data that dd put into the image reads back byte for byte through a view.
TEST_F(ImageFile, ReadsWhatDdWrote) {
    const std::string path = dir.MakeImage("disk.img", 32 * 512);
    const std::string source = dir.path() + "/source.bin";
    ASSERT_EQ(TestSupport::Shell("head -c 4096 /dev/urandom > " + source + " && dd if=" + source +
                                 " of=" + path + " bs=512 seek=20 conv=notrunc status=none"),
              0);
    Error error;
    auto disk = ImageFileDisk::Open(path, error);
    ASSERT_TRUE(disk);
    SimpleDiskRestricted view(disk.get(), kViewPassThrough);
    std::vector<uint8_t> sectors(8 * 512);
    ASSERT_TRUE(view.IoOp(SimpleDisk::kRead, 20, sectors.data(), 8).IsEmpty());
    EXPECT_EQ(sectors, Testing::ReadFile(source));
}

}  // namespace
}  // namespace Fdisk
