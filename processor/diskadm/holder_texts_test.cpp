// The column texts of the holders over the layer's emulated computer: a table per holder kind
// against the table sfdisk wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "processor/diskadm/holder_objects.h"
#include "processor/diskadm/testing/fs_free_space.h"
#include "processor/diskadm/testing/image_computer.h"
#include "resizer/entries.h"
#include "resizer/testing/service_scope.h"

namespace {
namespace CORVALEN_UNIT {

using namespace DaProcessor;
using DaProcessorTesting::ImageComputer;
using DaProcessorTesting::ImageDisk;
using DaProcessorTesting::Utf8;

struct Text {
    int kind;
    bool answers;
    std::string text;  // compared when answers
};

void ExpectTexts(const Ref<Holder>& holder, const std::vector<Text>& texts) {
    Ref<Processor::TextInterface> it = holder.Query<Processor::TextInterface>();
    ASSERT_TRUE(it);
    for (const Text& t : texts) {
        SCOPED_TRACE("kind " + std::to_string(t.kind));
        Processor::String out;
        EXPECT_EQ(it->GetText(t.kind, out, 0), t.answers);
        if (t.answers) {
            EXPECT_EQ(Utf8(out), t.text);
        }
    }
}

class HolderTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImageDisk ide;  // interface type 2 (ATAPI) on host 0, bus 1, target 0
        ide.script =
            "start=2048, size=2048, type=6, bootable\n"
            "start=4096, size=2048, type=1b\n"
            "start=6144, size=8192, type=5\n"
            "start=8192, size=2048, type=83\n"
            "start=12288, size=2048, type=17\n";
        ide.bus = 2;
        ide.busNumber = 1;
        ide.target = 0;
        images = std::make_unique<ImageComputer>(std::vector<ImageDisk>{ide});
        ASSERT_NE(images->Disk(1), nullptr);
    }

    std::unique_ptr<ImageComputer> images;
};

TEST_F(HolderTextsTest, ComputerAndDisk) {
    ExpectTexts(MakeComputerHolder(0), {{0, true, "My Computer"},
                                        {1, true, "My Computer"},
                                        {5, true, "Local Computer"},
                                        {7, true, "My Computer"},
                                        {2, false, ""},
                                        {8, false, ""}});
    (void)da_set_value(da::DAC_SELECT_DISK, 0);
    (void)da_set_value(da::DAC_SELECT_NEXT_DISK, 0);
    Ref<Holder> disk = MakeDiskHolder(static_cast<uint32_t>(da_get_value(da::DAV_DISK_ID)));
    const std::string number = std::to_string(disk.Query<Disk>()->GetNumber());
    ExpectTexts(disk, {{0, true, "Disk " + number},
                       {9, true, number},
                       {12, true, "ATAPI"},
                       {13, true, "(0) Secondary Master"},
                       {14, false, ""},
                       {1, false, ""},
                       {15, false, ""}});
}

// A disk the program cannot change is named by its kind: a dynamic disk as such, an overlay
// (GoBack, EZ-BIOS) as unsupported; a GPT disk keeps its plain name; only the dynamic disk
// answers kind 14.
TEST_F(HolderTextsTest, DisksOfOtherSchemesAreNamedByTheirKind) {
    struct Case {
        uint8_t scheme;
        std::string suffix;  // after "Disk N"
        bool dynamic;
    };
    const Case cases[] = {{0, "", false},
                          {0x42, " - Dynamic", true},
                          {0x44, " - Unsupported", false},
                          {0x55, " - Unsupported", false},
                          {0xEE, "", false}};  // a GUID partition table is supported
    (void)da_set_value(da::DAC_SELECT_DISK, 0);
    (void)da_set_value(da::DAC_SELECT_NEXT_DISK, 0);
    const auto diskId = static_cast<uint32_t>(da_get_value(da::DAV_DISK_ID));
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.scheme));
        images->Disk(1)->set_scheme_code(c.scheme);
        Ref<Holder> disk = MakeDiskHolder(diskId);
        const std::string number = std::to_string(disk.Query<Disk>()->GetNumber());
        ExpectTexts(disk, {{0, true, "Disk " + number + c.suffix},
                           {5, true, "Disk " + number + c.suffix},
                           {14, c.dynamic, "Dynamic"}});
    }
    images->Disk(1)->set_scheme_code(0);
}

