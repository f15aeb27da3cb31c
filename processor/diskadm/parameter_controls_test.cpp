// The parameter controls over an open create edit of the layer's emulated computer on an sfdisk
// image, checked against sfdisk's geometry, free area and table; and the label routines against
// the label fields mkfs.fat and mkfs.ext2 write and the texts fatlabel and e2label print.
#include "processor/diskadm/parameter_controls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "processor/diskadm/testing/image_computer.h"
#include "processor/interface/ref_object.h"
#include "processor/operation/operation_context_impl.h"

namespace {
namespace CORVALEN_UNIT {

using namespace DaProcessor;
using DaProcessorTesting::ImageComputer;
using DaProcessorTesting::ImageDisk;
using DaProcessorTesting::Utf8;

// 256 MiB, one partition of 10 MiB at the start: sfdisk's default geometry of an image file
// (255 heads, 63 sectors) gives 32 cylinders, with free space behind the partition.
ImageDisk Disk() {
    ImageDisk disk;
    disk.script = "label: dos\nstart=2048, size=20480, type=83\n";
    disk.bytes = 256ull << 20;
    return disk;
}

// The last line of `sfdisk -F`: start and end of the free area behind the partition.
std::pair<uint64_t, uint64_t> SfdiskFree(const std::string& image) {
    std::istringstream lines(DaTesting::Run("sfdisk -F " + image));
    std::string line, last;
    while (std::getline(lines, line))
        if (!line.empty())
            last = line;
    unsigned long long start = 0, end = 0;
    EXPECT_EQ(std::sscanf(last.c_str(), "%llu %llu", &start, &end), 2) << last;
    return {start, end};
}

class Controls {
public:
    Controls()
        : context(Processor::MakeObject<Processor::OperationContextImpl>()),
          size(new DaValueControl(context.Get(), 120, 260, 6)),
          before(new DaSpaceBefore(context.Get(), 99, 259, 6)),
          after(new DaSpaceAfter(context.Get(), 99, 259, 6)),
          label(new DaLabel(context.Get())) {
        context->SetControl(1, size);
        context->SetControl(2, before);
        context->SetControl(3, after);
        context->SetControl(4, label);
        context->NotifyControls(nullptr);
    }
    void Refresh() { context->NotifyControls(nullptr); }

