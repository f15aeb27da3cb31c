// Sub-disks: where a sub-disk sector lies, how a request is split over extents and converted to
// each member's sector size, and what a failing member does to its extent.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "fdisk/ver2/dm/message.h"
#include "fdisk/ver2/dm/plextor.h"
#include "fdisk/ver2/dm/sub_disk_union.h"
#include "fdisk/ver2/dm/testing/plex_builder.h"
#include "fdisk/ver2/dm/testing/shared_disk.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/thrown_code.h"

namespace Fdisk::DM {
namespace {
namespace CORVALEN_UNIT {

using Fdisk::Testing::MemoryDisk;
using Fdisk::Testing::ThrownCode;
using Testing::Pattern;
using Testing::PlexVars;

// Keeps a clone of every message it is given.
struct Recorder : MessageObserver {
    std::vector<std::unique_ptr<Message>> messages;
    // The raw pointer gives the observer no ownership, so it keeps a clone that it owns and can
    // inspect after the request has returned.
    void Notify(Message* message) override { messages.push_back(message->Clone()); }
};

// Finds out a message's concrete type through Accept. seen borrows the message, so it is valid
// only as long as that message lives.
struct Fields : MessageVisitor {
    const SubDiskErrorMessage* seen = nullptr;
    void Visit(SubDiskErrorMessage* message) override { seen = message; }
};

class SubDisk : public ::testing::Test {
protected:
    // Sub-disk 0: 100 sectors from sector 10 of disk 1, then 50 from sector 0 of disk 2. Sub-disk
    // 1, added between them: 40 sectors of disk 3, kept behind sub-disk 0's extents.
    void SetUp() override {
        // The map holds plain pointers to the fixture's disks, which therefore have to live as
        // long as the plex uses them.
        disks = {{1, &one}, {2, &two}, {3, &three}};
        // Each entry gives sub-disk, start, length and disk id. The resulting vector is ordered by
        // sub-disk: positions 0 and 1 are sub-disk 0's extents, position 2 is sub-disk 1's,
        // although that one was added second.
        plexId = Testing::AddPlex(plextor, PlexVars(PlexType::kSimple), &disks,
                                  {{0, 10, 100, 1}, {1, 0, 40, 3}, {0, 0, 50, 2}}, &subject);
        // The subject does not keep its observers alive; the recorder member does.
        subject.Register(recorder);
    }
    // Both steps throw on a mismatch, at() for an unknown index and the reference cast for another
    // type, so a test cannot go on with a wrong object.
    SubDiskUnion& Union(uint32_t index) {
        return dynamic_cast<SubDiskUnion&>(*plextor.GetPlex(plexId).GetSubDisks().at(index));
    }
    // Sums over all three disks, so an unchanged total shows that no disk at all was asked.
    size_t Requests() const {
        return one.Requests().size() + two.Requests().size() + three.Requests().size();
    }

