// Drivers used from several threads at once, sharing the cache budget: each thread works on its
// own driver, as the references do, and the runs of one are evicted and written back while the
// other adds its own. Meant to run under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/file/file_object.h"
#include "file/file_system_driver.h"
#include "file/testing/bare_driver.h"
#include "file/testing/counting_disk.h"
#include "file/testing/image_device.h"
#include "file/testing/mounted_test_volume.h"
#include "tests/support/sandbox.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

constexpr uint32_t kSector = 512;
// Blocks in one run, so a run is 8 * 512 = 4096 bytes and run r starts at block r * 8.
constexpr uint64_t kRun = 8;
// Runs per driver: together the two working sets are charged about 5.6 MB, above the budget.
constexpr uint64_t kRuns = 600;

// Memory aligned to the sector size, as ReadSectors wants it.
class AlignedBytes {
public:
    // std::aligned_alloc expects a size that is a multiple of the alignment, so bytes has to be a
    // whole number of sectors, as 64 * kSector is.
    explicit AlignedBytes(size_t bytes)
        : data_(static_cast<uint8_t*>(std::aligned_alloc(kSector, bytes))) {}
    ~AlignedBytes() { std::free(data_); }
    // The destructor frees the memory, so a copy would free it twice.
    AlignedBytes(const AlignedBytes&) = delete;
    AlignedBytes& operator=(const AlignedBytes&) = delete;
    [[nodiscard]] uint8_t* get() const noexcept { return data_; }

private:
    uint8_t* data_;
};

// What one thread works on. The test's own thread fills it before the start and reads it again
// after join(), so the fields need no lock of their own.
struct Worker {
    std::unique_ptr<FileTesting::BareDriver> driver;
    // The round that last wrote each run. Runs not written yet are expected to hold 0, the
    // starting value here.
    std::vector<uint32_t> last = std::vector<uint32_t>(kRuns, 0);
    // The first round that sets this is the last one: the loops stop when it is no longer empty.
    std::string failure;
};

// Stamps the round number into random runs and records it in worker.last, so that later reads can
// tell the newest data from older data. Rounds start at 1, which keeps a stamp apart from the
// initial 0.
void Work(Worker& worker, uint32_t seed) {
    FileSystemDriver& driver = *worker.driver;
    std::mt19937 random(seed);
    // The spare sector makes room for the bulk read to start one byte in, at an address that is
    // not aligned to a sector.
    std::vector<uint8_t> bulk(64 * kRun * kSector + kSector);
    for (uint32_t round = 1; round <= 3000 && worker.failure.empty(); ++round) {
        // Taken anew in each round and declared outside the try block, so it is still held while a
        // failure is recorded.
        Common::MutexLock lock(driver.operation_lock());
        try {
            const uint64_t run = random() % kRuns;
            {
                // The inner scope ends the reference before the bulk read and the flush below. The
                // highest run, 599, starts at block 4792 and ends with the volume's 4800 blocks.
                const FileSystemDriver::BlockRef block = driver.GetBlock(run * kRun, kRun);
                // Offset 100 lies in the run's first sector, which is why the final check on the
                // device reads one sector per run.
                std::memcpy(block.Data() + 100, &round, sizeof round);
                block.SetDirty();
                worker.last[run] = round;
            }
            if (round % 37 == 0) {
                // Every run's newest data, from the cache or from the device after a write-back.
                const uint64_t first = random() % (kRuns - 64);
                driver.ReadSectorsUnaligned(bulk.data() + 1, first * kRun, 64 * kRun, kRun);
                for (uint64_t r = 0; r < 64; ++r) {
                    uint32_t value = 0;
                    // For r = 2 the stamp is at 1 + 2 * 4096 + 100 = 8293 in the buffer.
                    std::memcpy(&value, bulk.data() + 1 + r * kRun * kSector + 100, sizeof value);
                    if (value != worker.last[first + r]) {
                        worker.failure = "run " + std::to_string(first + r) + " holds " +
                                         std::to_string(value) + ", not " +
                                         std::to_string(worker.last[first + r]);
                    }
                }
            }
            // Flushes six times in 3000 rounds, so that runs also become dirty again after a
            // write-back that eviction did not cause.
            if (round % 500 == 0) {
                driver.Flush();
            }
        } catch (const Common::Error& error) {
            worker.failure = "code " + std::to_string(error.GetCode());
        }
    }
}

