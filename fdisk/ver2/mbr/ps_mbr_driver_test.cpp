// The MBR driver under the portion manager, over image disks that sfdisk, sgdisk and dd made: the
// disks it claims and passes on, portion identity across rebuilds, failed edits that leave the
// disk byte for byte as it was, Remove and Deploy, its stored location, its log, unreadable disks
// and the errors of its requests.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fdisk/ver2/dm/testing/failing_disk.h"
#include "fdisk/ver2/driver_factory.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/mbr/log.h"
#include "fdisk/ver2/mbr/table_sector.h"
#include "fdisk/ver2/mbr/testing/mbr_model.h"
#include "fdisk/ver2/profile.h"
#include "fdisk/ver2/testing/loop_device.h"
#include "fdisk/ver2/testing/open_image.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "fdisk/ver2/testing/thrown_code.h"
#include "fdisk/ver2/testing/trace_log.h"
#include "tests/support/shell.h"

namespace Fdisk::Mbr {
namespace {
namespace CORVALEN_UNIT {

using Fdisk::Testing::ThrownCode;
using Testing::Partition;

// A primary partition and an extended partition with two logical partitions; the EBRs are at
// 40000 and 57952.
constexpr const char* kChain =
    "start=2048, size=30000, type=83\\nstart=40000, size=100000, type=5\\n"
    "start=42048, size=10000, type=83\\nstart=60000, size=10000, type=7\\n";
// The start of the type 5 entry in kChain. The first EBR sits at the extended partition's own
// first sector, and its logical partition begins 2048 sectors later, at 42048.
constexpr uint64_t kFirstEbr = 40000;
// The logical partition at 60000 minus the 2048 sectors that sfdisk leaves between an EBR and its
// partition: 60000 - 2048 = 57952.
constexpr uint64_t kSecondEbr = 57952;
// 255 heads of 63 sectors, 16065 sectors a cylinder. The driver rounds partition ends down to
// multiples of this, so the sizes expected below are written as cylinders minus the start.
constexpr uint64_t kCyl = 255 * 63;
// The last sector that a partition of these disks may use: the end of the last whole cylinder.
constexpr uint64_t kUsableEnd = 16 * kCyl - 1;

// The fixture of these tests. A test adds image disks, calls Refresh so that the manager reads
// them, then edits through the manager or straight through the driver, and compares the image
// files with what sfdisk, partx, sgdisk or a prepared copy say. A disk added after a Refresh is
// not seen until the next one.
class MbrDriver : public Testing::MbrModelTest {
public:
    void SetUp() override {
        Testing::MbrModelTest::SetUp();
        CORVALEN_REQUIRE_TOOL("sfdisk");
    }
    // The pointers in failing do not own their devices, which went to the TestDisk objects, so
    // clearing the list frees nothing; it only drops pointers that must not be used after the
    // disks are torn down.
    void TearDown() override {
        Testing::MbrModelTest::TearDown();
        failing.clear();
    }

    // The raw portion of a disk in a layer, 0 when there is none.
    static uint32_t RawPortionIn(const PortionMap& layer, uint32_t diskId) {
        for (const auto& [id, portion] : layer) {
            // A layer mixes location types, and the cast filters them: a portion made by a driver
            // gives null here and is skipped, so a disk that a driver has claimed is not found in
            // the head layer.
            const auto* raw = dynamic_cast<const RawLocation*>(&portion.GetLocation());
            if (raw != nullptr && raw->GetDiskId() == diskId)
                return id;
        }
        // Zero stands for "none". Tests that go on to use the id therefore check it against 0
        // first, while for a claimed disk 0 is the expected answer.
        return 0;
    }
    // Partition first sectors to portion ids, and the ids of the free spaces, of the driver's
    // layer on a disk.
    struct Ids {
        // Keyed by first sector, so a test can tell a partition that moved under the same id from
        // one that stayed in place but got a new id.
        std::map<uint64_t, uint32_t> partitions;
        std::set<uint32_t> free;
    };
    // Walks the driver's own layer and not the head layer, so it shows edits made on the driver
    // directly, before a commit or a refresh.
    Ids IdsOn(uint32_t diskId) {
        Ids ids;
        for (const auto& [id, portion] : Driver().GetPortions()) {
            const auto* location = dynamic_cast<const MbrLocation*>(&portion.GetLocation());
            // A null location is a whole-disk portion that the driver passes through; it is
            // neither a partition nor a free space of this driver.
            if (location == nullptr || location->GetDiskId() != diskId)
                continue;
            if (portion.IsEmpty())
                ids.free.insert(id);
            else
                ids.partitions[location->GetStart()] = id;
        }
        return ids;
    }
    // A copy of the disk's image, to compare with later.
    std::string Copy(uint32_t diskId, const std::string& name) {
        const std::string copy = dir.File(name);
        // A second copy under the same name replaces the first, which the loop over the failed
        // edits relies on when it reuses before.img for each case. The sparse option keeps runs of
        // zeros from taking up space.
        EXPECT_EQ(
            TestSupport::Shell("cp --sparse=always '" + images.at(diskId) + "' '" + copy + "'"), 0);
        return copy;
    }
    // A disk over an image whose device fails as the test says.
    uint32_t AddFailingDisk(const std::string& name, const std::string& script) {
        // The chain of ownership is image file, failing device over it, test disk over that. The
        // failing device holds a bare pointer to the image, so the image is kept in images_ while
        // the device itself is handed to the disk.
        const std::string path = dir.MakeImage(name, kSectors * 512);
        // An empty script leaves the image blank, without even an empty table.
        if (!script.empty())
            Testing::Label(path, "label: dos\\n" + script);
        Error error;
        images_.push_back(Fdisk::Testing::OpenImage(path, error));
        EXPECT_TRUE(error.IsEmpty());
        auto device = std::make_unique<DM::Testing::FailingDisk>(images_.back().get());
        // The pointer has to be taken before the device is moved into the TestDisk, because the
        // unique_ptr is null afterwards. Tests reach the disk added last as failing.back().
        failing.push_back(device.get());
        const uint32_t id =
            TheComputer().AddDisk(std::make_unique<Fdisk::Testing::TestDisk>(std::move(device)));
        images[id] = path;
        return id;
    }