    MemoryDisk one{200};
    MemoryDisk two{60};
    MemoryDisk three{40};
    DiskMap disks;
    MessageSubject subject;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    Plextor plextor{NamedVars::VarContainer{}};
    uint32_t plexId = 0;
};

TEST_F(SubDisk, LocateWalksTheSubDisksOwnExtents) {
    struct Case {
        uint64_t sector;
        uint64_t offset;
        uint32_t index;
    };
    // Both sides of the boundary at 100 and the two ends of the sub-disk: sector 99 is the last of
    // the first extent, 100 the first of the second, and 149 the last of all.
    for (const Case c : {Case{0, 0, 0}, Case{99, 99, 0}, Case{100, 0, 1}, Case{149, 49, 1}}) {
        const auto at = Union(0).Locate(c.sector);
        EXPECT_EQ(at.offset, c.offset) << c.sector;
        EXPECT_EQ(at.index, c.index) << c.sector;
    }
    EXPECT_EQ(Union(1).Locate(39).index, 2u);  // behind sub-disk 0's two extents
    // The extents hold 100 + 50 sectors, so 150 is the first sector beyond the end.
    EXPECT_EQ(ThrownCode([&] { (void)Union(0).Locate(150); }), Codes::kBeyondSubDisk);
    EXPECT_EQ(ThrownCode([&] { (void)Union(1).Locate(40); }), Codes::kBeyondSubDisk);
}

TEST_F(SubDisk, ARequestIsSplitAtExtentBoundaries) {
    const auto data = Pattern(30, 1);
    // Io takes one non-const buffer for both directions, hence the cast for a write. Sectors 90 to
    // 119 straddle the boundary at 100.
    ASSERT_FALSE(Union(0).Io(SimpleDisk::kWrite, 90, const_cast<uint8_t*>(data.data()), 30));
    ASSERT_EQ(one.Requests().size(), 1u);
    EXPECT_EQ(one.Requests()[0].first, 100u);  // start 10 + offset 90
    EXPECT_EQ(one.Requests()[0].count, 10u);
    ASSERT_EQ(two.Requests().size(), 1u);
    EXPECT_EQ(two.Requests()[0].first, 0u);
    EXPECT_EQ(two.Requests()[0].count, 20u);
    // The first ten sectors of data land at disk sector 100; the second disk's part must continue
    // at sector 10 of data, not start over.
    EXPECT_EQ(0, std::memcmp(one.Bytes().data() + 100 * 512, data.data(), 10 * 512));
    EXPECT_EQ(0, std::memcmp(two.Bytes().data(), data.data() + 10 * 512, 20 * 512));

    std::vector<uint8_t> back(30 * 512);
    ASSERT_FALSE(Union(0).Io(SimpleDisk::kRead, 90, back.data(), 30));
    EXPECT_EQ(back, data);
}

TEST_F(SubDisk, RequestsOutsideTheSubDiskThrowBeforeAnyIo) {
    std::vector<uint8_t> buffer(60 * 512);
    // The last sector would be 120 + 31 - 1 = 150, just one too far, while the first lies inside.
    EXPECT_EQ(ThrownCode([&] { (void)Union(0).Io(SimpleDisk::kRead, 120, buffer.data(), 31); }),
              Codes::kBeyondSubDisk);
    // Here the last sector would wrap around to 1, which lies in the first extent; the overflow
    // check has to catch it before Locate sees it.
    EXPECT_EQ(
        ThrownCode([&] { (void)Union(0).Io(SimpleDisk::kRead, UINT64_MAX - 1, buffer.data(), 4); }),
        Codes::kBeyondSubDisk);
    EXPECT_EQ(Requests(), 0u);
    // Sector 150 itself is outside, but a request of no sectors returns before any position is
    // looked up.
    EXPECT_FALSE(Union(0).Io(SimpleDisk::kRead, 150, buffer.data(), 0));  // nothing to do
    EXPECT_EQ(Requests(), 0u);
}

TEST_F(SubDisk, AFailingDiskFailsItsExtentForGoodAndSaysSo) {
    std::vector<uint8_t> buffer(60 * 512);
    one.FailNext(SimpleDisk::kWrite, 0x4242);
    const Error failed = Union(0).Io(SimpleDisk::kWrite, 90, buffer.data(), 30);
    // The caller gets the sub-disk's own code; the disk's code 0x4242 travels only in the message.
    EXPECT_EQ(failed.GetCode(), Codes::kExtentFailed);
    EXPECT_TRUE(two.Requests().empty());  // the request stopped at the failing extent

    ASSERT_EQ(recorder->messages.size(), 1u);
    Fields fields;
    recorder->messages[0]->Accept(fields);
    ASSERT_NE(fields.seen, nullptr);
    // The message describes the whole extent, from 10 for 100, not the ten sectors of the request
    // that failed.
    EXPECT_EQ(fields.seen->GetSubDisk(), 0u);
    EXPECT_EQ(fields.seen->GetStart(), 10u);
    EXPECT_EQ(fields.seen->GetLength(), 100u);
    EXPECT_EQ(fields.seen->GetDiskId(), 1u);
    EXPECT_EQ(fields.seen->GetFailed(), 1u);
    EXPECT_EQ(fields.seen->GetError().GetCode(), 0x4242u);  // the disk's own error
    // The failure is kept in the plex's extent vector, and the sub-disk itself stays in the plex.
    EXPECT_EQ(plextor.GetPlex(plexId).GetSubDisks().size(), 2u);
    EXPECT_EQ(dynamic_cast<SimplePlex&>(plextor.GetPlex(plexId)).GetExtents()[0].failed, 1u);

    // The failed extent is no longer asked; the other extents still work.
    const size_t asked = one.Requests().size();
    // Sector 5 was no part of the failed write, but it lies in the same extent, and an extent
    // fails as a whole.
    EXPECT_EQ(Union(0).Io(SimpleDisk::kRead, 5, buffer.data(), 1).GetCode(), Codes::kExtentFailed);
    EXPECT_EQ(one.Requests().size(), asked);
    EXPECT_FALSE(Union(0).Io(SimpleDisk::kRead, 100, buffer.data(), 50));
    EXPECT_FALSE(Union(1).Io(SimpleDisk::kRead, 0, buffer.data(), 40));
    // The refused read sent no second message.
    EXPECT_EQ(recorder->messages.size(), 1u);
}

TEST_F(SubDisk, MissingExtentsAndDisksFailWithoutIo) {
    std::vector<uint8_t> buffer(512);
    // The fifth value false adds an extent that counts as failed from the start. The second extent
    // names disk 9, which the map does not hold.
    const uint32_t id = Testing::AddPlex(plextor, PlexVars(PlexType::kSimple), &disks,
                                         {{0, 0, 10, 1, false}, {0, 0, 10, 9}}, &subject);
    auto& sub = *plextor.GetPlex(id).GetSubDisks().at(0);
    // Sector 3 falls in the failed extent and 13 in the one without a disk, so the two causes give
    // different codes.
    EXPECT_EQ(sub.Io(SimpleDisk::kRead, 3, buffer.data(), 1).GetCode(), Codes::kExtentFailed);
    EXPECT_EQ(sub.Io(SimpleDisk::kRead, 13, buffer.data(), 1).GetCode(), Codes::kNoDisk);
    EXPECT_EQ(Requests(), 0u);
    EXPECT_TRUE(recorder->messages.empty());  // nothing new failed

    // An empty extent holds no sector: a request across it does not touch it.
    const uint32_t gap = Testing::AddPlex(plextor, PlexVars(PlexType::kSimple), &disks,
                                          {{0, 0, 10, 1}, {0, 0, 0, 9, false}, {0, 0, 10, 2}});
    // Sectors 5 to 14 take five from the first extent and five from the third. The walk passes the
    // empty one between them, although it is marked failed and its disk is not in the map.
    std::vector<uint8_t> two(20 * 512);
    EXPECT_FALSE(
        plextor.GetPlex(gap).GetSubDisks().at(0)->Io(SimpleDisk::kRead, 5, two.data(), 10));
}

// Members with 4096-byte sectors: the sub-disk counts 512-byte sectors, each extent converts.
class LargeSectors : public ::testing::Test {
protected:
    // Sub-disk 0: member sectors 2 to 7 of a 4096-byte disk (48 volume sectors), then 16
    // sectors of a 512-byte disk.
    void SetUp() override {
        // The large disk's extent is 6 member sectors, or 6 * 8 = 48 volume sectors, so the small
        // disk's part begins at volume sector 48 and the sub-disk ends at 64.
        disks = {{1, &large}, {2, &small}};
        plexId = Testing::AddPlex(plextor, PlexVars(PlexType::kSimple), &disks,
                                  {{0, 2, 6, 1}, {0, 4, 16, 2}});
        // The check for untouched bytes at the end of the read and write test repeats this
        // formula, so the two must change together.
        for (size_t i = 0; i < large.Bytes().size(); ++i)
            large.Bytes()[i] = static_cast<uint8_t>(i * 7 + 1);
        for (size_t i = 0; i < small.Bytes().size(); ++i)
            small.Bytes()[i] = static_cast<uint8_t>(i * 13 + 5);
    }
    DeviceMapperIO& Sub() { return *plextor.GetPlex(plexId).GetSubDisks().at(0); }
    // The sub-disk's content as the two extents hold it.
    std::vector<uint8_t> Expected() {
        // Built straight from the disks' bytes, without the sub-disk code, so that it can serve as
        // an independent reference.
        std::vector<uint8_t> all(large.Bytes().begin() + 2 * 4096,
                                 large.Bytes().begin() + 8 * 4096);
        all.insert(all.end(), small.Bytes().begin() + 4 * 512, small.Bytes().begin() + 20 * 512);
        return all;
    }

