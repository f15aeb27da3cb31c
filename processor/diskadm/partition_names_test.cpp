// Partition names and error texts over the layer's emulated computer on sfdisk images: the names
// in every style against the partitions sfdisk lists, Linux names against the kernel's own, and
// the selection the guard keeps.
#include "processor/diskadm/partition_names.h"

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/local/local_disk.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_save_stack.h"
#include "disk_admin/testing/local_machine.h"
#include "disk_admin/testing/loop_device.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/testing/image_computer.h"

namespace {
namespace CORVALEN_UNIT {

using DaProcessor::DaSelectionGuard;
using DaProcessor::GetErrorText;
using DaProcessor::GetPartitionDeviceName;
using DaProcessor::GetPartitionLetter;
using DaProcessor::GetPartitionName;
using DaProcessorTesting::ImageComputer;
using DaProcessorTesting::ImageDisk;
using DaProcessorTesting::Utf8;

// The partition numbers sfdisk --json lists for the table (the digits ending each node name).
std::vector<uint32_t> SfdiskNumbers(const std::string& image) {
    const std::string json = DaTesting::Run("sfdisk --json '" + image + "'");
    std::vector<uint32_t> numbers;
    const std::regex node("\"node\": *\"[^\"]*?([0-9]+)\"");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), node);
         it != std::sregex_iterator(); ++it)
        numbers.push_back(static_cast<uint32_t>(std::stoul((*it)[1])));
    return numbers;
}

constexpr char kMbrScript[] =
    "label-id: 0x0badcafe\n"
    "start=2048, size=2048, type=6\n"
    "start=4096, size=2048, type=17\n"
    "start=6144, size=8192, type=5\n"
    "start=8192, size=2048, type=83\n"
    "start=12288, size=2048, type=1b\n";

// The ids the guard saves.
constexpr uint32_t kSavedIds[] = {
    da::DAV_COMPUTER_ID,      da::DAV_DISK_ID,        da::DAV_OPT_166,     da::DAV_PART_CURSOR,
    da::DAV_HOLDER_COPY_VIEW, da::DAV_OPTION_INDEX_2, da::DAV_OPTION_INDEX};

std::map<uint32_t, uint64_t> Selection() {
    std::map<uint32_t, uint64_t> values;
    for (uint32_t id : kSavedIds)
        values[id] = da_get_value(id);
    return values;
}

class PartitionNamesTest : public ::testing::Test {
protected:
    static std::vector<ImageDisk> Disks() {
        ImageDisk ide;  // interface type 2 at host 0, bus 1, target 1: the kernel's hdd
        ide.script = kMbrScript;
        ide.bus = 2;
        ide.busNumber = 1;
        ide.target = 1;
        ImageDisk scsi;  // no BIOS number (cleared below)
        scsi.script = "label-id: 0x11223344\nstart=2048, size=4096, type=c\n";
        scsi.bios = 0x81;
        scsi.bus = 4;
        ImageDisk faraway;  // interface type 3 on host 1: an IDE disk of no known letter
        faraway.script = "start=2048, size=2048, type=83\nstart=4096, size=2048, type=82\n";
        faraway.bios = 0x82;
        faraway.host = 1;
        return {ide, scsi, faraway};
    }

    void SetUp() override {
        images = std::make_unique<ImageComputer>(Disks());
        ASSERT_NE(images->Disk(3), nullptr);
        images->Disk(2)->set_detected_bios(0, false);
    }

    std::string Name(int style, uint32_t id) {
        Processor::String out(u"unchanged");
        EXPECT_TRUE(GetPartitionDeviceName(out, style, id));
        return Utf8(out);
    }

    std::unique_ptr<ImageComputer> images;
};

