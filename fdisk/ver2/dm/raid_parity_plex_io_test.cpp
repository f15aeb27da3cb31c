// Parity plexes (RAID 4 and RAID 5): writes through the stripe cache keep every stripe's parity,
// full stripes are written without reads and partial ones read only the untouched sectors of
// their rows, a missing or failing member is rebuilt from the others, failures rise the status,
// requests from several threads are taken one at a time, and the volume rewrites parity stripe
// by stripe.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "fdisk/ver2/dm/parity_visitors.h"
#include "fdisk/ver2/dm/plextor.h"
#include "fdisk/ver2/dm/raid_parity_base.h"
#include "fdisk/ver2/dm/testing/failing_disk.h"
#include "fdisk/ver2/dm/testing/plex_builder.h"
#include "fdisk/ver2/dm/testing/shared_disk.h"
#include "fdisk/ver2/dm/xor_block.h"
#include "fdisk/ver2/testing/thrown_code.h"

namespace Fdisk::DM {
namespace {
namespace CORVALEN_UNIT {

using Fdisk::Testing::ThrownCode;
using Testing::FailingDisk;
using Testing::Pattern;
using Testing::PlexVars;
using Testing::SharedDisk;

constexpr int32_t kRead = SimpleDisk::kRead;
constexpr int32_t kWrite = SimpleDisk::kWrite;

// Records every request that reaches it, then passes it on.
class Recorder : public SimpleDisk {
public:
    struct Request {
        int32_t operation;
        uint64_t first;
        uint64_t count;
        bool operator==(const Request&) const = default;
    };
    explicit Recorder(SimpleDisk* disk) : disk_(disk) {
        SetSectorSize(disk->GetSectorSize());
        SetLastSector(disk->GetLastSector());
    }
    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override {
        {
            std::lock_guard lock(mutex_);
            requests_.push_back({operation, first, count});
        }
        return disk_->IoOp(operation, first, buffer, count);
    }
    std::vector<Request> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(requests_, {});
    }

private:
    SimpleDisk* disk_;
    std::mutex mutex_;
    std::vector<Request> requests_;
};

// A volume of one parity plex over members of sectors sectors each (disk ids 1 to N); each member
// can be told to fail and records what reaches it.
struct Rig {
    Rig(PlexType type, uint32_t members, uint32_t chunk,
        LayoutType layout = LayoutType::kLeftAsymmetric, uint64_t sectors = 64, int missing = -1)
        : members(members), chunk(chunk), sectors(sectors) {
        for (uint32_t m = 0; m < members; ++m) {
            stores.push_back(std::make_unique<SharedDisk>(sectors, 512));
            failing.push_back(std::make_unique<FailingDisk>(stores.back().get()));
            recorders.push_back(std::make_unique<Recorder>(failing.back().get()));
            disks[m + 1] = recorders.back().get();
        }
        Build(type, layout, missing);
    }

    // A new plextor over the same members.
    void Build(PlexType type, LayoutType layout, int missing = -1) {
        auto vars = PlexVars(type, chunk);
        EXPECT_FALSE(vars.Set(Keys::LayoutName, layout));
        std::vector<Testing::ExtentSpec> extents;
        for (uint32_t m = 0; m < members; ++m)
            extents.push_back({m, 0, sectors, m + 1, static_cast<int>(m) != missing});
        plextor = std::make_unique<Plextor>(NamedVars::VarContainer{});
        plexId = Testing::AddPlex(*plextor, vars, &disks, extents);
    }

    FastPlextorIO& Volume() { return plextor->GetIO(); }
    RaidParityBase& Plex() {
        return dynamic_cast<RaidParityBase&>(Testing::IoOf(*plextor, plexId));
    }
    uint64_t VolumeSectors() const { return (members - 1) * sectors; }

    std::vector<uint8_t> Read(uint64_t first, uint64_t count) {
        std::vector<uint8_t> data(count * 512);
        EXPECT_FALSE(Volume().Io(kRead, first, data.data(), count));
        return data;
    }
    // Member sectors whose XOR over all members is not zero.
    std::vector<uint64_t> BadParityRows() const {
        std::vector<uint64_t> bad;
        for (uint64_t row = 0; row < sectors; ++row) {
            std::vector<uint8_t> sum(512);
            for (const auto& store : stores) {
                const auto bytes = store->Bytes(row, 1);
                XorInto(sum.data(), bytes.data(), 512);
            }
            if (sum != std::vector<uint8_t>(512))
                bad.push_back(row);
        }
        return bad;
    }
    void ForgetRequests() {
        for (auto& r : recorders)
            (void)r->Take();
    }

