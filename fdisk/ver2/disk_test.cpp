/*
 * Checks the state a disk has when it is created and the behaviour of a missing group member. The
 * variable tests read the defaults through typed keys, then show that a key with the right name
 * but another type is refused. The remaining tests cover identifiers, the refusal of I/O by a
 * missing disk, and the dispatch by kind from Accept to a visitor.
 */
#include "fdisk/ver2/disk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fdisk/ver2/disk_keys.h"
#include "fdisk/ver2/disk_missing.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fakes.h"
#include "fdisk/ver2/testing/thrown_code.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using Testing::ThrownCode;

// Every default of a fresh disk, read through its own key.
TEST(Disk, FreshDiskAnswersTheDefaults) {
    DiskMissing missing;
    Testing::TestDisk test(std::make_unique<Testing::MemoryDisk>(8));
    // Both kinds are handled through the base pointer, since a missing disk and a present one must
    // start from the same variables.
    for (Disk* disk : std::vector<Disk*>{&missing, &test}) {
        const NamedVars::VarContainer& vars = disk->GetVars();
        // The checks are lambdas because each key yields its own value type; the name beside each
        // one labels a failure. They capture vars by reference and are run within the same pass of
        // the loop.
        const std::vector<std::pair<const char*, std::function<bool()>>> defaults = {
            {"SectorSize", [&] { return vars.Get(Keys::SectorSize) == 0u; }},
            {"BIOS_NUMBER", [&] { return vars.Get(Keys::BIOS_NUMBER) == 0; }},
            {"AdvancedLocus",
             [&] { return vars.Get(Keys::AdvancedLocusKey) == AdvancedLocus(0, 0, 0); }},
            {"HDInterfaceType",
             [&] { return vars.Get(Keys::HDInterfaceTypeKey) == HDInterfaceType(0); }},
            {"HDInterfaceHost", [&] { return vars.Get(Keys::HDInterfaceHost) == 0u; }},
            {"HDInterfaceBus", [&] { return vars.Get(Keys::HDInterfaceBus) == 0u; }},
            {"HDInterfaceTarget", [&] { return vars.Get(Keys::HDInterfaceTarget) == 0u; }},
            {"Model", [&] { return vars.Get(Keys::Model).empty(); }},
            {"PhysicalName", [&] { return vars.Get(Keys::PhysicalName).empty(); }},
            {"HWSerialNumber", [&] { return vars.Get(Keys::HWSerialNumber).empty(); }},
            {"NtSerial", [&] { return vars.Get(Keys::NtSerial) == 0u; }},
            {"Ordinal", [&] { return vars.Get(Keys::Ordinal) == 0u; }},
        };
        for (const auto& [name, holds] : defaults)
            EXPECT_TRUE(holds()) << name;
        // Those twelve and nothing else: the device numbers are set only by disks that have them.
        EXPECT_EQ(vars.GetAll().size(), defaults.size());
        EXPECT_FALSE(vars.Has(Keys::Major));
        EXPECT_FALSE(vars.Has(Keys::Minor));
    }
}

// The store tells `unsigned int` from `unsigned long` although both hold 32-bit values.
TEST(Disk, DefaultsReadThroughAKeyOfAnotherTypeFail) {
    // Each key repeats a stored name with a different type. The read must fail with kVarWrongType
    // and not convert the value, so a key's declared type has to match the stored one exactly.
    DiskMissing disk;
    const NamedVars::Key<unsigned long> sectorSizeAsLong("SectorSize");
    const NamedVars::Key<std::string> nameAsNarrow("PhysicalName");
    const NamedVars::Key<unsigned int> biosAsUnsigned("BIOS_NUMBER");
    EXPECT_EQ(ThrownCode([&] { (void)disk.GetVars().Get(sectorSizeAsLong); }),
              Codes::kVarWrongType);
    EXPECT_EQ(ThrownCode([&] { (void)disk.GetVars().Get(nameAsNarrow); }), Codes::kVarWrongType);
    EXPECT_EQ(ThrownCode([&] { (void)disk.GetVars().Get(biosAsUnsigned); }), Codes::kVarWrongType);
}

TEST(Disk, EachDiskTakesANewId) {
    DiskMissing first;
    DiskMissing second;
    EXPECT_NE(first.GetId(), 0u);
    // Identifiers grow with each disk created, so a later disk can be told from an earlier one by
    // order as well as by value.
    EXPECT_GT(second.GetId(), first.GetId());
    // A missing member takes the identifier its group's database gives it.
    second.SetId(4711);
    EXPECT_EQ(second.GetId(), 4711u);
}

TEST(DiskMissing, RefusesEveryTransferAndTouchesNothing) {
    DiskMissing disk;
    SimpleDisk* device = disk.GetSimpleDisk();
    ASSERT_NE(device, nullptr);
    // Repeated calls return the same device, so a caller's pointer does not go stale through
    // another call.
    EXPECT_EQ(device, disk.GetSimpleDisk());
    std::vector<uint8_t> buffer(4 * 512, 0xA5);
    for (int32_t operation :
         {SimpleDisk::kRead, SimpleDisk::kWrite, SimpleDisk::kRereadPartitionTable}) {
        EXPECT_EQ(device->IoOp(operation, 0, buffer.data(), 4).GetCode(), Codes::kIoRefused)
            << operation;
    }
    // The buffer holds four sectors, so this count would run far past it if any transfer were
    // begun. The refusal must come first, whatever the range.
    EXPECT_EQ(device->IoOp(SimpleDisk::kRead, UINT64_MAX, buffer.data(), UINT64_MAX).GetCode(),
              Codes::kIoRefused);
    // The fill pattern is intact, which shows that the refused reads stored nothing.
    EXPECT_EQ(buffer, std::vector<uint8_t>(4 * 512, 0xA5));
    EXPECT_TRUE(disk.Lock().IsEmpty());
    EXPECT_TRUE(disk.Unlock().IsEmpty());
    EXPECT_TRUE(disk.Invalidate().IsEmpty());
}

// Records the missing disks it is shown, in visiting order; other kinds fall through to the base
// visitor.
class CountingVisitor : public DiskVisitor {
public:
    void Visit(DiskMissing& disk) override { missing.push_back(&disk); }
    std::vector<DiskMissing*> missing;
};

TEST(DiskMissing, VisitorsSeeTheMissingDiskByItsKind) {
    DiskMissing missing;
    Testing::TestDisk other(std::make_unique<Testing::MemoryDisk>(8));
    CountingVisitor visitor;
    // The present disk is visited before and after the missing one, so a wrong dispatch would add
    // entries or lose the single expected one.
    for (Disk* disk : std::vector<Disk*>{&other, &missing, &other})
        disk->Accept(visitor);
    EXPECT_EQ(visitor.missing, std::vector<DiskMissing*>{&missing});
    // A visitor that overrides nothing ignores every kind.
    DiskVisitor quiet;
    missing.Accept(quiet);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
