// The sector retry of the layer's transfers over a device that fails chosen sectors: what the
// transfer answers, which sectors come back zero-filled, what reached the image, which questions
// were asked, and the stop check.
#include "disk_admin/disk/smart_op_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "disk_admin/disk/transfer_errors.h"
#include "disk_admin/testing/image_disk.h"
#include "disk_admin/testing/scripted_callbacks.h"
#include "fdisk/ver2/error.h"
#include "platform/testing/scripted_devices.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::ImageDisk;
using DaTesting::IoQuestion;
using DaTesting::ScriptedCallbacks;

constexpr uint32_t kSector = 512;
constexpr uint64_t kSectors = 64;
constexpr uint64_t kFirst = 10;  // every case transfers 8 sectors from here
constexpr uint64_t kCount = 8;
constexpr uint64_t kOffset = 1000;
constexpr uint32_t kWord = 77;

// Sector s of the image as made, and as the cases write it.
std::string OldSector(uint64_t s) {
    return std::string(kSector, static_cast<char>('A' + s % 26));
}
std::string NewSector(uint64_t s) {
    return std::string(kSector, static_cast<char>('a' + s % 26));
}

bool Contains(const std::vector<uint64_t>& sectors, uint64_t s) {
    return std::find(sectors.begin(), sectors.end(), s) != sectors.end();
}

struct TransferCase {
    const char* name;
    bool write;
    std::vector<uint64_t> failing;
    uint32_t times;  // failed attempts of each failing sector before it heals
    bool handler;
    std::deque<uint32_t> answers;
    bool fails;                     // the transfer answers the failing sector's error
    std::vector<uint64_t> skipped;  // zero-filled, or not written
    std::vector<uint64_t> asked;    // the sectors of the questions, in order
};