    uint32_t members;
    uint32_t chunk;
    uint64_t sectors;
    std::vector<std::unique_ptr<SharedDisk>> stores;
    std::vector<std::unique_ptr<FailingDisk>> failing;
    std::vector<std::unique_ptr<Recorder>> recorders;
    DiskMap disks;
    std::unique_ptr<Plextor> plextor;
    uint32_t plexId = 0;
};

struct Kind {
    PlexType type;
    LayoutType layout;
    const char* name;
};
const Kind kKinds[] = {{PlexType::kRaid4, LayoutType::kLeftAsymmetric, "raid4"},
                       {PlexType::kRaid5, LayoutType::kLeftAsymmetric, "left asymmetric"},
                       {PlexType::kRaid5, LayoutType::kLeftSymmetric, "left symmetric"},
                       {PlexType::kRaid5, LayoutType::kRightAsymmetric, "right asymmetric"},
                       {PlexType::kRaid5, LayoutType::kRightSymmetric, "right symmetric"}};

// Requests of every size and alignment, each checked against a copy of what the volume must
// hold; every stripe's parity stays the XOR of its data.
TEST(ParityPlex, WritesOfAnyShapeKeepDataAndParity) {
    for (const Kind& kind : kKinds) {
        for (const uint32_t members : {3u, 4u, 5u}) {
            SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(members) + " members");
            Rig rig(kind.type, members, 8, kind.layout);
            std::vector<uint8_t> expected(rig.VolumeSectors() * 512);
            uint32_t seed = 1;
            const uint64_t shapes[][2] = {{0, 1},  {5, 3},   {7, 2},   {16, 8},  {3, 40},
                                          {60, 1}, {0, 130}, {90, 31}, {127, 1}, {33, 70}};
            for (const auto& shape : shapes) {
                const uint64_t first = shape[0] % rig.VolumeSectors();
                const uint64_t count = std::min(shape[1], rig.VolumeSectors() - first);
                auto data = Pattern(count, seed++);
                ASSERT_FALSE(rig.Volume().Io(kWrite, first, data.data(), count));
                std::memcpy(expected.data() + first * 512, data.data(), data.size());
                ASSERT_EQ(rig.BadParityRows(), std::vector<uint64_t>()) << "after " << first;
            }
            EXPECT_EQ(rig.Read(0, rig.VolumeSectors()), expected);
            EXPECT_EQ(rig.Plex().GetStatus(), PlexStatus::kHealthy);
        }
    }
}

TEST(ParityPlex, AFullStripeIsWrittenWithoutReads) {
    Rig rig(PlexType::kRaid5, 4, 8, LayoutType::kLeftSymmetric);
    auto data = Pattern(2 * 24, 3);  // stripes 1 and 2
    ASSERT_FALSE(rig.Volume().Io(kWrite, 24, data.data(), 48));
    for (uint32_t m = 0; m < 4; ++m) {
        const std::vector<Recorder::Request> expected = {{kWrite, 8, 8}, {kWrite, 16, 8}};
        EXPECT_EQ(rig.recorders[m]->Take(), expected) << "member " << m;
    }
    EXPECT_EQ(rig.Read(24, 48), data);
}

// One sector of stripe 0 on member 0 (four members, left asymmetric: parity on member 3): the
// same row of members 1 and 2 is read, then the data sector and the parity sector are written.
TEST(ParityPlex, AOneSectorWriteReadsOnlyItsRowOfTheOtherDataMembers) {
    Rig rig(PlexType::kRaid5, 4, 8);
    auto data = Pattern(1, 4);
    ASSERT_FALSE(rig.Volume().Io(kWrite, 3, data.data(), 1));
    const std::vector<Recorder::Request> expected[] = {
        {{kWrite, 3, 1}}, {{kRead, 3, 1}}, {{kRead, 3, 1}}, {{kWrite, 3, 1}}};
    for (uint32_t m = 0; m < 4; ++m)
        EXPECT_EQ(rig.recorders[m]->Take(), expected[m]) << "member " << m;
}

// A request over stripes 0 to 2 flushes stripe 0 when it reaches stripe 1, stripe 1 when it
// reaches stripe 2, and stripe 2 at its end: the member writes come stripe by stripe.
TEST(ParityPlex, ARequestAcrossStripesFlushesEachStripeInTurn) {
    Rig rig(PlexType::kRaid4, 3, 8);
    auto data = Pattern(40, 5);  // sectors 4 to 43: stripes 0 (part), 1, 2 (part)
    ASSERT_FALSE(rig.Volume().Io(kWrite, 4, data.data(), 40));
    std::vector<uint64_t> stripeOfWrite;
    for (uint32_t m = 0; m < 3; ++m) {
        for (const auto& request : rig.recorders[m]->Take()) {
            if (request.operation == kWrite)
                stripeOfWrite.push_back(request.first / 8);
        }
    }
    // Each member's writes are in stripe order, and every stripe's parity is written.
    const std::vector<uint64_t> expected = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    EXPECT_EQ(stripeOfWrite, expected);
    EXPECT_EQ(rig.Read(4, 40), data);
    EXPECT_EQ(rig.BadParityRows(), std::vector<uint64_t>());
}

TEST(ParityPlex, AMissingMemberIsReadAsTheXorOfTheOthers) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Rig rig(kind.type, 4, 8, kind.layout);
        auto data = Pattern(rig.VolumeSectors(), 6);
        ASSERT_FALSE(rig.Volume().Io(kWrite, 0, data.data(), rig.VolumeSectors()));
        rig.Build(kind.type, kind.layout, 1);
        const uint64_t calls = rig.failing[1]->GetCalls();
        EXPECT_EQ(rig.Read(0, rig.VolumeSectors()), data);
        EXPECT_EQ(rig.Plex().GetStatus(), PlexStatus::kDegraded);
        EXPECT_EQ(rig.failing[1]->GetCalls(), calls);  // the missing member is not asked
    }
}

