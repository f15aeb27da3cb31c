// The MD array location: which members become which sub-disks of which plexes, where on the
// members the array's data lie, the size and geometry of the array disk, the disk of an array
// that cannot be mapped, clones, and the messages of the mapper reaching the receiver.
#include "fdisk/ver2/md_location.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "fdisk/ver2/compound_disk.h"
#include "fdisk/ver2/dm/keys.h"
#include "fdisk/ver2/dm/plex.h"
#include "fdisk/ver2/location_disks.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/thrown_code.h"
#include "fdisk/ver2/testing/trace_log.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using Testing::MemoryDisk;

constexpr uint32_t kRaid1 = 1;
constexpr uint32_t kRaid5 = 5;

// Member partitions of 64 sectors; the array's data lie in sectors 8 to 39 of each.
struct Members {
    explicit Members(size_t count) {
        for (size_t i = 0; i < count; ++i)
            disks.push_back(std::make_unique<MemoryDisk>(64));
    }
    MDLocation::MemberDisks Map() const {
        MDLocation::MemberDisks map;
        for (size_t i = 0; i < disks.size(); ++i)
            map.emplace(100 + i, disks[i].get());
        return map;
    }
    // Member i with a role, on disk 10 + i.
    MDLocationMember Member(size_t i, uint32_t role, bool inSync = true) const {
        return {role, uint32_t(100 + i), 2048 * (i + 1), 64, uint32_t(10 + i), 8, 32, inSync};
    }
    std::vector<std::unique_ptr<MemoryDisk>> disks;
};

class Receiver : public MDLocation::MessageReceiver {
public:
    void Receive(DM::Message* message) override {
        struct Read : DM::MessageVisitor {
            uint32_t key = 0;
            void Visit(DM::SubDiskErrorMessage* m) override { key = m->GetDiskId(); }
        } read;
        message->Accept(read);
        keys->push_back(read.key);
    }
    std::shared_ptr<MDLocation::MessageReceiver> Clone() const override {
        return std::make_shared<Receiver>(*this);
    }
    std::shared_ptr<std::vector<uint32_t>> keys = std::make_shared<std::vector<uint32_t>>();
};

MDLocation Make(const Members& m, uint32_t level, uint32_t raidDisks, uint64_t size,
                std::vector<MDLocationMember> members, uint32_t chunk = 4, uint32_t layout = 2,
                std::shared_ptr<MDLocation::MessageReceiver> receiver = nullptr) {
    return MDLocation(raidDisks, size, {}, level, m.Map(), std::move(members), chunk, 0, 512,
                      layout, std::move(receiver));
}

DM::Plextor& PlextorOf(MDLocation& location) {
    auto* disk = dynamic_cast<CompoundDisk*>(location.GetDisk());
    EXPECT_NE(disk, nullptr);
    return disk->GetMapper()->GetPlextor();
}

// Column, start, length, key and failed mark of every extent, plex by plex.
std::vector<std::vector<std::vector<uint64_t>>> Layout(MDLocation& location) {
    std::vector<std::vector<std::vector<uint64_t>>> out;
    for (const auto& [id, plex] : PlextorOf(location).GetPlexes()) {
        std::vector<std::vector<uint64_t>> extents;
        for (const DM::Extent& e : dynamic_cast<DM::SimplePlex&>(*plex).GetExtents())
            extents.push_back({e.subDisk, e.start, e.length, e.diskId, e.failed});
        out.push_back(extents);
    }
    return out;
}

void Fill(MemoryDisk& disk, uint8_t value) {
    std::memset(disk.Bytes().data(), value, disk.Bytes().size());
}

// A RAID 5 of raid disks 3 over members of roles 0, 2 and 5: a column for each of the three
// roles, the missing role 1 one that is not read, and the spare (role 5) none. Each column lies
// at the members' data offset, as long as the component.
TEST(MDLocation, ParityArrayKeepsRaidDisksColumnsAndLeavesSparesOut) {
    Members m(3);
    MDLocation location = Make(m, kRaid5, 3, 64, {m.Member(0, 0), m.Member(1, 2), m.Member(2, 5)});
    EXPECT_TRUE(location.IsMapped());
    using V = std::vector<std::vector<std::vector<uint64_t>>>;
    EXPECT_EQ(Layout(location), (V{{{0, 8, 32, 100, 0}, {1, 0, 32, 0, 1}, {2, 8, 32, 101, 0}}}));
    // Degraded, it still reads: the missing column comes from the parity.
    std::vector<uint8_t> data(64 * 512, 0x5A), back(64 * 512);
    ASSERT_TRUE(location.GetDisk()->IoOp(SimpleDisk::kWrite, 0, data.data(), 64).IsEmpty());
    ASSERT_TRUE(location.GetDisk()->IoOp(SimpleDisk::kRead, 0, back.data(), 64).IsEmpty());
    EXPECT_EQ(back, data);
    // Nothing outside the data area of a member was written, the spare not at all.
    for (size_t i = 0; i < 2; ++i) {
        const auto& bytes = m.disks[i]->Bytes();
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8 * 512),
                  std::vector<uint8_t>(8 * 512, 0));
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 40 * 512, bytes.end()),
                  std::vector<uint8_t>(24 * 512, 0));
    }
    EXPECT_TRUE(m.disks[2]->Requests().empty());
}