    // A disk over an image (or a device) that is already there.
    uint32_t AddDiskOver(const std::string& path) {
        // Unlike AddFailingDisk, this gives the opened image to the disk itself, so nothing needs
        // to be kept in images_.
        Error error;
        auto device = Fdisk::Testing::OpenImage(path, error);
        EXPECT_NE(device, nullptr) << path;
        const uint32_t id =
            TheComputer().AddDisk(std::make_unique<Fdisk::Testing::TestDisk>(std::move(device)));
        images[id] = path;
        return id;
    }
    // What the driver makes of a disk whose table names sectors beyond its end: every partition
    // is seen as far as the disk reaches and records its entry's count, the last sector of each
    // view reads and the one after it is refused, the disk carries the error, and an edit of it
    // is refused without writing.
    void ExpectCutAtTheEnd(uint32_t diskId, const std::vector<Partition>& entries) {
        // Taken before the refused edits at the end, so that the last check can show that neither
        // of them wrote a sector.
        const std::string before = Copy(diskId, "before-" + std::to_string(diskId) + ".img");
        SimpleDisk& device = *Disk(diskId).GetSimpleDisk();
        // GetLastSector is an index, hence the 1 added to get a count. All sizes here are in the
        // device's own sectors, which may be 512 or 4096 bytes.
        const uint64_t sectors = device.GetLastSector() + 1;
        std::vector<Partition> cut;
        std::vector<Partition> recorded;
        // Stays empty when the driver shows no free space on the disk; the create request at the
        // end is then skipped.
        std::optional<uint64_t> freeStart;
        for (const auto& [id, portion] : Driver().GetPortions()) {
            const auto* location = dynamic_cast<const MbrLocation*>(&portion.GetLocation());
            if (location == nullptr || location->GetDiskId() != diskId)
                continue;
            if (portion.IsEmpty()) {
                // Keeps the first free space met and ignores the later ones.
                freeStart = freeStart.value_or(location->GetStart());
                continue;
            }
            // GetTableSize is the count that the table entry names, and GetSize below is the part
            // that lies on the disk. The two differ just for the partitions that were cut, so they
            // are collected and compared separately.
            recorded.push_back(
                {location->GetStart(), location->GetTableSize(), location->GetType()});
            const uint64_t size = location->GetSize();
            // The maximum covers a partition that begins beyond the end. With a start of 300000 on
            // a shorter disk the bound is 300000 itself, so the size has to be 0; for the others
            // the bound is the disk's sector count.
            EXPECT_LE(location->GetStart() + size, std::max(sectors, location->GetStart()));
            SimpleDisk& view = *const_cast<PSPortion&>(portion).GetLocation().GetDisk();
            // One sector of this device; a fixed 512 bytes would be overrun by a read on the disk
            // with 4096-byte sectors.
            std::vector<uint8_t> buffer(device.GetSectorSize());
            // A partition wholly beyond the end has no last sector, and size - 1 would wrap round
            // to the largest 64-bit number.
            if (size != 0) {
                EXPECT_TRUE(view.IoOp(SimpleDisk::kRead, size - 1, buffer.data(), 1).IsEmpty())
                    << location->GetStart();
            }
            // Sector numbers in a view count from 0, so the index equal to the size is the first
            // one outside. For a partition of size 0 that is sector 0, which must be refused as
            // well.
            EXPECT_EQ(view.IoOp(SimpleDisk::kRead, size, buffer.data(), 1).GetCode(),
                      Fdisk::Codes::kBeyondWindow);
        }
        // The portions come in the order of their ids, while the expected list is in the order of
        // the disk, so they are sorted by first sector before the comparison.
        std::sort(recorded.begin(), recorded.end(),
                  [](const Partition& a, const Partition& b) { return a.start < b.start; });
        EXPECT_EQ(recorded, entries);
        for (const Partition& p : entries) {
            // Compared before subtracting, as the unsigned difference would wrap for a start
            // beyond the end. On a disk of 4096 sectors the partition at 3000 with a count of
            // 10000 keeps 4096 - 3000 = 1096, while the one at 256 with 2048 stays whole.
            const uint64_t left = p.start < sectors ? sectors - p.start : 0;
            cut.push_back({p.start, std::min(p.size, left), p.type});
        }
        EXPECT_EQ(DriverPartitions(diskId), cut);
        const std::map<uint32_t, Fdisk::Error>& errors = Manager().GetDiskErrors();
        // An assertion that stops the function, because the at() in the next check would throw for
        // a disk that has no error.
        ASSERT_EQ(errors.count(diskId), 1u);
        EXPECT_EQ(errors.at(diskId).GetCode(), Codes::kBeyondDisk);
        // The first entry of every disk tested lies entirely on the disk, and its deletion is
        // refused all the same: the error blocks edits of the whole disk and not just of the
        // partition that was cut.
        const Fdisk::Error refused =
            Manager().DeletePortion(On(PortionAt(diskId, entries.front().start)));
        EXPECT_EQ(refused.GetCode(), Fdisk::Codes::kCannotDeletePortion);
        // The manager wraps what the driver returned. Its own code says which request failed, and
        // the cause says why.
        EXPECT_EQ(refused.GetCause().GetCode(), Codes::kBeyondDisk);
        if (freeStart) {
            // A small request of 64 sectors at a place the driver itself shows as free, so that
            // neither overlap nor lack of room should be what refuses it.
            const CreateResult created =
                Manager().CreatePortion(NewPartition(diskId, *freeStart, 64, true, 0x83));
            EXPECT_EQ(created.error.GetCode(), Fdisk::Codes::kCannotCreatePortion);
            EXPECT_EQ(created.error.GetCause().GetCode(), Codes::kBeyondDisk);
        }
        EXPECT_TRUE(Testing::DifferingSectors(before, images.at(diskId)).empty());
    }

