// The job queue and the batch writers: a worker's error reaches the producer at its next Push or
// at Finish, queued jobs are discarded on destruction, the number of workers, the slicing of the
// buffers, and the choice between a writer thread (different disks) and none (one disk).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fdisk/ver2/dm/testing/failing_disk.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/fs_processor.h"
#include "resizer/generic/batch_writer.h"
#include "resizer/generic/job_queue.h"
#include "resizer/testing/stand_in_processor.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::Raised;
using Testing::TextOf;

using Fdisk::Testing::MemoryDisk;

// Allocated with new by the tests; the RecordingThread that runs or discards a job deletes it.
struct NumberJob : JobQueue::Job {
    explicit NumberJob(int n) : number(n) {}
    int number;
};

// Runs jobs, fails on the job numbered failOn (with the chosen kind of failure), and can hold
// the first job until released.
struct Recorder {
    // Guards the fields that the worker and the test thread both touch while the queue lives. Once
    // Finish or the destructor has joined the workers, the tests read the vectors without it.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> ran;
    std::vector<int> discarded;
    bool hold = false;
    // Set by the worker once it is inside Run and about to wait, so a test can tell that the job
    // has already left the ring.
    bool holding = false;
    // No test numbers a job -1, so by default nothing fails.
    int failOn = -1;
    int failure = 0;  // 0 error value, 1 bad_alloc, 2 foreign exception
};

// Workers refer to one shared Recorder, clones included, so it must outlive the queue; the tests
// declare it first for that reason.
class RecordingThread : public JobQueue::Thread {
public:
    RecordingThread(Recorder& recorder, bool cloneable)
        : recorder_(recorder), cloneable_(cloneable) {}
    void Run(JobQueue::Job* job) override {
        const int n = static_cast<NumberJob*>(job)->number;
        {
            std::unique_lock<std::mutex> lock(recorder_.mutex);
            if (recorder_.hold) {
                recorder_.holding = true;
                recorder_.changed.notify_all();
                // The wait gives up the mutex, which lets the test thread see holding and later
                // clear hold.
                recorder_.changed.wait(lock, [&] { return !recorder_.hold; });
            }
            // Recorded before the failure check, so a job that fails still counts as run.
            recorder_.ran.push_back(n);
        }
        if (n == recorder_.failOn) {
            // The ring has already dropped the pointer and JobQueue::Work does not know the job in
            // its handlers, so it must be freed before the throw.
            delete job;
            if (recorder_.failure == 1) {
                throw std::bad_alloc();
            }
            if (recorder_.failure == 2) {
                throw std::runtime_error("foreign");
            }
            // The value given here becomes the cause of the write error, which the test looks up
            // through GetCause.
            RaiseWriteError(Common::Error(0x77ull, 0x1003F1));
        }
        delete job;
    }
    // The queue calls this with its own lock held, so the order is queue lock, then recorder
    // mutex. Run is called without the queue lock; calling back into the queue from here would
    // deadlock.
    void Discard(JobQueue::Job* job) override {
        {
            std::lock_guard<std::mutex> lock(recorder_.mutex);
            recorder_.discarded.push_back(static_cast<NumberJob*>(job)->number);
        }
        delete job;
    }
    std::unique_ptr<JobQueue::Thread> Clone() override {
        if (!cloneable_) {
            // Null at the first call ends the constructor's cloning loop, which leaves the
            // prototype as the only worker.
            return nullptr;
        }
        return std::make_unique<RecordingThread>(recorder_, true);
    }

private:
    Recorder& recorder_;
    bool cloneable_;
};

// A depth of 2 gives a ring of 3 places, so 50 jobs wrap it many times and Push has to wait for
// room. The single worker takes jobs in push order. Finish posts one extra wake-up, and the worker
// finds the ring empty only after all 50 jobs were taken.
TEST(JobQueue, RunsEveryJobBeforeFinishReturns) {
    Recorder recorder;
    JobQueue queue(std::make_unique<RecordingThread>(recorder, false), 2);
    EXPECT_EQ(queue.WorkerCount(), 1u);
    for (int i = 0; i < 50; ++i) {
        queue.Push(new NumberJob(i));
    }
    queue.Finish(true);
    ASSERT_EQ(recorder.ran.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(recorder.ran[i], i);
    }
    EXPECT_EQ(queue.WorkerCount(), 0u);
}