// RAID 1: one plex per member, and every current member is read: without role 0 the array
// reads from role 1, and a write reaches both members.
TEST(MDLocation, MirrorReadsEveryCurrentMember) {
    Members m(2);
    MDLocation location = Make(m, kRaid1, 2, 32, {m.Member(0, 1), m.Member(1, 0)});
    using V = std::vector<std::vector<std::vector<uint64_t>>>;
    EXPECT_EQ(Layout(location), (V{{{0, 8, 32, 101, 0}}, {{0, 8, 32, 100, 0}}}));
    std::vector<uint8_t> data(32 * 512, 0xC3);
    ASSERT_TRUE(location.GetDisk()->IoOp(SimpleDisk::kWrite, 0, data.data(), 32).IsEmpty());
    for (auto& disk : m.disks) {
        const auto& bytes = disk->Bytes();
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8 * 512, bytes.begin() + 40 * 512), data);
    }

    Members alone(1);
    Fill(*alone.disks[0], 0x11);
    MDLocation degraded = Make(alone, kRaid1, 2, 32, {alone.Member(0, 1)});
    std::vector<uint8_t> back(512);
    ASSERT_TRUE(degraded.GetDisk()->IoOp(SimpleDisk::kRead, 0, back.data(), 1).IsEmpty());
    EXPECT_EQ(back, std::vector<uint8_t>(512, 0x11));
}

// A member that is not in sync is in the array but never read.
TEST(MDLocation, MemberOutOfSyncIsNotRead) {
    Members m(2);
    Fill(*m.disks[0], 0x22);
    Fill(*m.disks[1], 0x33);
    MDLocation location = Make(m, kRaid1, 2, 32, {m.Member(0, 0, false), m.Member(1, 1)});
    std::vector<uint8_t> back(512);
    for (uint64_t s = 0; s < 32; s += 7) {
        ASSERT_TRUE(location.GetDisk()->IoOp(SimpleDisk::kRead, s, back.data(), 1).IsEmpty());
        EXPECT_EQ(back, std::vector<uint8_t>(512, 0x33)) << s;
    }
}

TEST(MDLocation, ArrayDiskSizeAndGeometry) {
    Members m(2);
    MDLocation location = Make(m, kRaid1, 2, 1000000, {m.Member(0, 0), m.Member(1, 1)});
    EXPECT_EQ(location.GetGeometry().maxCylinder, 124999u);
    EXPECT_EQ(location.GetDisk()->GetLastSector(), 999999u);
    EXPECT_EQ(location.GetDisk()->GetSectorSize(), 512u);
    EXPECT_EQ(location.GetDisk()->GetGeometry(), location.GetGeometry());
    EXPECT_EQ(location.GetVars().Get(DM::Keys::PlexTypeName), DM::PlexType(1));
    EXPECT_EQ(location.GetVars().Get(DM::Keys::ChunkSize), 4u);
    EXPECT_EQ(location.GetVars().Get(DM::Keys::LayoutName), DM::LayoutType::kLeftSymmetric);
}

TEST(MDLocation, LayoutsTranslateToThePlexLayers) {
    const std::pair<uint32_t, DM::LayoutType> cases[] = {
        {0, DM::LayoutType::kLeftAsymmetric},
        {1, DM::LayoutType::kRightAsymmetric},
        {2, DM::LayoutType::kLeftSymmetric},
        {3, DM::LayoutType::kRightSymmetric},
    };
    for (const auto& [md, plex] : cases) {
        DM::LayoutType out{};
        EXPECT_TRUE(MDLocation::TranslateLayout(md, out));
        EXPECT_EQ(out, plex) << md;
    }
    DM::LayoutType out{};
    EXPECT_FALSE(MDLocation::TranslateLayout(4, out));
}

