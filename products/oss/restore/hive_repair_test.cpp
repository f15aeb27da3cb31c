// The SYSTEM hive repair on hives that hivexregedit --merge makes: a partition copied from a disk
// of signature 11111111 at sector 63 to a disk of signature 22222222 at sector 2048 (or, on disks
// of 4096-byte sectors, at the sectors that give the same byte offsets). The volume keys, class
// instances and "MountedDevices" entries are read back with hivexregedit --export.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "products/oss/registry/raw_reg_key.h"
#include "products/oss/restore/hive_repair.h"
#include "products/oss/testing/fake_workspace.h"
#include "products/oss/testing/hive_export.h"
#include "products/oss/testing/hive_fixture.h"
#include "products/oss/testing/reg_text.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using oss_testing::computer_record;
using oss_testing::disk_record;
using oss_testing::part_record;

// The numbers in a volume name are hexadecimal bytes: sector 63 * 512 = 0x7E00 and 1000 sectors *
// 512 = 0x7D000. They must agree with old_computer(), because the repair looks the partition up by
// signature and offset and skips a key whose length differs.
constexpr const char* kOldVolume = "1&30a96598&0&Signature11111111Offset7E00Length7D000";
// The old partition at sector 8 of a disk of 4096-byte sectors, 125 sectors long.
constexpr const char* kOldVolume4K = "1&30a96598&0&Signature11111111Offset8000Length7D000";
// One name serves both sector sizes of the copy's disk: 2048 * 512 and 256 * 4096 are both
// 0x100000, and 1000 * 512 and 125 * 4096 are both 0x7D000.
constexpr const char* kNewVolume = "1&30a96598&0&Signature22222222Offset100000Length7D000";

// The .reg text of the hive before the repair. The three control sets get the same keys, so a
// difference between them afterwards shows which one was edited. current is pasted in unquoted,
// which lets a case give Select\Current another type than dword.
std::string Reg(const std::string& current, bool withGuidEntry, bool old4K = false) {
    const char* oldVolume = old4K ? kOldVolume4K : kOldVolume;
    oss_testing::reg_keys reg;
    reg.key("\\Select", "\"Current\"=" + current + "\n");
    for (const char* set : {"ControlSet001", "ControlSet002", "ControlSet003"}) {
        reg.key(std::string("\\") + set + "\\Enum\\STORAGE\\Volume\\" + oldVolume,
                "\"Driver\"=\"{71A27CDD-812A-11D0-BEC7-08002BE2092F}\\\\0000\"\n");
        reg.key(std::string("\\") + set +
                    "\\Control\\Class\\{71A27CDD-812A-11D0-BEC7-08002BE2092F}\\0000",
                "\"Class\"=\"Volume\"\n");
    }
    // Twelve bytes, little-endian: four of signature, then eight of byte offset. 00,7e is 0x7E00
    // (sector 63 of 512 bytes) and 00,80 is 0x8000 (sector 8 of 4096 bytes).
    std::string mounted = std::string("\"\\\\DosDevices\\\\C:\"=hex:11,11,11,11,") +
                          (old4K ? "00,80" : "00,7e") + ",00,00,00,00,00,00\n";
    // This value is 28 bytes long, so it is not one of the 12-byte signature and offset entries
    // that the repair rewrites.
    if (withGuidEntry)
        mounted +=
            "\"\\\\??\\\\Volume{01234567-89ab-cdef-0123-456789abcdef}\"=hex:"
            "5c,00,3f,00,3f,00,5c,00,53,00,43,00,53,00,49,00,23,00,44,00,69,00,73,00,6b,"
            "00,26,00\n";
    reg.key("\\MountedDevices", mounted);
    return reg.text();
}

