// The local computer built from the older layer's disks, through the real partition-scheme
// drivers: the old disks' properties, the progress and volume lines of the bridge's log, the
// volumes' sector devices over sfdisk and sgdisk images, the old-disk list, the ids of
// driver-built disks, and the geometry of dynamic volumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/util/guid.h"
#include "fdisk/ver2/advanced_locus.h"
#include "fdisk/ver2/disk_keys.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/local_computer.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/old_fdisk/old_disk.h"
#include "fdisk/ver2/old_fdisk/old_disk_list.h"
#include "fdisk/ver2/old_fdisk/old_keys.h"
#include "fdisk/ver2/old_fdisk/old_log.h"
#include "fdisk/ver2/old_fdisk/old_volume.h"
#include "fdisk/ver2/portion.h"
#include "fdisk/ver2/ps_manager.h"
#include "fdisk/ver2/scheme_driver_makers.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/open_image.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "fdisk/ver2/testing/test_older_disk.h"
#include "fdisk/ver2/testing/thrown_code.h"
#include "fdisk/ver2/testing/trace_log.h"
#include "tests/support/shell.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using Testing::TestOlderDisk;

// An older disk that says where it sits on its controller.
class AddressedOlderDisk : public TestOlderDisk {
public:
    AddressedOlderDisk(uint32_t serialId, std::unique_ptr<SimpleDisk> device)
        : TestOlderDisk(serialId, std::move(device)) {}
    uint32_t interface_type() const override { return 3; }
    uint32_t interface_host() const override { return 1; }
    uint32_t interface_bus() const override { return 2; }
    uint32_t interface_target() const override { return 5; }
    uint32_t disk_number() const override { return 11; }
    // Serial id 7 is the block device 8:16; the others do not know their numbers.
    bool device_numbers(uint32_t& major, uint32_t& minor) const override {
        if (serial_id() != 7)
            return false;
        major = 8, minor = 16;
        return true;
    }
};

std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

class BridgeTest : public Testing::ModelTest {
protected:
    void InstallDrivers() override { InstallSchemeDrivers(); }

    // An older disk over a new image of the size, labelled by the shell command (with IMG for
    // the path).
    TestOlderDisk* Older(const std::string& name, uint64_t bytes, uint32_t serialId,
                         const std::string& label = "") {
        const std::string path = dir.MakeImage(name, bytes);
        if (!label.empty()) {
            std::string command = label;
            for (size_t at; (at = command.find("IMG")) != std::string::npos;)
                command.replace(at, 3, path);
            EXPECT_EQ(TestSupport::Shell(Testing::ToolCommand(command) + " >/dev/null 2>&1"), 0)
                << command;
        }
        Error error;
        auto device = Testing::OpenImage(path, error);
        EXPECT_TRUE(error.IsEmpty());
        olderDisks.push_back(std::make_unique<AddressedOlderDisk>(serialId, std::move(device)));
        paths[serialId] = path;
        return olderDisks.back().get();
    }
    void Refresh(const std::vector<Old::OlderDisk*>& disks) {
        Old::ClearOldDisks(TheComputer());
        for (Old::OlderDisk* disk : disks)
            Old::AddOldDisk(TheComputer(), disk);
        TheComputer().Refresh();
    }
    std::vector<std::string> Lines(const Testing::TraceLog& log) {
        std::vector<std::string> lines;
        for (const auto& line : log.lines) {
            if (line.category == Old::kLogCategory) {
                EXPECT_EQ(line.level, Old::kLogLevel);
                EXPECT_EQ(line.code, 0u);
                lines.push_back(Narrow(line.text));
            }
        }
        return lines;
    }
    // The volume standing for the portion whose location starts at the sector.
    Volume* VolumeAt(uint64_t start) {
        for (const auto& [id, volume] : TheComputer().GetVolumes()) {
            PSPortion& portion = GetPortion(
                stageId, computerId, static_cast<uint32_t>(volume->GetVars().Get(Keys::PortionID)));
            if (auto* mbr = dynamic_cast<MbrLocation*>(&portion.GetLocation());
                mbr != nullptr && mbr->GetStart() == start)
                return volume.get();
            if (auto* gpt = dynamic_cast<GptLocation*>(&portion.GetLocation());
                gpt != nullptr && gpt->GetStart() == start)
                return volume.get();
        }
        return nullptr;
    }