TEST(ParityPlex, AReadThatCannotBeRebuiltFailsThePlex) {
    Rig rig(PlexType::kRaid5, 4, 8, LayoutType::kLeftAsymmetric, 64, 1);
    rig.failing[2]->Fail(kRead);
    std::vector<uint8_t> buffer(8 * 512);
    EXPECT_FALSE(rig.Volume().Io(kRead, 0, buffer.data(), 8));  // member 0 answers
    EXPECT_EQ(rig.Plex().GetStatus(), PlexStatus::kHealthy);
    EXPECT_EQ(rig.Plex().Io(kRead, 8, buffer.data(), 8).GetCode(), Codes::kPlexFailed);
    EXPECT_EQ(rig.Plex().GetStatus(), PlexStatus::kFailed);
    // A failed plex refuses writes without touching its members, but still reads.
    rig.ForgetRequests();
    EXPECT_EQ(rig.Plex().Io(kWrite, 0, buffer.data(), 1).GetCode(), Codes::kPlexFailed);
    for (auto& recorder : rig.recorders)
        EXPECT_TRUE(recorder->Take().empty());
    EXPECT_FALSE(rig.Plex().Io(kRead, 0, buffer.data(), 8));
}

// The new data of a member that is gone can only be kept in the parity. A write into its chunks,
// in part and whole, together with data of the other members, must read back.
TEST(ParityPlex, WritesToAMissingMemberLiveInTheParity) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Rig rig(kind.type, 4, 8, kind.layout);
        auto old = Pattern(rig.VolumeSectors(), 7);
        ASSERT_FALSE(rig.Volume().Io(kWrite, 0, old.data(), rig.VolumeSectors()));
        rig.Build(kind.type, kind.layout, 2);
        const uint64_t calls = rig.failing[2]->GetCalls();
        std::vector<uint8_t> expected = old;
        const uint64_t shapes[][2] = {{0, 24}, {26, 1}, {40, 3}, {50, 20}, {100, 60}};
        uint32_t seed = 20;
        for (const auto& shape : shapes) {
            auto data = Pattern(shape[1], seed++);
            ASSERT_FALSE(rig.Volume().Io(kWrite, shape[0], data.data(), shape[1]));
            std::memcpy(expected.data() + shape[0] * 512, data.data(), data.size());
        }
        EXPECT_EQ(rig.Read(0, rig.VolumeSectors()), expected);
        EXPECT_EQ(rig.Plex().GetStatus(), PlexStatus::kDegraded);
        EXPECT_EQ(rig.Volume().GetStatus(), VolumeStatus::kHealthy);
        EXPECT_EQ(rig.failing[2]->GetCalls(), calls);
    }
}