    // Devices added by AddFailingDisk, in that order. They belong to the disks, so the pointers
    // are good only while those exist.
    std::vector<DM::Testing::FailingDisk*> failing;

private:
    // TearDown leaves this list alone, so the images live until the fixture object itself is
    // destroyed.
    std::vector<std::unique_ptr<ImageFileDisk>> images_;  // outlive the computer's disks
};

// One refresh over four kinds of disk: a sound chain, a GPT disk, a blank disk and a chain broken
// at its second EBR. The first is replaced by its parts, the second gives its protective entry to
// the MBR layer, and the last two pass through whole, with an error for the broken one alone.
TEST_F(MbrDriver, RefreshClaimsTheDisksWithTablesAndPassesTheOthersOn) {
    CORVALEN_REQUIRE_TOOL("sgdisk");
    const uint32_t dos = AddDosDisk("dos.img", kChain);
    const uint32_t gpt = AddImageDisk("gpt.img", kSectors);
    ASSERT_EQ(TestSupport::Shell(Fdisk::Testing::ToolCommand("sgdisk -o '" + images.at(gpt) +
                                                             "' >/dev/null 2>&1")),
              0);
    const uint32_t blank = AddImageDisk("blank.img", kSectors);
    // A chain whose second EBR lost its signature.
    const uint32_t damaged = AddDosDisk("damaged.img", kChain);
    // The signature is the last two bytes of a 512-byte sector, hence offset 510. Testing::Dd
    // takes a byte offset, so the sector number is multiplied by 512. This has to come before the
    // refresh, which reads the chain.
    Testing::Dd(images.at(damaged), kSecondEbr * 512 + 510, {0, 0});
    Refresh();

    EXPECT_EQ(HeadPartitions(dos), Testing::SfdiskPartitions(images.at(dos)));
    // The free spaces lie on the disk and clear of every partition and table sector.
    std::vector<std::pair<uint64_t, uint64_t>> used = {{0, 1}, {kFirstEbr, 1}, {kSecondEbr, 1}};
    // Adds the three partitions to the MBR and the two EBR sectors, so that a free space lying
    // over any of the six ranges fails the check below.
    for (const Partition& p : HeadPartitions(dos))
        used.emplace_back(p.start, p.size);
    int free = 0;
    for (const auto& [id, portion] : Manager().GetHeadLayer()) {
        const auto* location = dynamic_cast<const MbrLocation*>(&portion.GetLocation());
        if (location == nullptr || location->GetDiskId() != dos || !portion.IsEmpty())
            continue;
        ++free;
        EXPECT_EQ(location->GetType(), 0u);
        // A free space may not reach into the incomplete cylinder at the end of the disk: its last
        // sector is at most 16 * 16065 - 1 = 257039.
        EXPECT_LE(location->GetStart() + location->GetSize() - 1, kUsableEnd);
        for (const auto& [start, size] : used) {
            // Two ranges are apart when one begins at or after the end of the other; both
            // directions are tried, as the used ranges are in no particular order relative to the
            // free space.
            EXPECT_TRUE(location->GetStart() >= start + size ||
                        start >= location->GetStart() + location->GetSize())
                << "free space at " << location->GetStart() << " over " << start;
        }
    }
    // Room is left at least before sector 2048, from 32048 to the extended partition at 40000, and
    // from its end at 140000 on. This also keeps the loop above from passing with nothing checked.
    EXPECT_GE(free, 3);
    // The protective MBR of a GPT disk: one portion of type 0xEE in the MBR layer, which the GPT
    // driver above takes.
    EXPECT_EQ(DriverPartitions(gpt), (std::vector<Partition>{{1, kSectors - 1, 0xEE}}));
    // No table, and a table whose chain cannot be read: the whole disk passes on; the damaged
    // one is named, so that nothing is written there.
    const PortionMap& raw = Manager().GetRawLayer();
    for (const uint32_t disk : {blank, damaged}) {
        const uint32_t id = RawPortionIn(raw, disk);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(Manager().GetHeadLayer().count(id), 1u) << disk;
    }
    // Zero means that the claimed disk's whole-disk portion is gone from the head layer. If it
    // were still there, the same sectors would appear twice, once whole and once as partitions.
    EXPECT_EQ(RawPortionIn(Manager().GetHeadLayer(), dos), 0u);
    // The blank disk must not be counted: having no table is no error, while a table that cannot
    // be followed to its end is one.
    ASSERT_EQ(Manager().GetDiskErrors().size(), 1u);
    EXPECT_EQ(Manager().GetDiskErrors().begin()->first, damaged);
    EXPECT_EQ(Manager().GetDiskErrors().begin()->second.GetCode(), Codes::kNoTableSignature);
    // The damaged disk is still offered as a whole portion, so a request can name it. It must be
    // refused with the error of the refresh as its cause, or a new table would be written over one
    // that is merely damaged.
    const CreateResult refused = Manager().CreatePortion(On(RawPortionIn(raw, damaged)));
    EXPECT_EQ(refused.error.GetCode(), Fdisk::Codes::kCannotCreatePortion);
    EXPECT_EQ(refused.error.GetCause().GetCode(), Codes::kNoTableSignature);
}

// Works on the driver directly and not through the manager, so that the ids can be compared
// between rebuilds of one driver object. A refresh, as at the end, starts over with new ids.
TEST_F(MbrDriver, PartitionsKeepTheirIdsAcrossRebuildsFreeSpacesDoNot) {
    const uint32_t disk = AddDosDisk("disk.img", kChain);
    Refresh();
    PSMbrDriver& driver = Driver();
    const Ids first = IdsOn(disk);
    // Partitions at 2048, 42048 and 60000. The extended partition holds the logical ones and has
    // no portion of its own.
    ASSERT_EQ(first.partitions.size(), 3u);
    const uint32_t p1 = first.partitions.at(2048);

    // A change with none of its keys only rebuilds.
    ASSERT_TRUE(driver.ChangePortion(On(p1)).IsEmpty());
    const Ids rebuilt = IdsOn(disk);
    EXPECT_EQ(rebuilt.partitions, first.partitions);
    // The same number of free spaces as before, but in the loop below not one of the old ids: a
    // free space's id must not be kept by a caller across an edit.
    EXPECT_EQ(rebuilt.free.size(), first.free.size());
    for (const uint32_t id : rebuilt.free)
        EXPECT_EQ(first.free.count(id), 0u);

    // Start and size as they are: the table is not touched.
    const std::string before = Copy(disk, "before.img");
    NamedVars::VarContainer same = On(p1);
    ASSERT_TRUE(same.Set(Keys::Start, 2048ull).IsEmpty());
    ASSERT_TRUE(same.Set(Keys::Size, 30000ull).IsEmpty());
    ASSERT_TRUE(driver.ChangePortion(same).IsEmpty());
    // Commit writes changed sectors, so an unchanged image shows that setting equal values did not
    // mark the table as changed, nor align the start of 2048, which is no multiple of 63.
    ASSERT_TRUE(driver.Commit().IsEmpty());
    EXPECT_TRUE(Testing::DifferingSectors(before, images.at(disk)).empty());

    // A moved partition keeps its id, and its view reads the sectors at its new place.
    std::vector<uint8_t> pattern(16 * 512);
    // The sector number i / 512 is what makes sectors differ: 7 * 512 is a multiple of 256, so i *
    // 7 alone would repeat the same bytes in each sector, and a view off by whole sectors would go
    // unnoticed.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i * 7 + i / 512);
    // 145026 = 2302 * 63 is the first track start after 145000, where the move below will put the
    // partition. The data is written there beforehand because the test checks where the view
    // reads, not that a move carries data along.
    Testing::Dd(images.at(disk), 145026 * 512, pattern);
    NamedVars::VarContainer move = On(p1);
    ASSERT_TRUE(move.Set(Keys::Start, 145000ull).IsEmpty());
    // The end asked for is 145000 + 30000 - 1 = 174999. It is brought back to the last cylinder
    // end before that, 10 * 16065 - 1 = 160649, which leaves 160650 - 145026 = 15624 sectors.
    ASSERT_TRUE(move.Set(Keys::Size, 30000ull).IsEmpty());
    ASSERT_TRUE(driver.ChangePortion(move).IsEmpty());
    const Ids moved = IdsOn(disk);
    EXPECT_EQ(moved.partitions.count(2048), 0u);
    // The portion found at the new start has the id it had at 2048, so a caller holding p1 still
    // holds the same partition.
    EXPECT_EQ(moved.partitions.at(145026), p1);
    EXPECT_EQ(moved.partitions.at(42048), first.partitions.at(42048));
    EXPECT_EQ(moved.partitions.at(60000), first.partitions.at(60000));
    SimpleDisk& view = driver.GetPortions().at(p1).GetDisk();
    // The view was resized with the partition: 16065 - 441 = 15624 sectors, so the last index is
    // 15623.
    EXPECT_EQ(view.GetLastSector(), kCyl - 441 - 1);
    std::vector<uint8_t> read(pattern.size());
    ASSERT_TRUE(view.IoOp(SimpleDisk::kRead, 0, read.data(), 16).IsEmpty());
    // DdRead counts its offset and length in sectors, while Dd above takes a byte offset. The
    // comparison with the pattern below then shows that both read the intended place.
    EXPECT_EQ(read, Testing::DdRead(images.at(disk), 145026, 16));
    EXPECT_EQ(read, pattern);

    // A deletion leaves the others their ids; a new refresh gives every portion a new one.
    NamedVars::VarContainer gone = On(first.partitions.at(42048));
    ASSERT_TRUE(driver.DeletePortion(gone).IsEmpty());
    const Ids deleted = IdsOn(disk);
    EXPECT_EQ(deleted.partitions,
              (std::map<uint64_t, uint32_t>{{60000, first.partitions.at(60000)}, {145026, p1}}));
    // The refresh that follows reads the tables from the disk, so without this commit the move and
    // the deletion would be lost and the loop would look for starts that are not in the old map.
    ASSERT_TRUE(driver.Commit().IsEmpty());
    Refresh();
    // IdsOn asks for the current driver again, as the refresh works with drivers of its own. The
    // at() also fails the test if the disk shows a partition that the old driver did not.
    for (const auto& [start, id] : IdsOn(disk).partitions)
        EXPECT_NE(id, deleted.partitions.at(start));
}

// Each case runs one edit that must fail, then commits the driver. The commit matters: a half-made
// change left in memory would show in no return value but would reach the disk there.
TEST_F(MbrDriver, FailedEditsLeaveTheDiskByteForByteAsItWas) {
    struct Case {
        const char* what;
        const char* script;
        std::function<Error(MbrDriver&, uint32_t disk)> edit;
        uint32_t code;   // the manager's
        uint32_t cause;  // the driver's
    };
    const auto create = [](uint64_t start, uint64_t size, bool primary) {
        // Captured by copy, since the inner function runs after the outer call has returned and
        // its parameters are gone; a capture by reference would dangle.
        return [=](MbrDriver& f, uint32_t disk) {
            return f.Manager()
                .CreatePortion(f.NewPartition(disk, start, size, primary, 0x83))
                .error;
        };
    };
    const auto change = [](uint64_t start, std::function<void(NamedVars::VarContainer&)> set) {
        return [=](MbrDriver& f, uint32_t disk) {
            NamedVars::VarContainer vars = f.On(f.PortionAt(disk, start));
            set(vars);
            return f.Manager().ChangePortion(vars);
        };
    };
    // All four slots of the MBR are taken, yet the disk is free from sector 110000 on. A request
    // at 150000 therefore fails for want of a slot and not because of an overlap.
    const char* fourPrimaries =
        "start=2048, size=20000, type=83\\nstart=30000, size=20000, type=83\\n"
        "start=60000, size=20000, type=83\\nstart=90000, size=20000, type=83\\n";
    // Three primary partitions and the extended one fill the four slots, so the logical partition
    // at 42048 has no primary slot to be converted into.
    const char* fullMbr =
        "start=2048, size=30000, type=83\\nstart=40000, size=100000, type=5\\n"
        "start=42048, size=10000, type=83\\nstart=60000, size=10000, type=7\\n"
        "start=150000, size=20000, type=83\\nstart=180000, size=20000, type=83\\n";
    // The numbers aim at one check each. 32100 lies just past the first partition's end at 32048,
    // but 20000 sectors from there cross the EBR at 40000. Cut to 32 bits, the size 0x100000005
    // would become 5 and the start 0x100000000 would become 0, so both must be tested at full
    // width. In the combined case the move and the retype come first, and the refused hiding has
    // to undo both.
    const Case cases[] = {
        {"a fifth primary partition", fourPrimaries, create(150000, 40000, true),
         Fdisk::Codes::kCannotCreatePortion, Codes::kNoFreeSlot},
        {"a partition over the first EBR", kChain, create(32100, 20000, true),
         Fdisk::Codes::kCannotCreatePortion, Codes::kOverlap},
        {"a size beyond 32 bits", kChain, create(150000, 0x100000005ull, true),
         Fdisk::Codes::kCannotCreatePortion, Codes::kDoesNotFit},
        {"a conversion into a full MBR", fullMbr,
         change(42048, [](NamedVars::VarContainer& v) { (void)v.Set(Keys::PrimaryFlag, true); }),
         Fdisk::Codes::kCannotChangePortion, Codes::kNoFreeSlot},
        {"a move and a retype that the hiding after them undoes", kChain,
         change(2048,
                [](NamedVars::VarContainer& v) {
                    (void)v.Set(Keys::Start, 145000ull);
                    (void)v.Set(Keys::Size, 30000ull);
                    (void)v.Set(Keys::Type, 0x0Cul);
                    (void)v.Set(Keys::HiddenFlag, HiddenMode::kByType);
                }),
         Fdisk::Codes::kCannotChangePortion, Codes::kHiddenRefused},
        {"a type of 256", kChain,
         change(60000, [](NamedVars::VarContainer& v) { (void)v.Set(Keys::Type, 0x100ul); }),
         Fdisk::Codes::kCannotChangePortion, Codes::kBadType},
        {"a move beyond 32 bits", kChain,
         change(60000,
                [](NamedVars::VarContainer& v) { (void)v.Set(Keys::Start, 0x100000000ull); }),
         Fdisk::Codes::kCannotChangePortion, Codes::kDoesNotFit},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new disk for each case, so that the state of one cannot hide or cause the failure of
        // the next.
        const uint32_t disk = AddDosDisk("disk" + std::to_string(++n) + ".img", c.script);
        Refresh();
        const std::string before = Copy(disk, "before.img");
        // The list is held beside the image copy because the two checks differ: this one finds a
        // change left in the driver's memory, the image one finds a write.
        const std::vector<Partition> partitions = DriverPartitions(disk);
        const Error error = c.edit(*this, disk);
        EXPECT_EQ(error.GetCode(), c.code);
        EXPECT_EQ(error.GetCause().GetCode(), c.cause);
        // The driver shows what it showed, the portions' locations included.
        EXPECT_EQ(DriverPartitions(disk), partitions);
        ASSERT_TRUE(Driver().Commit().IsEmpty());
        EXPECT_TRUE(Testing::DifferingSectors(before, images.at(disk)).empty());
    }
}

// Remove drops the table in memory first and zeros sector 0 at the commit. The test follows both
// forms of Remove, then a removal undone by a second Deploy before anything was committed.
TEST_F(MbrDriver, RemoveErasesSectorZeroAtTheNextCommit) {
    const uint32_t a = AddDosDisk("a.img", kChain);
    const uint32_t b = AddDosDisk("b.img", kChain);
    // Boot code and a disk signature, which go with the table.
    Testing::Dd(images.at(a), 0, std::vector<uint8_t>(440, 0xB0));
    Refresh();
    PSMbrDriver& driver = Driver();
    PSDriverFactory& factory = TheComputer().GetFactory();
    const NamedVars::VarContainer none;
    const std::string beforeA = Copy(a, "a-before.img");
    const std::string expectedA = Copy(a, "a-expected.img");
    // The expected image is made by dd and not by the driver: a copy with its first 512 bytes
    // zeroed. Without conv=notrunc dd would cut the file off after that one sector.
    ASSERT_EQ(TestSupport::Shell("dd if=/dev/zero of='" + expectedA +
                                 "' bs=512 count=1 conv=notrunc status=none"),
              0);

    // This form finds the disks by the keys of the map; the portions argument is left empty in the
    // calls below.
    DiskMap disks = {{a, &GetDisk(stageId, computerId, a)}};
    ASSERT_TRUE(driver.Remove(factory, disks, {}, none).IsEmpty());
    // Nothing is written before the commit; the disk shows whole again.
    EXPECT_TRUE(Testing::DifferingSectors(beforeA, images.at(a)).empty());
    EXPECT_TRUE(DriverPartitions(a).empty());
    const uint32_t rawA = RawPortionIn(Manager().GetRawLayer(), a);
    EXPECT_EQ(driver.GetPortions().count(rawA), 1u);
    // The stored location lists disks that have a table. Once the table is dropped the disk moves
    // from there to the portions passed through, even though the erasing is still to be written.
    EXPECT_EQ(driver.GetLocation()->GetPortions().count(rawA), 0u);
    // No edit reaches the disk any more.
    NamedVars::VarContainer create = NewPartition(b, 145000, 40000, true, 0x83);
    // Turns a request built for disk b towards disk a, which shows no table any more. The same
    // request is used again further down, once a has a new table.
    ASSERT_TRUE(create.Set(Fdisk::Keys::DiskID, static_cast<unsigned long>(a)).IsEmpty());
    EXPECT_EQ(driver.CreatePortion(create).error.GetCode(), Codes::kNoTable);
    // A disk without a table here is left alone.
    ASSERT_TRUE(driver.Remove(factory, disks, {}, none).IsEmpty());

    ASSERT_TRUE(driver.Commit().IsEmpty());
    EXPECT_TRUE(Testing::DifferingSectors(expectedA, images.at(a)).empty());
    // The EBRs keep their signatures. With sector 0 cleared nothing leads to them, and Remove does
    // not go after the chain.
    EXPECT_EQ(Testing::SignedSectors(images.at(a)), (std::vector<uint64_t>{kFirstEbr, kSecondEbr}));
    // The commit handles the driver's disks together, so this checks that erasing a left the three
    // partitions of b alone.
    EXPECT_EQ(Testing::PartxPartitions(images.at(b)).size(), 3u);

    // The second form takes the disks of the driver's own portions.
    const std::string expectedB = Copy(b, "b-expected.img");
    ASSERT_EQ(TestSupport::Shell("dd if=/dev/zero of='" + expectedB +
                                 "' bs=512 count=1 conv=notrunc status=none"),
              0);
    PortionMap mine;
    const uint32_t partition = PortionAt(b, 42048);
    // The portion of a single logical partition is enough to name its disk: the whole table goes,
    // with the other logical partition and the primary one.
    mine.emplace(partition, driver.GetPortions().at(partition));
    ASSERT_TRUE(driver.Remove(factory, Manager().GetRawLayer(), mine, none).IsEmpty());
    EXPECT_TRUE(DriverPartitions(b).empty());
    ASSERT_TRUE(driver.Commit().IsEmpty());
    EXPECT_TRUE(Testing::DifferingSectors(expectedB, images.at(b)).empty());

    // A new table after a removal: what is written is the new table alone.
    ASSERT_TRUE(driver.Deploy(factory, disks, {}, none).IsEmpty());
    // Puts a table in line for erasing while the Deploy after it gives the disk another. If the
    // zeros for the old one were written after the new table, the commit would leave the disk
    // without any.
    ASSERT_TRUE(driver.Remove(factory, disks, {}, none).IsEmpty());
    ASSERT_TRUE(driver.Deploy(factory, disks, {}, none).IsEmpty());
    NamedVars::VarContainer again = create;
    ASSERT_TRUE(again.Set(Keys::Start, 63ull).IsEmpty());
    const CreateResult made = driver.CreatePortion(again);
    ASSERT_TRUE(made.error.IsEmpty());
    ASSERT_TRUE(driver.Commit().IsEmpty());
    // The start of 63 comes out one track further on, at 126. The request ends at 63 + 40000 - 1 =
    // 40062, brought back to the second cylinder end at 32129, which gives 32130 - 126 = 32004
    // sectors.
    EXPECT_EQ(Testing::SfdiskPartitions(images.at(a)),
              (std::vector<Partition>{{126, 2 * kCyl - 126, 0x83}}));
    EXPECT_TRUE(Testing::SfdiskFindsNoProblem(images.at(a)));
    // The first 0x1AA = 426 bytes stay zero as the earlier commit left them, so the boot code that
    // was wiped with the old table has not come back with the new one.
    EXPECT_TRUE(Testing::SameBytes(images.at(a), expectedA, 0, 0x1AA));
}

// An empty table lives in memory until there is a partition to record. The test steps through that
// state: deployed and committed without a write, then one partition made, deployed over once more,
// and committed.
TEST_F(MbrDriver, DeployPutsAnEmptyTableOnABlankDisk) {
    const uint32_t blank = AddImageDisk("blank.img", kSectors);
    const std::string zeros = Copy(blank, "zeros.img");
    Refresh();
    // Nothing claimed, the refresh keeps no MBR driver; one made here reads the same layers.
    ASSERT_TRUE(Manager().GetOrder().empty());
    PSMbrDriver driver;
    // Gives the driver the whole-disk portion of the blank disk, which it passes through because
    // no table loads. Deploy then has something to replace.
    ASSERT_TRUE(driver.ProcessDisks(Manager().GetRawLayer(), Manager().GetHeadLayer()).IsEmpty());
    const uint32_t raw = RawPortionIn(Manager().GetRawLayer(), blank);
    ASSERT_EQ(driver.GetPortions().count(raw), 1u);
    EXPECT_TRUE(driver.GetLocation()->GetPortions().empty());

    PSDriverFactory& factory = TheComputer().GetFactory();
    const DiskMap disks = {{blank, &GetDisk(stageId, computerId, blank)}};
    ASSERT_TRUE(driver.Deploy(factory, disks, {}, {}).IsEmpty());
    // One free space over the usable range, the whole-disk portion no longer passed on.
    ASSERT_EQ(driver.GetPortions().size(), 1u);
    // The only portion there is, as the size check above ensures; begin() would otherwise pick
    // whichever has the lowest id.
    const PSPortion& free = driver.GetPortions().begin()->second;
    const auto& location = dynamic_cast<const MbrLocation&>(free.GetLocation());
    EXPECT_TRUE(free.IsEmpty());
    EXPECT_EQ(location.GetStart(), 63u);
    // From 63 to 257039 inclusive, 256977 sectors: the first track and the incomplete last
    // cylinder are left out.
    EXPECT_EQ(location.GetSize(), kUsableEnd - 63 + 1);
    // The whole-disk portion has changed sides: no longer passed through, but listed as what the
    // new table stands on.
    EXPECT_EQ(driver.GetLocation()->GetPortions().count(raw), 1u);
    // Nothing is written while the table holds nothing.
    ASSERT_TRUE(driver.Commit().IsEmpty());
    EXPECT_TRUE(Testing::DifferingSectors(zeros, images.at(blank)).empty());

    NamedVars::VarContainer vars;
    ASSERT_TRUE(vars.Set(Fdisk::Keys::DiskID, static_cast<unsigned long>(blank)).IsEmpty());
    ASSERT_TRUE(vars.Set(Keys::Start, 63ull).IsEmpty());
    // From 63 this asks for an end at 48257, which is brought back to the third cylinder end at
    // 48194. BeginAligned is not set and defaults to true, so the start moves on to 126.
    ASSERT_TRUE(vars.Set(Keys::Size, 3 * kCyl).IsEmpty());
    ASSERT_TRUE(vars.Set(Keys::PrimaryFlag, true).IsEmpty());
    ASSERT_TRUE(vars.Set(Keys::Type, 0x07ul).IsEmpty());
    const CreateResult made = driver.CreatePortion(vars);
    ASSERT_TRUE(made.error.IsEmpty());
    // Deploying again keeps the table.
    ASSERT_TRUE(driver.Deploy(factory, disks, {}, {}).IsEmpty());
    // The partition is not yet on the disk at this point. A Deploy that made a fresh table for a
    // disk that already has one would lose it, and its portion id with it.
    ASSERT_EQ(driver.GetPortions().count(made.portionId), 1u);
    ASSERT_TRUE(driver.Commit().IsEmpty());
    EXPECT_EQ(Testing::SfdiskPartitions(images.at(blank)),
              (std::vector<Partition>{{126, 3 * kCyl - 126, 0x07}}));
    EXPECT_EQ(Testing::DifferingSectors(zeros, images.at(blank)), (std::vector<uint64_t>{0}));
    const std::vector<uint8_t> sector0 = Fdisk::Testing::ReadFile(images.at(blank), 0, 512);
    // A table written here carries a valid hidden-type block even though no partition on it is
    // hidden.
    EXPECT_TRUE(TableSector::FromBytes(sector0.data()).table.hidden.IsValid());
}

// The second form of Deploy takes portions keyed by disk id and reaches the disk through the
// portion's view; the second form of Remove takes whole-disk portions.
TEST_F(MbrDriver, DeployAndRemoveOverPortions) {
    const uint32_t blank = AddImageDisk("blank.img", kSectors);
    Refresh();
    PSMbrDriver driver;
    ASSERT_TRUE(driver.ProcessDisks(Manager().GetRawLayer(), Manager().GetHeadLayer()).IsEmpty());
    PSDriverFactory& factory = TheComputer().GetFactory();
    const uint32_t raw = RawPortionIn(Manager().GetRawLayer(), blank);
    PortionMap byDisk;
    {
        // The caller's portion goes away; the driver keeps what it needs.
        PortionMap layer = Manager().GetRawLayer();
        // Keyed by disk id here, whereas the layer it is copied from is keyed by portion id.
        // Remove further down takes its portions under their portion ids.
        byDisk.emplace(blank, layer.at(raw));
        ASSERT_TRUE(driver.Deploy(factory, layer, byDisk, {}).IsEmpty());
        // Ends the copy that Deploy was given, and the layer goes with the block. The create and
        // commit that follow still have to read and write through a view, which must therefore be
        // one the driver keeps itself.
        byDisk.clear();
    }
    NamedVars::VarContainer vars;
    ASSERT_TRUE(vars.Set(Fdisk::Keys::DiskID, static_cast<unsigned long>(blank)).IsEmpty());
    ASSERT_TRUE(vars.Set(Keys::Start, kCyl).IsEmpty());
    ASSERT_TRUE(vars.Set(Keys::Size, 2 * kCyl).IsEmpty());
    // A logical partition on a disk without an extended one: the driver makes the extended
    // partition too, with its EBR at sector 16065 and the partition one track later at 16128. The
    // commit thus writes two table sectors through the portion's view.
    ASSERT_TRUE(vars.Set(Keys::PrimaryFlag, false).IsEmpty());
    ASSERT_TRUE(vars.Set(Keys::Type, 0x83ul).IsEmpty());
    ASSERT_TRUE(driver.CreatePortion(vars).error.IsEmpty());
    ASSERT_TRUE(driver.Commit().IsEmpty());
    EXPECT_EQ(Testing::SfdiskPartitions(images.at(blank)),
              (std::vector<Partition>{{kCyl + 63, 2 * kCyl - 63, 0x83}}));
    EXPECT_TRUE(Testing::SfdiskFindsNoProblem(images.at(blank)));

    const std::string expected = Copy(blank, "expected.img");
    ASSERT_EQ(TestSupport::Shell("dd if=/dev/zero of='" + expected +
                                 "' bs=512 count=1 conv=notrunc status=none"),
              0);
    PortionMap whole;
    whole.emplace(raw, Manager().GetRawLayer().at(raw));
    // Only sector 0 of the expected copy was zeroed, so this also requires that the EBR written
    // above stays on the disk.
    ASSERT_TRUE(driver.Remove(factory, Manager().GetRawLayer(), whole, {}).IsEmpty());
    EXPECT_TRUE(Testing::PartitionsOf(driver.GetPortions(), blank).empty());
    ASSERT_TRUE(driver.Commit().IsEmpty());
    EXPECT_TRUE(Testing::DifferingSectors(expected, images.at(blank)).empty());
}

// A driver of its own, as another scheme's driver keeps one for the protective MBR of its disks:
// Deploy, an unaligned 0xEE partition from sector 1 and Commit write sector 0 alone; Deploy,
// Remove and Commit clear its first 512 bytes and nothing else.
TEST_F(MbrDriver, APrivateDriverWritesAndErasesAProtectiveMbr) {
    CORVALEN_REQUIRE_TOOL("sgdisk");
    const uint32_t disk = AddImageDisk("gpt.img", kSectors);
    ASSERT_EQ(TestSupport::Shell(Fdisk::Testing::ToolCommand(
                  "sgdisk -o -n 1:2048:+20M '" + images.at(disk) + "' >/dev/null 2>&1")),
              0);
    Refresh();
    PSDriverFactory& factory = TheComputer().GetFactory();
    const DiskMap disks = {{disk, &GetDisk(stageId, computerId, disk)}};
    // Taken with the GPT and sgdisk's own protective MBR in place, so the comparison after the
    // commit shows just what the driver changed.
    const std::string before = Copy(disk, "before.img");
    {
        // A block for each driver: the second one starts with nothing in memory and does not know
        // the table that the first one wrote. ProcessDisks is not called on either, so Deploy has
        // to work without it.
        PSMbrDriver driver;
        ASSERT_TRUE(driver.Deploy(factory, disks, {}, {}).IsEmpty());
        NamedVars::VarContainer vars;
        ASSERT_TRUE(vars.Set(Fdisk::Keys::DiskID, static_cast<unsigned long>(disk)).IsEmpty());
        ASSERT_TRUE(vars.Set(Keys::Start, 1ull).IsEmpty());
        ASSERT_TRUE(vars.Set(Keys::Size, kSectors - 1).IsEmpty());
        ASSERT_TRUE(vars.Set(Keys::PrimaryFlag, true).IsEmpty());
        ASSERT_TRUE(vars.Set(Keys::Type, 0xEEul).IsEmpty());
        // Turns off the alignment that would move the start to a track boundary; a protective
        // entry has to begin at sector 1. The end is rounded to a cylinder all the same.
        ASSERT_TRUE(vars.Set(Keys::BeginAligned, false).IsEmpty());
        const CreateResult made = driver.CreatePortion(vars);
        ASSERT_TRUE(made.error.IsEmpty());
        ASSERT_TRUE(driver.Commit().IsEmpty());
    }
    // The entry ends on the last cylinder end; sgdisk still reads its GPT.
    EXPECT_EQ(Testing::DifferingSectors(before, images.at(disk)), (std::vector<uint64_t>{0}));
    const std::vector<uint8_t> bytes = Fdisk::Testing::ReadFile(images.at(disk), 0, 512);
    const TableSector sector0 = TableSector::FromBytes(bytes.data());
    EXPECT_TRUE(sector0.table.HasSignature());
    EXPECT_EQ(sector0.table.entries[0].Type(), 0xEE);
    EXPECT_EQ(sector0.table.entries[0].Start(), 1u);
    // Sectors 1 to 257039, so the count equals the number of the last usable sector. The kSectors
    // - 1 that was asked for is cut at the last cylinder end.
    EXPECT_EQ(sector0.table.entries[0].Count(), kUsableEnd);
    for (uint32_t slot = 1; slot < kSlotCount; ++slot)
        EXPECT_TRUE(sector0.table.entries[slot].IsFree());
    EXPECT_EQ(TestSupport::Shell(Fdisk::Testing::ToolCommand("sgdisk -v '" + images.at(disk) +
                                                             "' >/dev/null 2>&1")),
              0);
    // The boot code before the hidden-type block as it was.
    EXPECT_TRUE(Testing::SameBytes(images.at(disk), before, 0, 0x1AA));

    // Copied after the first commit, so what must survive the removal is the disk as it stands
    // now, with all of the GPT behind sector 0.
    const std::string expected = Copy(disk, "expected.img");
    ASSERT_EQ(TestSupport::Shell("dd if=/dev/zero of='" + expected +
                                 "' bs=512 count=1 conv=notrunc status=none"),
              0);
    {
        PSMbrDriver driver;
        // Needed because Remove leaves alone a disk for which this driver has no table, and this
        // driver has not read any. Deploy gives it an empty one, and removing that puts the zeros
        // in line for the commit.
        ASSERT_TRUE(driver.Deploy(factory, disks, {}, {}).IsEmpty());
        ASSERT_TRUE(driver.Remove(factory, disks, {}, {}).IsEmpty());
        ASSERT_TRUE(driver.Commit().IsEmpty());
    }
    EXPECT_TRUE(Testing::DifferingSectors(expected, images.at(disk)).empty());
}

// The stored location answers from two sources: its portions follow the tables in memory, while
// its context is read from the disk at each call. An edit therefore changes the context only once
// it has been committed.
TEST_F(MbrDriver, StoredLocationListsTheWholeDisksAndTheirEbrSectors) {
    const uint32_t chain = AddDosDisk("chain.img", kChain);
    const uint32_t plain = AddDosDisk("plain.img", "start=2048, size=30000, type=83\\n");
    const uint32_t blank = AddImageDisk("blank.img", kSectors);
    Refresh();
    const PSDriver::Location& stored = *Driver().GetLocation();
    const PortionMap& raw = Manager().GetRawLayer();
    const uint32_t rawChain = RawPortionIn(raw, chain);
    const uint32_t rawPlain = RawPortionIn(raw, plain);
    PortionMap portions = stored.GetPortions();
    EXPECT_EQ(portions.size(), 2u);
    EXPECT_EQ(portions.count(rawChain), 1u);
    EXPECT_EQ(portions.count(rawPlain), 1u);
    EXPECT_EQ(portions.count(RawPortionIn(raw, blank)), 0u);

    // The EBR sectors as they stand on the disk: those grep finds, and not an uncommitted one.
    std::vector<uint64_t> signedSectors = Testing::SignedSectors(images.at(chain));
    // The first signed sector is the MBR at 0, which is no EBR. What is left is 40000 and 57952.
    signedSectors.erase(signedSectors.begin());
    using Context = std::map<uint32_t, std::vector<uint64_t>>;
    // The disk without an extended partition is listed too, with an empty list, and the blank one
    // is not. The keys are portion ids of the raw layer, not disk ids.
    EXPECT_EQ(stored.GetContext(), (Context{{rawChain, signedSectors}, {rawPlain, {}}}));
    NamedVars::VarContainer vars = NewPartition(chain, 145000, 40000, false, 0x83);
    // Called on the driver itself, so nothing is written yet and the context read next must still
    // be the old one.
    ASSERT_TRUE(Driver().CreatePortion(vars).error.IsEmpty());
    EXPECT_EQ(stored.GetContext().at(rawChain), signedSectors);
    ASSERT_TRUE(Driver().Commit().IsEmpty());
    // The new EBR is at 10 * 16065 = 160650, the first cylinder start after the requested 145000.
    EXPECT_EQ(stored.GetContext().at(rawChain),
              (std::vector<uint64_t>{kFirstEbr, kSecondEbr, 10 * kCyl}));
}

TEST_F(MbrDriver, LogsEachPassOverTheDisks) {
    (void)AddDosDisk("disk.img", kChain);
    // Set up after the disk is added and before the refresh, so the lines it collects are those of
    // the refresh.
    Fdisk::Testing::TraceLog log(kLogLevel);
    Refresh();
    // Two passes, each with its own driver; the first one's stays.
    const std::vector<std::u16string> lines = log.Texts(kLogCategory);
    // An enter and an exit line for each of the two passes. It stops the test on another count, as
    // the lines are then read by index.
    ASSERT_EQ(lines.size(), 4u);
    const std::string id = std::to_string(Driver().GetId());
    // The id is plain digits, so widening it character by character gives valid UTF-16.
    const std::u16string wide(id.begin(), id.end());
    EXPECT_EQ(lines[0], u"Enter to process disks in Mbr Driver (id = " + wide + u")");
    EXPECT_EQ(lines[1], u"Exit from process disks in Mbr Driver (id = " + wide + u")");
    for (const auto& line : log.lines) {
        if (line.category == kLogCategory) {
            EXPECT_EQ(line.level, 1);
            EXPECT_EQ(line.code, 0u);
        }
    }
}

// How many check points of the driver's source each operation has ended.
std::map<std::string, int> CheckPointsOf(const char* source) {
    std::map<std::string, int> counts;
    for (const auto& entry : Profile::GetStandardCollector().GetEntries()) {
        // Makes a string of the key so that the text is compared and not the two pointers, which
        // may differ for equal literals.
        if (std::string(entry.key.GetB()) == source)
            counts[entry.function] += entry.count;
    }
    return counts;
}

// Runs each operation once and counts the check points that ended under the driver's source name,
// to show that an operation is measured once and as a whole.
TEST_F(MbrDriver, EachOperationIsTimedAsAWhole) {
    const uint32_t disk = AddDosDisk("disk.img", kChain);
    // The collector is shared by the whole process, so counts from other tests have to go before
    // anything here is measured.
    Profile::GetStandardCollector().Reset();
    Refresh();
    PSMbrDriver& driver = Driver();
    const CreateResult made = driver.CreatePortion(NewPartition(disk, 145000, 40000, true, 0x83));
    ASSERT_TRUE(made.error.IsEmpty());
    NamedVars::VarContainer retype = On(made.portionId);
    ASSERT_TRUE(retype.Set(Keys::Type, 0x07ul).IsEmpty());
    ASSERT_TRUE(driver.ChangePortion(retype).IsEmpty());
    ASSERT_TRUE(driver.DeletePortion(On(made.portionId)).IsEmpty());
    ASSERT_TRUE(driver.Commit().IsEmpty());
    std::map<std::string, int> counts = CheckPointsOf("fdisk/ver2/mbr/ps_mbr_driver");
    // The refresh runs the driver chain twice before it settles.
    EXPECT_GE(counts["ProcessDisks"], 1);
    // How often a refresh calls it is the manager's affair, so it is taken out before the exact
    // comparison.
    counts.erase("ProcessDisks");
    // The whole map is compared, so a check point under another function name would fail the test,
    // as would an operation counted twice because one calls another.
    EXPECT_EQ(
        counts,
        (std::map<std::string, int>{
            {"ChangePortion", 1}, {"Commit", 1}, {"CreatePortion", 1}, {"DeletePortion", 1}}));
}

// Three ways for a disk to fail while it is read: every read refused, one sector of the chain
// refused, and a device that throws. The sound disk beside them must come out complete, and no
// exception may leave the refresh.
TEST_F(MbrDriver, UnreadableDisksAreNamedAndTheOthersGoOn) {
    const uint32_t good = AddDosDisk("good.img", kChain);
    const uint32_t dead = AddFailingDisk("dead.img", kChain);
    failing.back()->Fail(SimpleDisk::kRead);
    const uint32_t chainless = AddFailingDisk("chainless.img", kChain);
    // Refuses one sector only. The MBR and the first EBR still read well, so the failure comes in
    // the middle of the chain, and the partitions found up to there must not be shown.
    failing.back()->Fail(SimpleDisk::kRead, kSecondEbr, 1);
    // A device that throws instead of answering.
    class Throwing : public SimpleDisk {
    public:
        Throwing() {
            // The size is set as for the other disks, so the device looks ordinary until its first
            // transfer.
            SetSectorSize(512);
            SetLastSector(kSectors - 1);
        }
        Fdisk::Error IoOp(int32_t, uint64_t, void*, uint64_t) override {
            // The exception carries an Error, whose code is the one expected for this disk after
            // the refresh.
            throw Fdisk::Error(0x7E57000000000F02ull, Fdisk::Codes::kIoRefused);
        }
    };
    const uint32_t throwing = TheComputer().AddDisk(
        std::make_unique<Fdisk::Testing::TestDisk>(std::make_unique<Throwing>()));
    ASSERT_NO_THROW(Refresh());

    EXPECT_EQ(HeadPartitions(good), Testing::SfdiskPartitions(images.at(good)));
    const std::map<uint32_t, Fdisk::Error>& errors = Manager().GetDiskErrors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors.at(dead).GetCode(), DM::Testing::FailingDisk::kInjectedCode);
    EXPECT_EQ(errors.at(chainless).GetCode(), Codes::kTableIo);
    EXPECT_EQ(errors.at(throwing).GetCode(), Fdisk::Codes::kIoRefused);
    for (const uint32_t disk : {dead, chainless, throwing}) {
        const uint32_t raw = RawPortionIn(Manager().GetRawLayer(), disk);
        ASSERT_NE(raw, 0u);
        // Each of them still shows as a whole disk: a table that cannot be read hides nothing from
        // the user.
        EXPECT_EQ(Manager().GetHeadLayer().count(raw), 1u);
    }