TEST_F(PartitionNamesTest, EveryStyleNamesTheTablesPartitions) {
    struct Case {
        uint32_t disk;
        std::string nt;     // style 1, before the number
        std::string linux;  // style 2, before the number
    };
    const Case cases[] = {{1, "d(0)p(", "hdd"}, {2, "d(?)p(", "sd?"}, {3, "d(2)p(", "hd?"}};
    for (const Case& c : cases) {
        const std::vector<uint32_t> numbers = SfdiskNumbers(images->Image(c.disk));
        ASSERT_FALSE(numbers.empty());
        for (uint32_t n : numbers) {
            SCOPED_TRACE("disk " + std::to_string(c.disk) + " partition " + std::to_string(n));
            const uint32_t id = images->PartitionId(c.disk, n);
            if (n == 3) {
                // The extended partition is a container: the layer lists it as no partition.
                continue;
            }
            ASSERT_NE(id, 0u);
            EXPECT_EQ(Name(1, id), c.nt + std::to_string(n) + ")");
            EXPECT_EQ(Name(2, id), c.linux + std::to_string(n));
            Processor::String own;
            ASSERT_TRUE(GetPartitionName(own, id));
            const char16_t letter = GetPartitionLetter(id);
            const std::string expected = letter != 0
                                             ? std::string{static_cast<char>(letter), ':'}
                                             : std::to_string(c.disk) + "-" + std::to_string(n);
            EXPECT_EQ(Utf8(own), expected);
            EXPECT_EQ(Name(0, id), expected);
        }
    }
}

TEST_F(PartitionNamesTest, UnknownStyleFailsAndGuardLeavesSelection) {
    const uint32_t id = images->PartitionId(1, 5);
    (void)da_set_value(da::DAC_SELECT_PARTITION, images->PartitionId(2, 1));
    const auto before = Selection();
    const uint32_t depth = da_save_stack_depth();
    Processor::String out(u"kept");
    EXPECT_FALSE(GetPartitionDeviceName(out, 3, id));
    EXPECT_EQ(Utf8(out), "kept");
    EXPECT_EQ(Selection(), before);
    EXPECT_EQ(da_save_stack_depth(), depth);

    // A throw inside a guarded scope restores as well.
    try {
        const auto guard = DaSelectionGuard::Select(id);
        ASSERT_NE(guard, nullptr);
        EXPECT_NE(da_get_value(da::DAV_PART_CURSOR), before.at(60));
        throw std::runtime_error("inside");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Selection(), before);
    EXPECT_EQ(da_save_stack_depth(), depth);

    // Id 0 names the current partition and does not touch the save stack.
    EXPECT_EQ(DaSelectionGuard::Select(0), nullptr);
    EXPECT_EQ(Name(1, 0), "d(?)p(1)");
    EXPECT_EQ(da_save_stack_depth(), depth);
    EXPECT_EQ(Selection(), before);

    // The plain pair.
    DaSelectionGuard::Save();
    EXPECT_GT(da_save_stack_depth(), depth);
    (void)da_set_value(da::DAC_SELECT_PARTITION, id);
    DaSelectionGuard::Restore();
    EXPECT_EQ(Selection(), before);
    EXPECT_EQ(da_save_stack_depth(), depth);
}

// The names are read while the layer journals the user's commands (a wizard step, a replay of
// the journal for an undo): the guard's saving, selecting and restoring are not the user's and
// leave the journal as it was; journaling itself is as before afterwards.
TEST_F(PartitionNamesTest, TheGuardRecordsNothingInTheJournal) {
    const auto length = [] {
        int entries = 0;
        for (const da_journal_entry* e = da_journal_first(); e != nullptr; e = e->next)
            ++entries;
        return entries;
    };
    (void)da_set_value(da::DAC_MODEL_ONLY, 0);
    const int before = length();
    Processor::String out;
    EXPECT_TRUE(GetPartitionName(out, images->PartitionId(1, 5)));
    EXPECT_EQ(Name(2, images->PartitionId(3, 1)), "hd?1");
    (void)GetPartitionLetter(images->PartitionId(2, 1));
    DaSelectionGuard::Save();
    (void)da_set_value(da::DAC_SELECT_PARTITION, images->PartitionId(1, 1));
    DaSelectionGuard::Restore();
    EXPECT_EQ(length(), before);
    EXPECT_EQ(da_get_value(da::DAV_MODEL_ONLY), 0u);
    (void)da_set_value(da::DAC_MODEL_ONLY, 1);
    EXPECT_EQ(Name(1, images->PartitionId(1, 1)), "d(0)p(1)");
    EXPECT_EQ(da_get_value(da::DAV_MODEL_ONLY), 1u);
}

