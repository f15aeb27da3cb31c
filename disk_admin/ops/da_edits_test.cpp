#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/ops/da_edit_letters.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/edit_checks.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"

namespace {
namespace CORVALEN_UNIT {

using namespace da;

using DaTesting::Added;
using DaTesting::CommandImages;
using DaTesting::OracleEntry;
using DaTesting::SfdiskEntries;
using DaTesting::TreeEntries;
// Eight cylinders of 255 heads and 63 sectors: room behind disk 2's partition from cylinder 1 on.
constexpr uint64_t kSecondBytes = 8 * 16065 * 512ull;
constexpr uint64_t kCylinder = 16065;

// Disk 2 after an applied edit: `sfdisk --verify` clean, sfdisk and the tree agree, and the new
// partition is the one planned. Answers it as sfdisk reads it.
OracleEntry WrittenAsPlanned(const CommandImages& images, const da_placement& placed) {
    const std::string image = images.Image(2);
    DaTesting::Run("sfdisk --verify " + image);
    const std::vector<OracleEntry> on_disk = SfdiskEntries(image);
    EXPECT_EQ(on_disk, TreeEntries(*images.Disk(2)));
    EXPECT_EQ(DaTesting::PartxEntries(image), on_disk);
    if (on_disk.size() != 2) {
        ADD_FAILURE() << "expected the old and the new partition";
        return {};
    }
    EXPECT_EQ(on_disk[1].start, placed.start);
    EXPECT_EQ(on_disk[1].size, placed.size);
    return on_disk[1];
}

TEST(PartitionEdits, NewPartitionInLiveModeChangesOnlyTheModel) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    images.KeepCopies();
    const std::vector<OracleEntry> before = TreeEntries(*images.Disk(2));
    da_manager().select_disk(images.Disk(2));
    (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
    EXPECT_EQ(da_manager().error_code, 0u);
    const da_edit_state& edit = da_current_edit();
    ASSERT_TRUE(edit.placed);
    const da_placement placed = edit.result;
    // The largest free area behind the FAT32 partition, from the next cylinder start on; the
    // disk can take a logical partition, so the new one is logical, a track behind its boot
    // record.
    EXPECT_FALSE(placed.primary);
    EXPECT_EQ(placed.shift, 63u);
    EXPECT_EQ(placed.start, kCylinder + 63);
    EXPECT_EQ(placed.size, 7 * kCylinder - 63);
    (void)da_set_value(DAC_END_EDIT, 0);
    EXPECT_EQ(da_manager().error_code, 0u);
    const std::vector<OracleEntry> added = Added(before, TreeEntries(*images.Disk(2)));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].start, placed.start);
    EXPECT_EQ(added[0].size, placed.size);
    EXPECT_TRUE(images.SameAsCopies());
}

