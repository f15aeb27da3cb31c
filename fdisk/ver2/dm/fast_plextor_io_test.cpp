// Volume I/O over plexes: reads from the first plex that succeeds, writes to every plex, the
// volume status, plex synchronisation and the parity walk over plexes without parity.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fdisk/ver2/dm/plextor.h"
#include "fdisk/ver2/dm/testing/failing_disk.h"
#include "fdisk/ver2/dm/testing/plex_builder.h"
#include "fdisk/ver2/dm/testing/shared_disk.h"

namespace Fdisk::DM {
namespace {
namespace CORVALEN_UNIT {

using Testing::FailingDisk;
using Testing::Pattern;
using Testing::PlexVars;
using Testing::SharedDisk;

constexpr int32_t kRead = SimpleDisk::kRead;
constexpr int32_t kWrite = SimpleDisk::kWrite;

// A mirror of 300 sectors: plex A spans disks 1 (sectors 0 to 149) and 2 (150 to 299), plex B
// is one extent of disk 3 from its sector 20. Every disk can be told to fail.
class Mirror : public ::testing::Test {
protected:
    void SetUp() override {
        disks = {{1, &a1}, {2, &a2}, {3, &b}};
        plexA = Testing::AddPlex(plextor, PlexVars(PlexType::kSimple), &disks,
                                 {{0, 0, 150, 1}, {0, 0, 150, 2}}, &subject);
        plexB = Testing::AddPlex(plextor, PlexVars(PlexType::kSimple), &disks, {{0, 20, 300, 3}},
                                 &subject);
    }
    FastPlextorIO& Volume() { return plextor.GetIO(); }
    std::vector<uint8_t> Read(uint64_t first, uint64_t count) {
        std::vector<uint8_t> data(count * 512);
        EXPECT_FALSE(Volume().Io(kRead, first, data.data(), count));
        return data;
    }
    // What plex B holds, read past the volume.
    std::vector<uint8_t> OnB(uint64_t first, uint64_t count) {
        return diskB.Bytes(20 + first, count);
    }