TEST_F(PartitionNamesTest, LinuxNamingModeNamesEveryStyleTheLinuxWay) {
    // Naming mode 3: the program's own name and style 0 are the Linux name; style 1 stays NT.
    (void)da_set_value(da::DAC_SELECT_PARTITION, images->PartitionId(1, 5));
    (void)da_set_value(da::DAC_SET_COMPUTER_VALUE, 3);
    const uint32_t id = images->PartitionId(1, 6);
    Processor::String own;
    ASSERT_TRUE(GetPartitionName(own, id));
    EXPECT_EQ(Utf8(own), "hdd6");
    EXPECT_EQ(Name(0, id), "hdd6");
    EXPECT_EQ(Name(1, id), "d(0)p(6)");
    (void)da_set_value(da::DAC_SET_COMPUTER_VALUE, 0);
    EXPECT_EQ(Name(0, id), "1-6");
}

TEST(PartitionNamesOverLoop, LinuxNamesAreTheKernels) {
    // The local computer over a 4096-byte-sector loop device, whose name ends in a digit: the
    // kernel names its partitions loopNp1, never loopN1.
    DaTesting::LocalMachine machine;
    const TestSupport::Sandbox& box = machine.box();
    DaTesting::LoopDevice loop(box, "k.img", 16ull << 20, 4096);
    ASSERT_FALSE(loop.device().empty());
    // Written through the device, so the logical's table lies in 4096-byte sectors.
    DaTesting::SfdiskLabel(loop.device(),
                           "start=256, size=1024, type=83\n"
                           "start=1280, size=1024, type=5\n"
                           "start=1536, size=256, type=c\n");
    box.WriteFile("proc/partitions", DaTesting::kPartitionsHeader + DaTesting::ShowLoop(box, loop));
    da_init(kDaInitReal);
    (void)DaTesting::Settled();
    da_computer* local = da_local_computer();
    ASSERT_NE(local, nullptr);
    const auto disks = DaTesting::DisksByPath(*local);
    const auto found = disks.find(loop.node());
    ASSERT_NE(found, disks.end());
    auto* disk = dynamic_cast<stddisk*>(found->second);
    ASSERT_NE(disk, nullptr);

    (void)std::system(("partx -a '" + loop.device() + "' >/dev/null 2>&1").c_str());
    const std::string sys = "/sys/block/" + loop.name();
    const bool kernelNamed = std::filesystem::exists(sys + "/" + loop.name() + "p1");
    for (uint32_t n : {1u, 5u}) {
        const holder* h = find_holder_by_partition_number(disk, n, 0);
        ASSERT_NE(h, nullptr) << n;
        Processor::String out;
        ASSERT_TRUE(GetPartitionDeviceName(out, 2, h->id()));
        const std::string name = Utf8(out);
        EXPECT_EQ(name, loop.name() + "p" + std::to_string(n));
        if (kernelNamed) {
            EXPECT_TRUE(std::filesystem::exists(sys + "/" + name)) << name;
        }
    }
    (void)std::system(("partx -d '" + loop.device() + "' >/dev/null 2>&1").c_str());
    (void)DaTesting::Settled();
    da_shutdown();
    if (!kernelNamed)
        GTEST_SKIP() << "partx could not add the partitions here";
}

TEST(ErrorText, CodesGiveTheirSentences) {
    struct Case {
        uint32_t code;
        const char16_t* own;
        std::string text;
    };
    const Case cases[] = {
        {0x70002, nullptr, "Not enough memory"},
        {0x70010, u"driver's own", "Unsupported file system"},
        {0x7001F, nullptr,
         "The backup archive was created by newer version of Quelmar\u00A0Corvalen"},
        {0x70025, nullptr, "Index corrupted"},
        {0x70022, nullptr, "Operation canceled by user"},
        {0x70011, u"the error's own text", "the error's own text"},
        {0x70011, nullptr, "Unknown resize error"},
        {0x70001, nullptr, "Unknown resize error"},
        {0x70026, u"beyond", "beyond"},
        {0x40007, u"elsewhere", "elsewhere"},
    };
    for (const Case& c : cases) {
        const Common::Error error =
            c.own != nullptr ? Common::Error(1, c.code, c.own) : Common::Error(1, c.code);
        Processor::String out(u"old");
        const int32_t length = GetErrorText(out, error);
        EXPECT_EQ(Utf8(out), c.text) << std::hex << c.code;
        EXPECT_EQ(length, out.length());
    }
    Processor::String out(u"old");
    EXPECT_EQ(GetErrorText(out, Common::Error()), 0);
    EXPECT_TRUE(out.isEmpty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