void PrintTo(const TransferCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr uint32_t kAlways = Platform::ScriptedDevices::kAlways;

const TransferCase kCases[] = {
    {"read, ignore", false, {12}, kAlways, true, {2}, false, {12}, {12}},
    {"read, fail", false, {12}, kAlways, true, {1}, true, {}, {12}},
    {"read, ignore all", false, {11, 15}, kAlways, true, {3}, false, {11, 15}, {11}},
    {"read, retry until it reads", false, {13}, 3, true, {5, 5}, false, {}, {13, 13}},
    {"read, retry then ignore", false, {13}, kAlways, true, {5, 2}, false, {13}, {13, 13}},
    {"read, no handler", false, {14}, kAlways, false, {}, true, {}, {}},
    {"read, first and last ignored",
     false,
     {10, 17},
     kAlways,
     true,
     {2, 2},
     false,
     {10, 17},
     {10, 17}},
    {"read, failed once as a whole only", false, {12}, 1, true, {}, false, {}, {}},
    {"read, an unknown answer ignores", false, {16}, kAlways, true, {4}, false, {16}, {16}},
    {"write, ignore", true, {12, 16}, kAlways, true, {2, 2}, false, {12, 16}, {12, 16}},
    {"write, fail", true, {12}, kAlways, true, {1}, true, {}, {12}},
    {"write, ignore all", true, {11, 12}, kAlways, true, {3}, false, {11, 12}, {11}},
    {"write, retry until it writes", true, {15}, 2, true, {5}, false, {}, {15}},
    {"write, no handler", true, {10}, kAlways, false, {}, true, {}, {}},
};

class SectorRetry : public ::testing::TestWithParam<TransferCase> {
protected:
    SectorRetry() : root(box.path()), seam(devices) {
        std::string image;
        for (uint64_t s = 0; s < kSectors; ++s)
            image += OldSector(s);
        box.WriteFile("dev/disk", image);
        disk = ImageDisk::Open("/dev/disk");
        disk->offset = kOffset;
        disk->word = kWord;
    }

    // The image as it must be after the case: for a write every sector of the request that got
    // through has its new content.
    std::string ExpectedImage(const TransferCase& c) const {
        std::string image;
        const uint64_t stop =
            c.fails ? c.asked.empty() ? c.failing.front() : c.asked.back() : kFirst + kCount;
        for (uint64_t s = 0; s < kSectors; ++s) {
            const bool written = c.write && s >= kFirst && s < stop && !Contains(c.skipped, s);
            image += written ? NewSector(s) : OldSector(s);
        }
        return image;
    }

    TestSupport::Sandbox box;
    TestSupport::ScopedRoot root;
    Platform::ScriptedDevices devices;
    Platform::ScopedDeviceSeam seam;
    std::unique_ptr<ImageDisk> disk;
};

TEST_P(SectorRetry, Table) {
    const TransferCase& c = GetParam();
    ScriptedCallbacks callbacks;
    if (!c.handler)
        da_set_io_error_callback(nullptr);
    callbacks.ioAnswers = c.answers;
    devices.Script("/dev/disk").FailSectors(kSector, c.failing, Platform::kFaultOnBoth, c.times);

    std::string buffer;
    if (c.write) {
        for (uint64_t s = kFirst; s < kFirst + kCount; ++s)
            buffer += NewSector(s);
    } else {
        buffer.assign(kCount * kSector, '\xEE');
    }
    const int32_t op = c.write ? Fdisk::SimpleDisk::kWrite : Fdisk::SimpleDisk::kRead;
    const Fdisk::Error error = disk->IoOp(op, kFirst, buffer.data(), kCount);

    // The failing sector's own error ends a failed transfer.
    if (c.fails) {
        EXPECT_EQ(error.GetCode(), Fdisk::Codes::kIoRefused);
        EXPECT_EQ(error.GetCause().GetNumberField("code"), uint64_t{EIO});
    } else {
        EXPECT_TRUE(error.IsEmpty()) << error.GetCode();
    }
    std::vector<IoQuestion> asked;
    for (uint64_t s : c.asked)
        asked.push_back({disk->serial_id(), static_cast<uint32_t>(op), s + kOffset, kWord});
    EXPECT_EQ(callbacks.ioQuestions, asked);
    EXPECT_EQ(c.write ? disk->skipped_writes() : disk->skipped_reads(), c.skipped.size());
    EXPECT_EQ(c.write ? disk->skipped_reads() : disk->skipped_writes(), 0u);

    if (!c.write) {
        // Read sectors hold the image's data, skipped ones zeros; after a failure the failing
        // sector is zero-filled and the rest of the buffer untouched.
        const uint64_t stop = c.fails ? c.failing.front() : kFirst + kCount;
        for (uint64_t s = kFirst; s < kFirst + kCount; ++s) {
            std::string expected = OldSector(s);
            if (Contains(c.skipped, s) || s == stop)
                expected.assign(kSector, '\0');
            else if (s > stop)
                expected.assign(kSector, '\xEE');
            EXPECT_EQ(buffer.substr((s - kFirst) * kSector, kSector), expected) << "sector " << s;
        }
    }
    box.WriteFile("expected", ExpectedImage(c));
    EXPECT_EQ(TestSupport::Shell("cmp -s " + box.File("dev/disk") + " " + box.File("expected")), 0);
    EXPECT_EQ(disk->ignore_all(), Contains({c.answers.begin(), c.answers.end()}, 3));
    EXPECT_FALSE(disk->cancelled());
}

INSTANTIATE_TEST_SUITE_P(Answers, SectorRetry, ::testing::ValuesIn(kCases));

// After an ignore-all answer later failed sectors of the disk are skipped without a question,
// also in later transfers; another disk still asks.
TEST_F(SectorRetry, IgnoreAllHoldsForLaterTransfers) {
    ScriptedCallbacks callbacks;
    callbacks.ioAnswers = {3};
    devices.Script("/dev/disk").FailSectors(kSector, {12, 20, 30});
    std::string buffer(16 * kSector, '\0');
    ASSERT_TRUE(disk->IoOp(Fdisk::SimpleDisk::kRead, 10, buffer.data(), 4).IsEmpty());
    ASSERT_TRUE(disk->IoOp(Fdisk::SimpleDisk::kRead, 18, buffer.data(), 16).IsEmpty());
    ASSERT_TRUE(disk->IoOp(Fdisk::SimpleDisk::kWrite, 30, buffer.data(), 1).IsEmpty());
    EXPECT_EQ(callbacks.ioQuestions.size(), 1u);
    EXPECT_EQ(disk->skipped_reads(), 3u);
    EXPECT_EQ(disk->skipped_writes(), 1u);

    auto other = ImageDisk::Open("/dev/disk");
    EXPECT_EQ(other->IoOp(Fdisk::SimpleDisk::kRead, 12, buffer.data(), 1).GetCode(),
              Fdisk::Codes::kIoRefused);
    EXPECT_EQ(callbacks.ioQuestions.size(), 2u);
}

// Once the stop check finds the device gone, a failed transfer ends with the cancel error before
// any sector is retried, and so does every later one, without asking whether it is gone again.
TEST_F(SectorRetry, AGoneDeviceCancelsWithoutSectorRetries) {
    ScriptedCallbacks callbacks;
    callbacks.ioAnswers = {5, 5, 5};
    std::string buffer(kCount * kSector, '\xEE');
    ASSERT_TRUE(disk->IoOp(Fdisk::SimpleDisk::kRead, kFirst, buffer.data(), kCount).IsEmpty());
    EXPECT_EQ(disk->goneChecks, 0u);  // a transfer that succeeds checks nothing

    devices.Script("/dev/disk").Vanish();
    devices.ClearLog("/dev/disk");
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Fdisk::Error error =
            disk->IoOp(Fdisk::SimpleDisk::kRead, kFirst, buffer.data(), kCount);
        EXPECT_EQ(error.GetCode(), da_codes::kCancelled);
        EXPECT_TRUE(disk->cancelled());
    }
    const Fdisk::Error write = disk->IoOp(Fdisk::SimpleDisk::kWrite, kFirst, buffer.data(), 2);
    EXPECT_EQ(write.GetCode(), da_codes::kCancelled);
    // One whole-request attempt per transfer, no single sector, no question; gone was asked once.
    const auto log = devices.Transfers("/dev/disk");
    ASSERT_EQ(log.size(), 3u);
    for (const Platform::DeviceTransfer& t : log)
        EXPECT_EQ(t.length, t.write ? 2 * kSector : kCount * kSector);
    EXPECT_TRUE(callbacks.ioQuestions.empty());
    EXPECT_EQ(disk->goneChecks, 1u);
    EXPECT_EQ(buffer.substr(0, kSector), std::string(kSector, '\0'));  // zero-filled first
}

// A device whose node is there but whose sectors fail answers the stop check with "present":
// the retry asks about each failing sector.
TEST_F(SectorRetry, TheStopCheckComesBeforeEverySector) {
    ScriptedCallbacks callbacks;
    callbacks.ioAnswers = {2, 2};
    devices.Script("/dev/disk").FailSectors(kSector, {11, 12});
    std::string buffer(4 * kSector, '\0');
    ASSERT_TRUE(disk->IoOp(Fdisk::SimpleDisk::kRead, 10, buffer.data(), 4).IsEmpty());
    EXPECT_EQ(disk->goneChecks, 4u);
    EXPECT_EQ(callbacks.ioQuestions.size(), 2u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
