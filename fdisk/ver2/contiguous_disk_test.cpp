#include "fdisk/ver2/contiguous_disk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fdisk/ver2/profile.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/open_image.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using Testing::MemoryDisk;

struct WindowCase {
    int32_t operation;
    uint64_t first;
    uint64_t count;
    uint32_t code;          // 0: passed on
    uint64_t firstBeneath;  // where the request reached the disk
};

// A window of 100 sectors from sector 2048 of a disk of 4096.
TEST(ContiguousDisk, PassesWhatLiesInsideAndRefusesTheRest) {
    constexpr int32_t kRead = SimpleDisk::kRead, kWrite = SimpleDisk::kWrite;
    const WindowCase cases[] = {
        {kRead, 0, 1, 0, 2048},
        {kRead, 99, 1, 0, 2147},
        {kWrite, 10, 90, 0, 2058},
        {kRead, 100, 0, 0, 2148},  // no sectors at the end: inside
        {SimpleDisk::kRereadPartitionTable, 0, 0, 0, 2048},
        {kRead, 99, 2, Codes::kBeyondWindow, 0},
        {kRead, 100, 1, Codes::kBeyondWindow, 0},
        {kWrite, 0, 101, Codes::kBeyondWindow, 0},
        {kRead, 101, 0, Codes::kBeyondWindow, 0},
        // first + count wraps around to a small number: still outside.
        {kWrite, UINT64_MAX, 2, Codes::kBeyondWindow, 0},
        {kWrite, 2, UINT64_MAX, Codes::kBeyondWindow, 0},
        {kWrite, UINT64_MAX - 50, 100, Codes::kBeyondWindow, 0},
    };
    for (const WindowCase& c : cases) {
        MemoryDisk disk(4096);
        ContiguousDisk window(&disk, 2048, 100);
        std::vector<uint8_t> buffer(100 * 512, 0x5A);
        const Error result = window.IoOp(c.operation, c.first, buffer.data(), c.count);
        EXPECT_EQ(result.GetCode(), c.code) << c.first << "+" << c.count;
        if (c.code != 0) {
            EXPECT_TRUE(disk.Requests().empty()) << c.first << "+" << c.count;
            EXPECT_EQ(disk.Bytes(), std::vector<uint8_t>(4096 * 512, 0));
            continue;
        }
        ASSERT_EQ(disk.Requests().size(), 1u) << c.first << "+" << c.count;
        EXPECT_EQ(disk.Requests()[0].operation, c.operation);
        EXPECT_EQ(disk.Requests()[0].first, c.firstBeneath);
        EXPECT_EQ(disk.Requests()[0].count, c.count);
    }
}

TEST(ContiguousDisk, TakesItsNumbersFromTheDiskBeneath) {
    MemoryDisk disk(4096, 4096);
    disk.SetGeometry({32, 63, 1});
    ContiguousDisk window(&disk, 100, 50);
    EXPECT_EQ(window.GetSectorSize(), 4096u);
    EXPECT_EQ(window.GetLastSector(), 49u);
    EXPECT_EQ(window.GetGeometry(), (Geometry{32, 63, 1}));
    EXPECT_EQ(window.GetDisk(), &disk);
    window.SetStart(200);
    window.SetCount(10);
    EXPECT_EQ(window.GetStart(), 200u);
    EXPECT_EQ(window.GetCount(), 10u);
    EXPECT_EQ(window.GetLastSector(), 9u);
    std::vector<uint8_t> buffer(4096);
    ASSERT_FALSE(window.IoOp(SimpleDisk::kRead, 9, buffer.data(), 1));
    EXPECT_EQ(disk.Requests().back().first, 209u);
    EXPECT_EQ(window.IoOp(SimpleDisk::kRead, 10, buffer.data(), 1).GetCode(), Codes::kBeyondWindow);
}

// An entry of count 0 read from a damaged table makes an empty window: its last sector reads as
// 2^64 - 1 (count - 1, so that last sector + 1 is still the count 0), and it lets nothing
// through, not even a request of no sectors or a re-read of the partition table.
TEST(ContiguousDisk, EmptyWindowPassesNothing) {
    MemoryDisk disk(64);
    ContiguousDisk window(&disk, 10, 0);
    EXPECT_EQ(window.GetLastSector(), UINT64_MAX);
    EXPECT_EQ(window.GetLastSector() + 1, 0u);
    std::vector<uint8_t> buffer(512);
    for (const int32_t op :
         {SimpleDisk::kRead, SimpleDisk::kWrite, SimpleDisk::kRereadPartitionTable}) {
        EXPECT_EQ(window.IoOp(op, 0, buffer.data(), 0).GetCode(), Codes::kBeyondWindow) << op;
        EXPECT_EQ(window.IoOp(op, 0, buffer.data(), 1).GetCode(), Codes::kBeyondWindow) << op;
        EXPECT_EQ(window.IoOp(op, UINT64_MAX, buffer.data(), 1).GetCode(), Codes::kBeyondWindow)
            << op;
    }
    EXPECT_TRUE(disk.Requests().empty());
    // Resized to one sector, it passes that one.
    window.SetCount(1);
    EXPECT_EQ(window.GetLastSector(), 0u);
    EXPECT_FALSE(window.IoOp(SimpleDisk::kRead, 0, buffer.data(), 1));
    EXPECT_EQ(disk.Requests().size(), 1u);
}