// Every partition sfdisk --json lists (the oracle leaves the extended container out) against its
// holder's start, end, type and active flag columns.
TEST_F(HolderTextsTest, PartitionsAgreeWithSfdiskJson) {
    const std::vector<DaTesting::OracleEntry> entries = DaTesting::SfdiskEntries(images->Image(1));
    ASSERT_EQ(entries.size(), 4u);
    for (const DaTesting::OracleEntry& e : entries) {
        SCOPED_TRACE(e.number);
        Ref<Holder> p = PartitionImpl::Create(images->PartitionId(1, e.number));
        Ref<Processor::TextInterface> it = p.Query<Processor::TextInterface>();
        Processor::String start, end, type, flags;
        ASSERT_TRUE(it->GetText(24, start, 0));
        ASSERT_TRUE(it->GetText(25, end, 0));
        ASSERT_TRUE(it->GetText(17, type, 0));
        ASSERT_TRUE(it->GetText(19, flags, 0));
        EXPECT_EQ(Utf8(start), std::to_string(e.start));
        EXPECT_EQ(Utf8(end), std::to_string(e.start + e.size - 1));
        // The hidden bit is not part of the type column (0x1B shows as 0Bh, flagged hidden).
        const uint32_t shown = std::stoul(Utf8(type), nullptr, 16);
        EXPECT_EQ(shown, e.type & ~0x10u) << Utf8(type);
        EXPECT_EQ(Utf8(flags).find("Act.") != std::string::npos, e.active) << Utf8(flags);
    }
}

// The Linux and Windows NT names (kinds 30 and 28) number the partitions as the kernel does:
// partx --show gives each partition's number and start; the Linux name ends in that number and
// names the fixture's disk (the secondary master, hdc); the NT name counts the partitions of the
// disk in the kernel's order, primaries and logicals alike.
TEST_F(HolderTextsTest, NamesNumberThePartitionsAsTheKernelDoes) {
    // The oracle leaves the extended container out.
    const std::vector<DaTesting::OracleEntry> kernel = DaTesting::PartxEntries(images->Image(1));
    ASSERT_EQ(kernel.size(), 4u);
    uint32_t ntIndex = 0;
    for (const DaTesting::OracleEntry& e : kernel) {
        SCOPED_TRACE(e.number);
        ++ntIndex;
        Ref<Holder> p = PartitionImpl::Create(images->PartitionId(1, e.number));
        ExpectTexts(p, {{30, true, "hdc" + std::to_string(e.number)},
                        {24, true, std::to_string(e.start)},
                        {28, true, "d(0)p(" + std::to_string(ntIndex) + ")"}});
    }
    EXPECT_EQ(ntIndex, 4u);
}

TEST_F(HolderTextsTest, PartitionsAgreeWithTheTable) {
    struct Case {
        uint32_t number;
        std::string type, flags, begin, end;
    };
    const Case cases[] = {{1, "6h", "Pri,Act.", "2048", "4095"},
                          {2, "0Bh", "Pri,Hid.", "4096", "6143"},
                          {5, "83h", "", "8192", "10239"},
                          {6, "7h", "Hid.", "12288", "14335"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        Ref<Holder> p = PartitionImpl::Create(images->PartitionId(1, c.number));
        ExpectTexts(p, {{17, true, c.type},
                        {19, true, c.flags},
                        {24, true, c.begin},
                        {25, true, c.end},
                        {9, true, std::to_string(c.number)},
                        {16, false, ""},  // no letter: the space rule answers nothing
                        {2, false, ""}});
    }
}

// FAT16 volumes made by mkfs.fat with labels: the label and name columns against
// blkid of the same image, the file-system column, and no free or used figures while the layer
// has not analysed the file system (no made-up 0 % or "<1").
TEST(HolderTextsOfFileSystems, FatLabelsAgreeWithBlkid) {
    struct Fs {
        uint32_t number;
        uint64_t start, sectors;
        std::string options;
    };
    const Fs systems[] = {{1, 2048, 65536, "-n FATLBL"},
                          {2, 67584, 32768, "-n 'TWO WORDS'"},
                          {3, 100352, 32768, "-n Lower"}};
    ImageDisk disk;
    disk.bytes = 72ull << 20;
    disk.script =
        "start=2048, size=65536, type=6\n"
        "start=67584, size=32768, type=6\n"
        "start=100352, size=32768, type=6\n";
    std::vector<std::string> labels;  // as blkid reads them
    disk.fill = [&](const TestSupport::Sandbox&, const std::string& image) {
        for (const Fs& fs : systems) {
            DaTesting::Run("mkfs.fat -F 16 " + fs.options + " --offset " +
                           std::to_string(fs.start) + " '" + image + "' " +
                           std::to_string(fs.sectors / 2) + " >/dev/null 2>&1");
            std::string label = DaTesting::Run("blkid -p -O " + std::to_string(fs.start * 512) +
                                               " -o value -s LABEL '" + image + "' || true");
            while (!label.empty() && label.back() == '\n')
                label.pop_back();
            labels.push_back(label);
        }
    };
    Fdisk::Testing::ContentStandIn content;
    ImageComputer images({disk});
    ASSERT_EQ(labels, (std::vector<std::string>{"FATLBL", "TWO WORDS", "Lower"}));
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(systems[i].number);
        Ref<Holder> holder = PartitionImpl::Create(images.PartitionId(1, systems[i].number));
        Ref<Partition> p = holder.Query<Partition>();
        ASSERT_TRUE(p);
        EXPECT_EQ(Utf8(p->GetLabel()), labels[i]);
        ExpectTexts(holder, {{15, true, labels[i]},
                             {0, true, labels[i]},
                             {20, false, ""},
                             {21, false, ""},
                             {22, false, ""},
                             {23, false, ""}});
        Ref<Processor::TextInterface> it = holder.Query<Processor::TextInterface>();
        Processor::String fsText;
        ASSERT_TRUE(it->GetText(5, fsText, 0));
        EXPECT_NE(Utf8(fsText).find("FAT16"), std::string::npos) << Utf8(fsText);
    }
}

