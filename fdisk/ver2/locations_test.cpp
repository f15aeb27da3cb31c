/*
 * Checks the location kinds over an in-memory disk whose sectors carry their own numbers, so that
 * one read tells which sector a device really reaches. The tests clone locations, destroy the
 * sources and look at what the clones still hand out, visit and list. A parameterised test moves
 * partitions inside copied portions and checks that source and copy keep separate ranges. The rest
 * cover default values, locations without a disk and the visitor that looks for a raw location.
 */
#include "fdisk/ver2/locations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fdisk/ver2/location_disks.h"
#include "fdisk/ver2/raw_location_visitor.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fakes.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using Testing::MemoryDisk;

// Records which visit each location calls.
class KindRecorder : public LocationVisitor {
public:
    // All nine visits of the base are overridden, so none falls through to its empty default.
    // Names are appended rather than stored in one variable, so a second or wrong call from Accept
    // shows up too.
    void Visit(MbrLocation&) override { kinds.push_back("mbr"); }
    void Visit(GptLocation&) override { kinds.push_back("gpt"); }
    void Visit(LdmLocation&) override { kinds.push_back("ldm"); }
    void Visit(SFLocation&) override { kinds.push_back("sf"); }
    void Visit(RawLocation&) override { kinds.push_back("raw"); }
    void Visit(ApplePTLocation&) override { kinds.push_back("apple"); }
    void Visit(MDLocation&) override { kinds.push_back("md"); }
    void Visit(MDLiveLocation&) override { kinds.push_back("md live"); }
    void Visit(UnsupportedLocation&) override { kinds.push_back("unsupported"); }
    std::vector<std::string> kinds;
};

// Marks every sector of the disk with its own number in its first byte.
void NumberSectors(MemoryDisk& disk) {
    // The last sector is inclusive, hence the <=. The number is cut to one byte, so sector 256
    // would carry 0 again; the tests that number sectors use disks of 100, where each number is
    // unique.
    for (uint64_t s = 0; s <= disk.GetLastSector(); ++s)
        disk.Bytes()[s * 512] = static_cast<uint8_t>(s);
}

// The number the first sector of the device carries; -1 when it cannot be read.
int FirstSectorOf(SimpleDisk& device) {
    std::vector<uint8_t> sector(512);
    // IoOp's result tests true on failure. A byte read is 0 to 255, so -1 can't be mistaken for a
    // sector number.
    if (device.IoOp(SimpleDisk::kRead, 0, sector.data(), 1))
        return -1;
    return sector[0];
}

// Used as a partition GUID and, in the dynamic volume test, as a volume GUID; the tests only
// compare it.
const Common::Guid kPartitionGuid = Gpt::GuidFromText("0FC63DAF-8483-4772-8E79-3D69D8477DE4");