// A window placed near the end of the sector numbers (a damaged 64-bit entry) does not wrap
// around onto the start of the disk beneath.
TEST(ContiguousDisk, StartPlusFirstNeverWraps) {
    MemoryDisk disk(64);
    ContiguousDisk window(&disk, UINT64_MAX - 10, 100);
    std::vector<uint8_t> buffer(512, 0x77);
    EXPECT_EQ(window.IoOp(SimpleDisk::kWrite, 20, buffer.data(), 1).GetCode(),
              Codes::kBeyondWindow);
    EXPECT_TRUE(disk.Requests().empty());
    // Inside the numbers the disk beneath judges: it refuses a sector it does not have.
    EXPECT_TRUE(window.IoOp(SimpleDisk::kWrite, 5, buffer.data(), 1));
    ASSERT_EQ(disk.Requests().size(), 1u);
    EXPECT_EQ(disk.Requests()[0].first, UINT64_MAX - 5);
    EXPECT_EQ(disk.Bytes(), std::vector<uint8_t>(64 * 512, 0));
}

TEST(ContiguousDisk, ErrorsOfTheDiskBeneathComeBackUnchanged) {
    MemoryDisk disk(64);
    disk.FailNext(SimpleDisk::kWrite, 0x4711);
    ContiguousDisk window(&disk, 8, 8);
    std::vector<uint8_t> buffer(512);
    EXPECT_EQ(window.IoOp(SimpleDisk::kWrite, 0, buffer.data(), 1).GetCode(), 0x4711u);
    ContiguousDisk orphan(nullptr, 8, 8);
    EXPECT_EQ(orphan.IoOp(SimpleDisk::kRead, 0, buffer.data(), 1).GetCode(), Codes::kNoDisk);
}

// Every request is measured: one standard and one histogram check point keyed by its count.
TEST(ContiguousDisk, RequestsAreProfiled) {
    MemoryDisk disk(64);
    ContiguousDisk window(&disk, 8, 8);
    std::vector<uint8_t> buffer(4 * 512);
    auto histogramCount = [](unsigned long long value) {
        int count = 0;
        for (const auto& entry : Profile::GetHistogramCollector().GetEntries()) {
            if (std::string(entry.function) == "IoOp" && entry.key.GetB() == value &&
                std::string(entry.key.GetA().GetB()).find("contiguous_disk.cpp") !=
                    std::string::npos)
                count += entry.count;
        }
        return count;
    };
    const int before = histogramCount(3);
    ASSERT_FALSE(window.IoOp(SimpleDisk::kRead, 0, buffer.data(), 3));
    (void)window.IoOp(SimpleDisk::kRead, 7, buffer.data(), 3);  // refused, measured as well
    EXPECT_EQ(histogramCount(3), before + 2);
}

// Reads through a window over an image equal what dd reads at the same place; a write past the
// window's end changes nothing in the image.
TEST(ContiguousDisk, ReadsOverAnImageEqualDd) {
    TestSupport::Sandbox dir;
    const std::string path = dir.MakeImage("disk.img", 8192 * 512);
    ASSERT_EQ(TestSupport::Shell("head -c 4194304 /dev/urandom | dd of='" + path +
                                 "' conv=notrunc status=none"),
              0);
    Error error;
    auto disk = Testing::OpenImage(path, error);
    ASSERT_NE(disk, nullptr);
    ContiguousDisk window(disk.get(), 2048, 4000);
    struct Read {
        uint64_t first, count;
    };
    for (const Read r : {Read{0, 1}, Read{1, 63}, Read{3999, 1}, Read{100, 3900}}) {
        std::vector<uint8_t> ours(r.count * 512);
        ASSERT_FALSE(window.IoOp(SimpleDisk::kRead, r.first, ours.data(), r.count));
        const std::string expected = dir.File("expected.bin");
        ASSERT_EQ(TestSupport::Shell("dd if='" + path + "' of='" + expected +
                                     "' bs=512 skip=" + std::to_string(2048 + r.first) +
                                     " count=" + std::to_string(r.count) + " status=none"),
                  0);
        EXPECT_EQ(ours, Testing::ReadFile(expected)) << r.first << "+" << r.count;
    }
    const std::vector<uint8_t> image = Testing::ReadFile(path);
    std::vector<uint8_t> junk(2 * 512, 0xEE);
    EXPECT_EQ(window.IoOp(SimpleDisk::kWrite, 3999, junk.data(), 2).GetCode(),
              Codes::kBeyondWindow);
    EXPECT_EQ(window.IoOp(SimpleDisk::kWrite, 4000, junk.data(), 1).GetCode(),
              Codes::kBeyondWindow);
    EXPECT_EQ(Testing::ReadFile(path), image);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