    SharedDisk diskA1{150, 512};
    SharedDisk diskA2{150, 512};
    SharedDisk diskB{400, 512};
    FailingDisk a1{&diskA1};
    FailingDisk a2{&diskA2};
    FailingDisk b{&diskB};
    DiskMap disks;
    MessageSubject subject;
    Plextor plextor{NamedVars::VarContainer{}};
    uint32_t plexA = 0;
    uint32_t plexB = 0;
};

TEST_F(Mirror, WritesReachEveryPlexAndReadsComeFromTheFirst) {
    auto data = Pattern(40, 1);
    ASSERT_FALSE(Volume().Io(kWrite, 130, data.data(), 40));
    EXPECT_EQ(OnB(130, 40), data);
    EXPECT_EQ(diskA2.Bytes(0, 20), std::vector<uint8_t>(data.begin() + 20 * 512, data.end()));
    const uint64_t callsOnB = b.GetCalls();
    EXPECT_EQ(Read(130, 40), data);
    EXPECT_EQ(b.GetCalls(), callsOnB);  // plex A answered
    EXPECT_EQ(Volume().GetStatus(), VolumeStatus::kHealthy);
}

TEST_F(Mirror, AReadThatFailsOnThePlexGoesOnWithTheNext) {
    auto data = Pattern(10, 2);
    ASSERT_FALSE(Volume().Io(kWrite, 0, data.data(), 10));
    a1.Fail(kRead);
    EXPECT_EQ(Read(0, 10), data);
    EXPECT_EQ(Volume().GetStatus(), VolumeStatus::kHealthy);  // reads leave the status alone
    EXPECT_EQ(Testing::IoOf(plextor, plexA).GetStatus(), PlexStatus::kFailed);

    b.Fail(kRead);
    std::vector<uint8_t> buffer(10 * 512);
    EXPECT_EQ(Volume().Io(kRead, 0, buffer.data(), 10).GetCode(), Codes::kReadFailed);
    EXPECT_EQ(Volume().GetStatus(), VolumeStatus::kHealthy);
}

TEST_F(Mirror, AWriteThatReachesSomePlexesSucceedsDegraded) {
    std::vector<std::unique_ptr<Message>> messages;
    struct Keep : MessageObserver {
        explicit Keep(std::vector<std::unique_ptr<Message>>* into) : into(into) {}
        void Notify(Message* message) override { into->push_back(message->Clone()); }
        std::vector<std::unique_ptr<Message>>* into;
    };
    auto keep = std::make_shared<Keep>(&messages);
    subject.Register(keep);
    a2.Fail(kWrite);
    auto data = Pattern(20, 3);
    EXPECT_FALSE(Volume().Io(kWrite, 160, data.data(), 20));
    EXPECT_EQ(Volume().GetStatus(), VolumeStatus::kDegraded);
    EXPECT_EQ(OnB(160, 20), data);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(static_cast<SubDiskErrorMessage&>(*messages[0]).GetDiskId(), 2u);
    EXPECT_EQ(Read(160, 20), data);  // from plex B

    // Then the other plex fails too: no plex took the write.
    b.Fail(kWrite);
    EXPECT_EQ(Volume().Io(kWrite, 10, data.data(), 20).GetCode(), Codes::kNoPlexReached);
    EXPECT_EQ(Volume().GetStatus(), VolumeStatus::kFailed);
}

// A write that fails on plex A's first disk leaves the part of the request on its second disk
// unwritten there. Plex A must not serve that part afterwards: it holds the older data.
TEST_F(Mirror, APlexThatMissedAWriteIsNotReadAnyMore) {
    auto old = Pattern(40, 4);
    ASSERT_FALSE(Volume().Io(kWrite, 130, old.data(), 40));
    a1.Fail(kWrite);
    auto data = Pattern(40, 5);
    ASSERT_FALSE(Volume().Io(kWrite, 130, data.data(), 40));
    a1.Heal();
    EXPECT_EQ(diskA2.Bytes(0, 20), std::vector<uint8_t>(old.begin() + 20 * 512, old.end()));
    EXPECT_EQ(Read(150, 20), std::vector<uint8_t>(data.begin() + 20 * 512, data.end()));
    EXPECT_EQ(Read(0, 10), diskB.Bytes(20, 10));

    // With plex B failing as well, no plex holds every write: the volume has failed.
    b.Fail(kWrite);
    EXPECT_EQ(Volume().Io(kWrite, 200, data.data(), 1).GetCode(), Codes::kNoPlexReached);
    EXPECT_EQ(Volume().GetStatus(), VolumeStatus::kFailed);
    std::vector<uint8_t> buffer(512);
    EXPECT_EQ(Volume().Io(kRead, 200, buffer.data(), 1).GetCode(), Codes::kNoPlexReached);
}

TEST_F(Mirror, OtherOperationsAndEmptyRequestsDoNothing) {
    std::vector<uint8_t> buffer(512);
    EXPECT_FALSE(Volume().Io(SimpleDisk::kRereadPartitionTable, 0, buffer.data(), 1));
    EXPECT_FALSE(Volume().Io(kWrite, 5, buffer.data(), 0));
    EXPECT_EQ(a1.GetCalls() + a2.GetCalls() + b.GetCalls(), 0u);
    EXPECT_EQ(Volume().Io(kRead, UINT64_MAX, buffer.data(), 2).GetCode(), Codes::kBeyondSubDisk);
}

TEST_F(Mirror, ARequestWaitsForAnOverlappingOne) {
    Volume().GetLocks().Lock(100, 100);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        std::vector<uint8_t> buffer(10 * 512);
        EXPECT_FALSE(Volume().Io(kRead, 150, buffer.data(), 10));
        done = true;
    });
    auto data = Pattern(10, 6);
    EXPECT_FALSE(Volume().Io(kWrite, 200, data.data(), 10));  // disjoint: no wait
    EXPECT_FALSE(Volume().Io(kWrite, 90, data.data(), 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done);
    Volume().GetLocks().Unlock(100, 100);
    reader.join();
    EXPECT_TRUE(done);
}

// Writers on overlapping ranges from several threads: each plex must see the requests in the
// same order, so both copies end up equal.
TEST_F(Mirror, ConcurrentOverlappingWritesLeaveEqualCopies) {
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            auto data = Pattern(64, t + 10);
            for (uint64_t i = 0; i < 60; ++i) {
                const uint64_t first = (i * 37 + t * 11) % 236;
                ASSERT_FALSE(Volume().Io(kWrite, first, data.data(), 64));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::vector<uint8_t> onA = diskA1.Bytes(0, 150);
    const auto tail = diskA2.Bytes(0, 150);
    onA.insert(onA.end(), tail.begin(), tail.end());
    EXPECT_EQ(onA, OnB(0, 300));
    EXPECT_EQ(Volume().GetLocks().GetLockedCount(), 0u);
}

TEST_F(Mirror, SyncCopiesTheSourceOntoTheTargets) {
    // Plex B only: the source is written past the volume, straight to its disk.
    auto data = Pattern(300, 7);
    ASSERT_FALSE(diskB.IoOp(kWrite, 20, data.data(), 300));
    ASSERT_FALSE(Volume().SyncPlexes(plexB, {plexA}, 300));
    std::vector<uint8_t> onA = diskA1.Bytes(0, 150);
    const auto tail = diskA2.Bytes(0, 150);
    onA.insert(onA.end(), tail.begin(), tail.end());
    EXPECT_EQ(onA, data);
    EXPECT_EQ(Volume().GetStatus(), VolumeStatus::kHealthy);
    EXPECT_FALSE(Volume().SyncPlexes(plexB, {}, 300));  // no target: nothing to do
}

TEST_F(Mirror, SyncRefusesWhatItCannotCopy) {
    const uint32_t noIo = plextor.CreatePlex(PlexVars(static_cast<PlexType>(2)), &disks);
    const uint32_t unknown = IdObject::NewId();
    struct Case {
        const char* what;
        uint32_t source;
        std::set<uint32_t> targets;
    };
    const Case cases[] = {{"unknown source", unknown, {plexA}},
                          {"target is the source", plexA, {plexA, plexB}},
                          {"unknown target", plexA, {plexB, unknown}},
                          {"target without I/O", plexA, {noIo}},
                          {"source without I/O", noIo, {plexA}}};
    for (const Case& c : cases)
        EXPECT_EQ(Volume().SyncPlexes(c.source, c.targets, 10).GetCode(), Codes::kNoPlex) << c.what;
    EXPECT_EQ(a1.GetCalls() + a2.GetCalls() + b.GetCalls(), 0u);

    // A plex that missed a write is no source: it would put older data over the newer.
    a1.Fail(kWrite);
    auto data = Pattern(1, 8);
    ASSERT_FALSE(Volume().Io(kWrite, 0, data.data(), 1));
    EXPECT_EQ(Volume().SyncPlexes(plexA, {plexB}, 10).GetCode(), Codes::kPlexFailed);
}

TEST_F(Mirror, ASyncStepThatFailsEndsTheCopy) {
    auto data = Pattern(300, 9);
    ASSERT_FALSE(diskB.IoOp(kWrite, 20, data.data(), 300));
    a2.Fail(kWrite, 50, 1);  // volume sector 200, in the second step
    EXPECT_EQ(Volume().SyncPlexes(plexB, {plexA}, 300).GetCode(), Codes::kNoPlexReached);
    EXPECT_EQ(Volume().GetStatus(), VolumeStatus::kFailed);
    EXPECT_EQ(diskA1.Bytes(0, 128), std::vector<uint8_t>(data.begin(), data.begin() + 128 * 512));
    EXPECT_EQ(diskA2.Bytes(0, 1), std::vector<uint8_t>(512));  // the second step wrote nothing
    EXPECT_EQ(Volume().GetLocks().GetLockedCount(), 0u);

    b.Fail(kRead);
    EXPECT_TRUE(Volume().SyncPlexes(plexB, {plexA}, 300));
}

TEST(Volume, PlexesWithoutIoTakeNoPartAndNoPlexReachesNothing) {
    SharedDisk disk(64, 512);
    const DiskMap disks = {{1, &disk}};
    NamedVars::VarContainer vars;
    ASSERT_FALSE(vars.Set(Keys::VolumeStatusKey, VolumeStatus::kDegraded));
    Plextor empty(vars);
    std::vector<uint8_t> buffer(512);
    EXPECT_EQ(empty.GetIO().Io(kRead, 0, buffer.data(), 1).GetCode(), Codes::kNoPlexReached);
    EXPECT_EQ(empty.GetIO().GetStatus(), VolumeStatus::kDegraded);
    EXPECT_EQ(empty.GetIO().Io(kWrite, 0, buffer.data(), 1).GetCode(), Codes::kNoPlexReached);
    EXPECT_EQ(empty.GetIO().GetStatus(), VolumeStatus::kFailed);

    Plextor mixed(NamedVars::VarContainer{});
    (void)mixed.CreatePlex(PlexVars(static_cast<PlexType>(3)), &disks);
    (void)Testing::AddPlex(mixed, PlexVars(PlexType::kSimple), &disks, {{0, 0, 64, 1}});
    auto data = Pattern(1, 1);
    EXPECT_FALSE(mixed.GetIO().Io(kWrite, 3, data.data(), 1));
    EXPECT_EQ(mixed.GetIO().GetStatus(), VolumeStatus::kHealthy);
    EXPECT_FALSE(mixed.GetIO().Io(kRead, 3, buffer.data(), 1));
    EXPECT_EQ(buffer, data);
}

TEST(Volume, ParityWalkOverAPlexWithoutParityChangesNothing) {
    SharedDisk disk(64, 512);
    FailingDisk counted(&disk);
    const DiskMap disks = {{1, &counted}};
    Plextor plextor(NamedVars::VarContainer{});
    const uint32_t id = Testing::AddPlex(plextor, PlexVars(PlexType::kStriped, 8), &disks,
                                         {{0, 0, 32, 1}, {1, 32, 32, 1}});
    EXPECT_FALSE(plextor.GetIO().RecalculateParity(id, 64));
    EXPECT_FALSE(plextor.GetIO().RecalculateParity(id, 0));
    EXPECT_EQ(counted.GetCalls(), 0u);
    EXPECT_EQ(plextor.GetIO().RecalculateParity(IdObject::NewId(), 64).GetCode(), Codes::kNoPlex);
    EXPECT_EQ(plextor.GetIO().GetLocks().GetLockedCount(), 0u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::DM