    // A write that fails at the commit is raised, and the manager reports it.
    const uint32_t failingWrites = AddFailingDisk("writes.img", kChain);
    Refresh();
    // Set after the refresh, which has loaded the table without trouble, so the failure can come
    // from the commit alone. back() is the disk just added.
    failing.back()->Fail(SimpleDisk::kWrite);
    const CreateResult created =
        Manager().CreatePortion(NewPartition(failingWrites, 145000, 40000, true, 0x83));
    EXPECT_EQ(created.error.GetCode(), Fdisk::Codes::kCannotCreatePortion);
    EXPECT_EQ(created.error.GetCause().GetCode(), Codes::kTableIo);
    // The change is still waiting after the failed commit: a second Commit tries the write again
    // and throws again, where a driver that had marked the sector as written would return quietly.
    EXPECT_EQ(ThrownCode([&] { (void)Driver().Commit(); }), Codes::kTableIo);
}

// Two ways of answering a bad request: most come back as a returned error, while a variable
// missing from a create or a delete is thrown. ChangePortion returns even that one. The commit at
// the end shows that no request left a change behind.
TEST_F(MbrDriver, RequestsAndTheirErrors) {
    const uint32_t disk = AddDosDisk("disk.img", kChain);
    const uint32_t blank = AddImageDisk("blank.img", kSectors);
    Refresh();
    PSMbrDriver& driver = Driver();
    const std::string before = Copy(disk, "before.img");
    const uint32_t partition = PortionAt(disk, 60000);
    const uint32_t free = FreeSpaceAt(disk, 145000);
    const uint32_t raw = RawPortionIn(Manager().GetRawLayer(), blank);
    const auto with = [&](uint32_t portion, std::function<void(NamedVars::VarContainer&)> set) {
        NamedVars::VarContainer vars = On(portion);
        set(vars);
        return vars;
    };
    // Starts from a complete request and lets the case spoil one variable, so the error can be
    // traced to that variable.
    const auto creating = [&](std::function<void(NamedVars::VarContainer&)> set) {
        NamedVars::VarContainer vars = NewPartition(disk, 145000, 40000, true, 0x83);
        set(vars);
        return vars;
    };
    struct Case {
        const char* what;
        std::function<Fdisk::Error()> request;
        uint32_t code;
    };
    // The same names as the driver's keys but with another value type, so the variable is present
    // and still cannot be read as what the driver expects.
    const NamedVars::Key<unsigned int> narrowType("Type");
    const NamedVars::Key<unsigned long> wideMode("HiddenFlag");
    const Case returned[] = {
        {"a change without portion", [&] { return driver.ChangePortion(Params()); },
         Fdisk::Codes::kVarRequired},
        {"a hidden mode of another type",
         [&] {
             return driver.ChangePortion(
                 with(partition, [&](auto& v) { (void)v.Set(wideMode, 1ul); }));
         },
         Fdisk::Codes::kVarWrongType},
        {"a type of another type",
         [&] {
             return driver.CreatePortion(creating([&](auto& v) { (void)v.Set(narrowType, 7u); }))
                 .error;
         },
         Fdisk::Codes::kVarWrongType},
        {"a disk without table",
         [&] {
             return driver
                 .CreatePortion(creating([&](auto& v) {
                     (void)v.Set(Fdisk::Keys::DiskID, static_cast<unsigned long>(blank));
                 }))
                 .error;
         },
         Codes::kNoTable},
        {"a disk id beyond 32 bits",
         [&] {
             // Cut to 32 bits this is the id of the disk that does have a table, so the partition
             // would be made there if the driver narrowed the value before checking it.
             return driver
                 .CreatePortion(creating(
                     [&](auto& v) { (void)v.Set(Fdisk::Keys::DiskID, (1ul << 32) + disk); }))
                 .error;
         },
         Codes::kNoTable},
        {"a type beyond a byte",
         [&] {
             // The low byte is 0x07, a valid type, so a value cut to a byte would pass.
             return driver
                 .CreatePortion(creating([&](auto& v) { (void)v.Set(Keys::Type, 0x107ul); }))
                 .error;
         },
         Codes::kBadType},
        {"an unknown portion", [&] { return driver.DeletePortion(On(0xFFFFFFF0u)); },
         Codes::kNoPortion},
        {"a portion id beyond 32 bits",
         [&] {
             // The lower 32 bits name a real partition, the one at 60000. Narrowing the id first
             // would delete it, which the image comparison at the end would show as well.
             NamedVars::VarContainer vars = Params();
             (void)vars.Set(Fdisk::Keys::PortionID, (1ul << 32) + partition);
             return driver.DeletePortion(vars);
         },
         Codes::kNoPortion},
        {"a passed-through portion", [&] { return driver.ChangePortion(On(raw)); },
         Codes::kNoPortion},
        {"deleting a free space", [&] { return driver.DeletePortion(On(free)); },
         Codes::kNoPartitionAt},
    };
    for (const Case& c : returned) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.request().GetCode(), c.code);
    }
    // A missing variable of a create or a delete is raised.
    EXPECT_EQ(ThrownCode([&] {
                  // Everything but the size is given, so the size is the variable that is found
                  // missing.
                  NamedVars::VarContainer noSize = Params();
                  (void)noSize.Set(Fdisk::Keys::DiskID, static_cast<unsigned long>(disk));
                  (void)noSize.Set(Keys::Start, 145000ull);
                  (void)noSize.Set(Keys::PrimaryFlag, true);
                  (void)noSize.Set(Keys::Type, 0x83ul);
                  (void)driver.CreatePortion(noSize);
              }),
              Fdisk::Codes::kVarRequired);
    EXPECT_EQ(ThrownCode([&] { (void)driver.DeletePortion(Params()); }),
              Fdisk::Codes::kVarRequired);
    // None of them changed anything.
    ASSERT_TRUE(driver.Commit().IsEmpty());
    EXPECT_TRUE(Testing::DifferingSectors(before, images.at(disk)).empty());
}