// Runs one table of cases through the same steps: clone, compare devices, destroy the source, then
// check the clone's visit, its disks and the first sector it reads.
TEST(Locations, EachKindVisitsItsOwnKindAndClonesKeepIt) {
    MemoryDisk disk(100);
    // Covers sectors 10 to 29, so the dynamic volume's device begins at sector 10 like the
    // partitions in the table.
    auto volume = std::make_shared<ContiguousDisk>(&disk, 10, 20);
    struct Case {
        std::string kind;
        std::unique_ptr<PSPortion::Location> location;
        bool sharedDevice;  // the clone hands out the source's device
        std::vector<uint32_t> disks;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"mbr", std::make_unique<MbrLocation>(1, 10, 20, 20, 10, 0x83, &disk), true, {1}});
    cases.push_back(
        {"gpt",
         std::make_unique<GptLocation>(2, 10, 20, kPartitionGuid, Gpt::kBasicDataType, &disk),
         true,
         {2}});
    // The map orders the pieces by index, not by disk id, so the expected list is 4, 3. The
    // extents play no part in reading: the device is the volume passed beside them.
    cases.push_back({"ldm",
                     std::make_unique<LdmLocation>(
                         LdmLocation::ExtentMap{{0, {4, 0, 8}}, {1, {3, 8, 8}}}, volume),
                     true,
                     {4, 3}});
    cases.push_back({"sf", std::make_unique<SFLocation>(5, &disk), true, {5}});
    cases.push_back({"raw", std::make_unique<RawLocation>(6, &disk), true, {6}});
    cases.push_back(
        {"apple", std::make_unique<ApplePTLocation>(7, 10, 20, ApplePT::kHFS, &disk), false, {7}});
    cases.push_back(
        {"md",
         std::make_unique<Testing::TestMdLocation>(std::vector<Testing::TestMdMember>{{8, 0}}),
         true,
         {8}});
    // The disk collector doesn't override this kind's visit, so the base's empty one runs and the
    // list stays empty.
    cases.push_back({"md live", std::make_unique<MDLiveLocation>(), true, {}});
    // The location's own disk id, 10, is not expected in the list, because the collector reads
    // only the records.
    cases.push_back({"unsupported",
                     std::make_unique<UnsupportedLocation>(
                         10, std::vector<UnsupportedLocation::Record>{{11, 0, 1}, {12, 5, 1}}),
                     true,
                     {11, 12}});
    NumberSectors(disk);
    for (Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<PSPortion::Location> clone = c.location->Clone();
        SimpleDisk* const sourceDevice = c.location->GetDisk();
        // Compared while the source is still alive; after the reset below, an unshared source
        // device no longer exists.
        if (c.sharedDevice) {
            EXPECT_EQ(clone->GetDisk(), sourceDevice);
        } else {
            // An assertion rather than an expectation, because the device is dereferenced two
            // lines further on.
            ASSERT_NE(clone->GetDisk(), nullptr);
            EXPECT_NE(clone->GetDisk(), sourceDevice);
            EXPECT_EQ(FirstSectorOf(*clone->GetDisk()), FirstSectorOf(*sourceDevice));
        }
        c.location.reset();  // the clone stands on its own
        KindRecorder recorder;
        clone->Accept(recorder);
        // Comparing the whole vector requires exactly one visit, of the clone's own kind.
        EXPECT_EQ(recorder.kinds, std::vector<std::string>{c.kind});
        EXPECT_EQ(LocationDiskIds(*clone), c.disks);
        // The whole-disk kinds hand out the disk itself, whose first sector carries 0, so they
        // can't be held to 10. The unsupported kind has no device and is left out by the null
        // check.
        if (clone->GetDisk() != nullptr && c.kind != "sf" && c.kind != "raw" && c.kind != "md") {
            EXPECT_EQ(FirstSectorOf(*clone->GetDisk()), 10);
        }
    }
}