// One run of the repair and what it must do. The dry run is expected to answer true when editedSet
// is given or mountedChanged is set.
struct Case {
    const char* name;
    std::string current;  // the .reg text of Select\Current
    int kind;
    const char* editedSet;  // null: no volume key is made
    bool mountedChanged;
    uint32_t oldSector = 512;  // the sector sizes of the source's and the copy's disks
    uint32_t newSector = 512;
};

// The computers of a copy: the source disk (signature 11111111) with its partition at the same
// byte offset and length in its own sectors, and the live computer with that disk and the copy's
// disk (22222222) holding the copied partition at byte offset 1 MiB.
struct copied_partition {
    copied_partition(uint32_t oldSector, uint32_t newSector, int kind)
        : oldComputer(old_computer(oldSector)),
          live(live_computer(oldComputer, newSector)),
          liveInfo(live),
          oldInfo(oldComputer),
          disk(live.disks[1], live),
          system(live.disks[1].parts[0]),
          target{liveInfo, oldInfo, system, disk, oss::mapping_mode::copy, kind} {}

    // Sector 63 of 512 bytes is byte 32256, no multiple of 4096, so the disk of 4096-byte sectors
    // has its partition at sector 8 instead. The length is the same in bytes: 125 * 4096 = 1000 *
    // 512 = 512000.
    static computer_record old_computer(uint32_t sector) {
        computer_record old;
        disk_record oldDisk{
            0x80,
            0x11111111,
            {sector == 4096 ? part_record{8, 125, 1, 0, 0} : part_record{63, 1000, 1, 0, 0}}};
        oldDisk.sectorSize = sector;
        oldDisk.parts[0].id = 5;
        old.disks.push_back(oldDisk);
        return old;
    }
    // The source disk stays in the live computer beside the copy, as after a real copy. For
    // 4096-byte sectors per is 8, so the copy starts at 2048 / 8 = 256 and is 1000 / 8 = 125
    // sectors long.
    static computer_record live_computer(const computer_record& old, uint32_t sector) {
        computer_record live;
        live.disks.push_back(old.disks[0]);
        const uint64_t per = sector / 512;
        disk_record copy{0x81, 0x22222222, {part_record{2048 / per, 1000 / per, 1, 0, 0}}};
        copy.sectorSize = sector;
        copy.parts[0].id = 7;
        // Names the source partition by the id that old_computer() gave it; the two numbers must
        // be changed together.
        copy.parts[0].sourceId = 5;
        live.disks.push_back(copy);
        return live;
    }

    // The order of these members matters, since they are initialized in it: live is built from
    // oldComputer, the fakes from the two records, and target last. target holds references to its
    // sibling members, so a copy of this struct would still refer to the members of the first one.
    computer_record oldComputer;
    computer_record live;
    oss_testing::fake_computer liveInfo;
    oss_testing::fake_computer oldInfo;
    oss_testing::fake_disk disk;
    oss_testing::fake_partition system;
    const oss::hive_repair_target target;
};