// Arrays whose size cannot be told (0: linear and unknown levels; all ones: no chunk size), and
// levels and layouts the plex layer cannot map, get a disk that refuses I/O, with a log line;
// nothing wraps.
TEST(MDLocation, ArrayThatCannotBeMappedRefusesIo) {
    struct Case {
        const char* what;
        uint32_t level;
        uint64_t size;
        uint32_t chunk;
        uint32_t layout;
    };
    const Case cases[] = {
        {"linear", 0xFFFFFFFF, 0, 0, 0},      {"size 0", kRaid5, 0, 4, 0},
        {"all ones", 0, UINT64_MAX, 0, 0},    {"raid5 without chunks", kRaid5, 64, 0, 0},
        {"raid5 layout 4", kRaid5, 64, 4, 4}, {"raid6", 6, 64, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Members m(3);
        Testing::TraceLog log(1);
        MDLocation location =
            Make(m, c.level, 3, c.size, {m.Member(0, 0), m.Member(1, 1), m.Member(2, 2)}, c.chunk,
                 c.layout);
        EXPECT_FALSE(location.IsMapped());
        EXPECT_EQ(location.GetDisk()->GetLastSector(), 0u);
        EXPECT_EQ(location.GetGeometry().maxCylinder, c.size >= 8 ? c.size / 8 - 1 : 0);
        std::vector<uint8_t> sector(512);
        EXPECT_EQ(location.GetDisk()->IoOp(SimpleDisk::kWrite, 0, sector.data(), 1).GetCode(),
                  Codes::kIoRefused);
        for (const auto& disk : m.disks)
            EXPECT_TRUE(disk->Requests().empty());
        EXPECT_EQ(log.Texts(33).size(), 1u);
    }
}

TEST(MDLocation, MemberWithoutItsDiskIsRefused) {
    Members m(1);
    EXPECT_EQ(Testing::ThrownCode([&] {
                  MDLocation location =
                      Make(m, kRaid1, 2, 32, {m.Member(0, 0), {1, 555, 0, 64, 3, 8, 32, true}});
              }),
              Codes::kNoMemberPortion);
}

TEST(MDLocation, CloneOutlivesItsSource) {
    Members m(2);
    Fill(*m.disks[0], 0x44);
    Fill(*m.disks[1], 0x44);
    auto source =
        std::make_unique<MDLocation>(Make(m, kRaid1, 2, 32, {m.Member(0, 0), m.Member(1, 1)}));
    std::unique_ptr<PSPortion::Location> clone = source->Clone();
    EXPECT_EQ(clone->GetDisk(), source->GetDisk());
    source.reset();
    std::vector<uint8_t> back(512);
    ASSERT_TRUE(clone->GetDisk()->IoOp(SimpleDisk::kRead, 3, back.data(), 1).IsEmpty());
    EXPECT_EQ(back, std::vector<uint8_t>(512, 0x44));
    EXPECT_EQ(LocationDiskIds(*clone), (std::vector<uint32_t>{10, 11}));
}

TEST(MDLocation, HasMemberNeedsDiskFirstAndLength) {
    Members m(2);
    MDLocation location = Make(m, kRaid1, 2, 32, {m.Member(0, 0), m.Member(1, 1)});
    EXPECT_TRUE(location.HasMember(10, 2048, 64));
    EXPECT_TRUE(location.HasMember(11, 4096, 64));
    EXPECT_FALSE(location.HasMember(10, 2048, 63));
    EXPECT_FALSE(location.HasMember(11, 2048, 64));
    EXPECT_FALSE(location.HasMember(10, 4096, 64));
}

// A member that fails: its message reaches the receiver, also through a clone whose source is
// gone, and the array reads on from the other member.
TEST(MDLocation, FailingMemberReachesTheReceiver) {
    Members m(2);
    auto receiver = std::make_shared<Receiver>();
    const auto keys = receiver->keys;
    auto source = std::make_unique<MDLocation>(
        Make(m, kRaid1, 2, 32, {m.Member(0, 0), m.Member(1, 1)}, 0, 0, receiver));
    receiver.reset();
    std::unique_ptr<PSPortion::Location> clone = source->Clone();
    source.reset();
    m.disks[0]->FailNext(SimpleDisk::kWrite, 0x1003EB);
    std::vector<uint8_t> data(512, 0x66);
    ASSERT_TRUE(clone->GetDisk()->IoOp(SimpleDisk::kWrite, 5, data.data(), 1).IsEmpty());
    EXPECT_EQ(*keys, std::vector<uint32_t>{100});
}

// The typed sets of the plex variables: a read-only variable keeps its value.
TEST(MDLocation, TypedSetsKeepReadOnlyVariables) {
    NamedVars::VarContainer vars;
    const NamedVars::Key<DM::PlexType> readOnly("PlexTypeName", NamedVars::kReadOnly);
    EXPECT_TRUE(vars.Set(readOnly, DM::PlexType::kRaid5).IsEmpty());
    EXPECT_EQ(vars.Set(DM::Keys::PlexTypeName, DM::PlexType::kSimple).GetCode(),
              Codes::kVarReadOnly);
    EXPECT_EQ(vars.Get(DM::Keys::PlexTypeName), DM::PlexType::kRaid5);
    EXPECT_TRUE(vars.Set(DM::Keys::ChunkSize, 8u).IsEmpty());
    EXPECT_TRUE(vars.Set(DM::Keys::ChunkSize, 16u).IsEmpty());
    EXPECT_EQ(vars.Get(DM::Keys::ChunkSize), 16u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