// Every field is copied by a clone, and the accessors give back what was given.
TEST(Locations, ClonesCopyEveryField) {
    MemoryDisk disk(100);
    // Length 10, table length 12 and relative start 7 differ from one another, so a clone that
    // mixed up these fields would be noticed.
    const MbrLocation mbr(1, 30, 10, 12, 7, 0x07, &disk);
    const auto mbrClone = mbr.Clone();
    // A cast to a reference throws std::bad_cast if the clone is of another kind, which fails the
    // test.
    const auto& m = dynamic_cast<const MbrLocation&>(*mbrClone);
    EXPECT_EQ(m.GetDiskId(), 1u);
    EXPECT_EQ(m.GetStart(), 30u);
    EXPECT_EQ(m.GetSize(), 10u);
    EXPECT_EQ(m.GetTableSize(), 12u);
    EXPECT_EQ(m.GetRelativeStart(), 7u);
    EXPECT_EQ(m.GetType(), 0x07u);

    const GptLocation gpt(2, 40, 20, kPartitionGuid, Gpt::kBasicDataType, &disk);
    const auto gptClone = gpt.Clone();
    const auto& g = dynamic_cast<const GptLocation&>(*gptClone);
    EXPECT_EQ(g.GetDiskId(), 2u);
    EXPECT_EQ(g.GetStart(), 40u);
    EXPECT_EQ(g.GetSize(), 20u);
    EXPECT_EQ(g.GetPartitionGuid(), kPartitionGuid);
    EXPECT_EQ(g.GetTypeGuid(), Gpt::kBasicDataType);

    const ApplePTLocation apple(3, 50, 5, ApplePT::kHFS, &disk);
    const auto appleClone = apple.Clone();
    const auto& a = dynamic_cast<const ApplePTLocation&>(*appleClone);
    EXPECT_EQ(a.GetDiskId(), 3u);
    EXPECT_EQ(a.GetStart(), 50u);
    EXPECT_EQ(a.GetSize(), 5u);
    EXPECT_EQ(a.GetTypeName(), ApplePT::kHFS);

    auto volume = std::make_shared<ContiguousDisk>(&disk, 0, 16);
    // The values after the length are volume offset, plex number, column, plex flag and member
    // state. The second piece sets all of them away from their defaults, so a field lost in
    // copying can't pass for a default.
    LdmLocation ldm({{0, {4, 100, 8, 0, 1, 0, 0, LdmLocation::Extent::kMemberDynamic}},
                     {1, {5, 200, 8, 8, 1, 1, 1, LdmLocation::Extent::kMemberMissing}}},
                    volume);
    ldm.SetVolumeGuid(kPartitionGuid);
    ldm.SetDiskGroupGuid(Gpt::kLdmDataType);
    ldm.SetSize(16);
    ldm.SetLayout(LdmVolType::kStriped);
    ldm.SetState(2);
    ldm.SetStripeSize(128);
    const auto ldmClone = ldm.Clone();
    const auto& l = dynamic_cast<const LdmLocation&>(*ldmClone);
    EXPECT_EQ(l.GetVolumeGuid(), kPartitionGuid);
    EXPECT_EQ(l.GetDiskGroupGuid(), Gpt::kLdmDataType);
    EXPECT_EQ(l.GetSize(), 16u);
    EXPECT_EQ(l.GetLayout(), LdmVolType::kStriped);
    EXPECT_EQ(l.GetState(), 2u);
    EXPECT_EQ(l.GetStripeSize(), 128u);
    ASSERT_EQ(l.GetExtents().size(), 2u);
    // Looks up index 1, the piece with no default values.
    const LdmLocation::Extent& e = l.GetExtents().at(1);
    EXPECT_EQ(e.GetDiskId(), 5u);
    EXPECT_EQ(e.GetStart(), 200u);
    EXPECT_EQ(e.GetLength(), 8u);
    EXPECT_EQ(e.GetVolumeOffset(), 8u);
    EXPECT_EQ(e.GetPlexNumber(), 1u);
    EXPECT_EQ(e.GetColumn(), 1u);
    EXPECT_EQ(e.GetPlexFlag(), LdmLocation::Extent::kPlexNeedsSync);
    EXPECT_EQ(e.GetMemberState(), LdmLocation::Extent::kMemberMissing);
    EXPECT_EQ(volume.use_count(), 3);  // the test's, the source's and the clone's
}

// Starts from lengths 10 and 12, which a single SetSize makes 20 each.
TEST(Locations, MbrSizeSetsBothLengths) {
    MemoryDisk disk(100);
    MbrLocation mbr(1, 30, 10, 12, 30, 0x83, &disk);
    mbr.SetSize(20);
    EXPECT_EQ(mbr.GetSize(), 20u);
    EXPECT_EQ(mbr.GetTableSize(), 20u);
    // These two setters change only the table's data. The window stays as SetSize left it, which
    // the last check confirms: 20 sectors, numbered 0 to 19 within the window.
    mbr.SetRelativeStart(63);
    mbr.SetType(0x0C);
    EXPECT_EQ(mbr.GetRelativeStart(), 63u);
    EXPECT_EQ(mbr.GetType(), 0x0Cu);
    EXPECT_EQ(mbr.GetDisk()->GetLastSector(), 19u);
}

// A driver moves a partition by copying its portion and setting the copy's location: the copy
// then reads and writes the new range, while the portion it was copied from stays where it was.
// A device taken from the copy before the move follows it, and a location that no clone shares
// moves its own window.
struct MoveCase {
    const char* kind;
    // Builds the location on the given disk; each case below makes 10 sectors starting at sector
    // 10.
    std::function<std::unique_ptr<PSPortion::Location>(SimpleDisk*)> make;
    // Sets the start and then the size; the location must be of the case's own kind.
    std::function<void(PSPortion::Location&, uint64_t start, uint64_t size)> move;
};

class LocationMoves : public ::testing::TestWithParam<MoveCase> {};