// The order of the locals matters: the workers are destroyed before the device their drivers point
// to, and the device before the image below it.
TEST(CacheThreads, TwoDriversShareTheBudgetAndKeepTheirNewestData) {
    TestSupport::Sandbox box;
    auto image = FileTesting::MakeImageDevice(box, "disk.img", 2 * kRuns * kRun * kSector);
    ASSERT_NE(image, nullptr);
    FileTesting::CountingDisk device(*image);
    Worker workers[2];
    // The two volumes lie side by side on one device, sectors 0 to 4799 and 4800 to 9599, so
    // neither driver writes to the other's sectors.
    workers[0].driver = std::make_unique<FileTesting::BareDriver>(&device, 0, kRuns * kRun);
    workers[1].driver =
        std::make_unique<FileTesting::BareDriver>(&device, kRuns * kRun, kRuns * kRun);
    // std::thread copies its arguments, so std::ref is needed for the worker to fill this very
    // object.
    std::thread first(Work, std::ref(workers[0]), 1u);
    std::thread second(Work, std::ref(workers[1]), 2u);
    first.join();
    second.join();
    for (Worker& worker : workers) {
        EXPECT_EQ(worker.failure, "");
        // Runs still dirty in the cache have to reach the image before it is read directly below.
        worker.driver->Flush();
    }
    EXPECT_GT(workers[0].driver->writeBacks.load() + workers[1].driver->writeBacks.load(), 12u)
        << "the budget made the drivers write back";
    // What the device holds is every run's last value.
    std::vector<uint8_t> sector(kSector);
    for (int w = 0; w < 2; ++w) {
        for (uint64_t run = 0; run < kRuns; ++run) {
            // Reads the image itself, past the drivers and their cache. For driver 1 and run 2 the
            // sector is (600 + 2) * 8 = 4816.
            ASSERT_FALSE(
                image->IoOp(Fdisk::SimpleDisk::kRead, (w * kRuns + run) * kRun, sector.data(), 1));
            uint32_t value = 0;
            std::memcpy(&value, sector.data() + 100, sizeof value);
            ASSERT_EQ(value, workers[w].last[run]) << "driver " << w << " run " << run;
        }
    }
}

// Requests of 1, 3 and 8 blocks at any block, so that they fall inside, straddle and cover the
// runs cached before, while the other driver's runs push this one's out: every sector keeps the
// last value written to it.
void WorkOverlapping(Worker& worker, std::vector<uint32_t>& last, uint32_t seed) {
    FileSystemDriver& driver = *worker.driver;
    std::mt19937 random(seed);
    // The stamps are tracked per sector here, since requests of different lengths overlap and one
    // value per run would be too coarse.
    const uint64_t sectors = last.size();
    AlignedBytes bulk(64 * kSector);
    for (uint32_t round = 1; round <= 4000 && worker.failure.empty(); ++round) {
        Common::MutexLock lock(driver.operation_lock());
        try {
            const uint64_t count = std::array<uint64_t, 3>{1, 3, 8}[random() % 3];
            // The + 1 lets a request end exactly at the volume's end: with 512 sectors and a count
            // of 8, first is at most 504.
            const uint64_t first = random() % (sectors - count + 1);
            {
                const FileSystemDriver::BlockRef block = driver.GetBlock(first, count);
                for (uint64_t s = 0; s < count; ++s) {
                    uint32_t value = 0;
                    std::memcpy(&value, block.Data() + s * kSector + 100, sizeof value);
                    // Each sector is compared before it is stamped again, as the new stamp would
                    // hide a stale one. After a mismatch the round still runs to its end, then the
                    // loop stops.
                    if (value != last[first + s]) {
                        worker.failure = "sector " + std::to_string(first + s) + " holds " +
                                         std::to_string(value) + ", not " +
                                         std::to_string(last[first + s]);
                    }
                    std::memcpy(block.Data() + s * kSector + 100, &round, sizeof round);
                    last[first + s] = round;
                }
                block.SetDirty();
            }
            if (round % 53 == 0) {
                // At most 447 for 512 sectors, so the 64 sectors read end at 510 at the latest.
                const uint64_t from = random() % (sectors - 64);
                driver.ReadSectors(bulk.get(), from, 64, kRun);
                for (uint64_t s = 0; s < 64; ++s) {
                    uint32_t value = 0;
                    std::memcpy(&value, bulk.get() + s * kSector + 100, sizeof value);
                    if (value != last[from + s]) {
                        worker.failure = "bulk sector " + std::to_string(from + s) + " holds " +
                                         std::to_string(value) + ", not " +
                                         std::to_string(last[from + s]);
                    }
                }
            }
        } catch (const Common::Error& error) {
            worker.failure = "code " + std::to_string(error.GetCode());
        }
    }
}