    std::vector<std::unique_ptr<TestOlderDisk>> olderDisks;
    std::map<uint32_t, std::string> paths;
};

// The same over the scripted drivers of the model's tests.
class ScriptedBridgeTest : public BridgeTest {
protected:
    void InstallDrivers() override { Testing::ModelTest::InstallDrivers(); }
};

TEST_F(BridgeTest, LogLinesAreCutAt1023Characters) {
    Testing::TraceLog log(1);
    Old::Log("%s", std::string(3000, 'x').c_str());
    Old::Log("Add easy_volume %d", 221);
    const std::vector<std::string> lines = Lines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(1023, 'x'));
    EXPECT_EQ(lines[1], "Add easy_volume 221");
}

TEST_F(BridgeTest, OldDiskListNeedsAList) {
    TestOlderDisk* disk = Older("a.img", 1 << 20, 4);
    EXPECT_EQ(Testing::ThrownCode([&] { Old::AddOldDisk(TheComputer(), disk); }),
              Codes::kVarRequired);
    try {
        Old::AddOldDisk(TheComputer(), disk);
    } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetMessage(), u"OldDiskList");
    }
    Old::ClearOldDisks(TheComputer());
    Old::AddOldDisk(TheComputer(), disk);
    Old::AddOldDisk(TheComputer(), disk);
    EXPECT_EQ(TheComputer().GetVars().Get(Keys::OldDiskList),
              (std::vector<Old::OlderDisk*>{disk, disk}));
    Old::ClearOldDisks(TheComputer());
    EXPECT_TRUE(TheComputer().GetVars().Get(Keys::OldDiskList).empty());
}

