#include "fdisk/ver2/image_file_disk.h"

#include <linux/fs.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/testing/model_fixture.h"
#include "platform/testing/scripted_devices.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 13 + i / 4096);
    return bytes;
}

// Each test has a root of its own; images lie in its dev/ folder.
class ImageFileDiskTest : public ::testing::Test {
protected:
    ImageFileDiskTest() : root(box.path()) { box.MakeDir("dev"); }

    std::string Image(const std::string& name, uint64_t bytes) {
        return box.MakeImage("dev/" + name, bytes);
    }

    TestSupport::Sandbox box;
    TestSupport::ScopedRoot root;
};

struct SizeCase {
    uint32_t sectorSize;
    uint64_t bytes;
    uint64_t lastSector;
    uint64_t maxCylinder;
};

// The size comes from the image's status, the geometry is 255 x 63 with the cylinder that the
// last sector lies in; bytes past the last whole sector are not part of the disk.
TEST_F(ImageFileDiskTest, SizeAndGeometryFromTheImage) {
    for (const SizeCase& c :
         {SizeCase{512, 20480 * 512, 20479, 1}, SizeCase{512, 16065 * 512, 16064, 0},
          SizeCase{4096, 8192 * 4096 + 100, 8191, 0},
          SizeCase{4096, 64ull << 30, (64ull << 30) / 4096 - 1, 1044}, SizeCase{512, 512, 0, 0}}) {
        Image("disk.img", c.bytes);
        Error error;
        auto disk = ImageFileDisk::Open("/dev/disk.img", error, c.sectorSize);
        ASSERT_TRUE(disk) << error.GetCode();
        EXPECT_EQ(disk->GetSectorSize(), c.sectorSize);
        EXPECT_EQ(disk->GetLastSector(), c.lastSector) << c.bytes;
        EXPECT_EQ(disk->GetSectorsPerTrack(), 63);
        EXPECT_EQ(disk->GetMaxHead(), 254);
        EXPECT_EQ(disk->GetMaxCylinder(), c.maxCylinder) << c.bytes;
        EXPECT_FALSE(disk->IsBlockDevice());
        EXPECT_EQ(disk->GetPath(), "/dev/disk.img");
    }
}

TEST_F(ImageFileDiskTest, RefusesWhatIsNoDisk) {
    Image("tiny.img", 4095);
    box.MakeDir("dev/folder");
    struct Case {
        const char* path;
        uint32_t sectorSize;
    };
    for (const Case& c :
         {Case{"/dev/absent.img", 512}, Case{"/dev/tiny.img", 4096}, Case{"/dev/folder", 512},
          Case{"/dev/tiny.img", 1024}, Case{"/dev/tiny.img", 0}}) {
        Error error;
        EXPECT_FALSE(ImageFileDisk::Open(c.path, error, c.sectorSize)) << c.path;
        EXPECT_EQ(error.GetCode(), Codes::kIoRefused) << c.path;
        EXPECT_EQ(error.GetCause().GetCode(), Common::kSystemErrorCode) << c.path;
    }
    // A path of the host outside the root is not reached.
    Error error;
    EXPECT_FALSE(ImageFileDisk::Open(box.File("dev/tiny.img"), error));
}

