// A dynamic MBR disk made by the test builder, copied and patched with dd, then classified and
// validated: each damage gives its result, disk type and database state, and its trace lines
// one by one.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fdisk/ver2/dm/testing/failing_disk.h"
#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_context.h"
#include "fdisk/ver2/ldm/ldm_log.h"
#include "fdisk/ver2/ldm/testing/case_name.h"
#include "fdisk/ver2/ldm/testing/ldm_builder.h"
#include "fdisk/ver2/mbr/testing/mbr_model.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "fdisk/ver2/testing/trace_log.h"
#include "tests/support/shell.h"

namespace Fdisk::Ldm {
namespace {
namespace CORVALEN_UNIT {

using Testing::BuiltDisk;
using Lines = std::vector<std::string>;
using namespace Codes;

constexpr uint64_t kDiskSectors = 32768;
// 30720 (0x7800), so the region's 2048 sectors end at the disk's last sector, 32767, which is kC +
// 2047.
constexpr uint64_t kC = kDiskSectors - 2048;  // the private region's first sector

std::string Hex(uint64_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(v));
    return text;
}

Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

const Lines kDynamic = {"MBR disk", "Look like MBR Dynamic disk", "Look like dynamic disk"};

// The lines traced once a PRIVHEAD and its regions are accepted. The values come from what the
// builder recorded, not from the disk under test, so a wrongly parsed field shows up as a
// differing line.
Lines Identity(const Testing::DynamicDiskSet& set, const BuiltDisk& d) {
    return {"ReadPrivHead: success",
            "Disk Group = '" + set.groupName + "'",
            "Disk GUID  = '" + d.diskGuid + "'",
            "Dg   GUID  = '" + set.groupGuid + "'",
            "Host GUID  = '" + set.hostGuid + "'",
            "Priv Start = " + Hex(d.privateStart),
            "Priv Len   = " + Hex(d.privateSize),
            "Pub  Start = " + Hex(d.publicStart),
            "Pub  Len   = " + Hex(d.publicSize)};
}

// The TOC part of the validation: which copies were kept, the sequences, the choice.
Lines Tocs(const BuiltDisk& d, const std::vector<std::string>& fates,
           const std::vector<uint64_t>& sequences, int chosen) {
    Lines lines = {"Validate Database for disk '" + d.diskGuid + "'"};
    // A fate is "ok", "io" for a failed read, or any other word for a bad signature. Copies 0 to 3
    // lie at kC + 1, kC + 2, kC + 2046 and kC + 2045, so the last two run backwards.
    for (size_t i = 0; i < 4; ++i) {
        lines.push_back("Private Start = " + Hex(kC));
        const std::string n = std::to_string(i);
        lines.push_back(fates[i] == "ok"   ? "TOC " + n + " preloaded"
                        : fates[i] == "io" ? "Read TOCBLOCK " + n + " failed"
                                           : "TOCBLOCK signature " + n + " failed");
    }
    lines.push_back("Scanning database area");
    // Sequences are traced in a second pass, after the four load results, and just for the copies
    // kept. For the others sequences is not read, so it may hold a filler or, with no copy kept,
    // be empty.
    for (size_t i = 0; i < 4; ++i) {
        if (fates[i] == "ok")
            lines.push_back("Sequence 2 = " + Hex(sequences[i]));
    }
    lines.push_back(chosen < 0 ? "No primary TOC selected"
                               : "TOC " + std::to_string(chosen) + " selected as primary");
    return lines;
}

const std::vector<std::string> kAllOk = {"ok", "ok", "ok", "ok"};
const std::vector<uint64_t> kOnes = {1, 1, 1, 1};

struct Patch {
    uint64_t sector;
    uint32_t offset;
    std::vector<uint8_t> bytes;
};

// One damage and everything it must lead to. The expected lines are a function because the
// identifiers are taken from the set built inside the test. The unreadable sector stands last with
// a default, so cases that only patch bytes leave it out.
struct FailureCase {
    const char* name;
    std::vector<Patch> patches;
    uint32_t code;  // of the step that fails, 0 for success
    uint32_t type;
    uint32_t dbState;
    std::function<Lines(const Testing::DynamicDiskSet&, const BuiltDisk&)> lines;
    // A sector whose reads fail.
    std::optional<uint64_t> unreadable = std::nullopt;
};

// The numbers patched into the metadata are big-endian: Be64(5) is seven zero bytes and then 5.
std::vector<uint8_t> Be64(uint64_t v) {
    std::vector<uint8_t> b(8);
    big_endian::PutBe64(b.data(), v);
    return b;
}

// Wipes the whole eight-letter magic of a PRIVHEAD or TOCBLOCK. It has to stay above kCases, whose
// initialisation copies it, because objects in one source file are initialised in the order of
// their definitions.
const std::vector<uint8_t> kZeros8(8, 0);

const FailureCase kCases[] = {
    {"a sound disk",
     {},
     0,
     kLdmDiskDynamic,
     kLdmDbValid,
     [](const auto& set, const BuiltDisk& d) {
         return Join(
             {kDynamic, Identity(set, d), Tocs(d, kAllOk, kOnes, 0), {"Database is valid"}});
     }},
    {"a sector 0 without its signature",
     {{0, 510, {0, 0}}},
     0,
     kLdmDiskUninitialized,
     kLdmDbNotChecked,
     [](const auto&, const BuiltDisk&) { return Lines{"Uninitialized disk"}; }},
    {"an MBR disk without a 0x42 partition",
     {{0, 0x1BE + 4, {0x07}}},
     0,
     kLdmDiskBasic,
     kLdmDbNotChecked,
     [](const auto&, const BuiltDisk&) {
         // Byte 4 of the partition entry at 0x1BE is its type; 0x07 replaces the 0x42 there. A
         // basic disk is a valid answer, so the code is 0.
         return Lines{"MBR disk", "MBR Basic disk"};
     }},
    {"sector 6 without its magic",
     {{6, 0, kZeros8}},
     kBadSignature,
     kLdmDiskDynamic,
     kLdmDbNotChecked,
     [](const auto&, const BuiltDisk&) {
         // The partition table has already made the disk dynamic when its PRIVHEAD fails, and the
         // type stays so.
         return Join({kDynamic, {"ReadPrivHead: Sector 6 PRIVHEAD signature failed"}});
     }},
    {"the end-of-database copy without its magic",
     {{kC + 2047, 0, kZeros8}},
     kBadSignature,
     kLdmDiskDynamic,
     kLdmDbNotChecked,
     [](const auto&, const BuiltDisk&) {
         return Join({kDynamic, {"ReadPrivHead: End DB PRIVHEAD signature failed"}});
     }},
    {"a PRIVHEAD of version 2.10",
     {{kC + 2047, 0x0E, {0, 10}}},
     0,
     kLdmDiskIncompatible,
     kLdmDbNotChecked,
     [](const auto&, const BuiltDisk&) {
         // Only the copy at the end of the region is patched, so the version is judged from that
         // one. The disk becomes incompatible without an error, and the type check in the test
         // then skips ValidateDatabase.
         return Join({kDynamic, {"ReadPrivHead: success", "VERITAS LDM disk"}});
     }},
    {"TOC sequences 5, 7, 7, 6",
     {{kC + 1, 0x0C, Be64(5)},
      {kC + 2, 0x0C, Be64(7)},
      {kC + 2046, 0x0C, Be64(7)},
      {kC + 2045, 0x0C, Be64(6)}},
     0,
     kLdmDiskDynamic,
     kLdmDbValid,
     [](const auto& set, const BuiltDisk& d) {
         // The highest sequence wins, and of two equal ones the earlier copy: copies 1 and 2 both
         // hold 7, so 1 is chosen.
         return Join(
             {kDynamic, Identity(set, d), Tocs(d, kAllOk, {5, 7, 7, 6}, 1), {"Database is valid"}});
     }},
    {"a damaged second TOC",
     {{kC + 2, 0, kZeros8}, {kC + 2046, 0x0C, Be64(4)}},
     0,
     kLdmDiskDynamic,
     kLdmDbValid,
     [](const auto& set, const BuiltDisk& d) {
         // Copy 1 is lost and copy 2 carries 4 against the 1 of copies 0 and 3, so 2 is chosen.
         // The 0 is a filler for the lost copy.
         return Join({kDynamic,
                      Identity(set, d),
                      Tocs(d, {"ok", "bad", "ok", "ok"}, {1, 0, 4, 1}, 2),
                      {"Database is valid"}});
     }},
    {"four damaged TOCs",
     {{kC + 1, 0, kZeros8}, {kC + 2, 0, kZeros8}, {kC + 2045, 0, kZeros8}, {kC + 2046, 0, kZeros8}},
     kDatabaseCorrupt,
     kLdmDiskCorrupted,
     kLdmDbValidating,
     [](const auto& set, const BuiltDisk& d) {
         return Join({kDynamic, Identity(set, d), Tocs(d, {"bad", "bad", "bad", "bad"}, {}, -1)});
     }},
    {"a second TOC entry that is not the log",
     {{kC + 1, 0x46, {'x'}},
      {kC + 2, 0x46, {'x'}},
      {kC + 2045, 0x46, {'x'}},
      {kC + 2046, 0x46, {'x'}}},
     kDatabaseCorrupt,
     kLdmDiskCorrupted,
     kLdmDbValidating,
     [](const auto& set, const BuiltDisk& d) {
         // All four copies are patched, so the result does not hang on which is chosen. Their
         // signatures still match, so they load, and the fault shows only when the chosen one is
         // examined.
         return Join({kDynamic,
                      Identity(set, d),
                      Tocs(d, kAllOk, kOnes, 0),
                      {"Error in primary TOC Block"}});
     }},
    {"a VMDB without its magic",
     {{kC + 17, 0, {0, 0, 0, 0}}},
     kDatabaseCorrupt,
     kLdmDiskCorrupted,
     kLdmDbValidating,
     [](const auto& set, const BuiltDisk& d) {
         return Join(
             {kDynamic, Identity(set, d), Tocs(d, kAllOk, kOnes, 0), {"VMDB Signature failed"}});
     }},
    {"a VMDB of version 4.9",
     {{kC + 17, 0x14, {0, 9}}},
     kVersionMismatch,
     kLdmDiskIncompatible,
     kLdmDbValidating,
     [](const auto& set, const BuiltDisk& d) {
         // Unlike a missing magic or a bad slot count, a wrong version makes the disk incompatible
         // rather than corrupted.
         return Join({kDynamic,
                      Identity(set, d),
                      Tocs(d, kAllOk, kOnes, 0),
                      {"VMDB database version mismatch"}});
     }},
    {"an inconsistent VMDB",
     {{kC + 17, 0x10, {0, 2}}},
     0,
     kLdmDiskDynamic,
     kLdmDbInconsistent,
     [](const auto& set, const BuiltDisk& d) {
         // Inconsistency is a finding, not a failure: the code is 0, the disk stays dynamic, and
         // dbState carries the difference.
         return Join(
             {kDynamic, Identity(set, d), Tocs(d, kAllOk, kOnes, 0), {"VMDB is inconsistent"}});
     }},
    // Values that leave the disk or the private region.
    {"a private region off the disk",
     {{6, 0x12B, Be64(kDiskSectors)}},
     kDatabaseCorrupt,
     kLdmDiskCorrupted,
     kLdmDbNotChecked,
     [](const auto&, const BuiltDisk&) {
         // 32768 is one past the last sector. The fault is found inside ReadPrivHead, so its
         // success line does not appear.
         return Join({kDynamic, {"ReadPrivHead: private region off the disk"}});
     }},
    {"a public region over the private one",
     {{kC + 2047, 0x123, Be64(kC)}},
     kDatabaseCorrupt,
     kLdmDiskCorrupted,
     kLdmDbNotChecked,
     [](const auto&, const BuiltDisk&) {
         // Here the PRIVHEAD itself is accepted, hence the success line; the regions are checked
         // after it and before the identity lines are traced.
         return Join({kDynamic, {"ReadPrivHead: success", "PRIVHEAD regions do not fit the disk"}});
     }},
    {"a config area outside the private region",
     {{kC + 1, 0x2E, Be64(2040)},
      {kC + 2, 0x2E, Be64(2040)},
      {kC + 2045, 0x2E, Be64(2040)},
      {kC + 2046, 0x2E, Be64(2040)}},
     kDatabaseCorrupt,
     kLdmDiskCorrupted,
     kLdmDbValidating,
     [](const auto& set, const BuiltDisk& d) {
         // The start 2040 still falls within the region's 2048 sectors, but only 8 remain from
         // there, too few for the area.
         return Join({kDynamic,
                      Identity(set, d),
                      Tocs(d, kAllOk, kOnes, 0),
                      {"Error in primary TOC Block"}});
     }},
    {"a highest slot past the config area",
     {{kC + 17, 0x04, {0, 0, 0x17, 0x24}}},
     kDatabaseCorrupt,
     kLdmDiskCorrupted,
     kLdmDbValidating,
     [](const auto& set, const BuiltDisk& d) {
         return Join({kDynamic,
                      Identity(set, d),
                      Tocs(d, kAllOk, kOnes, 0),
                      {"VMDB slots run past the config area"}});
     }},
    // Sectors that cannot be read.
    {"an unreadable sector 0",
     {},
     DM::Testing::FailingDisk::kInjectedCode,
     kLdmDiskUnknown,
     kLdmDbNotChecked,
     [](const auto&, const BuiltDisk&) { return Lines{}; },
     0},
    {"an unreadable sector 6",
     {},
     kPrivHeadIo,
     kLdmDiskDynamic,
     kLdmDbNotChecked,
     [](const auto&, const BuiltDisk&) {
         return Join({kDynamic, {"ReadPrivHead: Load PRIVHEAD at sector 6 error"}});
     },
     6},
    {"an unreadable end-of-database copy",
     {},
     kPrivHeadIo,
     kLdmDiskDynamic,
     kLdmDbNotChecked,
     [](const auto&, const BuiltDisk&) {
         return Join({kDynamic, {"ReadPrivHead: Load PRIVHEAD at end of DB error"}});
     },
     kC + 2047},
    {"an unreadable first TOC",
     {},
     0,
     kLdmDiskDynamic,
     kLdmDbValid,
     [](const auto& set, const BuiltDisk& d) {
         // One unreadable copy is no failure: copy 0 is passed over, and the first of the three
         // equal ones left, copy 1, is chosen.
         return Join({kDynamic,
                      Identity(set, d),
                      Tocs(d, {"io", "ok", "ok", "ok"}, kOnes, 1),
                      {"Database is valid"}});
     },
     kC + 1},
    {"an unreadable VMDB",
     {},
     kDatabaseCorrupt,
     kLdmDiskCorrupted,
     kLdmDbValidating,
     [](const auto& set, const BuiltDisk& d) {
         // A failed read here is reported as a corrupt database; the injected device code does not
         // come through as it does for sector 0.
         return Join({kDynamic, Identity(set, d), Tocs(d, kAllOk, kOnes, 0), {"Error read VMDB"}});
     },
     kC + 17},
};

// A model disk with the same identifier over a device that fails some reads.
class FailingModelDisk : public Fdisk::Disk {
public:
    FailingModelDisk(Fdisk::Disk& inner, uint64_t sector) : device_(inner.GetSimpleDisk()) {
        SetId(inner.GetId());
        // The geometry is copied because LdmDisk asks this device for its sector size and last
        // sector; the failure then covers a single sector.
        device_.SetSectorSize(inner.GetSimpleDisk()->GetSectorSize());
        device_.SetLastSector(inner.GetSimpleDisk()->GetLastSector());
        device_.Fail(SimpleDisk::kRead, sector, 1);
    }
    void Accept(DiskVisitor&) override {}
    SimpleDisk* GetSimpleDisk() override { return &device_; }
    Error Lock() override { return {}; }
    Error Unlock() override { return {}; }

private:
    DM::Testing::FailingDisk device_;
};

class LdmFailures : public Mbr::Testing::MbrModelTest,
                    public ::testing::WithParamInterface<FailureCase> {
public:
    void SetUp() override {
        MbrModelTest::SetUp();
        CORVALEN_REQUIRE_TOOL("sfdisk");
        CORVALEN_REQUIRE_TOOL("dd");
    }
};

TEST_P(LdmFailures, GiveTheirResultAndTraceLines) {
    const FailureCase& c = GetParam();
    // The sound image, then a copy of it patched with dd.
    const std::string base = dir.MakeImage("base.img", kDiskSectors * 512);
    Testing::DynamicDiskSet set;
    set.AddMbrDisk(base, kDiskSectors);
    set.Write();
    const uint32_t id = AddImageDisk("disk.img", kDiskSectors);
    (void)TestSupport::ShellChecked("cp '" + base + "' '" + images.at(id) + "'");
    // With bs=1 dd's seek counts bytes: sector 6, offset 0x12B gives 6 * 512 + 299 = 3371. Without
    // conv=notrunc dd would cut the image off after the patch.
    for (const Patch& p : c.patches) {
        const std::string bytes = dir.File("patch.bin");
        dir.WriteFile("patch.bin", std::string(p.bytes.begin(), p.bytes.end()));
        (void)TestSupport::ShellChecked(
            "dd if='" + bytes + "' of='" + images.at(id) +
            "' bs=1 conv=notrunc status=none seek=" + std::to_string(p.sector * 512 + p.offset));
    }
    Refresh();
    LdmContext context;
    context.headLayer = Manager().GetHeadLayer();
    std::unique_ptr<FailingModelDisk> failing;
    Fdisk::Disk* model = &Disk(id);
    // Asks whether a sector was given, not whether it is nonzero: sector 0 is one of the cases.
    if (c.unreadable) {
        failing = std::make_unique<FailingModelDisk>(*model, *c.unreadable);
        model = failing.get();
    }
    LdmDisk& disk = context.AddDisk(std::make_unique<LdmDisk>(context, model));

    // Capture starts only after the setup, because the lines are compared exactly and a stray one
    // would fail the test.
    Fdisk::Testing::TraceLog log(kLdmLogLevel);
    LogOn();
    Error result = disk.Classify();
    // Validation runs only for a disk classified as dynamic without an error; the cases that stop
    // earlier expect kLdmDbNotChecked.
    if (result.IsEmpty() && disk.type == kLdmDiskDynamic)
        result = disk.ValidateDatabase();
    LogOff();
    EXPECT_EQ(result.GetCode(), c.code);
    EXPECT_EQ(disk.type, c.type);
    EXPECT_EQ(disk.dbState, c.dbState);
    Lines got;
    for (const std::u16string& line : log.Texts(kLdmLogCategory))
        got.emplace_back(line.begin(), line.end());
    EXPECT_EQ(got, c.lines(set, set.disks[0]));
}

// The case names contain spaces and punctuation, which gtest does not accept in a test name, so
// they pass through CaseName.
INSTANTIATE_TEST_SUITE_P(Damage, LdmFailures, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return Ldm::Testing::CaseName(info.param.name); });

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Ldm