// An MBR disk with a primary and a logical partition and a blank disk: the old disks' properties,
// the log in order with the sfdisk values, and volume devices with the partitions' sizes and the
// disks' geometry that read what dd reads.
TEST_F(BridgeTest, MbrAndRawDisksBecomeVolumesWithTheirLogLines) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    TestOlderDisk* mbr =
        Older("mbr.img", 64 << 20, 7,
              "printf '2048,8192,83\\n10240,,5\\n12288,4096,0c\\n' | sfdisk -q IMG");
    TestOlderDisk* blank = Older("blank.img", 8 << 20, 9);
    Testing::TraceLog log(1);
    Refresh({mbr, blank});

    Fdisk::Disk& disk = GetDisk(stageId, computerId, 7);
    EXPECT_EQ(disk.GetVars().Get(Keys::SectorSize), 512u);
    EXPECT_EQ(disk.GetVars().Get(Keys::AdvancedLocusKey),
              AdvancedLocus(mbr->GetSectorsPerTrack(), mbr->GetMaxHead(), mbr->GetLastSector()));
    EXPECT_EQ(disk.GetVars().Get(Keys::HDInterfaceHost), 1u);
    EXPECT_EQ(disk.GetVars().Get(Keys::HDInterfaceBus), 2u);
    EXPECT_EQ(disk.GetVars().Get(Keys::HDInterfaceTarget), 5u);
    EXPECT_EQ(disk.GetVars().Get(Keys::HDInterfaceTypeKey), HDInterfaceType(3));
    EXPECT_EQ(disk.GetVars().Get(Keys::DiskNumber), 11u);
    // The device numbers, as the disk property type declares them; a disk that does not know
    // them has none.
    EXPECT_EQ(disk.GetVars().Get(Keys::Major), 8);
    EXPECT_EQ(disk.GetVars().Get(Keys::Minor), 16);
    EXPECT_FALSE(GetDisk(stageId, computerId, 9).GetVars().Has(Keys::Major));
    EXPECT_FALSE(GetDisk(stageId, computerId, 9).GetVars().Has(Keys::Minor));

    const std::vector<std::string> lines = Lines(log);
    const std::vector<std::string> head(lines.begin(),
                                        lines.begin() + std::min<size_t>(5, lines.size()));
    EXPECT_EQ(head, (std::vector<std::string>{
                        "Retreiving Fdisk ver1 disk set to Fdisk ver2 disk set...",
                        "Fdisk2: Use Disk 7 host= 1 bus = 2 target = 5",
                        "Fdisk2: Use Disk 9 host= 1 bus = 2 target = 5",
                        "Refreshing Drivers...",
                        "Generating Volumes...",
                    }));
    std::multiset<std::string> volumes(lines.begin() + 5, lines.end());
    EXPECT_EQ(volumes, (std::multiset<std::string>{
                           "Gen MbrVol[7, 2048, 8192, 0x83]",
                           "Gen MbrVol[7, 12288, 4096, 0x0C]",
                           "Generate Raw Volume disk = 9 [16384]",
                       }));
    EXPECT_EQ(TheComputer().GetVolumes().size(), 3u);

    Volume* logical = VolumeAt(12288);
    ASSERT_NE(logical, nullptr);
    SimpleDisk* device = logical->GetSimpleDisk();
    EXPECT_EQ(device->GetSectorSize(), 512u);
    EXPECT_EQ(device->GetLastSector(), 4095u);
    EXPECT_EQ(device->GetGeometry(), disk.GetVars().Get(Keys::AdvancedLocusKey).GetGeometry());
    // Sector 5 of the logical partition is sector 12293 of the disk.
    const std::string stamp = "printf 'logical sector five' | dd of=" + paths[7] +
                              " bs=512 seek=12293 conv=notrunc status=none";
    ASSERT_EQ(TestSupport::Shell(stamp), 0);
    std::vector<char> sector(512);
    ASSERT_TRUE(device->IoOp(SimpleDisk::kRead, 5, sector.data(), 1).IsEmpty());
    EXPECT_EQ(std::string(sector.data(), 19), "logical sector five");
    EXPECT_EQ(logical->GetFileSystem(), nullptr);
}

// GPT partitions log their type GUID (two basic-data partitions the same text), not their own.
TEST_F(BridgeTest, GptVolumesLogTheirTypeGuid) {
    CORVALEN_REQUIRE_TOOL("sgdisk");
    TestOlderDisk* gpt = Older("gpt.img", 32 << 20, 3,
                               "sgdisk -n 1:2048:+4M -t 1:ef00 -n 2:0:+2M -t 2:0700 "
                               "-n 3:0:+2M -t 3:0700 IMG");
    Testing::TraceLog log(1);
    Refresh({gpt});
    std::multiset<std::string> volumes;
    for (const std::string& line : Lines(log)) {
        if (line.rfind("Gen ", 0) == 0)
            volumes.insert(line);
    }
    EXPECT_EQ(volumes, (std::multiset<std::string>{
                           "Gen GptVol[3, 2048, 8192, C12A7328-F81F-11D2-BA4B-00A0C93EC93B]",
                           "Gen GptVol[3, 10240, 4096, EBD0A0A2-B9E5-4433-87C0-68B6B72699C7]",
                           "Gen GptVol[3, 14336, 4096, EBD0A0A2-B9E5-4433-87C0-68B6B72699C7]",
                       }));
    Volume* second = VolumeAt(10240);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetSimpleDisk()->GetLastSector(), 4095u);
}