TEST(HiveRepair, CopiedSystemPartitionAsAHiveOracleReadsIt) {
    OSS_REQUIRE_HIVE_TOOLS();
    // A kind other than 22 takes the path through the volume keys. With Current as a string or 0,
    // repair_hive returns before it reaches any entry, so MountedDevices must stay unchanged too.
    const Case cases[] = {
        {"XP, Current 1", "dword:00000001", 19, "ControlSet001", true},
        {"XP, Current 3 edits its own set", "dword:00000003", 19, "ControlSet003", true},
        {"Current as a string stops", "\"1\"", 19, nullptr, false},
        {"Current 0 names no set", "dword:00000000", 19, nullptr, false},
        {"Vista: MountedDevices only", "dword:00000001", 22, nullptr, true},
        {"XP, copy on 4096-byte sectors", "dword:00000001", 19, "ControlSet001", true, 512, 4096},
        {"XP, both on 4096-byte sectors", "dword:00000001", 19, "ControlSet001", true, 4096, 4096},
        {"Vista, source on 4096-byte sectors", "dword:00000001", 22, nullptr, true, 4096, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        oss_testing::hive_folder folder;
        const std::string hive = folder.copy("minimal.hive");
        const bool old4K = c.oldSector == 4096;
        folder.write("in.reg", Reg(c.current, true, old4K));
        TestSupport::ShellChecked("hivexregedit --merge '" + hive + "' '" + folder.path("in.reg") +
                                  "'");
        // Taken after the merge, so it holds the test's own keys and serves as the baseline for
        // the dry run and for the GUID entry.
        const auto before = oss_testing::hivex_export(hive);

        copied_partition copy(c.oldSector, c.newSector, c.kind);
        const oss::hive_repair_target& t = copy.target;
        bool changes = false;
        {
            // The block releases the root key before the export below reads the repaired file.
            auto root = oss::OpenHiveRootKey(&folder.dir(), u"minimal.hive", false);
            ASSERT_NE(root, nullptr);
            // The dry run goes first, while there is still something to change; its answer is the
            // one checked below.
            changes = oss::repair_hive(*root, t, false);
            EXPECT_EQ(oss_testing::hivex_export(hive), before) << "a dry run writes nothing";
            (void)oss::repair_hive(*root, t, true);
        }
        EXPECT_EQ(changes, c.editedSet != nullptr || c.mountedChanged);
        const auto after = oss_testing::hivex_export(hive);
        for (const char* set : {"ControlSet001", "ControlSet002", "ControlSet003"}) {
            const std::string volumes = std::string("\\") + set + "\\Enum\\STORAGE\\Volume\\";
            const bool edited = c.editedSet != nullptr && std::string(c.editedSet) == set;
            // In the sets not edited the new key must be absent, which also covers Vista and the
            // two cases that stop early.
            EXPECT_EQ(after.count(volumes + kNewVolume), edited ? 1u : 0u) << set;
            EXPECT_EQ(after.count(volumes + (old4K ? kOldVolume4K : kOldVolume)), 1u)
                << "the old key stays";
            if (!edited)
                continue;
            // The renamed key and the source disk's own partition (2b) each got an instance.
            const std::string classes =
                std::string("\\") + set +
                "\\Control\\Class\\{71A27CDD-812A-11D0-BEC7-08002BE2092F}\\";
            // Only instance 0000 existed, so the largest number found is 0 and the renamed key
            // gets 0 + 1, written as four digits.
            EXPECT_EQ(after.count(classes + "0001"), 1u);
            const auto& driver = after.at(volumes + kNewVolume).at("Driver");
            // Ten bytes are the five UTF-16 units of "\0001", without a terminator.
            EXPECT_NE(driver.find(oss_testing::hex_bytes(u"\\0001", 10)), std::string::npos)
                << driver;
        }
        const auto& mounted = after.at("\\MountedDevices");
        // Signature 22222222, then offset 0x100000 with its lowest byte first. Where
        // mountedChanged is false this pattern must not be found.
        const char moved[] = {0x22, 0x22, 0x22, 0x22, 0x00, 0x00, 0x10, 0, 0, 0, 0, 0};
        EXPECT_EQ(mounted.at("\\DosDevices\\C:").find(oss_testing::hex_bytes(moved, 12)) !=
                      std::string::npos,
                  c.mountedChanged)
            << mounted.at("\\DosDevices\\C:");
        // The drive letter step cannot touch this entry either, as it goes through the names
        // \DosDevices\C: to \DosDevices\Z: only.
        EXPECT_EQ(
            mounted.at("\\??\\Volume{01234567-89ab-cdef-0123-456789abcdef}"),
            before.at("\\MountedDevices").at("\\??\\Volume{01234567-89ab-cdef-0123-456789abcdef}"))
            << "a GUID entry stays";
    }
}

// A hive shaped as real SYSTEM hives are: the volume keys and class instances listed by "ri"
// lists (of "li" and "lh" leaf lists), many of them. The repair makes its keys there as in a
// small hive.
TEST(HiveRepair, KeysListedByRiListsTakeTheNewVolumeKey) {
    OSS_REQUIRE_HIVE_TOOLS();
    oss_testing::hive_folder folder;
    const std::string hive = folder.copy("minimal.hive");
    oss_testing::reg_keys extra;
    // Signatures 33330000 to 33330027 belong to no disk of the old computer, so the repair leaves
    // these keys alone. By name the new key, with 22222222, falls between the old key and these,
    // not at the end of the list.
    for (int i = 0; i < 40; ++i) {
        char name[96];
        std::snprintf(name, sizeof name, "1&30a96598&0&Signature%08XOffset7E00Length7D000",
                      0x33330000 + i);
        extra.key(std::string("\\ControlSet001\\Enum\\STORAGE\\Volume\\") + name,
                  "\"Driver\"=\"x\"\n");
    }
    // With 0000 from Reg() the instances run from 0000 to 0005, so the next one made must be 0006.
    for (int i = 1; i < 6; ++i)
        extra.key("\\ControlSet001\\Control\\Class\\{71A27CDD-812A-11D0-BEC7-08002BE2092F}\\000" +
                      std::to_string(i),
                  "\"Class\"=\"Volume\"\n");
    folder.write("in.reg", Reg("dword:00000001", false));
    folder.write("extra.reg", extra.text());
    TestSupport::ShellChecked("hivexregedit --merge '" + hive + "' '" + folder.path("in.reg") +
                              "'");
    TestSupport::ShellChecked("hivexregedit --merge '" + hive + "' '" + folder.path("extra.reg") +
                              "'");
    TestSupport::ShellChecked(
        std::string("python3 " OSS_HIVE_SCRIPTS "/make-index.py '") + hive +
        "' 'ControlSet001\\Enum\\STORAGE\\Volume=ri-li/8' "
        "'ControlSet001\\Control\\Class\\{71A27CDD-812A-11D0-BEC7-08002BE2092F}=ri-lh/2'");
    // Exported after the lists were rebuilt, so the comparison below shows what the repair did and
    // not what the script did.
    const auto before = oss_testing::hivex_export(hive);

    copied_partition copy(512, 512, 19);
    const oss::hive_repair_target& t = copy.target;
    {
        auto root = oss::OpenHiveRootKey(&folder.dir(), u"minimal.hive", false);
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(oss::repair_hive(*root, t, true));
    }
    // hivexml reads the whole hive independently of the code under test; only its success matters,
    // so the output is dropped.
    TestSupport::ShellChecked("hivexml '" + hive + "' > /dev/null");
    const auto after = oss_testing::hivex_export(hive);
    const std::string volumes = "\\ControlSet001\\Enum\\STORAGE\\Volume\\";
    const std::string classes =
        "\\ControlSet001\\Control\\Class\\{71A27CDD-812A-11D0-BEC7-08002BE2092F}\\";
    // An assertion, because the at() calls below would throw if the key were missing.
    ASSERT_EQ(after.count(volumes + kNewVolume), 1u) << "the renamed volume key is made";
    EXPECT_EQ(after.count(classes + "0006"), 1u) << "with a class instance of its own";
    EXPECT_NE(
        after.at(volumes + kNewVolume).at("Driver").find(oss_testing::hex_bytes(u"\\0006", 10)),
        std::string::npos);
    // Compares key names only, since values such as the C: entry are meant to change. A key
    // dropped from a list when the new one was inserted would show here.
    for (const auto& [key, values] : before)
        EXPECT_EQ(after.count(key), 1u) << key << " stays";
    auto root = oss::OpenHiveRootKey(&folder.dir(), u"minimal.hive", true);
    ASSERT_NE(root, nullptr) << "the repaired hive opens again";
}

}  // namespace CORVALEN_UNIT
}  // namespace