    Processor::ObjectRef<Processor::OperationContextImpl> context;
    DaValueControl* size;
    DaSpaceBefore* before;
    DaSpaceAfter* after;
    DaLabel* label;
};

TEST(ParameterControls, StepAreaAndLimitsOfACreateEdit) {
    ImageComputer computer({Disk()});
    Fdisk::Testing::ContentStandIn content;
    da_manager().select_disk(computer.Disk(1));
    (void)da_set_value(da::DAC_BEGIN_EDIT_LAST, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    Controls c;

    const uint64_t cylinder = DaTesting::SfdiskCylinder(computer.Image(1));
    EXPECT_EQ(cylinder, 255u * 63u);
    EXPECT_EQ(static_cast<uint64_t>(c.size->GetStep(c.size->GetValue())), cylinder);
    EXPECT_EQ(static_cast<uint64_t>(c.before->GetStep(0)), cylinder);

    // The free area the controls work in lies within sfdisk's; the three sizes fill it.
    const auto [freeStart, freeEnd] = SfdiskFree(computer.Image(1));
    const da_placement& placed = da_current_edit().result;
    const uint64_t areaStart = placed.area_start;
    const uint64_t areaSize = placed.area_size;
    EXPECT_GE(areaStart, freeStart);
    EXPECT_LE(areaStart + areaSize, freeEnd + 1);
    EXPECT_EQ(c.size->GetValue(), static_cast<double>(placed.size) * 512);
    EXPECT_EQ(c.before->GetValue() + c.size->GetValue() + c.after->GetValue(),
              static_cast<double>(areaSize) * 512);
    // The layer's first choice is at the lowest start of the area.
    EXPECT_TRUE(c.before->IsAtMinimum());

    // One step down: a cylinder less; the space after grows by as much.
    const double sizeBefore = c.size->GetValue();
    c.size->Decrease();
    EXPECT_EQ(c.size->GetValue(), sizeBefore - static_cast<double>(cylinder) * 512);
    EXPECT_EQ(c.after->GetValue(), static_cast<double>(cylinder) * 512);

    // Moved to the end of the area (no space after), the start is at its highest.
    c.after->SetValue(0);
    c.Refresh();
    EXPECT_EQ(c.after->GetValue(), 0.0);
    EXPECT_TRUE(c.before->IsAtMaximum());
    EXPECT_FALSE(c.before->IsAtMinimum());
    // A huge space before stops at the last sector of the area; the layer keeps the partition
    // inside it.
    c.before->SetValue(1e30);
    c.Refresh();
    EXPECT_LE(c.before->Sectors() + da_current_edit().result.size, areaStart + areaSize);
    // Back at the area start: the lowest start the layer gives there, within a cylinder of it.
    c.before->SetValue(0);
    c.Refresh();
    EXPECT_TRUE(c.before->IsAtMinimum());
    EXPECT_LT(c.before->GetValue(), static_cast<double>(cylinder) * 512);
    (void)da_set_value(da::DAC_END_EDIT, 0);
}

// The free area's cache follows the primary choice: a logical partition starts a track later
// than a primary one at the same area start.
TEST(ParameterControls, PrimaryChoiceRefreshesTheAreaCache) {
    ImageComputer computer({Disk()});
    Fdisk::Testing::ContentStandIn content;
    da_manager().select_disk(computer.Disk(1));
    (void)da_set_value(da::DAC_BEGIN_EDIT_LAST, 0);
    (void)da_set_value(da::DAC_OPT_PRIMARY, 1);
    ASSERT_EQ(da_manager().error_code, 0u);
    if (!da_current_edit().result.logical_possible)
        GTEST_SKIP() << "the area takes no logical partition";
    Controls c;
    c.before->SetValue(0);
    c.Refresh();
    EXPECT_TRUE(c.before->IsAtMinimum());
    const uint64_t primaryStart = c.before->Sectors();
    (void)da_set_value(da::DAC_OPT_PRIMARY, 0);
    c.before->SetValue(0);
    c.Refresh();
    ASSERT_FALSE(da_current_edit().result.primary);
    EXPECT_GT(c.before->Sectors(), primaryStart);
    EXPECT_TRUE(c.before->IsAtMinimum());
    (void)da_set_value(da::DAC_END_EDIT, 0);
}

// A step down from less than one step asks the layer for 0, never for a size wrapped round to a
// huge value; the control then shows the size the layer kept, within the free area.
TEST(ParameterControls, DecreaseBelowOneStepAsksForZero) {
    ImageComputer computer({Disk()});
    Fdisk::Testing::ContentStandIn content;
    da_manager().select_disk(computer.Disk(1));
    (void)da_set_value(da::DAC_BEGIN_EDIT_LAST, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    Controls c;
    const uint64_t cylinder = DaTesting::SfdiskCylinder(computer.Image(1));
    c.size->SetValue(static_cast<double>(cylinder / 2) * 512);
    c.Refresh();
    ASSERT_LT(c.size->Sectors(), cylinder);
    c.size->Decrease();
    EXPECT_EQ(da_manager().requested_size, 0u);
    c.Refresh();
    EXPECT_LE(c.size->Sectors(), da_current_edit().result.area_size);
    (void)da_set_value(da::DAC_END_EDIT, 0);
}

// After flush the partition the layer writes has the controls' start and size, as sfdisk reads
// the executed table.
TEST(ParameterControls, FlushedPartitionHasTheControlsPlace) {
    ImageComputer computer({Disk()});
    Fdisk::Testing::ContentStandIn content;
    da_manager().reset(true, 0, false);
    da_manager().select_disk(computer.Disk(1));
    (void)da_set_value(da::DAC_BEGIN_EDIT_LAST, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    Controls c;
    const uint64_t cylinder = DaTesting::SfdiskCylinder(computer.Image(1));
    c.size->SetValue(c.size->GetValue() - 4.0 * static_cast<double>(cylinder) * 512);
    c.Refresh();
    c.after->SetValue(2.0 * static_cast<double>(cylinder) * 512);
    c.Refresh();
    const uint64_t start = c.before->Sectors();
    const uint64_t sectors = c.size->Sectors();
    EXPECT_EQ(c.after->GetValue(), 2.0 * static_cast<double>(cylinder) * 512);
    (void)da_set_value(da::DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    const std::vector<DaTesting::OracleEntry> entries = DaTesting::SfdiskEntries(computer.Image(1));
    bool found = false;
    for (const DaTesting::OracleEntry& e : entries)
        found = found || (e.start == start && e.size == sectors);
    EXPECT_TRUE(found) << "no partition at " << start << " of " << sectors << " sectors";
}

std::string Bytes(const std::string& file, uint64_t offset, size_t count) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    return bytes;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string Read(const std::string& raw, uint32_t code) {
    std::vector<uint8_t> buffer(64, 0);
    std::memcpy(buffer.data(), raw.data(), std::min<size_t>(raw.size(), 64));
    char16_t out[64];
    const int32_t n = ReadVolumeLabel(out, 64, buffer.data(), code);
    return Utf8(icu::UnicodeString(out, n));
}

// The label fields as the tools write them, read to the texts the tools print; and the bytes
// WriteVolumeLabel hands the layer are the tools' bytes.
TEST(VolumeLabels, FieldsOfTheToolsReadAndWrittenAsTheToolsDo) {
    TestSupport::Sandbox box;
    struct Case {
        const char* name;
        uint32_t code;
        std::string make;   // makes the image labelled "%s"
        std::string print;  // prints its label
        uint64_t offset;    // the label field
        size_t size;
    } cases[] = {
        {"FAT16", kDaFsFat16, "mkfs.fat -C -F 16 -n 'DATA 1' %s 16384", "fatlabel %s", 0x2B, 11},
        {"FAT32", kDaFsFat32, "mkfs.fat -C -F 32 -n 'BACKUP' %s 65536", "fatlabel %s", 0x47, 11},
        {"ext2", kDaFsExt2, "mkfs.ext2 -q -L 'root fs' %s 4096", "e2label %s", 1024 + 0x78, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image = box.path() + "/" + c.name + ".img";
        auto with = [&image](const std::string& pattern) {
            std::string line = pattern;
            line.replace(line.find("%s"), 2, image);
            return line;
        };
        std::remove(image.c_str());
        (void)DaTesting::Run(with(c.make) + " >/dev/null 2>&1");
        const std::string field = Bytes(image, c.offset, c.size);
        const std::string printed = Trimmed(DaTesting::Run(with(c.print)));
        EXPECT_EQ(Read(field, c.code), printed);

        // Written: the bytes the tool wrote.
        const icu::UnicodeString text = icu::UnicodeString::fromUTF8(printed);
        uint8_t bytes[64];
        VolumeLabelBytes(c.code, text.getBuffer(), text.length(), bytes);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), c.size), field);
    }
}

std::string Ntfs(const std::u16string& text) {
    std::string raw(64, '\0');
    for (size_t i = 0; i < text.size() && i < 32; ++i) {
        raw[2 * i] = static_cast<char>(text[i] & 0xFF);
        raw[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return raw;
}

TEST(VolumeLabels, NtfsUnitsAndTheCountWritten) {
    const std::u16string full = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00e9\u20ac1234";  // 32 units
    ASSERT_EQ(full.size(), 32u);
    EXPECT_EQ(Read(Ntfs(full), kDaFsNtfs), Utf8(icu::UnicodeString(full.data(), 32)));
    // Trailing blanks are no part of the text.
    EXPECT_EQ(Read(Ntfs(u"Windows   "), kDaFsNtfs), "Windows");

    // A buffer smaller than the label: only the units written are counted, and nothing is
    // written beyond the capacity.
    const std::string raw = Ntfs(full);
    char16_t out[12];
    std::fill(std::begin(out), std::end(out), u'#');
    const int32_t n =
        ReadVolumeLabel(out, 10, reinterpret_cast<const uint8_t*>(raw.data()), kDaFsNtfs);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(std::u16string(out, 10), full.substr(0, 10));
    EXPECT_EQ(out[10], u'#');
    // The same for a converted label.
    const std::string fat = "LONG LABEL ";
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_EQ(ReadVolumeLabel(out, 4, reinterpret_cast<const uint8_t*>(fat.data()), kDaFsFat16), 4);
    EXPECT_EQ(out[4], u'#');

    // Written: 32 characters fill the 64 bytes exactly.
    uint8_t bytes[64];
    VolumeLabelBytes(kDaFsNtfs, full.data(), 32, bytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 64), raw);
}

TEST(VolumeLabels, NoLabelWithoutAFileSystemThatHasOne) {
    ImageComputer computer({Disk()});
    Fdisk::Testing::ContentStandIn content;
    da_manager().select_disk(computer.Disk(1));
    (void)da_set_value(da::DAC_BEGIN_EDIT_LAST, 0);
    (void)da_set_value(da::DAC_OPT_FS_TYPE, kDaFsNone);
    if (da_fs_label_size(static_cast<uint32_t>(da_get_value(da::DAV_OP_PARAM_105))) != 0)
        GTEST_SKIP() << "the layer kept a file system with a label";
    EXPECT_EQ(WriteVolumeLabel(u"X", 1), 0u);
    Controls controls;
    EXPECT_EQ(controls.label->GetMaximum(), 0);
    (void)da_set_value(da::DAC_END_EDIT, 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