TEST(JobQueue, AWorkerErrorReachesTheNextPushAndFinish) {
    struct Case {
        int failure;
        uint32_t code;
        const char* text;
        const char* causeText;  // a library exception's own words stay as the cause
    };
    // The handlers in JobQueue::Work decide the code: a Common::Error passes unchanged, bad_alloc
    // turns into the memory error without a cause, and another std::exception becomes the unknown
    // error with its text as the cause.
    const Case cases[] = {{0, kWriteErrorCode, "Write error", ""},
                          {1, kNotEnoughMemoryCode, "Not enough memory", ""},
                          {2, kInternalErrorCode, "Internal error: unknown error", "foreign"}};
    for (const Case& c : cases) {
        Recorder recorder;
        recorder.failOn = 0;
        recorder.failure = c.failure;
        JobQueue queue(std::make_unique<RecordingThread>(recorder, false), 2);
        queue.Push(new NumberJob(0));
        // The worker fails on job 0; a later push sees it and its job is discarded.
        Common::Error error;
        // How many pushes succeed depends on timing, but the third at the latest throws: jobs 1
        // and 2 can fill the two free slots, and job 3 then waits until Fail posts one.
        for (int i = 1; i < 100 && !error; ++i) {
            error = Raised([&] { queue.Push(new NumberJob(i)); });
        }
        EXPECT_EQ(error.GetCode(), c.code);
        EXPECT_EQ(TextOf(error), c.text);
        if (*c.causeText != 0) {
            EXPECT_EQ(TextOf(error.GetCause()), c.causeText);
        }
        // Push discards the refused job before it throws, so at least that one is here, perhaps
        // after none or more still in the ring.
        EXPECT_FALSE(recorder.discarded.empty());
        // The queue keeps its error after a Push has thrown it, so Finish(true) raises the same
        // one again.
        const Common::Error atFinish = Raised([&] { queue.Finish(true); });
        EXPECT_EQ(atFinish.GetCode(), c.code);
        if (c.failure == 0) {
            EXPECT_EQ(atFinish.GetCause().GetCode(), 0x1003F1u);
        }
        EXPECT_EQ(recorder.ran.size(), 1u);
    }
}

TEST(JobQueue, DestructionDiscardsQueuedJobsAfterTheJobInHand) {
    Recorder recorder;
    recorder.hold = true;
    // Declared outside the block, because it must still be joinable after the queue's destructor
    // has returned.
    std::thread release;
    {
        JobQueue queue(std::make_unique<RecordingThread>(recorder, false), 2);
        queue.Push(new NumberJob(1));
        {
            std::unique_lock<std::mutex> lock(recorder.mutex);
            // Without this wait job 1 could still be in the ring at destruction and be discarded
            // instead of run.
            recorder.changed.wait(lock, [&] { return recorder.holding; });
        }
        // Taking job 1 freed its slot, so jobs 2 and 3 just fit the depth of 2 and neither push
        // blocks.
        queue.Push(new NumberJob(2));
        queue.Push(new NumberJob(3));
        release = std::thread([&] {
            // The delay lets the destructor discard jobs 2 and 3 before the worker gets free.
            // Released earlier, the worker could take job 2 and run it.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::lock_guard<std::mutex> lock(recorder.mutex);
            recorder.hold = false;
            recorder.changed.notify_all();
        });
        // Destruction without Finish(true) while job 1 is in hand.
    }
    release.join();
    EXPECT_EQ(recorder.ran, std::vector<int>{1});
    EXPECT_EQ(recorder.discarded, (std::vector<int>{2, 3}));
}

TEST(JobQueue, CloneableThreadsGetOneWorkerPerProcessor) {
    Recorder recorder;
    JobQueue queue(std::make_unique<RecordingThread>(recorder, true), 2);
    // The constructor asks for one clone fewer than there are processors and adds the prototype:
    // with 4 processors, 3 clones and the prototype. With one processor it does not clone.
    EXPECT_EQ(queue.WorkerCount(), JobQueue::ProcessorCount());
    for (int i = 0; i < 20; ++i) {
        queue.Push(new NumberJob(i));
    }
    queue.Finish(true);
    // Only the number is checked, since several workers may record in another order than the
    // pushes.
    EXPECT_EQ(recorder.ran.size(), 20u);
}

// A destination on its own memory disk, 512-byte sectors.
struct Destination {
    // The processor is given the disk's address; the disk is declared first, so it is built before
    // the processor and destroyed after it.
    explicit Destination(uint64_t sectors = 4096) : disk(sectors), processor(0) {
        processor.SetPlacement(&disk, 0, 0, sectors, nullptr, nullptr, nullptr);
    }
    MemoryDisk disk;
    Testing::StandInProcessor processor;
};

// Each slice takes the remaining entries divided by the slices left: 10/4 = 2, 8/3 = 2, 6/2 = 3,
// 3/1 = 3.
TEST(BatchWriters, TenEntriesOnDifferentDisksGiveSlicesOfTwoTwoThreeThree) {
    Destination destination;
    MemoryDisk source(16);
    std::vector<uint32_t> list(10);
    SectorBuffer buffer(10 * 512, 512);
    BlockWriter writer(list.data(), 10, buffer.Data(), destination.processor, &source);
    ASSERT_TRUE(writer.Threaded());
    ASSERT_EQ(writer.Slices(), 4u);
    const uint64_t expected[] = {2, 2, 3, 3};
    uint64_t offset = 0;
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(writer.SliceAt(k).capacity, expected[k]);
        // Slices adjoin in both arrays: the third starts after 2 + 2 entries, at list + 4 and at
        // byte 2048 of the buffer.
        EXPECT_EQ(writer.SliceAt(k).list, list.data() + offset);
        EXPECT_EQ(writer.SliceAt(k).buffer, buffer.Data() + offset * 512);
        offset += expected[k];
    }
    EXPECT_EQ(SliceCount(destination.processor, &source), 4u);
    EXPECT_EQ(SliceCount(destination.processor, &destination.disk), 1u);
    // A view of the destination's disk is the same disk: no thread.
    Fdisk::SimpleDiskRestricted view(&destination.disk, Fdisk::kViewFull);
    EXPECT_EQ(SliceCount(destination.processor, &view), 1u);
    std::vector<uint32_t> viewList(10);
    BlockWriter sameDisk(viewList.data(), 10, buffer.Data(), destination.processor, &view);
    EXPECT_FALSE(sameDisk.Threaded());

    // The buffer can serve this second writer too, because the test submits nothing to either.
    SectorWriter sectors(10, 512, buffer.Data(), destination.processor, false);
    ASSERT_TRUE(sectors.Threaded());
    uint64_t total = 0;
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(sectors.SliceAt(k).capacity, expected[k]);
        total += sectors.SliceAt(k).capacity;
    }
    // Together the slices take one batch's buffer, no more.
    EXPECT_EQ(total, 10u);
}