// FAT16, ext2 and NTFS made by their mkfs tools, analysed by the resizer as the program does:
// the label, free and used columns against blkid, fsck.fat -v, dumpe2fs -h and ntfsinfo -m of
// the same file systems. The empty FAT16 volume gives the shares' edges: 99 free and "<1" used.
TEST(HolderTextsOfFileSystems, AnalysedFiguresAgreeWithTheTools) {
    struct Fs {
        uint32_t number;
        uint64_t start, sectors;
        std::string make;  // made in a file of its own first, at the %s
        std::string label;
        std::string freeShare, usedShare;  // empty: as the tool's figures give them
    };
    const Fs systems[] = {
        {1, 2048, 65536, "mkfs.fat -F 16 -n FATLBL %s", "FATLBL", "99", "<1"},
        {2, 67584, 32768, "mke2fs -q -F -I 128 -t ext2 -b 1024 -L extlbl %s", "extlbl", "", ""},
        {3, 100352, 32768, "mkntfs -q -F -Q -L ntfslbl -p 100352 -H 255 -S 63 -s 512 %s", "ntfslbl",
         "", ""},
    };
    ImageDisk disk;
    disk.bytes = 72ull << 20;
    disk.script =
        "start=2048, size=65536, type=6\n"
        "start=67584, size=32768, type=83\n"
        "start=100352, size=32768, type=7\n";
    struct Figures {
        std::string label;  // blkid's
        uint64_t freeBytes = 0;
    };
    std::vector<Figures> figures;
    disk.fill = [&](const TestSupport::Sandbox& box, const std::string& image) {
        for (const Fs& fs : systems) {
            const std::string file = box.File("fs" + std::to_string(fs.number) + ".img");
            DaTesting::Run("truncate -s " + std::to_string(fs.sectors * 512) + " '" + file + "'");
            std::string make = fs.make;
            make.replace(make.find("%s"), 2, "'" + file + "'");
            DaTesting::Run(make + " >/dev/null 2>&1");
            Figures f;
            f.label = DaTesting::Run("blkid -p -o value -s LABEL '" + file + "'");
            while (!f.label.empty() && f.label.back() == '\n')
                f.label.pop_back();
            f.freeBytes = fs.number == 1   ? DaProcessorTesting::FatFreeBytes(file)
                          : fs.number == 2 ? DaProcessorTesting::Ext2FreeBytes(file)
                                           : DaProcessorTesting::NtfsFreeBytes(file);
            figures.push_back(f);
            DaTesting::Run("dd if='" + file + "' of='" + image + "' bs=512 seek=" +
                           std::to_string(fs.start) + " conv=notrunc status=none");
        }
    };
    resizer::Testing::ServiceScope scope;
    resizer::InstallContentService();
    (void)da_register_fs_processors();
    (void)da_register_more_fs_processors();
    ImageComputer images({disk});
    ASSERT_EQ(figures.size(), 3u);
    const auto share = [](double part, double whole) {
        const auto cut = static_cast<uint32_t>(part / whole * 100.0);
        return cut == 0 ? std::string("<1") : std::to_string(cut);
    };
    for (size_t i = 0; i < 3; ++i) {
        const Fs& fs = systems[i];
        SCOPED_TRACE(fs.label);
        EXPECT_EQ(figures[i].label, fs.label);
        Ref<Holder> holder = PartitionImpl::Create(images.PartitionId(1, fs.number));
        Ref<Partition> p = holder.Query<Partition>();
        ASSERT_TRUE(p);
        EXPECT_EQ(Utf8(p->GetLabel()), figures[i].label);
        const double size = static_cast<double>(fs.sectors) * 512;
        const double freeBytes = static_cast<double>(figures[i].freeBytes);
        EXPECT_DOUBLE_EQ(p->GetFreeSize(), freeBytes);
        ExpectTexts(
            holder,
            {{15, true, figures[i].label},
             {21, true, fs.freeShare.empty() ? share(freeBytes, size) : fs.freeShare},
             {23, true, fs.usedShare.empty() ? share(size - freeBytes, size) : fs.usedShare}});
    }
}