// Writes through the disk and through a restricted view over it land on exactly the sectors
// asked and nothing else changes (dd and cmp read the image on their own); reads give back what
// dd put there; requests past the end transfer nothing.
TEST_F(ImageFileDiskTest, TransfersLandOnTheSectorsAsked) {
    for (uint32_t size : {512u, 4096u}) {
        SCOPED_TRACE(size);
        const std::string path = Image("disk.img", 64ull * size);
        Error error;
        auto disk = ImageFileDisk::Open("/dev/disk.img", error, size);
        ASSERT_TRUE(disk);
        SimpleDiskRestricted view(disk.get(), kViewFull);
        const auto data = Pattern(3 * size, static_cast<uint8_t>(size));
        ASSERT_TRUE(
            view.IoOp(SimpleDisk::kWrite, 5, const_cast<uint8_t*>(data.data()), 3).IsEmpty());
        const auto last = Pattern(size, 99);
        ASSERT_TRUE(
            disk->IoOp(SimpleDisk::kWrite, 63, const_cast<uint8_t*>(last.data()), 1).IsEmpty());
        Testing::WriteAt(box.MakeImage("expected.bin", 0), 0, data);
        const std::string bs = " bs=" + std::to_string(size);
        EXPECT_EQ(
            TestSupport::Shell("dd if=" + path + bs + " skip=5 count=3 status=none | cmp -s - " +
                               box.File("expected.bin")),
            0);
        std::vector<uint8_t> image(64ull * size, 0);
        std::copy(data.begin(), data.end(), image.begin() + 5 * size);
        std::copy(last.begin(), last.end(), image.begin() + 63 * size);
        EXPECT_EQ(Testing::ReadFile(path), image);

        struct Range {
            uint64_t first, count;
        };
        std::vector<uint8_t> buffer(4 * size, 0xAB);
        for (Range r : {Range{63, 2}, Range{64, 1}, Range{UINT64_MAX, 2}, Range{1, UINT64_MAX}}) {
            EXPECT_EQ(disk->IoOp(SimpleDisk::kWrite, r.first, buffer.data(), r.count).GetCode(),
                      Codes::kIoRefused)
                << r.first << "+" << r.count;
            EXPECT_EQ(disk->IoOp(SimpleDisk::kRead, r.first, buffer.data(), r.count).GetCode(),
                      Codes::kIoRefused);
        }
        EXPECT_EQ(Testing::ReadFile(path), image);
        EXPECT_EQ(disk->IoOp(9, 0, buffer.data(), 1).GetCode(), Codes::kNotImplemented);
        EXPECT_TRUE(view.IoOp(SimpleDisk::kRereadPartitionTable, 0, nullptr, 0).IsEmpty());

        ASSERT_EQ(
            TestSupport::Shell("head -c " + std::to_string(8 * size) + " /dev/urandom > " +
                               box.File("source.bin") + " && dd if=" + box.File("source.bin") +
                               " of=" + path + bs + " seek=20 conv=notrunc status=none"),
            0);
        SimpleDiskRestricted passThrough(disk.get(), kViewPassThrough);
        std::vector<uint8_t> back(8 * size);
        ASSERT_TRUE(passThrough.IoOp(SimpleDisk::kRead, 20, back.data(), 8).IsEmpty());
        EXPECT_EQ(back, Testing::ReadFile(box.File("source.bin")));
    }
}

// A block device gives its own size and sector size; one that answers neither is no disk.
TEST_F(ImageFileDiskTest, BlockDevicesReportTheirSize) {
    Image("sdb", 1 << 20);
    Platform::ScriptedDevices devices;
    Platform::ScopedDeviceSeam seam(devices);
    const uint64_t bytes = 3ull << 40;
    devices.Script("/dev/sdb")
        .ReportAs(S_IFBLK)
        .Answer(BLKGETSIZE64, bytes)
        .Answer(BLKSSZGET, 4096);
    Error error;
    auto disk = ImageFileDisk::Open("/dev/sdb", error, 512);
    ASSERT_TRUE(disk) << error.GetCode();
    EXPECT_TRUE(disk->IsBlockDevice());
    EXPECT_EQ(disk->GetSectorSize(), 4096u);
    EXPECT_EQ(disk->GetLastSector(), bytes / 4096 - 1);
    EXPECT_EQ(disk->GetMaxCylinder(), (bytes / 4096 - 1) / 255 / 63);
    disk.reset();

    for (int broken = 0; broken < 3; ++broken) {
        auto node = devices.Script("/dev/sdb");
        if (broken == 0)
            node.Refuse(BLKGETSIZE64, EIO);
        else if (broken == 1)
            node.Answer(BLKGETSIZE64, bytes).Refuse(BLKSSZGET, ENOTTY);
        else
            node.Answer(BLKSSZGET, 768);
        EXPECT_FALSE(ImageFileDisk::Open("/dev/sdb", error)) << broken;
        EXPECT_EQ(error.GetCode(), Codes::kIoRefused);
    }
}