// The disks drivers build take ids from the model's counter, the old disks their serial ids. A
// first refresh shows which counter value the driver's disk takes; in a second one the old disk's
// serial id is that value, and the driver's disk takes another id instead of colliding with it.
TEST_F(ScriptedBridgeTest, DriverBuiltDisksNeverTakeAnOldDisksId) {
    script.ldmBuildsDisk = true;  // a dynamic-disk driver that finds a volume keeps its disk
    auto refresh = [&](uint32_t serial) {
        olderDisks.push_back(
            std::make_unique<TestOlderDisk>(serial, std::make_unique<Testing::MemoryDisk>(64)));
        script.ldmVolumeDisks = {serial};
        Refresh({olderDisks.back().get()});
        std::vector<uint32_t> built;
        for (const auto& [id, disk] : TheComputer().GetDisks()) {
            if (dynamic_cast<Old::Disk*>(disk) == nullptr)
                built.push_back(id);
        }
        return built;
    };
    const uint32_t firstStart = IdObject::NewId();
    const std::vector<uint32_t> first = refresh(0x70000000);
    ASSERT_EQ(first.size(), 1u);
    const uint32_t offset = first[0] - firstStart;

    const uint32_t serial = IdObject::NewId() + offset;
    const std::vector<uint32_t> second = refresh(serial);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], serial);
    auto* kept = dynamic_cast<Old::Disk*>(&GetDisk(stageId, computerId, serial));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetOlderDisk(), olderDisks.back().get());
    EXPECT_EQ(TheComputer().GetDisks().size(), 2u);
}

// Before the refresh lets the old disks go, nothing of the manager views them any more: no layer,
// no driver, no driver-built disk is left.
TEST_F(ScriptedBridgeTest, ReleasedManagerViewsNoDisk) {
    script.ldmBuildsDisk = true;
    script.ldmVolumeDisks = {5};
    Refresh({Older("a.img", 1 << 20, 5)});
    ASSERT_EQ(TheComputer().GetDisks().size(), 2u);  // the old disk and the driver's
    TheComputer().GetManager().Release();
    EXPECT_EQ(Testing::ThrownCode([&] { (void)TheComputer().GetManager().GetHeadLayer(); }),
              Codes::kLayer);
    EXPECT_TRUE(TheComputer().GetManager().GetLayers().empty());
    ASSERT_EQ(TheComputer().GetDisks().size(), 1u);
    EXPECT_EQ(TheComputer().GetDisks().begin()->first, 5u);
    // The next refresh builds everything again.
    Refresh({Older("b.img", 1 << 20, 5)});
    EXPECT_EQ(TheComputer().GetDisks().size(), 2u);
    EXPECT_EQ(TheComputer().GetVolumes().size(), 2u);
}

TEST(IdReservation, ReservedIdsArePassedOverUntilReleased) {
    const uint32_t next = IdObject::NewId() + 1;
    IdObject::ReserveId(next);
    IdObject::ReserveId(next);  // counted
    IdObject::ReserveId(next + 1);
    EXPECT_EQ(IdObject::NewId(), next + 2);
    IdObject::ReleaseId(next);
    IdObject::ReleaseId(next + 1);
    IdObject::ReleaseId(next + 7);  // never reserved: nothing happens
    const uint32_t later = IdObject::NewId() + 1;
    IdObject::ReserveId(later);
    IdObject::ReleaseId(later);
    EXPECT_EQ(IdObject::NewId(), later);
    IdObject::ReleaseId(next);
}