// A data member that cannot be read while a stripe is flushed: its content comes from the old
// parity, so the new parity still covers it.
TEST(ParityPlex, AMemberThatCannotBeReadWhileWritingIsRebuiltFromParity) {
    Rig rig(PlexType::kRaid5, 4, 8);
    auto old = Pattern(rig.VolumeSectors(), 8);
    ASSERT_FALSE(rig.Volume().Io(kWrite, 0, old.data(), rig.VolumeSectors()));
    rig.failing[1]->Fail(kRead);
    auto data = Pattern(3, 9);
    ASSERT_FALSE(rig.Volume().Io(kWrite, 2, data.data(), 3));  // stripe 0, member 0
    EXPECT_EQ(rig.Plex().GetStatus(), PlexStatus::kDegraded);
    std::memcpy(old.data() + 2 * 512, data.data(), data.size());
    EXPECT_EQ(rig.Read(0, rig.VolumeSectors()), old);
    EXPECT_EQ(rig.BadParityRows(), std::vector<uint64_t>());
}

TEST(ParityPlex, AFirstFailedMemberWriteDegradesASecondFailsThePlex) {
    Rig rig(PlexType::kRaid5, 4, 8, LayoutType::kRightSymmetric);
    auto old = Pattern(rig.VolumeSectors(), 10);
    ASSERT_FALSE(rig.Volume().Io(kWrite, 0, old.data(), rig.VolumeSectors()));
    rig.failing[0]->Fail(kWrite);
    auto data = Pattern(24, 11);
    EXPECT_FALSE(rig.Volume().Io(kWrite, 48, data.data(), 24));  // stripe 2, whole
    EXPECT_EQ(rig.Plex().GetStatus(), PlexStatus::kDegraded);
    std::memcpy(old.data() + 48 * 512, data.data(), data.size());
    EXPECT_EQ(rig.Read(0, rig.VolumeSectors()), old);

    rig.failing[3]->Fail(kWrite);
    EXPECT_EQ(rig.Plex().Io(kWrite, 72, data.data(), 24).GetCode(), Codes::kPlexFailed);
    EXPECT_EQ(rig.Plex().GetStatus(), PlexStatus::kFailed);
    EXPECT_EQ(rig.Volume().Io(kWrite, 0, data.data(), 1).GetCode(), Codes::kNoPlexReached);
}

// Two data members that cannot be read: the stripe cannot be kept whole; nothing is written.
TEST(ParityPlex, TwoMembersThatCannotBeReadFailTheWrite) {
    Rig rig(PlexType::kRaid5, 4, 8);
    rig.failing[1]->Fail(kRead);
    rig.failing[2]->Fail(kRead);
    auto data = Pattern(1, 12);
    EXPECT_EQ(rig.Plex().Io(kWrite, 0, data.data(), 1).GetCode(), Codes::kPlexFailed);
    EXPECT_EQ(rig.Plex().GetStatus(), PlexStatus::kFailed);
    for (uint32_t m = 0; m < 4; ++m) {
        for (const auto& request : rig.recorders[m]->Take())
            EXPECT_NE(request.operation, kWrite) << "member " << m;
    }
}