TEST(BatchWriters, OnOneDiskEverySubmitWritesBeforeReturning) {
    Destination destination;
    std::vector<uint32_t> list(8);
    SectorBuffer buffer(8 * 512, 512);
    BlockWriter writer(list.data(), 8, buffer.Data(), destination.processor, &destination.disk);
    EXPECT_FALSE(writer.Threaded());
    EXPECT_EQ(writer.Current().capacity, 8u);
    for (uint32_t i = 0; i < 8; ++i) {
        // Consecutive numbers, so the eight blocks can reach the disk as the single request
        // checked below.
        writer.Current().list[i] = 100 + i;
    }
    writer.Submit(8);
    EXPECT_EQ(destination.processor.writtenSectors, 8u);
    ASSERT_EQ(destination.disk.Requests().size(), 1u);
    EXPECT_EQ(destination.disk.Requests()[0].first, 100u);

    SectorWriter sectors(8, 512, buffer.Data(), destination.processor, true);
    EXPECT_FALSE(sectors.Threaded());
    sectors.Submit(200, 8);
    EXPECT_EQ(destination.processor.writtenSectors, 16u);
    // With no queue there is nothing to wait for, and the call must simply return.
    sectors.Wait();
}

// 64 entries make four slices of 16, so 40 rounds write 640 blocks. The highest number is 639 * 3
// = 1917, below 4000, so no block is written twice and each keeps its own fill byte.
TEST(BatchWriters, BlocksWrittenThroughTheThreadArriveInPlace) {
    Destination destination;
    MemoryDisk source(16);
    const uint64_t entries = 64;
    std::vector<uint32_t> list(entries);
    SectorBuffer buffer(entries * 512, 512);
    BlockWriter writer(list.data(), entries, buffer.Data(), destination.processor, &source);
    uint32_t next = 0;
    for (int round = 0; round < 40; ++round) {
        // Asked for anew each round, since Submit hands the filled slice to the worker.
        BlockWriter::Slice& slice = writer.Current();
        for (uint64_t i = 0; i < slice.capacity; ++i) {
            slice.list[i] = next * 3 % 4000;
            std::memset(slice.buffer + i * 512, static_cast<int>(next & 0xFF), 512);
            ++next;
        }
        writer.Submit(slice.capacity);
    }
    // The disk's bytes may be read only after the worker has finished its last slice.
    writer.Wait();
    EXPECT_EQ(destination.processor.writtenSectors, next);
    for (uint32_t n = 0; n < next; ++n) {
        ASSERT_EQ(destination.disk.Bytes()[(n * 3 % 4000) * 512ull], n & 0xFF) << n;
    }
}

TEST(BatchWriters, AWriterErrorIsRaisedByTheNextSubmitOrByWait) {
    for (bool atWait : {false, true}) {
        MemoryDisk memory(4096);
        Fdisk::DM::Testing::FailingDisk failing(&memory);
        failing.SetSectorSize(512);
        failing.SetLastSector(4095);
        failing.Fail(Fdisk::SimpleDisk::kWrite, 0, 1);
        Testing::StandInProcessor processor(0);
        processor.SetPlacement(&failing, 0, 0, 4096, nullptr, nullptr, nullptr);
        MemoryDisk source(16);
        SectorBuffer buffer(16 * 512, 512);
        SectorWriter writer(16, 512, buffer.Data(), processor, false);
        Common::Error error = Raised([&] {
            writer.Submit(0, writer.Current().capacity);
            if (atWait) {
                writer.Wait();
                return;
            }
            // Steps of 4 match the slice capacity, 16 / 4. Which Submit throws depends on the
            // worker's timing, so the loop offers many; Raised ends it at the first error.
            for (uint64_t first = 100; first < 4000; first += 4) {
                writer.Submit(first, writer.Current().capacity);
            }
        });
        EXPECT_EQ(TextOf(error), "Write error") << atWait;
        EXPECT_EQ(error.GetCause().GetCode(), Fdisk::DM::Testing::FailingDisk::kInjectedCode);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
