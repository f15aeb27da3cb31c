// The sector device of dynamic volumes over disks in memory: the plex properties of each layout,
// the geometry, the refused layouts and stripe sizes, and where the pieces of a volume land.
#include "fdisk/ver2/dm/ldm_simple_disk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fdisk/ver2/dm/keys.h"
#include "fdisk/ver2/testing/memory_disk.h"

namespace Fdisk::DM {
namespace {
namespace CORVALEN_UNIT {

using Fdisk::Testing::MemoryDisk;
using Extent = LdmLocation::Extent;

// A model disk over a memory disk, handed to the device as a placeholder of its id.
class MemoryModelDisk : public Fdisk::Disk {
public:
    // The sector count sizes the backing memory disk, so a test picks it large enough to hold its
    // extents.
    explicit MemoryModelDisk(uint64_t sectors) : device(sectors) {}
    void Accept(DiskVisitor&) override {}
    // The memory disk is a public member owned by this object, so tests can inspect directly the
    // bytes and requests that the volume device sends through this pointer.
    SimpleDisk* GetSimpleDisk() override { return &device; }
    Fdisk::Error Lock() override { return {}; }
    Fdisk::Error Unlock() override { return {}; }
    MemoryDisk device;
};

TEST(LdmSimpleDisk, PlexPropertiesPerLayout) {
    struct Case {
        LdmVolType layout;
        uint64_t stripe;
        bool mapped;
        PlexType type;
        bool hasLayout;
        LayoutType parity;
    };
    // The stripe column is in sectors. For mapped striped and parity rows it must come back
    // unchanged as the chunk size, so 128 yields 128. The value 9 is cast to a layout without a
    // mapping, and 1 << 32 is one more than 32 bits can hold.
    const Case cases[] = {
        {LdmVolType::kSimpleRestricted, 0, true, PlexType::kSimple, false, {}},
        {LdmVolType::kSimple, 0, true, PlexType::kSimple, false, {}},
        {LdmVolType::kSpanned, 0, true, PlexType::kSimple, false, {}},
        {LdmVolType::kMirrored, 0, true, PlexType::kSimple, false, {}},
        {LdmVolType::kStriped, 128, true, PlexType::kStriped, false, {}},
        {LdmVolType::kRaid01, 64, true, PlexType::kStriped, false, {}},
        {LdmVolType::kRaid5, 128, true, PlexType::kRaid5, true, LayoutType::kLeftSymmetric},
        {LdmVolType::kStripeSetWithParity, 32, true, PlexType::kRaid5, true,
         LayoutType::kRightAsymmetric},
        {LdmVolType::kInvalid, 128, false, {}, false, {}},
        {static_cast<LdmVolType>(9), 128, false, {}, false, {}},
        // A stripe size of 0, or one that does not fit the plex layer's chunk size.
        {LdmVolType::kStriped, 0, false, {}, false, {}},
        {LdmVolType::kRaid5, 0, false, {}, false, {}},
        {LdmVolType::kRaid01, uint64_t{1} << 32, false, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        SCOPED_TRACE(c.stripe);
        // A fresh container for each row keeps properties of an earlier layout from satisfying the
        // Has checks of a later one.
        NamedVars::VarContainer vars;
        ASSERT_EQ(LdmSimpleDisk::PlexVars(c.layout, c.stripe, vars), c.mapped);
        if (!c.mapped)
            continue;
        EXPECT_EQ(vars.Get(Keys::PlexTypeName), c.type);
        EXPECT_EQ(vars.Has(Keys::LayoutName), c.hasLayout);
        if (c.hasLayout) {
            EXPECT_EQ(vars.Get(Keys::LayoutName), c.parity);
        }
        // A simple plex must have no chunk size at all, not a chunk size of 0.
        EXPECT_EQ(vars.Has(Keys::ChunkSize), c.type != PlexType::kSimple);
        if (c.type != PlexType::kSimple) {
            EXPECT_EQ(vars.Get(Keys::ChunkSize), c.stripe);
        }
    }
}

TEST(LdmSimpleDisk, UnmappedDevicesRefuseEveryRequest) {
    MemoryModelDisk member(2048);
    const std::map<uint32_t, Fdisk::Disk*> members{{7, &member}};
    // The first four extent arguments are disk id, start on that disk, length and offset in the
    // volume. Both extents fit the 2048 sector member, so the refusals below come from the layout
    // or stripe and not from the extents.
    const LdmLocation::ExtentMap extents{{0, Extent(7, 0, 1024, 0, 0, 0)},
                                         {1, Extent(7, 1024, 1024, 0, 0, 1)}};
    for (const auto& [layout, stripe] : {std::pair{LdmVolType::kInvalid, uint64_t{128}},
                                         std::pair{LdmVolType::kStriped, uint64_t{0}},
                                         std::pair{LdmVolType::kStriped, uint64_t{1} << 32}}) {
        LdmSimpleDisk disk(extents, layout, 2048, stripe, 0, 0, members);
        EXPECT_FALSE(disk.IsMapped());
        std::vector<uint8_t> buffer(512);
        // The request count taken before the calls shows that a refused read or write never
        // reaches the member.
        const size_t before = member.device.Requests().size();
        EXPECT_EQ(disk.IoOp(SimpleDisk::kRead, 0, buffer.data(), 1).GetCode(), kNoVolumeIo);
        EXPECT_EQ(disk.IoOp(SimpleDisk::kWrite, 0, buffer.data(), 1).GetCode(), kNoVolumeIo);
        EXPECT_EQ(member.device.Requests().size(), before);
    }
}

TEST(LdmSimpleDisk, GeometryOfTheVolume) {
    MemoryModelDisk member(16);
    // The volume size of 1008000 sectors is given separately from the single extent of 16. The
    // expected geometry follows from that size: 1008000 / (63 sectors x 16 heads) = 1000
    // cylinders, hence the highest numbers 1007999, 15 and 999.
    LdmSimpleDisk disk({{0, Extent(1, 0, 16)}}, LdmVolType::kSpanned, 1008000, 0, 0, 0,
                       {{1, &member}});
    EXPECT_EQ(disk.GetSectorSize(), 512u);
    EXPECT_EQ(disk.GetLastSector(), 1007999u);
    EXPECT_EQ(disk.GetSectorsPerTrack(), 63);
    EXPECT_EQ(disk.GetMaxHead(), 15);
    EXPECT_EQ(disk.GetMaxCylinder(), 999u);
}

// A spanned volume of three extents on two disks, given out of offset order: the volume's
// sectors land on the pieces in offset order.
TEST(LdmSimpleDisk, SpannedPiecesInOffsetOrder) {
    MemoryModelDisk a(8192), b(8192);
    const std::map<uint32_t, Fdisk::Disk*> members{{1, &a}, {2, &b}};
    // The keys 0, 1, 2 carry the offsets 1000, 0, 3000, so walking the map in key order would
    // misplace data. By offset, volume sectors 0 to 999 lie on disk 1 from 100, 1000 to 2999 on
    // disk 2 from 5000, and 3000 to 3499 on disk 1 from 4000.
    const LdmLocation::ExtentMap extents{{0, Extent(2, 5000, 2000, 1000)},
                                         {1, Extent(1, 100, 1000, 0)},
                                         {2, Extent(1, 4000, 500, 3000)}};
    LdmSimpleDisk disk(extents, LdmVolType::kSpanned, 3500, 0, 0, 0, members);
    ASSERT_TRUE(disk.IsMapped());
    std::vector<uint8_t> volume(3500 * 512);
    // Each sector starts with its own volume sector number, which identifies it wherever it lands.
    for (size_t s = 0; s < 3500; ++s)
        std::memcpy(volume.data() + s * 512, &s, sizeof s);
    // A single request covers all three pieces, so the device has to split it at volume sectors
    // 1000 and 3000.
    ASSERT_TRUE(disk.IoOp(SimpleDisk::kWrite, 0, volume.data(), 3500).IsEmpty());
    // Looks at the member's bytes directly, because reading back through the volume would also
    // succeed if reads and writes shared the same wrong mapping.
    const auto sectorOf = [](MemoryDisk& d, uint64_t sector) {
        size_t value = 0;
        std::memcpy(&value, d.Bytes().data() + sector * 512, sizeof value);
        return value;
    };
    // The first and last sector of each piece are checked: the first piece ends at 100 + 1000 - 1
    // = 1099, which holds volume sector 999.
    EXPECT_EQ(sectorOf(a.device, 100), 0u);
    EXPECT_EQ(sectorOf(a.device, 1099), 999u);
    EXPECT_EQ(sectorOf(b.device, 5000), 1000u);
    EXPECT_EQ(sectorOf(b.device, 6999), 2999u);
    EXPECT_EQ(sectorOf(a.device, 4000), 3000u);
    EXPECT_EQ(sectorOf(a.device, 4499), 3499u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::DM