// Rebuilding a lost member needs the old content of every other data member. Where the cache
// holds newer data that the member does not have yet, that content is read again; when it
// cannot be, the write fails instead of writing a parity built on a guess.
TEST(ParityPlex, AnUnreadableOldContentFailsTheRebuildInsteadOfGuessing) {
    Rig rig(PlexType::kRaid5, 4, 8);  // stripe 0: data on members 0, 1, 2, parity on 3
    auto old = Pattern(rig.VolumeSectors(), 13);
    ASSERT_FALSE(rig.Volume().Io(kWrite, 0, old.data(), rig.VolumeSectors()));
    auto stripe1 = Pattern(1, 14);
    ASSERT_FALSE(rig.Volume().Io(kWrite, 24, stripe1.data(), 1));  // the cache moves on
    // Sector 0 of member 0 is written (dirty, its old content not in the cache); member 1 cannot
    // be read at all, and member 0's row 0 cannot be read either.
    rig.failing[1]->Fail(kRead);
    rig.failing[0]->Fail(kRead, 0, 1);
    const auto before = rig.stores[3]->Bytes(0, 8);
    auto data = Pattern(1, 15);
    EXPECT_EQ(rig.Plex().Io(kWrite, 0, data.data(), 1).GetCode(), Codes::kPlexFailed);
    EXPECT_EQ(rig.Plex().GetStatus(), PlexStatus::kFailed);
    EXPECT_EQ(rig.stores[3]->Bytes(0, 8), before);  // the parity was not touched
    EXPECT_EQ(rig.stores[0]->Bytes(0, 1), std::vector<uint8_t>(old.begin(), old.begin() + 512));
}

// A sector that an earlier flush read into the cache and a later request overwrote there no
// longer holds the member's content on disk; a rebuild must not take it for that.
TEST(ParityPlex, ARewrittenSectorIsNotTakenForTheMembersOldContent) {
    Rig rig(PlexType::kRaid5, 4, 8);  // stripe 0: data on members 0, 1, 2, parity on 3
    auto old = Pattern(rig.VolumeSectors(), 21);
    ASSERT_FALSE(rig.Volume().Io(kWrite, 0, old.data(), rig.VolumeSectors()));
    auto stripe1 = Pattern(1, 22);
    ASSERT_FALSE(rig.Volume().Io(kWrite, 24, stripe1.data(), 1));
    auto first = Pattern(1, 23);
    ASSERT_FALSE(rig.Volume().Io(kWrite, 8, first.data(), 1));  // reads row 0 of members 0, 2
    rig.failing[2]->Fail(kRead);
    auto second = Pattern(1, 24);
    ASSERT_FALSE(rig.Volume().Io(kWrite, 0, second.data(), 1));  // member 0, row 0
    EXPECT_EQ(rig.Plex().GetStatus(), PlexStatus::kDegraded);
    // Member 2 answers no more: its row 0 comes from the parity.
    EXPECT_EQ(rig.Read(16, 1),
              std::vector<uint8_t>(old.begin() + 16 * 512, old.begin() + 17 * 512));
    EXPECT_EQ(rig.Read(0, 1), second);
    EXPECT_EQ(rig.Read(8, 1), first);
}