TEST(PartitionEdits, NewPartitionInExecuteModeIsWrittenAndFormatted) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    da_manager().reset(true, 0, false);
    da_manager().select_disk(images.Disk(2));
    (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    const da_placement placed = da_current_edit().result;
    (void)da_set_value(DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    (void)WrittenAsPlanned(images, placed);
    // The new file system was made on the new partition's range, primary: base sector 0.
    ASSERT_EQ(content.formats.size(), 1u);
    EXPECT_EQ(content.formats[0].record.start, placed.start);
    EXPECT_EQ(content.formats[0].record.sectorCount, placed.size);
    EXPECT_EQ(content.formats[0].options.ExtPartitionStart,
              placed.primary ? 0u : placed.start - placed.shift);
    // Every planning job was a new file system's (0x2000).
    for (uint32_t flags : content.jobFlags)
        EXPECT_EQ(flags, 0x2000u);
}

std::vector<std::pair<uint32_t, uint32_t>> reported;  // (message code, error code)
void RecordError(holder*, uint32_t, uint32_t code, const Common::Error& error, da_error_flag) {
    reported.emplace_back(code, error.GetCode());
}

// A failed or cancelled content job: DA error 8 with the job's record, no entry written, the
// edit still open; reported with the edit kind unless cancelled.
TEST(PartitionEdits, FailedContentJobWritesNoEntryAndKeepsTheEditOpen) {
    for (const uint32_t code : {0x70001u, 0x70022u}) {
        SCOPED_TRACE(code);
        CommandImages images(kDaInitReal, false, kSecondBytes);
        Fdisk::Testing::ContentStandIn content;
        Platform::ScopedHook<da_error_callback> hook(da_error_callback_slot(), &RecordError);
        reported.clear();
        content.formatResult = Common::Error(1, code);
        images.KeepCopies();
        da_manager().reset(true, 0, false);
        da_manager().select_disk(images.Disk(2));
        (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        (void)da_set_value(DAC_END_EDIT, 0);
        EXPECT_EQ(da_manager().error_code, kDaDiskOperationFailed);
        EXPECT_EQ(da_manager().error_record.GetCode(), code);
        EXPECT_EQ(da_manager().edit_kind, DAC_BEGIN_EDIT_LAST);
        EXPECT_TRUE(images.SameAsCopies());
        if (code == 0x70022u)
            EXPECT_TRUE(reported.empty());
        else
            EXPECT_EQ(reported,
                      (std::vector<std::pair<uint32_t, uint32_t>>{{DAC_BEGIN_EDIT_LAST, code}}));
    }
}

// A copy of a partition with a file system: planned with job 0x2800 against the source, copied
// with 0xa300 into the new range. An analysed partition of no recognised file system (type 0,
// with its file-system state) is planned and copied the same way (the content layer copies it
// sector by sector); only a source without file-system state becomes kind 11 and is formatted.
TEST(PartitionEdits, CopyPlansAgainstTheSourceAndCopiesIntoTheNewRange) {
    enum Source { kFat32, kNoFileSystem, kNoState };
    for (const Source kind : {kFat32, kNoFileSystem, kNoState}) {
        SCOPED_TRACE(kind);
        const bool with_content = kind != kNoState;
        CommandImages images(kDaInitReal, false, kSecondBytes);
        Fdisk::Testing::ContentStandIn content;
        holder* source = images.Partition(2, 1);
        ASSERT_NE(source, nullptr);
        virt_fs* fs = holder_fs(*source);
        ASSERT_NE(fs, nullptr);
        if (kind == kFat32) {
            DaTesting::SetFsType(source, FS_TYPE_FAT32);
        } else {
            fs->params.fsType = 0;
            ASSERT_NE(fs->fs_record, nullptr);
            if (kind == kNoState)
                fs->fs_record = nullptr;  // the record stays in the volume list, unbound
        }
        da_manager().reset(true, 0, false);
        da_manager().select_holder(source);
        (void)da_set_value(DAC_BEGIN_EDIT_FIRST, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        EXPECT_EQ(da_current_edit().kind,
                  with_content ? DAC_BEGIN_EDIT_FIRST : DAC_BEGIN_EDIT_FIRST + 1);
        const da_placement placed = da_current_edit().result;
        const size_t planning_jobs = content.jobFlags.size();
        ASSERT_GT(planning_jobs, 0u);
        for (uint32_t flags : content.jobFlags) {
            // Content of no recognised file system is read again (0x300) before it is planned.
            if (kind == kNoFileSystem && flags == 0x300u)
                continue;
            EXPECT_EQ(flags, with_content ? 0x2800u : 0x2000u);
        }
        (void)da_set_value(DAC_END_EDIT, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        if (with_content) {
            ASSERT_GT(content.jobFlags.size(), planning_jobs);
            EXPECT_EQ(content.jobFlags.back(), 0xa300u);
            EXPECT_EQ(content.jobTargets.back().start, placed.start);
            EXPECT_EQ(content.jobTargets.back().sectorCount, placed.size);
            EXPECT_EQ(content.jobOptions.back().ExtPartitionStart,
                      placed.primary ? 0u : placed.start - placed.shift);
            EXPECT_TRUE(content.formats.empty());
        } else {
            EXPECT_EQ(content.formats.size(), 1u);
        }
        const OracleEntry written = WrittenAsPlanned(images, placed);
        // The copy of a FAT32 partition keeps a FAT32 type.
        if (kind == kFat32) {
            EXPECT_TRUE(written.type == 0x0B || written.type == 0x0C);
        }
    }
}

// Deleting: in live mode the model only, in execute mode the table too (sfdisk agrees with the
// tree); a free area is no partition (7); a layer without real operations refuses (29).
TEST(PartitionEdits, DeletePartition) {
    {
        CommandImages images(kDaInitReal);
        images.KeepCopies();
        da_manager().select_holder(images.Partition(1, 5));
        (void)da_set_value(DAC_DELETE_PARTITION, 0);
        EXPECT_EQ(da_manager().error_code, 0u);
        const std::vector<OracleEntry> tree = TreeEntries(*images.Disk(1));
        EXPECT_EQ(tree.size(), 3u);
        for (const OracleEntry& e : tree)
            EXPECT_NE(e.start, 8192u);
        EXPECT_TRUE(images.SameAsCopies());
    }
    {
        CommandImages images(kDaInitReal);
        da_manager().reset(true, 0, false);
        const std::vector<OracleEntry> before = SfdiskEntries(images.Image(1));
        da_manager().select_holder(images.Partition(1, 2));
        (void)da_set_value(DAC_DELETE_PARTITION, 0);
        EXPECT_EQ(da_manager().error_code, 0u);
        DaTesting::Run("sfdisk --verify " + images.Image(1));
        const std::vector<OracleEntry> after = SfdiskEntries(images.Image(1));
        EXPECT_EQ(after, TreeEntries(*images.Disk(1)));
        EXPECT_EQ(after.size() + 1, before.size());
        for (const OracleEntry& e : after)
            EXPECT_NE(e.start, 4096u);
    }
    {
        CommandImages images(0);
        images.KeepCopies();
        da_manager().select_holder(images.Partition(1, 2));
        (void)da_set_value(DAC_DELETE_PARTITION, 0);
        EXPECT_EQ(da_manager().error_code, kDaDeleteRefused);
        EXPECT_NE(images.Partition(1, 2), nullptr);
        EXPECT_TRUE(images.SameAsCopies());
    }
}

// Letters on a computer that manages them: an explicit letter only when free (none otherwise),
// an automatic one the wanted letter when free, else the first free from C; none for a type
// that takes no letter; a letter given back is free again.
TEST(PartitionEdits, LetterAssignment) {
    CommandImages images(kDaInitReal);
    da_computer* computer = images.Computer();
    computer->set_option(da_computer_option::kFreeMarkedLetters, true);
    const auto bit = [](char l) { return 1u << (l - 'C'); };
    struct Case {
        const char* name;
        uint32_t free;
        uint8_t wanted;
        bool explicit_letter;
        uint32_t type;
        uint8_t letter;
    };
    const Case cases[] = {
        {"explicit and free", bit('F') | bit('G'), 'G', true, 0x0C, 'G'},
        {"explicit and in use", bit('F'), 'G', true, 0x0C, 0},
        {"explicit without a letter", bit('F'), 0, true, 0x0C, 0},
        {"automatic, wanted free", bit('E') | bit('H'), 'H', false, 0x07, 'H'},
        {"automatic, wanted in use", bit('E') | bit('H'), 'G', false, 0x06, 'E'},
        {"automatic, type without letters", bit('E'), 'E', false, 0x83, 0},
        {"automatic, none free", 0, 'E', false, 0x0B, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        computer->set_free_letters(c.free);
        uint8_t letter = 0;
        da_computer* owner = nullptr;
        da_assign_letter(letter, owner, images.Disk(2), c.wanted, c.explicit_letter, false, c.type);
        EXPECT_EQ(letter, c.letter);
        if (c.letter == 0) {
            EXPECT_EQ(owner, nullptr);
            EXPECT_EQ(computer->free_letters(), c.free);
            continue;
        }
        EXPECT_EQ(owner, computer);
        EXPECT_EQ(computer->free_letters(), c.free & ~bit(static_cast<char>(c.letter)));
        da_release_letter(letter, owner);
        EXPECT_EQ(letter, 0);
        EXPECT_EQ(owner, nullptr);
        EXPECT_EQ(computer->free_letters(), c.free);
    }
    // A computer that does not manage letters gives none.
    computer->set_option(da_computer_option::kFreeMarkedLetters, false);
    computer->set_free_letters(bit('E'));
    uint8_t letter = 0;
    da_computer* owner = nullptr;
    da_assign_letter(letter, owner, images.Disk(2), 'E', true, false, 0x0C);
    EXPECT_EQ(letter, 0);
}

// Placement through the option commands on disk 2 (FAT32 at 2048, eight cylinders of 16065
// sectors): primary (118), requested start (99) and size (120), the planner's sizes; the model
// gets the partition as planned and the image stays as it was.
TEST(PartitionEdits, PlacementThroughTheOptionCommands) {
    constexpr uint64_t C = kCylinder;
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint64_t>> options;
        uint64_t smallest;
        uint64_t largest;
        uint32_t error;
        uint64_t start;
        uint64_t size;
    };
    const Case cases[] = {
        {"primary in the largest area", {{118, 1}}, 1, UINT64_MAX, 0, C, 7 * C},
        {"requested start", {{118, 1}, {99, 3 * C}}, 1, UINT64_MAX, 0, 3 * C, 5 * C},
        {"requested start mid-cylinder",
         {{118, 1}, {99, 3 * C + 100}},
         1,
         UINT64_MAX,
         0,
         3 * C,
         5 * C},
        {"requested size", {{118, 1}, {120, 2 * C}}, 1, UINT64_MAX, 0, C, 2 * C},
        {"requested size to its cylinder end",
         {{118, 1}, {120, 2 * C - 5000}},
         1,
         UINT64_MAX,
         0,
         C,
         2 * C},
        {"FAT32 cut to the largest planned, to its cylinder end",
         {{105, 10}, {118, 1}},
         1,
         3 * C - 100,
         0,
         C,
         3 * C},
        {"FAT16 cut to the largest planned ends on the cylinder end below",
         {{118, 1}},
         1,
         3 * C - 100,
         0,
         C,
         2 * C},
        {"raised to the smallest planned", {{118, 1}, {120, C}}, 4 * C, UINT64_MAX, 0, C, 4 * C},
        {"logical at a requested start",
         {{118, 0}, {99, 3 * C}},
         1,
         UINT64_MAX,
         0,
         3 * C + 63,
         5 * C - 63},
        {"requested start in a partition",
         {{118, 1}, {99, 3000}},
         1,
         UINT64_MAX,
         kDaNoFreeArea,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandImages images(kDaInitReal, false, kSecondBytes);
        Fdisk::Testing::ContentStandIn content;
        content.planSmallest = c.smallest;
        content.planLargest = c.largest;
        images.KeepCopies();
        da_manager().select_disk(images.Disk(2));
        (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        for (const auto& [id, value] : c.options)
            (void)da_set_value(id, value);
        EXPECT_EQ(da_manager().error_code, c.error);
        if (c.error != 0)
            continue;
        const da_placement placed = da_current_edit().result;
        EXPECT_EQ(placed.start, c.start);
        EXPECT_EQ(placed.size, c.size);
        const std::vector<OracleEntry> before = TreeEntries(*images.Disk(2));
        (void)da_set_value(DAC_END_EDIT, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        const std::vector<OracleEntry> added = Added(before, TreeEntries(*images.Disk(2)));
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0].start, c.start);
        EXPECT_EQ(added[0].size, c.size);
        EXPECT_TRUE(images.SameAsCopies());
    }
}

// The label text given by command 109 is the journal entry's (or the layer's, which frees it
// before the command returns): the edit keeps a copy of its own.
TEST(PartitionEdits, LabelTextIsTheEditsOwnCopy) {
    for (const uint32_t flags : {kDaInitReal, 0u}) {
        SCOPED_TRACE(flags);
        CommandImages images(flags, false, kSecondBytes);
        Fdisk::Testing::ContentStandIn content;
        da_manager().select_disk(images.Disk(2));
        (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
        const std::u16string text = u"new label";
        auto* block = static_cast<char16_t*>(da_block_alloc((text.size() + 1) * 2));
        std::copy(text.begin(), text.end(), block);
        block[text.size()] = 0;
        (void)da_set_value(DAC_OPT_LABEL, reinterpret_cast<uintptr_t>(block));
        // Whoever owns the block, it goes; the edit's text stays.
        da_journal_clear();
        EXPECT_EQ(da_current_edit().label, text);
    }
}

// A format request turns a copy into a new partition: formatted, not copied.
TEST(PartitionEdits, FormatRequestTurnsACopyIntoANewPartition) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    holder* source = images.Partition(2, 1);
    ASSERT_NE(source, nullptr);
    holder_fs(*source)->params.fsType = FS_TYPE_FAT32;
    da_manager().reset(true, 0, false);
    da_manager().select_holder(source);
    (void)da_set_value(DAC_BEGIN_EDIT_FIRST, 0);
    (void)da_set_value(DAC_OPT_CLUSTER_CONVERT, 0);
    EXPECT_EQ(da_manager().edit_kind, DAC_BEGIN_EDIT_LAST);
    const da_placement placed = da_current_edit().result;
    (void)da_set_value(DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    EXPECT_EQ(content.formats.size(), 1u);
    for (uint32_t flags : content.jobFlags)
        EXPECT_NE(flags, 0xa300u);
    (void)WrittenAsPlanned(images, placed);
}

}  // namespace CORVALEN_UNIT
}  // namespace