// Kind 34 is the partition's path on the computer: each partition has its own, and handing it
// back to the layer's path lookup selects that same partition.
TEST_F(HolderTextsTest, ThePartitionPathSelectsThePartitionAgain) {
    std::vector<std::u16string> seen;
    for (const uint32_t number : {1u, 2u, 5u, 6u}) {
        SCOPED_TRACE(number);
        const uint32_t id = images->PartitionId(1, number);
        Ref<Processor::TextInterface> it =
            PartitionImpl::Create(id).Query<Processor::TextInterface>();
        ASSERT_TRUE(it);
        Processor::String out;
        ASSERT_TRUE(it->GetText(34, out, 0));
        ASSERT_FALSE(out.isEmpty());
        const std::u16string path(out.getBuffer(), static_cast<size_t>(out.length()));
        EXPECT_EQ(std::count(seen.begin(), seen.end(), path), 0) << Utf8(out);
        seen.push_back(path);
        (void)da_set_value(da::DAC_SELECT_PARTITION, 0);
        (void)da_set_value(da::DAC_SELECT_BY_PATH, reinterpret_cast<uintptr_t>(path.c_str()));
        EXPECT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u) << Utf8(out);
        EXPECT_EQ(da_get_value(da::DAV_PART_ID), id) << Utf8(out);
    }
}

TEST_F(HolderTextsTest, TheMbrAreaHasNoCapacityAndFreeSpaceIsUnallocated) {
    (void)da_set_value(da::DAC_SELECT_DISK, 0);
    (void)da_set_value(da::DAC_SELECT_NEXT_DISK, 0);
    (void)da_set_value(da::DAC_OPT_166, da_get_value(da::DAV_DISK_ID));
    (void)da_set_value(da::DAC_SELECT_PARTITION_CURSOR, 0);
    bool sawMbr = false;
    bool sawFree = false;
    uint64_t first = 0;
    for (int step = 0; step < 64; ++step) {
        (void)da_set_value(da::DAC_NEXT_PARTITION, 0);
        const uint64_t current = da_get_value(da::DAV_PART_CURSOR);
        if (current == 0 || current == first)
            break;
        if (first == 0)
            first = current;
        Ref<Holder> space = MakeSelectionHolder();
        if (space.Query<MBR>()) {
            sawMbr = true;
            ExpectTexts(space, {{0, true, "MBR and Track 0"}, {8, true, ""}, {9, false, ""}});
        } else if (space.Query<FreeSpace>()) {
            sawFree = true;
            ExpectTexts(space,
                        {{0, true, "Unallocated"}, {6, true, "Unallocated"}, {17, false, ""}});
        }
    }
    EXPECT_TRUE(sawMbr);
    EXPECT_TRUE(sawFree);
}

// Naming mode 3 names partitions as Linux does: kind 0 is the device name (the fixture's disk is
// the secondary master, hdc), as kind 30 gives it.
TEST_F(HolderTextsTest, LinuxNamingModeNamesPartitionsByDevice) {
    const uint64_t mode = da_get_value(da::DAV_COMPUTER_VALUE_136);
    (void)da_set_value(da::DAC_SET_COMPUTER_VALUE, 3);
    ASSERT_EQ(da_get_value(da::DAV_COMPUTER_VALUE_136), 3u);
    for (const auto& [number, name] : std::vector<std::pair<uint32_t, std::string>>{
             {1, "hdc1"}, {2, "hdc2"}, {5, "hdc5"}, {6, "hdc6"}}) {
        SCOPED_TRACE(number);
        Ref<Holder> p = PartitionImpl::Create(images->PartitionId(1, number));
        ExpectTexts(p, {{0, true, name}, {30, true, name}});
    }
    (void)da_set_value(da::DAC_SET_COMPUTER_VALUE, mode);
}