// A dynamic volume's device: 512-byte sectors, 255 heads, cylinders rounded up, and a log line
// with the volume GUID and each extent's disk, plex and column.
TEST_F(ScriptedBridgeTest, DynamicVolumeGeometryAndLogLine) {
    script.ldmVolumeDisks = {5, 6};
    Refresh({Older("a.img", 1 << 22, 5), Older("b.img", 1 << 22, 6)});
    uint32_t portionId = 0;
    for (const auto& [id, portion] : TheComputer().GetManager().GetHeadLayer()) {
        if (dynamic_cast<const LdmLocation*>(&portion.GetLocation()))
            portionId = id;
    }
    ASSERT_NE(portionId, 0u);
    auto& location =
        dynamic_cast<LdmLocation&>(GetPortion(stageId, computerId, portionId).GetLocation());
    Common::Guid guid;
    ASSERT_EQ(Common::guid_from_string("01234567-89AB-CDEF-0011-223344556677", guid), 1);
    location.SetVolumeGuid(guid);
    struct Case {
        uint64_t size;
        uint64_t maxCylinder;
    };
    for (const Case& c : {Case{16066, 1}, Case{16067, 2}, Case{16065, 1}, Case{1, 0}}) {
        location.SetSize(c.size);
        Testing::TraceLog log(1);
        Old::Volume volume(stageId, computerId, portionId);
        SimpleDisk* device = volume.GetSimpleDisk();
        EXPECT_EQ(device->GetSectorSize(), 512u);
        EXPECT_EQ(device->GetLastSector(), c.size - 1);
        EXPECT_EQ(device->GetMaxHead(), 255);
        EXPECT_EQ(device->GetSectorsPerTrack(), 63);
        EXPECT_EQ(device->GetMaxCylinder(), c.maxCylinder) << c.size;
        EXPECT_EQ(Lines(log),
                  std::vector<std::string>{
                      "Gen LdmVol[01234567-89AB-CDEF-0011-223344556677 {5,0,0} {6,0,0}]"});
    }
}

// A volume that cannot be built is logged with its error's code and skipped.
TEST_F(ScriptedBridgeTest, VolumeThatCannotBeBuiltIsLogged) {
    script.mdMembers = {{5, 0}, {4000000, 0}};
    Testing::TraceLog log(1);
    Refresh({Older("a.img", 1 << 20, 5)});
    const std::vector<std::string> lines = Lines(log);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Error 0x00101B5C on Create volume"), 1);
    EXPECT_EQ(TheComputer().GetVolumes().size(), 1u);  // the whole disk's
}

// An MD array's volume keeps the device defaults and logs nothing; its transfers are the
// portion's (here an array whose size cannot be told, whose disk refuses them).
TEST_F(ScriptedBridgeTest, ArrayVolumeKeepsTheDefaults) {
    script.mdMembers = {{5, 0}, {6, 0}};
    Refresh({Older("a.img", 1 << 20, 5), Older("b.img", 1 << 20, 6)});
    uint32_t portionId = 0;
    for (const auto& [id, portion] : TheComputer().GetManager().GetHeadLayer()) {
        if (dynamic_cast<const MDLocation*>(&portion.GetLocation()))
            portionId = id;
    }
    ASSERT_NE(portionId, 0u);
    Testing::TraceLog log(1);
    Old::Volume volume(stageId, computerId, portionId);
    EXPECT_TRUE(Lines(log).empty());
    SimpleDisk* device = volume.GetSimpleDisk();
    EXPECT_EQ(device->GetSectorSize(), 0u);
    EXPECT_EQ(device->GetLastSector(), 0u);
    EXPECT_EQ(device->GetSectorsPerTrack(), 63);
    EXPECT_EQ(device->GetMaxHead(), 15);
    std::vector<uint8_t> sector(512);
    EXPECT_EQ(device->IoOp(SimpleDisk::kRead, 0, sector.data(), 1).GetCode(), Codes::kIoRefused);
}

TEST_F(ScriptedBridgeTest, EmptyListStillLogsTheProgress) {
    Testing::TraceLog log(1);
    Refresh({});
    EXPECT_EQ(Lines(log), (std::vector<std::string>{
                              "Retreiving Fdisk ver1 disk set to Fdisk ver2 disk set...",
                              "Refreshing Drivers...",
                              "Generating Volumes...",
                          }));
    EXPECT_TRUE(TheComputer().GetVolumes().empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