TEST(ParityPlex, PlexesThatCannotMapASectorRefuseEveryRequest) {
    struct Case {
        const char* what;
        PlexType type;
        uint32_t layout;
        uint32_t chunk;  // 0: "ChunkSize" stored as 0
        std::vector<uint32_t> subDisks;
    };
    const Case cases[] = {
        {"layout 4 on RAID 5", PlexType::kRaid5, 4, 8, {0, 1, 2}},
        {"chunks of 0 sectors", PlexType::kRaid5, 0, 0, {0, 1, 2}},
        {"one member", PlexType::kRaid4, 0, 8, {0}},
        {"members 0, 1, 3", PlexType::kRaid5, 0, 8, {0, 1, 3}},
        {"members 1, 2, 3", PlexType::kRaid4, 0, 8, {1, 2, 3}},
        {"no members", PlexType::kRaid5, 0, 8, {}},
    };
    SharedDisk store(64, 512);
    FailingDisk disk(&store);
    const DiskMap disks = {{1, &disk}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto vars = PlexVars(c.type);
        ASSERT_FALSE(vars.Set(Keys::ChunkSize, c.chunk));
        ASSERT_FALSE(vars.Set(Keys::LayoutName, static_cast<LayoutType>(c.layout)));
        std::vector<Testing::ExtentSpec> extents;
        for (uint32_t index : c.subDisks)
            extents.push_back({index, index * 16, 16, 1});
        Plextor plextor(NamedVars::VarContainer{});
        const uint32_t id = Testing::AddPlex(plextor, vars, &disks, extents);
        auto& io = dynamic_cast<RaidParityBase&>(Testing::IoOf(plextor, id));
        std::vector<uint8_t> buffer(512);
        EXPECT_EQ(io.Io(kRead, 0, buffer.data(), 1).GetCode(), Codes::kPlexFailed);
        EXPECT_EQ(io.Io(kWrite, 0, buffer.data(), 1).GetCode(), Codes::kPlexFailed);
        EXPECT_FALSE(io.Io(kWrite, 0, buffer.data(), 0));
        EXPECT_EQ(io.RecalculateStripe(0).GetCode(), Codes::kPlexFailed);
        EXPECT_EQ(io.GetStripeDataSectors(), 0u);
        EXPECT_EQ(plextor.GetIO().RecalculateParity(id, 64).GetCode(), Codes::kPlexFailed);
        EXPECT_FALSE(plextor.GetIO().RecalculateParity(id, 0));
        EXPECT_EQ(io.GetStatus(), PlexStatus::kHealthy);
    }
    EXPECT_EQ(disk.GetCalls(), 0u);
    // RAID 4 has no use for the layout.
    Rig raid4(PlexType::kRaid4, 3, 8, static_cast<LayoutType>(4));
    auto data = Pattern(5, 16);
    ASSERT_FALSE(raid4.Volume().Io(kWrite, 10, data.data(), 5));
    EXPECT_EQ(raid4.Read(10, 5), data);
}

// A request beyond the members' end throws, like every sub-disk request out of range; the data
// it left in the cache must not be flushed by a later request.
TEST(ParityPlex, ARequestBeyondTheEndLeavesNothingBehind) {
    Rig rig(PlexType::kRaid5, 3, 8);  // 128 volume sectors
    auto data = Pattern(4, 17);
    EXPECT_EQ(ThrownCode([&] { (void)rig.Plex().Io(kWrite, 126, data.data(), 4); }),
              Codes::kBeyondSubDisk);
    rig.ForgetRequests();
    ASSERT_FALSE(rig.Volume().Io(kWrite, 0, data.data(), 1));
    for (uint32_t m = 0; m < 3; ++m) {
        for (const auto& request : rig.recorders[m]->Take())
            EXPECT_LT(request.first, 8u) << "member " << m;
    }
    EXPECT_EQ(rig.BadParityRows(), std::vector<uint64_t>());
    std::vector<uint8_t> buffer(4 * 512);
    EXPECT_EQ(ThrownCode([&] { (void)rig.Volume().Io(kRead, 126, buffer.data(), 4); }),
              Codes::kBeyondSubDisk);
    EXPECT_EQ(rig.Volume().GetLocks().GetLockedCount(), 0u);
}