// The letter columns of the two Windows 9x letterings (kinds 26 and 27) over pending changes:
// the old letter is the one the tables as read gave, the new one the one the changed tables
// give; a letter that stays shows alone, no letter before or after answers nothing. Disk: C on
// the first primary, a hidden FAT16 primary, and logicals FAT16, Linux, FAT16 (D and E).
TEST(HolderTextsOfPendingChanges, LetterColumnsShowTheChangeFromTheTablesAsRead) {
    struct Change {
        uint32_t number;
        uint32_t command;
        uint64_t argument;
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;
        std::vector<std::pair<uint32_t, std::string>> letters;  // "" for no letter at all
    };
    const Case cases[] = {
        // Unhidden, the primary takes its letter after the logicals' (16h -> 06h).
        {"unhide", {{2, 59, 0}}, {{1, "C"}, {2, "- -> F"}, {5, "D"}, {6, ""}, {7, "E"}}},
        // A logical made FAT ahead of a lettered one moves that one's letter on.
        {"type", {{6, 87, 6}}, {{1, "C"}, {2, ""}, {5, "D"}, {6, "- -> E"}, {7, "E -> F"}}},
        {"both",
         {{2, 59, 0}, {6, 87, 6}},
         {{1, "C"}, {2, "- -> G"}, {5, "D"}, {6, "- -> E"}, {7, "E -> F"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageDisk ide;  // the secondary master, hdc
        ide.bytes = 16ull << 20;
        ide.script =
            "start=2048, size=2048, type=6\n"
            "start=4096, size=2048, type=16\n"
            "start=6144, size=14336, type=5\n"
            "start=8192, size=2048, type=6\n"
            "start=12288, size=2048, type=83\n"
            "start=16384, size=2048, type=6\n";
        ide.bus = 2;
        ide.busNumber = 1;
        ImageComputer images({ide});
        ASSERT_NE(images.Disk(1), nullptr);
        for (const Change& change : c.changes) {
            (void)da_set_value(da::DAC_SELECT_PARTITION, images.PartitionId(1, change.number));
            (void)da_set_value(change.command, change.argument);
            ASSERT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u) << change.command;
        }
        // The kernel's names of the disk (it still has the table as read): the names do not
        // change with these changes, so both columns show the name alone.
        const std::vector<DaTesting::OracleEntry> kernel = DaTesting::PartxEntries(images.Image(1));
        ASSERT_EQ(kernel.size(), c.letters.size());
        for (size_t i = 0; i < c.letters.size(); ++i) {
            const auto& [number, letter] = c.letters[i];
            SCOPED_TRACE(number);
            ASSERT_EQ(kernel[i].number, number);
            Ref<Holder> p = PartitionImpl::Create(images.PartitionId(1, number));
            ExpectTexts(p, {{26, !letter.empty(), letter},
                            {27, !letter.empty(), letter},
                            {28, true, "d(0)p(" + std::to_string(i + 1) + ")"},
                            {30, true, "hdc" + std::to_string(number)}});
        }
        // The view of the tables as read is off again and the changes are still pending.
        EXPECT_EQ(da_get_value(da::DAV_HOLDER_COPY_VIEW), 0u);
        (void)da_set_value(da::DAC_SELECT_PARTITION, images.PartitionId(1, 7));
        (void)da_set_value(da::DAC_SET_OPTION_INDEX, 2);
        EXPECT_EQ(da_get_value(da::DAV_PART_LETTER),
                  static_cast<uint64_t>(c.letters.back().second.back()));
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

TEST(HolderTextsSheltra, TheMakersBackupPartitionHasItsOwnLabelAndIcon) {
    ImageDisk disk;
    disk.script = "start=2048, size=2048, type=bc\nstart=4096, size=2048, type=c\n";
    ImageComputer images(std::vector<ImageDisk>{disk});
    ASSERT_NE(images.Disk(1), nullptr);
    Ref<Holder> sheltra = PartitionImpl::Create(images.PartitionId(1, 1));
    ExpectTexts(sheltra, {{0, true, "Quelmar Sheltra"}, {17, true, "0BCh"}});
    EXPECT_EQ(sheltra.Query<Processor::IconInterface>()->GetIcon(0), IconSheltra);
    // The colour still follows the role.
    EXPECT_EQ(sheltra.Query<Processor::ColorInterface>()->GetColor(), ColorPrimary);
    ExpectTexts(PartitionImpl::Create(images.PartitionId(1, 2)), {{17, true, "0Ch"}});
}

}  // namespace CORVALEN_UNIT
}  // namespace