// Tables that sfdisk wrote on a larger disk, which was then cut short: sfdisk lists the entries
// as they stand, and the driver sees each partition only as far as the disk reaches.
TEST_F(MbrDriver, PartitionsBeyondTheDisksEndAreCutThereAndTheDiskIsNamed) {
    struct Case {
        const char* what;
        const char* script;
    };
    // Ends at 300000 and 302048 and a start at 300000 all lie beyond the shortened disk but within
    // the double size at first. The first partition of each, at 2048, is untouched by the cut.
    const Case cases[] = {
        {"a primary partition runs past the end",
         "start=2048, size=20000, type=83\\nstart=200000, size=100000, type=7\\n"},
        {"a logical partition runs past the end",
         "start=2048, size=20000, type=83\\nstart=100000, size=300000, type=5\\n"
         "start=102048, size=200000, type=83\\n"},
        {"a primary partition begins beyond the end",
         "start=2048, size=20000, type=83\\nstart=300000, size=10000, type=7\\n"},
    };
    std::vector<std::pair<uint32_t, std::vector<Partition>>> disks;
    for (const Case& c : cases) {
        // Twice the final size, since sfdisk has to accept the entries before the image is
        // shortened under them.
        const std::string path = dir.MakeImage(std::string(c.what) + ".img", 2 * kSectors * 512);
        Testing::Label(path, std::string("label: dos\\n") + c.script);
        // Read while the image still has its full size. These counts are what the driver must
        // report as the table's, beside the shorter ones it shows.
        const std::vector<Partition> entries = Testing::SfdiskPartitions(path);
        ASSERT_EQ(
            TestSupport::Shell("truncate -s " + std::to_string(kSectors * 512) + " '" + path + "'"),
            0);
        // sfdisk still lists what the table says.
        EXPECT_EQ(Testing::SfdiskPartitions(path), entries) << c.what;
        disks.emplace_back(AddDiskOver(path), entries);
    }
    // A sound disk in the same refresh, to show that the cut disks neither lend it their error nor
    // change its partitions.
    const uint32_t sound = AddDosDisk("sound.img", kChain);
    Refresh();
    for (size_t i = 0; i < disks.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        ExpectCutAtTheEnd(disks[i].first, disks[i].second);
    }
    EXPECT_EQ(Manager().GetDiskErrors().count(sound), 0u);
    EXPECT_EQ(HeadPartitions(sound), Testing::SfdiskPartitions(images.at(sound)));
}

