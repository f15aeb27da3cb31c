// The raw driver: one whole-disk portion per disk beside the portions it is given, nothing it
// would create, delete, change or write, and a disk that cannot be read named, not fatal.
#include "fdisk/ver2/raw/ps_raw_driver.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "fdisk/ver2/driver_visitor.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/profile.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fakes.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using Testing::MemoryDisk;
using Testing::TestDisk;

// Three disks and one given portion must come out as 3 + 1 = 4 portions, each raw one tied to its
// own disk.
TEST(RawDriver, OneWholeDiskPortionPerDiskBesideThePortionsGiven) {
    // The disk map holds plain pointers and the raw locations keep the device pointer, so this
    // vector must outlive both.
    std::vector<std::unique_ptr<TestDisk>> owned;
    DiskMap disks;
    for (const uint64_t sectors : {16u, 32u, 64u}) {
        owned.push_back(std::make_unique<TestDisk>(std::make_unique<MemoryDisk>(sectors)));
        disks.emplace(owned.back()->GetId(), owned.back().get());
    }
    PortionMap given;
    // Driver id 77 marks the portion as foreign, so the test can tell that it came through with
    // its driver id unchanged.
    const PSPortion passed(77,
                           std::make_unique<Testing::TestUnsupportedLocation>(
                               std::vector<uint32_t>{disks.begin()->first}),
                           false, kViewNoIo);
    given.emplace(passed.GetId(), passed);

    PSRawDriver driver;
    ASSERT_TRUE(driver.ProcessDisks(disks, given).IsEmpty());
    const PortionMap& portions = driver.GetPortions();
    ASSERT_EQ(portions.size(), 4u);
    ASSERT_EQ(portions.count(passed.GetId()), 1u);
    EXPECT_EQ(portions.at(passed.GetId()).GetDriverId(), 77u);
    std::set<uint32_t> seen;
    for (const auto& [id, portion] : portions) {
        // A dynamic_cast to a reference throws std::bad_cast on another location type, so the
        // given portion is skipped before the cast.
        if (id == passed.GetId())
            continue;
        const auto& raw = dynamic_cast<const RawLocation&>(portion.GetLocation());
        EXPECT_EQ(portion.GetDriverId(), driver.GetId());
        EXPECT_FALSE(portion.IsEmpty());
        EXPECT_EQ(portion.GetViewMode(), kViewFull);
        SimpleDisk* device = disks.at(raw.GetDiskId())->GetSimpleDisk();
        EXPECT_EQ(portion.GetLocation().GetDisk(), device);
        // Sectors count from 0: a disk of 16 sectors ends at sector 15, and 15 + 1 gives the
        // count.
        EXPECT_EQ(raw.GetSectorCount(), device->GetLastSector() + 1);
        EXPECT_EQ(portion.GetDisk().GetLastSector(), device->GetLastSector());
        seen.insert(raw.GetDiskId());
    }
    // Three raw portions with three different disk ids mean that no disk was taken twice and none
    // was left out.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(driver.GetDiskErrors().empty());

    // A second pass replaces the layer: the same disks, new portions.
    std::set<uint32_t> firstIds;
    // The ids are copied now because portions refers to the driver's own map, which the next pass
    // replaces.
    for (const auto& [id, portion] : portions)
        firstIds.insert(id);
    // With an empty input map the given portion is gone too, leaving 3.
    ASSERT_TRUE(driver.ProcessDisks(disks, {}).IsEmpty());
    EXPECT_EQ(driver.GetPortions().size(), 3u);
    for (const auto& [id, portion] : driver.GetPortions())
        EXPECT_EQ(firstIds.count(id), 0u);
}