    MemoryDisk large{10, 4096};
    MemoryDisk small{32};
    DiskMap disks;
    Plextor plextor{NamedVars::VarContainer{}};
    uint32_t plexId = 0;
};

TEST_F(LargeSectors, ReadsAndWritesLandOnTheRightBytes) {
    struct Case {
        uint64_t first;
        uint64_t count;
    };
    // The cases cover whole member sectors (0 for 8), a head and a tail without a whole one
    // between (3 for 10), a range inside one member sector (5 for 2), a head followed by four
    // whole ones (9 for 39), and a crossing to the small disk at 48 (40 for 20).
    const Case cases[] = {{0, 8},  {8, 16}, {3, 10}, {5, 2},  {40, 20},
                          {47, 1}, {0, 64}, {9, 39}, {63, 1}, {17, 31}};
    uint32_t seed = 0;
    // The writes accumulate from case to case, which is why the expected content is read anew each
    // time.
    for (const Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " at " << c.first);
        // Buffers hold exactly count * 512 bytes: AddressSanitizer reports any overrun.
        std::vector<uint8_t> read(c.count * 512);
        ASSERT_FALSE(Sub().Io(SimpleDisk::kRead, c.first, read.data(), c.count));
        std::vector<uint8_t> expected = Expected();
        EXPECT_TRUE(std::equal(read.begin(), read.end(), expected.begin() + c.first * 512));

        const auto data = Pattern(c.count, ++seed);
        ASSERT_FALSE(
            Sub().Io(SimpleDisk::kWrite, c.first, const_cast<uint8_t*>(data.data()), c.count));
        std::copy(data.begin(), data.end(), expected.begin() + c.first * 512);
        // Compares the whole sub-disk, so a partial write that disturbed the neighbours in its
        // member sector would show.
        EXPECT_EQ(Expected(), expected);
    }
    // Nothing outside the extents changed.
    for (size_t i = 0; i < 2 * 4096; ++i)
        ASSERT_EQ(large.Bytes()[i], static_cast<uint8_t>(i * 7 + 1));
    // The extent covers member sectors 2 to 7 of ten; this checks sectors 8 and 9 behind it.
    for (size_t i = 8 * 4096; i < large.Bytes().size(); ++i)
        ASSERT_EQ(large.Bytes()[i], static_cast<uint8_t>(i * 7 + 1));
}

TEST_F(LargeSectors, WholeMemberSectorsGoStraightToTheDisk) {
    std::vector<uint8_t> buffer(16 * 512);
    ASSERT_FALSE(Sub().Io(SimpleDisk::kRead, 8, buffer.data(), 16));
    ASSERT_EQ(large.Requests().size(), 1u);
    // Volume sector 8 is one member sector into an extent that starts at 2, hence 3; 16 volume
    // sectors are 2 member sectors.
    EXPECT_EQ(large.Requests()[0].first, 3u);
    EXPECT_EQ(large.Requests()[0].count, 2u);
    ASSERT_FALSE(Sub().Io(SimpleDisk::kWrite, 8, buffer.data(), 16));
    EXPECT_EQ(large.Requests().size(), 2u);  // no read before the write
}

TEST_F(LargeSectors, APartialMemberSectorThatCannotBeReadFailsTheExtent) {
    std::vector<uint8_t> buffer(512);
    // Writing one volume sector first reads its member sector, and that read is the one made to
    // fail.
    large.FailNext(SimpleDisk::kRead, 0x77);
    EXPECT_EQ(Sub().Io(SimpleDisk::kWrite, 3, buffer.data(), 1).GetCode(), Codes::kExtentFailed);
    EXPECT_EQ(large.Requests().size(), 1u);  // the write was not attempted
    // Sector 20 lies in another member sector, but in the same, now failed, extent.
    EXPECT_EQ(Sub().Io(SimpleDisk::kRead, 20, buffer.data(), 1).GetCode(), Codes::kExtentFailed);
}

// Two requests on disjoint volume sectors that share member sectors, on two threads: each
// rewrites its half of every 4096-byte sector, and neither may undo the other's.
TEST(LargeSectorWrites, ConcurrentPartialWritesKeepEachOthersSectors) {
    Testing::SharedDisk disk(64, 4096);
    const DiskMap disks = {{1, &disk}};
    Plextor plextor{NamedVars::VarContainer{}};
    const uint32_t id =
        Testing::AddPlex(plextor, PlexVars(PlexType::kSimple), &disks, {{0, 0, 64, 1}});
    DeviceMapperIO& sub = *plextor.GetPlex(id).GetSubDisks().at(0);
    // half is the volume sector within each member sector where this writer's four begin, 0 or 4.
    // So each request covers only part of a member sector and has to read it before writing.
    auto writer = [&sub](uint64_t half, uint8_t fill) {
        std::vector<uint8_t> data(4 * 512);
        for (int round = 0; round < 40; ++round) {
            for (uint64_t sector = 0; sector < 64; ++sector) {
                std::fill(data.begin(), data.end(), static_cast<uint8_t>(fill + round));
                // A failing ASSERT returns from the lambda only: it ends this writer, and the
                // other thread runs on.
                ASSERT_FALSE(sub.Io(SimpleDisk::kWrite, sector * 8 + half, data.data(), 4));
            }
        }
    };
    // Over 40 rounds the fills run from 0x10 to 0x37 and from 0x80 to 0xA7. The ranges do not
    // meet, so a byte tells which thread wrote it and in which round.
    std::thread first(writer, 0, 0x10);
    std::thread second(writer, 4, 0x80);
    first.join();
    second.join();
    const auto bytes = disk.Bytes(0, 64);
    for (uint64_t sector = 0; sector < 64; ++sector) {
        for (size_t i = 0; i < 4096; ++i) {
            // Both halves must hold the value of the last round, 39. A writer that put back an old
            // copy of the other's half would leave a lower one.
            ASSERT_EQ(bytes[sector * 4096 + i], i < 2048 ? 0x10 + 39 : 0x80 + 39)
                << "sector " << sector << " byte " << i;
        }
    }
}

// Uses names pushed to a shared log to show both who was called and in what order.
TEST(MessageSubject, DeliversToLiveObserversInOrder) {
    struct Named : MessageObserver {
        Named(std::vector<int>* log, int name) : log(log), name(name) {}
        void Notify(Message*) override { log->push_back(name); }
        std::vector<int>* log;
        int name;
    };
    std::vector<int> log;
    MessageSubject subject;
    EXPECT_EQ(subject.GetSize(), 0u);
    // A null observer is ignored and does not count.
    subject.Register(nullptr);
    EXPECT_EQ(subject.GetSize(), 0u);
    auto first = std::make_shared<Named>(&log, 1);
    auto gone = std::make_shared<Named>(&log, 2);
    auto third = std::make_shared<Named>(&log, 3);
    subject.Register(first);
    subject.Register(gone);
    subject.Register(third);
    gone.reset();  // its last owner lets it go: skipped, but still listed
    // The content of the message does not matter here, so a default extent and error will do.
    subject.Notify(std::make_unique<SubDiskErrorMessage>(Extent{}, Error()));
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
    EXPECT_EQ(subject.GetSize(), 3u);

    // An observer given to the constructor is listed like a registered one.
    const MessageSubject seeded(first);
    EXPECT_EQ(seeded.GetSize(), 1u);
}

TEST(SubDiskErrorMessage, CloneCopiesTheFieldsAndSharesTheError) {
    Extent extent;
    extent.subDisk = 2;
    // The start differs clearly from the other fields, so mixed-up members would be noticed.
    extent.start = 1 << 20;
    extent.length = 99;
    extent.diskId = 17;
    extent.failed = 1;
    const SubDiskErrorMessage message(extent, Error(1, 0x55));
    const auto clone = message.Clone();
    Fields fields;
    clone->Accept(fields);
    ASSERT_NE(fields.seen, nullptr);
    EXPECT_EQ(fields.seen->GetStart(), uint64_t{1} << 20);
    EXPECT_EQ(fields.seen->GetLength(), 99u);
    EXPECT_EQ(fields.seen->GetDiskId(), 17u);
    EXPECT_EQ(fields.seen->GetSubDisk(), 2u);
    // Comparing the records shows that the clone refers to the same error record as the original.
    EXPECT_EQ(fields.seen->GetError().GetRecord(), message.GetError().GetRecord());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::DM