// The volume lets requests on disjoint ranges through at the same time; the parity plex's one
// stripe cache must take them one after the other. Threads write interleaved sectors of the same
// stripes and read them back.
TEST(ParityPlex, ConcurrentRequestsOnDisjointRangesAreTakenOneAtATime) {
    Rig rig(PlexType::kRaid5, 4, 8, LayoutType::kLeftSymmetric);
    constexpr uint32_t kThreads = 4;
    std::atomic<bool> wrong{false};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (uint32_t round = 0; round < 20; ++round) {
                for (uint64_t first = t * 2; first < rig.VolumeSectors(); first += 2 * kThreads) {
                    auto data = Pattern(2, static_cast<uint32_t>(first * 100 + round));
                    if (rig.Volume().Io(kWrite, first, data.data(), 2))
                        wrong = true;
                    std::vector<uint8_t> back(2 * 512);
                    if (rig.Volume().Io(kRead, first, back.data(), 2) || back != data)
                        wrong = true;
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(wrong);
    EXPECT_EQ(rig.BadParityRows(), std::vector<uint64_t>());
    EXPECT_EQ(rig.Plex().GetStatus(), PlexStatus::kHealthy);
}

TEST(ParityPlex, TheRecommendedGranularityIsOneStripeOfData) {
    Rig raid5(PlexType::kRaid5, 4, 128, LayoutType::kLeftAsymmetric, 512);
    RecommendedGranularity granularity(77);
    raid5.Plex().Accept(granularity);
    EXPECT_TRUE(granularity.IsFound());
    EXPECT_EQ(granularity.GetValue(), 384u);
    Rig raid4(PlexType::kRaid4, 5, 16);
    RecommendedGranularity four(77);
    raid4.Plex().Accept(four);
    EXPECT_EQ(four.GetValue(), 64u);
    EXPECT_EQ(four.GetFallback(), 77u);
}

// Four members, 128-sector chunks, a count of 1000: the stripes at 0 and 384 are recalculated,
// the last 232 sectors (part of stripe 2) are left alone.
TEST(ParityPlex, RecalculateParityRewritesWholeStripesOnly) {
    Rig rig(PlexType::kRaid5, 4, 128, LayoutType::kRightAsymmetric, 384);
    for (uint32_t m = 0; m < 4; ++m) {
        auto noise = Pattern(384, 30 + m);
        ASSERT_FALSE(rig.stores[m]->IoOp(kWrite, 0, noise.data(), 384));
    }
    ASSERT_FALSE(rig.Volume().RecalculateParity(rig.plexId, 1000));
    std::vector<uint64_t> stripe2(128);
    for (uint64_t i = 0; i < 128; ++i)
        stripe2[i] = 256 + i;
    EXPECT_EQ(rig.BadParityRows(), stripe2);
    // Only the parity members were written: member 0 for stripe 0, member 1 for stripe 1.
    const std::vector<Recorder::Request> writes[] = {
        {{kWrite, 0, 128}}, {{kWrite, 128, 128}}, {}, {}};
    for (uint32_t m = 0; m < 4; ++m) {
        std::vector<Recorder::Request> seen;
        for (const auto& request : rig.recorders[m]->Take()) {
            if (request.operation == kWrite)
                seen.push_back(request);
        }
        EXPECT_EQ(seen, writes[m]) << "member " << m;
    }
    EXPECT_EQ(rig.Volume().GetLocks().GetLockedCount(), 0u);
}

// A stripe whose parity cannot be rewritten ends the walk, and the volume says so.
TEST(ParityPlex, RecalculateParityReturnsTheFailingStripesError) {
    Rig rig(PlexType::kRaid4, 3, 8);  // stripes of 16 volume sectors
    auto data = Pattern(rig.VolumeSectors(), 18);
    ASSERT_FALSE(rig.Volume().Io(kWrite, 0, data.data(), rig.VolumeSectors()));
    rig.failing[1]->Fail(kRead, 8, 8);  // member 1 in stripe 1
    rig.ForgetRequests();
    EXPECT_TRUE(rig.Volume().RecalculateParity(rig.plexId, rig.VolumeSectors()));
    uint64_t parityWrites = 0;
    for (const auto& request : rig.recorders[2]->Take())
        parityWrites += request.operation == kWrite;
    EXPECT_EQ(parityWrites, 1u);  // stripe 0 only
    EXPECT_EQ(rig.Volume().GetLocks().GetLockedCount(), 0u);

    // A parity member that cannot be written fails the stripe too.
    Rig other(PlexType::kRaid5, 3, 8);
    other.failing[2]->Fail(kWrite);  // stripe 0's parity
    EXPECT_TRUE(other.Volume().RecalculateParity(other.plexId, 16));
    EXPECT_EQ(other.Plex().GetStatus(), PlexStatus::kDegraded);
}

// A parity recalculation brings the parity back in line with data written past the plex.
TEST(ParityPlex, RecalculateStripeFollowsWhatTheMembersHold) {
    Rig rig(PlexType::kRaid5, 3, 8, LayoutType::kLeftSymmetric);
    auto data = Pattern(16, 19);
    ASSERT_FALSE(rig.Volume().Io(kWrite, 0, data.data(), 16));  // the cache holds stripe 0
    auto behind = Pattern(8, 20);
    ASSERT_FALSE(rig.stores[0]->IoOp(kWrite, 0, behind.data(), 8));
    EXPECT_EQ(rig.BadParityRows().size(), 8u);
    ASSERT_FALSE(rig.Plex().RecalculateStripe(5));
    EXPECT_EQ(rig.BadParityRows(), std::vector<uint64_t>());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::DM
