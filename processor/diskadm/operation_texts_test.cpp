// The operation description texts: the title rules as tables of side values, the weight
// divisor, and descriptions of plans made with layer commands on an sfdisk image, with the
// templates checked against ICU's own message format.
#include "processor/diskadm/operation_texts.h"

#include <gtest/gtest.h>
#include <unicode/msgfmt.h>

#include <memory>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_relocation.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "processor/diskadm/operation_descriptions.h"
#include "processor/diskadm/parameter_controls.h"
#include "processor/diskadm/testing/image_computer.h"
#include "processor/diskadm/volume_helpers.h"
#include "processor/nls/catalog_text.h"

// The rich-text quote (U+F800, UTF-8) around outside text such as volume labels.
#define kQuote "\xEF\xA0\x80"

namespace {
namespace CORVALEN_UNIT {

using namespace DaProcessor;
using DaProcessorTesting::ImageComputer;
using DaProcessorTesting::ImageDisk;
using DaProcessorTesting::Utf8;

// A side on disk 1 of the cylinders [start, end], 8 MB cylinders.
OperationSide At(uint64_t start, uint64_t end, uint32_t fs = 10) {
    OperationSide s;
    s.disk = 1;
    s.fs = fs;
    s.primary = 1;
    s.cylinderBytes = 8225280;
    s.startCylinder = start;
    s.endCylinder = end;
    s.size = static_cast<double>(end - start + 1) * s.cylinderBytes;
    s.cluster = 4096;
    return s;
}

template <typename F>
OperationSide With(OperationSide s, F change) {
    change(s);
    return s;
}

std::string Title(uint32_t message) {
    return Utf8(icu::UnicodeString(Processor::CatalogText(message)));
}

TEST(OperationTitles, ChangeRules) {
    const OperationSide base = At(10, 20);
    struct Case {
        const char* name;
        OperationSide destination;
        const char* title;
    } cases[] = {
        {"moved", At(30, 40), "Moving partition"},
        {"moved and resized", At(30, 45), "Moving and resizing partition"},
        {"moved to another disk", With(base, [](auto& s) { s.disk = 2; }), "Moving partition"},
        {"moved and converted", At(30, 40, 7), "Moving and converting partition"},
        {"moved sector by sector", At(30, 40, 0), "Moving partition sector by sector"},
        {"only the end moved: resized", At(10, 25), "Resizing partition"},
        {"converted", At(10, 20, 9), "Converting partition"},
        {"converted and resized", At(10, 25, 9), "Converting and resizing partition"},
        {"primary changed", With(base, [](auto& s) { s.primary = 0; }), "Converting partition"},
        {"clusters of a Windows file system", With(base, [](auto& s) { s.cluster = 8192; }),
         "Resizing partition clusters"},
        {"nothing but parameters", base, "Changing partition parameters"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Title(ChangeTitle(base, c.destination)), c.title) << c.name;
    // Blocks on other file systems; the volume forms.
    const OperationSide ext2 = At(10, 20, 5);
    EXPECT_EQ(Title(ChangeTitle(ext2, With(ext2, [](auto& s) { s.cluster = 1024; }))),
              "Resizing partition blocks");
    const OperationSide volume = With(ext2, [](auto& s) { s.volume = true; });
    EXPECT_EQ(Title(ChangeTitle(volume, With(volume, [](auto& s) { s.cluster = 1024; }))),
              "Resizing volume blocks");
    EXPECT_EQ(Title(ChangeTitle(volume, volume)), "Changing volume parameters");
    // A start cylinder of 0 counts as 1 once the primary choice changed: 0..20 to 1..20 is
    // then no change of size.
    const OperationSide first = At(0, 20);
    EXPECT_EQ(Title(ChangeTitle(first, With(At(1, 20), [](auto& s) { s.primary = 0; }))),
              "Converting partition");
}

TEST(OperationTitles, MergeRules) {
    const OperationSide left = At(10, 19);
    const OperationSide right = At(20, 30);
    struct Case {
        const char* name;
        OperationSide second;
        OperationSide result;
        const char* title;
    } cases[] = {
        {"touching", right, At(10, 30), "Merging partitions"},
        {"clusters differ", With(right, [](auto& s) { s.cluster = 8192; }), At(10, 30),
         "Resizing clusters and merging partitions"},
        {"moved", right, At(40, 60), "Merging and moving partitions"},
        {"converted", right, At(10, 30, 7), "Merging and converting partitions"},
        {"a gap between them", At(25, 30), At(10, 30), "Merging and resizing partitions"},
        {"primary mixed", With(right, [](auto& s) { s.primary = 0; }),
         With(At(10, 30), [](auto& s) { s.primary = 1; }), "Merging partitions"},
        {"primary of both, logical result", right, With(At(10, 30), [](auto& s) { s.primary = 0; }),
         "Merging and converting partitions"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Title(MergeTitle(left, c.result, c.second)), c.title) << c.name;
}

TEST(OperationTitles, CopyAndRestoreTable) {
    struct Case {
        bool sourceVolume, destinationVolume, archive, noFs;
        const char* title;
    } cases[] = {
        {false, false, false, false, "Copying partition"},
        {false, false, false, true, "Copying partition sector by sector"},
        {false, false, true, false, "Restoring partition"},
        {false, false, true, true, "Restoring partition sector by sector"},
        {true, true, false, false, "Copying volume"},
        {true, false, false, true, "Copying volume to partition sector by sector"},
        {false, true, true, false, "Restoring partition to volume"},
        {true, false, true, false, "Restoring volume to partition"},
    };
    for (const Case& c : cases) {
        OperationSide source = At(1, 2);
        source.volume = c.sourceVolume;
        source.archive = c.archive;
        OperationSide destination = At(3, 4, c.noFs ? 0 : 10);
        destination.volume = c.destinationVolume;
        EXPECT_EQ(Title(CopyTitle(source, destination)), c.title);
    }
}

TEST(OperationWeights, Divisor) {
    EXPECT_EQ(WeightDivisor(0), 1u);
    EXPECT_EQ(WeightDivisor(1000), 1u);
    EXPECT_EQ(WeightDivisor(1001), 2u);
    EXPECT_EQ(WeightDivisor(2500), 3u);
    // 1000 and 1500 scaled by 3: 333 and 500, 833 in all.
    EXPECT_EQ(1000u / WeightDivisor(2500) + 1500u / WeightDivisor(2500), 833u);
}

// ICU's own formatting of a catalog pattern, with "%??" for {1} and then the count put in. The
// pattern is the catalog's, U+F800 included.
std::string IcuFormat(uint32_t message, const std::vector<icu::Formattable>& arguments,
                      const std::string& count) {
    UErrorCode status = U_ZERO_ERROR;
    icu::MessageFormat format(icu::UnicodeString(Processor::CatalogText(message)), status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    icu::UnicodeString out;
    icu::FieldPosition position;
    format.format(arguments.data(), static_cast<int32_t>(arguments.size()), out, position, status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    out.findAndReplace(u"%??", icu::UnicodeString::fromUTF8(count));
    // The runtime's message format reads U+F800 as its quote (it keeps the markup inside the
    // choices from being read as choice syntax) and writes the quoted text without it; ICU
    // keeps it as a literal character.
    out.findAndReplace(icu::UnicodeString(u'\uF800'), icu::UnicodeString());
    return Utf8(out);
}

class Named : public UserOperation {
public:
    uint32_t GetWorkEstimate() override { return 3; }
    void Describe(Processor::String& out) override { out = Processor::String(u"Own step"); }
    bool Check() override { return true; }
};

std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    for (const OperationDescription* e = GetFirstOperationDescription(); e != nullptr; e = e->next)
        titles.push_back(Utf8(e->title));
    return titles;
}

class PlanTexts : public ::testing::Test {
protected:
    void SetUp() override {
        ImageDisk disk;
        disk.script =
            "start=2048, size=8192, type=6\nstart=10240, size=4096, type=83\n"
            "start=14336, size=2048, type=7\n";
        images = std::make_unique<ImageComputer>(std::vector<ImageDisk>{disk});
    }
    void TearDown() override {
        ClearOperationDescriptions();
        images.reset();
    }
    void Select(uint32_t number) {
        (void)da_set_value(da::DAC_SELECT_PARTITION, images->PartitionId(1, number));
    }

    Fdisk::Testing::ContentStandIn content;
    std::unique_ptr<ImageComputer> images;
};

TEST_F(PlanTexts, EmptyPlan) {
    BuildOperationDescriptions(false);
    EXPECT_EQ(GetFirstOperationDescription(), nullptr);
    EXPECT_EQ(GetOperationDescriptionCount(), 0u);
    EXPECT_EQ(GetOperationProgressScale().totalWeight, 0u);
    EXPECT_EQ(GetOperationWeightDivisor(), 1u);
}

TEST_F(PlanTexts, TitlesOfCommandsAndTheCountInEveryText) {
    const std::vector<DaTesting::OracleEntry> before = DaTesting::SfdiskEntries(images->Image(1));
    ASSERT_EQ(before.size(), 3u);
    Select(2);
    (void)da_set_value(da::DAC_SET_PARTITION_TYPE, 0x82);  // type
    Select(3);
    (void)da_set_value(da::DAC_DELETE_PARTITION, 0);  // delete
    Select(1);
    (void)da_set_value(da::DAC_SET_HIDDEN, 1);  // hide
    ASSERT_EQ(da_manager().error_code, 0u);
    Named own;
    Select(2);
    own.AddToPending();
    const uint64_t disk = da_get_value(da::DAV_DISK_ID);

    BuildOperationDescriptions(false);
    EXPECT_EQ(GetOperationDescriptionCount(), 4u);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Changing partition type", "Deleting partition",
                                                  "Hiding partition", ""}));
    int n = 0;
    for (const OperationDescription* e = GetFirstOperationDescription(); e != nullptr;
         e = e->next) {
        ++n;
        const std::string text = Utf8(e->text);
        EXPECT_EQ(text.find("%??"), std::string::npos) << text;
        EXPECT_EQ(text.rfind("Operation " + std::to_string(n) + " of 4", 0), 0u) << text;
    }
    // The type change shows both types; the deleted partition's size.
    const std::string type = Utf8(GetFirstOperationDescription()->text);
    EXPECT_NE(type.find("0x83"), std::string::npos) << type;
    EXPECT_NE(type.find("0x82"), std::string::npos) << type;
    // The user operation's entry: its own title in message 894, as ICU formats it.
    const OperationDescription* last = GetFirstOperationDescription()->next->next->next;
    EXPECT_EQ(last->kind, 89u);
    EXPECT_EQ(Utf8(last->text),
              IcuFormat(894,
                        {icu::Formattable(int32_t{4}), icu::Formattable(u"%??"),
                         icu::Formattable(int32_t{0}), icu::Formattable(u"Own step")},
                        "4"));
    // The weights are the layer's durations of the operations scaled by the divisor of their
    // sum; the total is the sum of the scaled weights.
    std::vector<uint64_t> durations;
    (void)da_set_value(da::DAC_RECORD_VIEW, 1);  // the operation view
    (void)da_set_value(da::DAC_RECORD_CURSOR, 0);
    while (da_get_value(da::DAV_RECORD_CURSOR_VALID) != 0) {
        durations.push_back(da_get_value(da::DAV_RECORD_FLAGS));
        (void)da_set_value(da::DAC_RECORD_CURSOR, 1);
    }
    (void)da_set_value(da::DAC_RECORD_VIEW, 0);
    ASSERT_EQ(durations.size(), 4u);
    double rawSum = 0;
    for (uint64_t d : durations)
        rawSum += static_cast<double>(d);
    const uint32_t divisor = WeightDivisor(rawSum);
    EXPECT_EQ(GetOperationWeightDivisor(), divisor);
    uint32_t total = 0;
    size_t i = 0;
    for (const OperationDescription* e = GetFirstOperationDescription(); e != nullptr;
         e = e->next, ++i) {
        EXPECT_EQ(e->weight, durations[i] / divisor) << i;
        total += e->weight;
    }
    EXPECT_EQ(GetOperationProgressScale().totalWeight, total);
    // The build leaves the selection and the pending plan as they were, the cursor before the
    // first entry; the disk is untouched.
    EXPECT_EQ(da_get_value(da::DAV_DISK_ID), disk);
    EXPECT_EQ(GetOperationProgressScale().position, 0u);
    EXPECT_EQ(DaTesting::SfdiskEntries(images->Image(1)), before);
    BuildOperationDescriptions(false);
    EXPECT_EQ(GetOperationDescriptionCount(), 4u);
}

// The detail view lists a backup's steps, not the pending operations: with no backup set up it
// is empty, and the pending plan is still listed by the next ordinary build.
TEST_F(PlanTexts, BackupViewWithoutABackupIsEmpty) {
    Select(2);
    (void)da_set_value(da::DAC_SET_PARTITION_TYPE, 0x82);
    ASSERT_EQ(da_manager().error_code, 0u);
    BuildOperationDescriptions(true);
    EXPECT_EQ(GetFirstOperationDescription(), nullptr);
    EXPECT_EQ(GetOperationDescriptionCount(), 0u);
    EXPECT_EQ(GetOperationProgressScale().totalWeight, 0u);
    BuildOperationDescriptions(false);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Changing partition type"}));
}

// Type names are quoted like labels: "FAT16 (<32M)" holds a "<" that would otherwise start a tag
// and swallow the rest of the line.
TEST_F(PlanTexts, TypeNamesWithMarkupCharactersAreQuoted) {
    Select(2);
    (void)da_set_value(da::DAC_SET_PARTITION_TYPE, 0x04);  // type
    ASSERT_EQ(da_manager().error_code, 0u);
    BuildOperationDescriptions(false);
    ASSERT_EQ(GetOperationDescriptionCount(), 1u);
    const auto typeName = [](uint8_t type) {
        Processor::String text;
        PartitionTypeText(text, type);
        return Utf8(text);
    };
    ASSERT_NE(typeName(0x04).find('<'), std::string::npos);
    const std::string text = Utf8(GetFirstOperationDescription()->text);
    EXPECT_NE(text.find("Type:\t<indent value=10>" kQuote + typeName(0x83) + kQuote "</indent>"),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find("New type:\t<indent value=10>" kQuote + typeName(0x04) + kQuote "</indent>"),
        std::string::npos)
        << text;
}

// A 32 MiB disk with one FAT16 volume labelled ROOTS at sector 2048.
ImageDisk Fat16Roots() {
    ImageDisk disk;
    disk.script = "start=2048, size=8192, type=6\n";
    disk.bytes = 32ull << 20;
    disk.fill = [](const TestSupport::Sandbox&, const std::string& image) {
        DaTesting::Run("mkfs.fat -F 16 -s 1 -n ROOTS --offset 2048 '" + image +
                       "' 4096 >/dev/null 2>&1");
    };
    return disk;
}

// A FAT16 volume relabelled and a new partition made behind it: the titles, the type, file
// system, size and label lines of the volume, and the letter text of a partition without a
// letter.
TEST(PlanTextsOfVolumes, LabelAndCreate) {
    Fdisk::Testing::ContentStandIn content;
    ImageComputer images({Fat16Roots()});
    (void)da_set_value(da::DAC_SELECT_PARTITION, images.PartitionId(1, 1));
    ASSERT_EQ(da_get_value(da::DAV_PP_FS_TYPE), uint64_t{kDaFsFat16});
    (void)WriteVolumeLabel(u"NEWNAME", 7);
    ASSERT_EQ(da_manager().error_code, 0u);
    da_manager().select_disk(images.Disk(1));
    (void)da_set_value(da::DAC_BEGIN_EDIT_LAST, 0);
    (void)da_set_value(da::DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);

    BuildOperationDescriptions(false);
    ASSERT_EQ(GetOperationDescriptionCount(), 2u);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Changing volume label", "Creating partition"}));
    const std::string label = Utf8(GetFirstOperationDescription()->text);
    // The type line with sfdisk's type, the file system the layer found.
    const std::vector<DaTesting::OracleEntry> entries = DaTesting::SfdiskEntries(images.Image(1));
    ASSERT_FALSE(entries.empty());
    EXPECT_NE(label.find("Type:\t<indent value=10>" kQuote + Utf8([&] {
                             Processor::String type;
                             PartitionTypeText(type, entries[0].type);
                             return type;
                         }())),
              std::string::npos)
        << label;
    EXPECT_NE(label.find("File system:\t<indent value=10>FAT16"), std::string::npos) << label;
    EXPECT_NE(label.find("Size:\t<indent value=10>4 MB"), std::string::npos) << label;
    EXPECT_NE(label.find("Drive letter:\t<indent value=10>-"), std::string::npos) << label;
    // The label mkfs.fat wrote, and the new one.
    EXPECT_NE(label.find("Volume label:\t<indent value=10>" kQuote "ROOTS" kQuote "</indent>"),
              std::string::npos)
        << label;
    EXPECT_NE(
        label.find("New volume label:\t<indent value=10>" kQuote "NEWNAME" kQuote "</indent>"),
        std::string::npos)
        << label;
    const std::string create = Utf8(GetFirstOperationDescription()->next->text);
    EXPECT_NE(create.find("Operation 2 of 2"), std::string::npos) << create;
    ClearOperationDescriptions();
}

// A label is outside text: markup in it stays text, quoted in the marked-up line.
TEST(PlanTextsOfVolumes, MarkupInALabelIsQuoted) {
    Fdisk::Testing::ContentStandIn content;
    ImageComputer images({Fat16Roots()});
    (void)da_set_value(da::DAC_SELECT_PARTITION, images.PartitionId(1, 1));
    (void)WriteVolumeLabel(u"A<bold>", 7);
    ASSERT_EQ(da_manager().error_code, 0u);
    BuildOperationDescriptions(false);
    ASSERT_EQ(GetOperationDescriptionCount(), 1u);
    const std::string text = Utf8(GetFirstOperationDescription()->text);
    EXPECT_NE(text.find("New volume label:\t<indent value=10>" kQuote "A<bold>" kQuote "</indent>"),
              std::string::npos)
        << text;
    ClearOperationDescriptions();
}

// Copy, resize and move of a FAT16 volume made with the layer's commands: the titles the rules
// give, the size line with the old and new size, and the file system and label unchanged.
TEST(PlanTextsOfVolumes, CopyResizeAndMove) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint64_t>> commands;  // after selecting partition 1
        const char* title;
        bool sizeChanges;
    } cases[] = {
        // The copy takes the layer's default size: the whole free area behind the source.
        {"copy", {{da::DAC_BEGIN_EDIT_FIRST, 0}}, "Copying partition", true},
        {"resize",
         {{da::DAC_BEGIN_FS_EDIT, 0}, {da::DAC_OPT_SIZE, 6 * 16065}},
         "Resizing partition",
         true},
        {"move",
         {{da::DAC_BEGIN_FS_EDIT, 0}, {da::DAC_OPT_START, 20 * 16065}},
         "Moving partition",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageDisk disk;
        // Whole cylinders of 255 heads and 63 sectors, from cylinder 1 on.
        disk.script = "start=16065, size=192780, type=6\n";
        disk.bytes = 512ull << 20;
        disk.fill = [](const TestSupport::Sandbox&, const std::string& image) {
            DaTesting::Run("mkfs.fat -F 16 -n ROOTS --offset 16065 '" + image +
                           "' 96390 >/dev/null 2>&1");
        };
        Fdisk::Testing::ContentStandIn content;
        ImageComputer images({disk});
        (void)da_set_value(da::DAC_SELECT_PARTITION, images.PartitionId(1, 1));
        ASSERT_EQ(da_get_value(da::DAV_PP_FS_TYPE), uint64_t{kDaFsFat16});
        for (const auto& [id, value] : c.commands)
            (void)da_set_value(id, value);
        (void)da_set_value(da::DAC_END_EDIT, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        BuildOperationDescriptions(false);
        ASSERT_EQ(GetOperationDescriptionCount(), 1u);
        const OperationDescription* entry = GetFirstOperationDescription();
        EXPECT_EQ(Utf8(entry->title), c.title);
        const std::string text = Utf8(entry->text);
        EXPECT_EQ(text.find("Size:\t<indent value=10>") != std::string::npos, true) << text;
        const size_t size = text.find("Size:");
        const size_t arrow = text.find(" -> ", size);
        const size_t lineEnd = text.find("</indent>", size);
        EXPECT_EQ(arrow < lineEnd, c.sizeChanges) << text;
        // The file system and the label mkfs.fat wrote stay as they are on both sides.
        EXPECT_NE(text.find("File system:\t<indent value=10>FAT16</indent>"), std::string::npos)
            << text;
        EXPECT_NE(text.find("Volume label:\t<indent value=10>" kQuote "ROOTS" kQuote "</indent>"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("New volume label"), std::string::npos) << text;
        ClearOperationDescriptions();
    }
}

// Two FAT16 partitions on whole cylinders, touching, merged with the layer's change command and
// a second source: the merge title, both partitions and the result on the disk, file-system,
// size and root-entry lines (mkfs.fat -r gives the second one more root entries).
TEST(PlanTextsOfVolumes, MergeOfTwoPartitions) {
    constexpr uint64_t kCylinder = 16065;
    ImageDisk disk;
    disk.script = "start=16065, size=64260, type=6\nstart=80325, size=64260, type=6\n";
    disk.bytes = 128ull << 20;
    disk.fill = [](const TestSupport::Sandbox&, const std::string& image) {
        DaTesting::Run("mkfs.fat -F 16 -r 512 -n FIRST --offset 16065 '" + image +
                       "' 32130 >/dev/null 2>&1");
        DaTesting::Run("mkfs.fat -F 16 -r 1024 -n SECOND --offset 80325 '" + image +
                       "' 32130 >/dev/null 2>&1");
    };
    Fdisk::Testing::ContentStandIn content;
    ImageComputer images({disk});
    const uint32_t second = images.PartitionId(1, 2);
    (void)da_set_value(da::DAC_SELECT_PARTITION, images.PartitionId(1, 1));
    ASSERT_EQ(da_get_value(da::DAV_PP_FS_TYPE), uint64_t{kDaFsFat16});
    ASSERT_EQ(da_get_value(da::DAV_PP_ROOT_ENTRIES), 512u);
    (void)da_set_value(da::DAC_BEGIN_FS_EDIT, 0);
    (void)da_set_value(da::DAC_OPT_SECOND_SOURCE_FIRST, second);
    (void)da_set_value(da::DAC_OPT_SIZE, 8 * kCylinder);
    (void)da_set_value(da::DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);

    BuildOperationDescriptions(false);
    ASSERT_GE(GetOperationDescriptionCount(), 1u);
    const OperationDescription* merge = nullptr;
    for (const OperationDescription* e = GetFirstOperationDescription(); e != nullptr; e = e->next)
        if (e->kind == 8)
            merge = e;
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(Utf8(merge->title), "Merging partitions");
    const std::string text = Utf8(merge->text);
    EXPECT_NE(text.find("Hard disk:\t<indent value=10>1</indent>"), std::string::npos) << text;
    EXPECT_NE(text.find("File system:\t<indent value=10>FAT16</indent>"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Label of 1st merged partition:\t<indent value=10>" kQuote "FIRST"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Label of 2nd merged partition:\t<indent value=10>" kQuote "SECOND"),
              std::string::npos)
        << text;
    // Both sizes, then the result's: the size line of the merged pair.
    const std::unique_ptr<Processor::SizeFormat> sizes(Processor::SizeFormat::Create());
    Processor::String each, whole;
    FormatSizeInUnit(each, *sizes, 4.0 * kCylinder * 512, 2);
    FormatSizeInUnit(whole, *sizes, 8.0 * kCylinder * 512, 2);
    EXPECT_NE(text.find("Size:\t<indent value=10>" + Utf8(each) + ", " + Utf8(each) + " -> " +
                        Utf8(whole) + "</indent>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Root entries:\t<indent value=10>512, 1024 -> "), std::string::npos)
        << text;
    ClearOperationDescriptions();
}

// The file-relocation split stands above the layer; this one leaves the model as it is and
// answers the partition that follows the split one as the second part, so that the layer records
// the three sides of a split (the partition before, the partition after, the second part).
class NextPartitionSplit : public dirizu_zudivezed::MainOperation {
public:
    uint32_t Check(uint32_t) override { return 0; }
    uint32_t ApplyToModel() override {
        const holder* h = da_find_holder(static_cast<uint32_t>(da_get_value(da::DAV_PART_ID)));
        for (const holder* next = h != nullptr ? h->next_holder : nullptr; next != nullptr;
             next = next->next_holder) {
            if (next->id() != 0)
                return next->id();
        }
        return 0;
    }
    uint32_t Execute() override { return 0; }
    void AddPath(const char16_t*, bool) override {}
    void SetUiObject(void* ui, uint32_t) override { ui_ = ui; }
    void* UiObject() const override { return ui_; }
    dirizu_zudivezed::RelocationOptions* OptionsCopy() const override {
        auto* copy = static_cast<dirizu_zudivezed::RelocationOptions*>(
            da_block_alloc(sizeof(dirizu_zudivezed::RelocationOptions)));
        *copy = options_;
        return copy;
    }
    void SetOptions(const dirizu_zudivezed::RelocationOptions& o) override { options_ = o; }
    const dirizu_zudivezed::RelocationOptions& Options() const override { return options_; }
    uint64_t Description() const override { return 0; }

private:
    void* ui_ = nullptr;
    dirizu_zudivezed::RelocationOptions options_;
};

dirizu_zudivezed::MainOperation* MakeNextPartitionSplit(dirizu_zudivezed::StepProgress) {
    return new NextPartitionSplit;
}

// A FAT16 partition split (8 cylinders; the second part the 4-cylinder FAT16 partition behind
// it): the split title, the disk, the size line in the split's order (the partition split, then
// the first and the second part) and no root-entry line, which a split never shows, although
// the root entries differ (mkfs.fat -r).
TEST(PlanTextsOfVolumes, SplitOfAPartition) {
    constexpr uint64_t kCylinder = 16065;
    ImageDisk disk;
    disk.script = "start=16065, size=128520, type=6\nstart=144585, size=64260, type=6\n";
    disk.bytes = 128ull << 20;
    disk.fill = [](const TestSupport::Sandbox&, const std::string& image) {
        DaTesting::Run("mkfs.fat -F 16 -r 1024 -n WHOLE --offset 16065 '" + image +
                       "' 64260 >/dev/null 2>&1");
        DaTesting::Run("mkfs.fat -F 16 -r 512 -n PART --offset 144585 '" + image +
                       "' 32130 >/dev/null 2>&1");
    };
    Fdisk::Testing::ContentStandIn content;
    ImageComputer images({disk});
    Platform::ScopedHook<dirizu_zudivezed::RelocationMakers> makers(
        da_relocation_makers_slot(), {nullptr, &MakeNextPartitionSplit});
    (void)da_set_value(da::DAC_SELECT_PARTITION, images.PartitionId(1, 1));
    ASSERT_EQ(da_get_value(da::DAV_PP_ROOT_ENTRIES), 1024u);
    int ui = 0;
    (void)da_set_value(da::DAC_START_SPLIT, 0);
    (void)da_set_value(da::DAC_SPLIT_PARAM_2_LAST, reinterpret_cast<uintptr_t>(&ui));
    ASSERT_EQ(da_manager().error_code, 0u);

    BuildOperationDescriptions(false);
    const OperationDescription* split = nullptr;
    for (const OperationDescription* e = GetFirstOperationDescription(); e != nullptr; e = e->next)
        if (e->kind == 81)
            split = e;
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(Utf8(split->title), "Splitting partition");
    const std::string text = Utf8(split->text);
    EXPECT_NE(text.find("Hard disk:\t<indent value=10>1</indent>"), std::string::npos) << text;
    EXPECT_NE(text.find("File system:\t<indent value=10>FAT16</indent>"), std::string::npos)
        << text;
    const std::unique_ptr<Processor::SizeFormat> sizes(Processor::SizeFormat::Create());
    Processor::String whole, part;
    FormatSizeInUnit(whole, *sizes, 8.0 * kCylinder * 512, 2);
    FormatSizeInUnit(part, *sizes, 4.0 * kCylinder * 512, 2);
    EXPECT_NE(text.find("Size:\t<indent value=10>" + Utf8(whole) + " -> " + Utf8(whole) + ", " +
                        Utf8(part) + "</indent>"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Root entries"), std::string::npos) << text;
    ClearOperationDescriptions();
}

// A disk operation's text is message 895 as ICU formats it with the same arguments.
TEST_F(PlanTexts, DiskOperationTemplateAsIcuFormatsIt) {
    Select(1);                                  // and with it its disk
    (void)da_set_value(da::DAC_CLEAR_DISK, 0);  // clear the disk
    ASSERT_EQ(da_manager().error_code, 0u);
    BuildOperationDescriptions(false);
    ASSERT_EQ(GetOperationDescriptionCount(), 1u);
    const OperationDescription* entry = GetFirstOperationDescription();
    EXPECT_EQ(Utf8(entry->title), "Clearing disk");
    ASSERT_NE(icu::UnicodeString(Processor::CatalogText(895)).indexOf(u'\uF800'), -1);
    const std::string expected = IcuFormat(
        895,
        {icu::Formattable(int32_t{1}), icu::Formattable(u"%??"), icu::Formattable(int32_t{0}),
         icu::Formattable(u"Clearing disk"), icu::Formattable(u"1"), icu::Formattable(int32_t{0}),
         icu::Formattable(int32_t{0}), icu::Formattable(int32_t{0}), icu::Formattable(u"1")},
        "1");
    EXPECT_EQ(Utf8(entry->text), expected);
    EXPECT_EQ(GetOperationProgressScale().totalWeight, entry->weight);
}

}  // namespace CORVALEN_UNIT
}  // namespace

// The macros end with the file, which shares a compilation unit with other test files.
#undef kQuote