// The same on a device of 4096-byte sectors.
TEST_F(MbrDriver, PartitionsBeyondTheEndOfALargeSectorDisk) {
    CORVALEN_REQUIRE_TOOL("losetup");
    // 64 MiB is 16384 sectors of 4096 bytes, enough for the partition that ends at 13000.
    // Shortened to 16 MiB the disk has 4096 sectors, so that partition keeps 1096 of its 10000.
    const std::string path = dir.MakeImage("large.img", 64 << 20);
    std::vector<Partition> entries;
    {
        // The first loop device lasts just for this block. The file is shortened between the two,
        // and the second device is then set up over the file at its new size.
        const Fdisk::Testing::LoopDevice loop(path);
        CORVALEN_REQUIRE_LOOP(loop);
        Testing::Label(loop.Name(),
                       "label: dos\\nstart=256, size=2048, type=83\\n"
                       "start=3000, size=10000, type=7\\n");
        entries = Testing::SfdiskPartitions(loop.Name());
    }
    ASSERT_EQ(TestSupport::Shell("truncate -s 16M '" + path + "'"), 0);
    const Fdisk::Testing::LoopDevice loop(path);
    CORVALEN_REQUIRE_LOOP(loop);
    ASSERT_EQ(entries, (std::vector<Partition>{{256, 2048, 0x83}, {3000, 10000, 0x07}}));
    const uint32_t disk = AddDiskOver(loop.Name());
    // With 512-byte sectors the checks would run on another layout than the one the table was
    // written for, so the test stops here if the size is not taken from the device.
    ASSERT_EQ(Disk(disk).GetSimpleDisk()->GetSectorSize(), 4096u);
    Refresh();
    ExpectCutAtTheEnd(disk, entries);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Mbr