TEST(RawDriver, CreatesDeletesChangesAndWritesNothing) {
    TestDisk disk(std::make_unique<MemoryDisk>(16));
    auto* device = static_cast<MemoryDisk*>(disk.GetSimpleDisk());
    PSRawDriver driver;
    // The collector is shared, so it is emptied before the first timed call; counts left by other
    // tests would break the comparison below.
    Profile::GetStandardCollector().Reset();
    ASSERT_TRUE(driver.ProcessDisks({{disk.GetId(), &disk}}, {}).IsEmpty());
    // The baseline is taken after ProcessDisks, since building a raw location already reads sector
    // 0.
    const size_t requests = device->Requests().size();
    const NamedVars::VarContainer vars;
    const CreateResult created = driver.CreatePortion(vars);
    EXPECT_EQ(created.error.GetCode(), Codes::kNotImplemented);
    EXPECT_EQ(created.portionId, 0u);
    EXPECT_EQ(driver.DeletePortion(vars).GetCode(), Codes::kNotImplemented);
    EXPECT_EQ(driver.ChangePortion(vars).GetCode(), Codes::kNotImplemented);
    EXPECT_EQ(driver.Commit().GetCode(), Codes::kNotImplemented);
    EXPECT_EQ(device->Requests().size(), requests);
    EXPECT_EQ(driver.GetLocation(), nullptr);
    // Each operation but Commit is timed.
    std::map<std::string, int> timed;
    // Entries are filtered by their source, compared as text, because other code may be timed in
    // the same collector.
    for (const auto& entry : Profile::GetStandardCollector().GetEntries()) {
        if (std::string(entry.key.GetB()) == "fdisk/ver2/raw/ps_raw_driver")
            timed[entry.function] += entry.count;
    }
    // The whole map is compared, so an entry for Commit would fail the test as surely as a missing
    // one.
    EXPECT_EQ(timed, (std::map<std::string, int>{{"ChangePortion", 1},
                                                 {"CreatePortion", 1},
                                                 {"DeletePortion", 1},
                                                 {"ProcessDisks", 1}}));

    // Accept passes the driver as its concrete type, which selects this overload of Visit.
    struct Kind : PSDriverVisitor {
        void Visit(PSRawDriver&) override { raw = true; }
        bool raw = false;
    } kind;
    driver.Accept(kind);
    EXPECT_TRUE(kind.raw);
}

// Covers both ways a read can fail, an error returned and an error thrown; the probe turns each
// into a stored error.
TEST(RawDriver, DisksThatCannotBeReadAreNamed) {
    class Throwing : public SimpleDisk {
    public:
        // Without a sector size of at least 512 the probe would return before reading, and no
        // error would be recorded.
        Throwing() { SetSectorSize(512); }
        Error IoOp(int32_t, uint64_t, void*, uint64_t) override {
            throw Error(0x7E57000000000F03ull, Codes::kIoRefused);
        }
    };
    TestDisk good(std::make_unique<MemoryDisk>(16));
    TestDisk failing(std::make_unique<MemoryDisk>(16));
    // Only the next read fails, so the first pass uses the failure up and the second reads this
    // disk normally.
    static_cast<MemoryDisk*>(failing.GetSimpleDisk())->FailNext(SimpleDisk::kRead, 0x4242);
    TestDisk throwing(std::make_unique<Throwing>());
    PSRawDriver driver;
    ASSERT_TRUE(
        driver
            .ProcessDisks(
                {{good.GetId(), &good}, {failing.GetId(), &failing}, {throwing.GetId(), &throwing}},
                {})
            .IsEmpty());
    EXPECT_EQ(driver.GetPortions().size(), 3u);
    const std::map<uint32_t, Error>& errors = driver.GetDiskErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors.at(failing.GetId()).GetCode(), 0x4242u);
    EXPECT_EQ(errors.at(throwing.GetId()).GetCode(), Codes::kIoRefused);
    // A later pass that reads them all forgets the failures.
    ASSERT_TRUE(
        driver.ProcessDisks({{good.GetId(), &good}, {failing.GetId(), &failing}}, {}).IsEmpty());
    // The throwing disk is left out of the second pass because it would fail again.
    EXPECT_TRUE(driver.GetDiskErrors().empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