// A device that moves only part of each transfer still gets the whole request; a failing one
// gives its error number as the cause.
TEST_F(ImageFileDiskTest, ShortAndFailingTransfers) {
    const std::string path = Image("disk.img", 4096 * 512);
    Platform::ScriptedDevices devices;
    Platform::ScopedDeviceSeam seam(devices);
    Error error;
    auto disk = ImageFileDisk::Open("/dev/disk.img", error);
    ASSERT_TRUE(disk);
    devices.Script("/dev/disk.img").LimitTransfers(1000);
    const auto data = Pattern(2048 * 512, 7);
    ASSERT_TRUE(
        disk->IoOp(SimpleDisk::kWrite, 100, const_cast<uint8_t*>(data.data()), 2048).IsEmpty());
    std::vector<uint8_t> back(data.size());
    ASSERT_TRUE(disk->IoOp(SimpleDisk::kRead, 100, back.data(), 2048).IsEmpty());
    EXPECT_EQ(back, data);
    EXPECT_EQ(Testing::ReadFile(path, 100 * 512, data.size()), data);
    EXPECT_EQ(devices.Transfers("/dev/disk.img").size(), 2 * ((data.size() + 999) / 1000));

    devices.Script("/dev/disk.img").FailSectors(512, {3000}, Platform::kFaultOnReads);
    const Error failed = disk->IoOp(SimpleDisk::kRead, 2999, back.data(), 2);
    EXPECT_EQ(failed.GetCode(), Codes::kIoRefused);
    EXPECT_EQ(failed.GetCause().GetNumberField("code"), uint64_t{EIO});
}

// Data in several buffers land on consecutive sectors in their order and come back into the
// same buffers: straight through the C library (also with more buffers than one call takes), and
// through a seam whose transfers stop short in the middle of a buffer.
TEST_F(ImageFileDiskTest, VectoredTransfersGatherAndScatter) {
    const std::string path = Image("disk.img", 4096 * 512);
    struct Case {
        const char* name;
        std::vector<uint64_t> counts;  // sectors of each piece
        size_t limit;                  // bytes one transfer moves at most; 0: no seam
    };
    std::vector<uint64_t> many(1500, 1);
    many[700] = 3;
    const Case cases[] = {{"three pieces and an empty one", {5, 0, 17, 300}, 0},
                          {"more pieces than one call takes", many, 0},
                          {"short transfers", {5, 0, 17, 300}, 1000}};
    uint8_t seed = 1;
    for (const Case& c : cases) {
        Platform::ScriptedDevices devices;
        std::unique_ptr<Platform::ScopedDeviceSeam> seam;
        if (c.limit != 0)
            seam = std::make_unique<Platform::ScopedDeviceSeam>(devices);
        Error error;
        auto disk = ImageFileDisk::Open("/dev/disk.img", error);
        ASSERT_TRUE(disk);
        if (c.limit != 0)
            devices.Script("/dev/disk.img").LimitTransfers(c.limit);
        std::vector<std::vector<uint8_t>> data;
        std::vector<IoPiece> pieces;
        std::vector<uint8_t> whole;
        for (const uint64_t count : c.counts) {
            data.push_back(Pattern(count * 512, seed++));
            whole.insert(whole.end(), data.back().begin(), data.back().end());
        }
        for (auto& bytes : data)
            pieces.push_back({bytes.data(), bytes.size() / 512});
        ASSERT_TRUE(
            disk->IoOpVector(SimpleDisk::kWrite, 10, pieces.data(), pieces.size()).IsEmpty())
            << c.name;
        EXPECT_EQ(Testing::ReadFile(path, 10 * 512, whole.size()), whole) << c.name;
        std::vector<std::vector<uint8_t>> back;
        for (auto& bytes : data)
            back.emplace_back(bytes.size());
        for (size_t i = 0; i < back.size(); ++i)
            pieces[i].buffer = back[i].data();
        ASSERT_TRUE(disk->IoOpVector(SimpleDisk::kRead, 10, pieces.data(), pieces.size()).IsEmpty())
            << c.name;
        EXPECT_EQ(back, data) << c.name;
        if (c.limit != 0) {
            EXPECT_GT(devices.Transfers("/dev/disk.img").size(), 2 * c.counts.size()) << c.name;
        }
    }
    // A request past the last sector moves nothing.
    Error error;
    auto disk = ImageFileDisk::Open("/dev/disk.img", error);
    ASSERT_TRUE(disk);
    std::vector<uint8_t> a(512 * 4, 0xA5), b(512 * 4, 0x5A);
    const IoPiece past[] = {{a.data(), 4}, {b.data(), 4}};
    const auto before = Testing::ReadFile(path, 4090 * 512, 6 * 512);
    EXPECT_EQ(disk->IoOpVector(SimpleDisk::kWrite, 4090, past, 2).GetCode(), Codes::kIoRefused);
    EXPECT_EQ(Testing::ReadFile(path, 4090 * 512, 6 * 512), before);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