// Moves the copy twice: first while the source still exists, then after it is gone. The two moves
// take the different branches of SharedWindow for the kinds that use it.
TEST_P(LocationMoves, PortionReachesTheNewRangeAndTheSourceKeepsItsOwn) {
    MemoryDisk disk(100);
    NumberSectors(disk);
    auto source = std::make_unique<PSPortion>(1, GetParam().make(&disk), false, kViewFull);
    PSPortion moved = *source;
    SimpleDiskRestricted& before = moved.GetDisk();
    // For MBR and GPT, setting the start leaves the shared window to the source and makes a new
    // one over 60 to 69. Setting the size then finds that window unshared and cuts it in place to
    // 60 to 64.
    GetParam().move(moved.GetLocation(), 60, 5);
    // The source goes: what it held must not be used any more by the moved copy.
    const int sourceFirst = FirstSectorOf(source->GetDisk());
    const uint64_t sourceLast = source->GetDisk().GetLastSector();
    // The source's readings were stored beforehand because its device can't be used after this.
    source.reset();
    EXPECT_EQ(sourceFirst, 10);
    EXPECT_EQ(sourceLast, 9u);
    // The reference was taken before the move, yet must now read sector 60.
    EXPECT_EQ(FirstSectorOf(before), 60);
    EXPECT_EQ(moved.GetDisk().GetLastSector(), 4u);
    std::vector<uint8_t> sectors(6 * 512);
    // The window holds 5 sectors, so asking for 6 must fail instead of running on into sector 65
    // of the disk.
    EXPECT_EQ(moved.GetDisk().IoOp(SimpleDisk::kRead, 0, sectors.data(), 6).GetCode(),
              Codes::kBeyondWindow);
    // Sector 4 is the last valid one: 60 + 4 = 64 on the disk.
    ASSERT_FALSE(moved.GetDisk().IoOp(SimpleDisk::kRead, 4, sectors.data(), 1));
    EXPECT_EQ(sectors[0], 64);

    // Alone now, the location moves its window in place.
    SimpleDisk* const window = moved.GetLocation().GetDisk();
    GetParam().move(moved.GetLocation(), 70, 2);
    EXPECT_EQ(moved.GetLocation().GetDisk(), window);
    EXPECT_EQ(FirstSectorOf(moved.GetDisk()), 70);
    // The window now covers sectors 70 and 71, so its last sector is 1.
    EXPECT_EQ(moved.GetDisk().GetLastSector(), 1u);
    // A write lands in the new range only.
    std::vector<uint8_t> mark(512, 0xEE);
    ASSERT_FALSE(moved.GetDisk().IoOp(SimpleDisk::kWrite, 1, mark.data(), 1));
    // Sector 1 of the window is 70 + 1 = 71 on the disk, whose number the mark has overwritten.
    EXPECT_EQ(disk.Bytes()[71 * 512], 0xEE);
    // Sector 11 is where the same write would have landed in the original range, 10 + 1; it still
    // carries its number.
    EXPECT_EQ(disk.Bytes()[11 * 512], 11);
}

template <typename Kind>
void Move(PSPortion::Location& location, uint64_t start, uint64_t size) {
    // Throws if a case pairs a location with the wrong kind. The getters are checked after both
    // setters, so a size change that disturbed the start would show.
    auto& kind = dynamic_cast<Kind&>(location);
    kind.SetStart(start);
    kind.SetSize(size);
    EXPECT_EQ(kind.GetStart(), start);
    EXPECT_EQ(kind.GetSize(), size);
}

// Runs the move test for the kinds in locations.h that can set both start and size. The last
// argument names each run after its kind, and GoogleTest needs those names to be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, LocationMoves,
                         ::testing::Values(MoveCase{"mbr",
                                                    [](SimpleDisk* disk) {
                                                        return std::make_unique<MbrLocation>(
                                                            1, 10, 10, 10, 10, 0x83, disk);
                                                    },
                                                    Move<MbrLocation>},
                                           MoveCase{"gpt",
                                                    [](SimpleDisk* disk) {
                                                        return std::make_unique<GptLocation>(
                                                            1, 10, 10, kPartitionGuid,
                                                            Gpt::kBasicDataType, disk);
                                                    },
                                                    Move<GptLocation>},
                                           MoveCase{"apple",
                                                    [](SimpleDisk* disk) {
                                                        return std::make_unique<ApplePTLocation>(
                                                            1, 10, 10, ApplePT::kHFS, disk);
                                                    },
                                                    Move<ApplePTLocation>}),
                         [](const auto& info) { return std::string(info.param.kind); });