TEST(CacheThreads, OverlappingRequestsBesideAnotherDriverKeepEverySectorsNewestData) {
    TestSupport::Sandbox box;
    auto image = FileTesting::MakeImageDevice(box, "disk.img", 2 * kRuns * kRun * kSector);
    ASSERT_NE(image, nullptr);
    FileTesting::CountingDisk device(*image);
    Worker workers[2];
    // A small volume, so that requests meet each other's runs often.
    constexpr uint64_t kSmall = 512;
    // Covers 64 runs' worth of sectors. The other worker keeps its 600 runs and so supplies the
    // pressure on the shared budget.
    workers[0].driver = std::make_unique<FileTesting::BareDriver>(&device, 0, kSmall);
    workers[1].driver =
        std::make_unique<FileTesting::BareDriver>(&device, kRuns * kRun, kRuns * kRun);
    std::vector<uint32_t> last(kSmall, 0);
    std::thread first(WorkOverlapping, std::ref(workers[0]), std::ref(last), 3u);
    std::thread second(Work, std::ref(workers[1]), 4u);
    first.join();
    second.join();
    for (Worker& worker : workers) {
        EXPECT_EQ(worker.failure, "");
        // WorkOverlapping does not flush by itself, so its last stamps may still be only in the
        // cache at this point.
        worker.driver->Flush();
    }
    std::vector<uint8_t> sector(kSector);
    for (uint64_t s = 0; s < kSmall; ++s) {
        // This driver starts at device sector 0, so a block number is also the sector number on
        // the image.
        ASSERT_FALSE(image->IoOp(Fdisk::SimpleDisk::kRead, s, sector.data(), 1));
        uint32_t value = 0;
        std::memcpy(&value, sector.data() + 100, sizeof value);
        ASSERT_EQ(value, last[s]) << "sector " << s;
    }
}

TEST(CacheThreads, FilesOfTwoVolumesWrittenAndReadAtOnce) {
    TestSupport::Sandbox box;
    FileTesting::MountOptions options;
    options.sectors = 16384;
    FileTesting::MountedTestVolume volumes[2] = {
        FileTesting::MountedTestVolume(box, options, "one.img"),
        FileTesting::MountedTestVolume(box, options, "two.img")};
    std::string failures[2];
    // The threads copy this closure, but its captures are references: volumes and failures must
    // stay alive until both joins. Each thread touches only the elements at its own index.
    auto work = [&](int which) {
        std::unique_ptr<rio_dir> root = volumes[which].Root();
        std::string data(64 * 1024, '\0');
        for (int file = 0; file < 60; ++file) {
            for (size_t i = 0; i < data.size(); ++i) {
                // The bytes differ between the volumes and between two uses of one name: files 0
                // and 50 both go to "f0", but 50 * 31 shifts the pattern by 14 modulo 256, so old
                // contents would show.
                data[i] = static_cast<char>(file * 31 + i * 7 + which);
            }
            // 60 rounds over 50 names, so files 50 to 59 are created over f0 to f9.
            const std::u16string name = TestSupport::U16("f" + std::to_string(file % 50));
            std::unique_ptr<rio_file> out(root->create_read_write(name.c_str(), 0, nullptr));
            if (out == nullptr || !o_file::write_all(*out, data.data(), 64 * 1024)) {
                failures[which] = "writing " + std::to_string(file);
                return;
            }
            // The same reference is read back, so its position has to return to the start after
            // the write.
            out->rewind();
            std::string back(data.size(), '?');
            if (!i_file::read_all(*out, back.data(), 64 * 1024) || back != data) {
                failures[which] = "reading " + std::to_string(file);
                return;
            }
        }
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    EXPECT_EQ(failures[0], "");
    EXPECT_EQ(failures[1], "");
}

}  // namespace CORVALEN_UNIT
}  // namespace