// A partition's window is shared by the location and its clones and lives as long as the last of
// them.
TEST(Locations, SharedViewOutlivesTheLocationThatMadeIt) {
    MemoryDisk disk(100);
    NumberSectors(disk);
    auto source = std::make_unique<MbrLocation>(1, 30, 10, 10, 30, 0x83, &disk);
    std::unique_ptr<PSPortion::Location> clone = source->Clone();
    // Equal pointers show that cloning made no second window.
    EXPECT_EQ(clone->GetDisk(), source->GetDisk());
    source.reset();
    // The clone's shared pointer alone keeps the window alive now, still beginning at sector 30.
    EXPECT_EQ(FirstSectorOf(*clone->GetDisk()), 30);
}

// The sector count is the last sector plus one: 2047 + 1 = 2048.
TEST(Locations, WholeDiskKindsCoverTheDisk) {
    MemoryDisk disk(2048);
    const RawLocation raw(3, &disk);
    EXPECT_EQ(raw.GetDiskId(), 3u);
    EXPECT_EQ(raw.GetSectorCount(), 2048u);
    SFLocation sf(3, &disk);
    EXPECT_EQ(sf.GetDisk(), &disk);
    EXPECT_EQ(sf.GetDiskId(), 3u);
    // Locations without a device cover nothing and hand out none.
    RawLocation none(4, nullptr);
    EXPECT_EQ(none.GetSectorCount(), 0u);
    EXPECT_EQ(none.GetDisk(), nullptr);
    // Without a disk, MBR and GPT locations create no window at all, even though a length of 10 is
    // given.
    EXPECT_EQ(MbrLocation(1, 0, 10, 10, 0, 0x83, nullptr).GetDisk(), nullptr);
    EXPECT_EQ(GptLocation(1, 0, 10, {}, {}, nullptr).GetDisk(), nullptr);
    // This kind holds its view by value, so a view exists even here; GetDisk returns null because
    // the view has no disk beneath it.
    EXPECT_EQ(ApplePTLocation(1, 0, 10, ApplePT::kHFS, nullptr).GetDisk(), nullptr);
}

// Gives only disk, start and length for each piece and no volume disk, so everything else must
// come from the defaults. The size is the sum of the lengths, 50 + 25 = 75.
TEST(Locations, LdmFreeSpace) {
    LdmLocation freeSpace({{0, {4, 100, 50}}, {1, {5, 0, 25}}});
    EXPECT_EQ(freeSpace.GetDisk(), nullptr);
    EXPECT_EQ(freeSpace.GetSize(), 75u);
    EXPECT_EQ(freeSpace.GetVolumeGuid(), Common::Guid{});
    EXPECT_EQ(freeSpace.GetDiskGroupGuid(), Common::Guid{});
    EXPECT_EQ(freeSpace.GetLayout(), LdmVolType::kInvalid);
    EXPECT_EQ(freeSpace.GetState(), 0u);
    EXPECT_EQ(freeSpace.GetStripeSize(), 0u);
    for (const auto& [index, extent] : freeSpace.GetExtents()) {
        EXPECT_EQ(extent.GetMemberState(), LdmLocation::Extent::kMemberDynamic);
        EXPECT_EQ(extent.GetVolumeOffset(), 0u);
        EXPECT_EQ(extent.GetPlexNumber(), 0u);
    }
}

// Sends one visitor through two locations of other kinds and expects it to stay empty, then a
// fresh one through a raw location.
TEST(Locations, RawLocationVisitorFindsOnlyARawLocation) {
    MemoryDisk disk(4096);
    GetRawLocationVisitor notThere;
    // The temporary lives until the end of the statement, long enough for the visit.
    MbrLocation(1, 0, 10, 10, 0, 0x83, &disk).Accept(notThere);
    SFLocation(1, &disk).Accept(notThere);
    EXPECT_FALSE(notThere.IsFound());
    // Reading the count without a find is allowed and gives 0.
    EXPECT_EQ(notThere.GetSectorCount(), 0u);

    GetRawLocationVisitor found;
    RawLocation raw(9, &disk);
    raw.Accept(found);
    EXPECT_TRUE(found.IsFound());
    EXPECT_EQ(found.GetDiskId(), 9u);
    // The count matches the 4096 sectors of the disk, and the id is the location's own 9.
    EXPECT_EQ(found.GetSectorCount(), 4096u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
