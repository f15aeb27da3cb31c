// The whole-disk copy from a disk an archive computer holds as an image onto a disk of the
// emulated computer: the archive restores the areas outside partitions and each archived
// partition, no resizer job copies them, the target takes the table and the boot code of the
// image (sfdisk and cmp read them back). A cancelled or failed restore leaves the target
// without partitions. A disk under a GUID partition table, cleared, takes new partitions in an
// empty master boot record; undone, it is the GPT disk again; executed, no GPT is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/canceled.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/api/da_property_groups.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/computer/archive_computer.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/testing/test_facet.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/walker/boot_entry_record.h"
#include "disk_admin/walker/mbr_boot_program.h"
#include "fdisk/ver2/content_jobs.h"
#include "fdisk/ver2/content_service.h"
#include "fdisk/ver2/partition_parameters.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "fdisk/ver2/testing/open_image.h"
#include "platform/hook_slot.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using namespace da;

using DaTesting::CommandImages;
using DaTesting::TestFacet;

constexpr uint64_t kTagTest = 0x5445535444430001ull;

uint32_t LastError() {
    return static_cast<uint32_t>(da_get_value(DAV_LAST_ERROR));
}

std::vector<uint32_t>& Messages() {
    static std::vector<uint32_t> messages;
    return messages;
}
void RecordMessage(uint32_t code) {
    Messages().push_back(code);
}

struct Reported {
    uint32_t holder_id, code;
};
std::vector<Reported>& Errors() {
    static std::vector<Reported> errors;
    return errors;
}
void RecordError(holder*, uint32_t holder_id, uint32_t code, const Common::Error&, da_error_flag) {
    Errors().push_back({holder_id, code});
}

struct Restored {
    uint32_t item;
    uint64_t start, size;
    const void* disk;
};

class ImageCopy : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("sfdisk");
        Messages().clear();
        Errors().clear();
    }

    // The archived disk: an image with an NTFS-type partition the archive keeps and a FAT one it
    // does not, a boot entry on drive 0x80 pointing into the second; only the first is an item.
    void MakeArchive(CommandImages& images, uint32_t word624) {
        path_ = images.box.MakeImage("archived.img", CommandImages::kImageBytes);
        DaTesting::SfdiskLabel(path_,
                               "label-id: 0x5566aabb\n"
                               "start=2048, size=4096, type=7, bootable\n"
                               "start=6144, size=4096, type=c\n");
        std::vector<uint8_t> sector(512);
        FILE* f = std::fopen(path_.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fread(sector.data(), 1, 512, f), 512u);
        // Boot code of the image's own.
        for (size_t i = 0; i < 426; ++i)
            sector[i] = static_cast<uint8_t>(i * 7 + 3);
        put_boot_entry_record(sector.data(), {0, 0, 0, 0}, &kEntry);
        std::fseek(f, 0, SEEK_SET);
        ASSERT_EQ(std::fwrite(sector.data(), 1, 512, f), 512u);
        std::fclose(f);
        Fdisk::Error error;
        std::shared_ptr<Fdisk::SimpleDisk> reader = Fdisk::Testing::OpenImage(path_, error);
        ASSERT_TRUE(reader) << error.GetCode();
        facet_ = new TestFacet;
        facet_->AddGroup();
        TestFacet::Item& disk =
            facet_->AddDisk(1, static_cast<uint32_t>(reader->GetLastSector()), 512, true);
        disk.disk.set_word(archive_disk_record::kTableFlagAt, word624);
        disk.reader = reader;
        facet_->AddPartition(2048, 4096, 0x07);
        facet_->restore_areas = [this](uint32_t item, stddisk* target,
                                       archive_facet::step_callback step, void* argument) {
            areas_.push_back({item, 0, 0, target});
            if (step != nullptr && step(argument, 1, 2))
                return Fdisk::Error(kTagTest, Common::kCanceledCode);
            return areasAnswer_;
        };
        facet_->restore = [this](uint32_t item, uint32_t, void* target) {
            const auto* params = static_cast<PartitionParameters*>(target);
            partitions_.push_back({item, params->start, params->sectorCount, params->disk});
            return Fdisk::Error();
        };
        source_ = Archive(facet_)->first_disk();
        ASSERT_NE(source_, nullptr);
    }

    // The archive computer of the facet, registered as the layer's others are (the selection
    // command would also rescan the file systems of every computer).
    static da_computer* Archive(TestFacet* facet) {
        return da_create_archive_computer(facet, nullptr);
    }

    // The target (disk 2 of the images) selected and the copy journaled.
    void Journal(CommandImages& images) {
        (void)da_set_value(DAC_SELECT_COMPUTER, images.ComputerId());
        (void)da_set_value(DAC_SELECT_DISK, images.DiskId(2));
        (void)da_set_value(DAC_COPY_DISK, source_->serial_id());
        if (bootTrack_)
            (void)da_set_value(DAC_COPY_MBR, source_->serial_id());
    }

    // The jobs of the content service but the file-system analysis, recorded; each succeeds.
    Platform::ScopedHook<Fdisk::ContentService> RecordJobs() {
        Fdisk::ContentService service;
        service.job = [this](uint32_t job, PartitionParameters*, PartitionParameters*,
                             PartitionParameters*, const FsOptions&, uint8_t*) {
            if (job != Fdisk::ContentJob::kCheck)
                jobs_.push_back(job);
            return Common::Error();
        };
        return Platform::ScopedHook<Fdisk::ContentService>(
            Platform::SlotOf<Fdisk::ContentService>(), std::move(service));
    }

    void Execute() {
        Platform::ScopedHook<da_message_callback> hook(da_message_callback_slot(), &RecordMessage);
        Platform::ScopedHook<da_error_callback> errors(da_error_callback_slot(), &RecordError);
        da_execute(nullptr);
    }

    static constexpr da_boot_entry kEntry{6144 + 7, 0x80, {0, 0}, 0};

    std::string path_;
    TestFacet* facet_ = nullptr;
    stddisk* source_ = nullptr;
    std::vector<Restored> areas_;
    std::vector<Restored> partitions_;
    std::vector<uint32_t> jobs_;
    Fdisk::Error areasAnswer_;
    bool bootTrack_ = false;
};

// The partition lines of sfdisk -d without the device names.
std::string PartitionLines(const std::string& image) {
    const std::string dump = TestSupport::ShellChecked("sfdisk -d " + image);
    std::string lines;
    for (size_t at = 0; (at = dump.find(" : ", at)) != std::string::npos;) {
        const size_t end = dump.find('\n', at);
        lines += dump.substr(at + 3, end - at - 3) + "\n";
        at = end;
    }
    return lines;
}

TEST_F(ImageCopy, ArchiveRestoresTheImageOntoThePlainTarget) {
    CommandImages images(kDaInitReal);
    MakeArchive(images, 4000);
    auto jobs = RecordJobs();
    bootTrack_ = true;
    Journal(images);
    ASSERT_EQ(LastError(), 0u);
    da_rebuild(1);
    std::vector<uint32_t> kinds;
    for (da_operation_record* r = da_operation_records().first(); r != nullptr; r = r->next)
        if (r->kind != 90)
            kinds.push_back(r->kind);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{95, 12, 44, 46}));

    jobs_.clear();
    Execute();
    EXPECT_EQ(LastError(), 0u);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{95, 12, 44, 46, 326}));
    stddisk* target = images.Disk(2);
    // The archived partition is restored by the archive into the target's range; only the
    // partition the archive does not hold is made by a job (an empty file system).
    ASSERT_EQ(partitions_.size(), 1u);
    EXPECT_EQ(partitions_[0].item, 2u);
    EXPECT_EQ(partitions_[0].start, 2048u);
    EXPECT_EQ(partitions_[0].size, 4096u);
    EXPECT_EQ(partitions_[0].disk, target);
    EXPECT_EQ(jobs_, (std::vector<uint32_t>{0x6000}));
    ASSERT_EQ(areas_.size(), 1u);
    EXPECT_EQ(areas_[0].item, 1u);
    EXPECT_EQ(areas_[0].disk, target);
    EXPECT_EQ(target->aux_word(), source_->serial_id());
    EXPECT_EQ(PartitionLines(images.Image(2)), PartitionLines(path_));
    // The boot track came from the image too.
    EXPECT_EQ(TestSupport::Shell("cmp -n 426 " + path_ + " " + images.Image(2)), 0);
    holder* first = images.Partition(2, 1);
    ASSERT_NE(first, nullptr);
    holder* archived = nullptr;
    for (holder* h = source_->holders().first(); h != nullptr; h = h->next_holder)
        archived = h->is_volume() && h->start() == 2048 ? h : archived;
    ASSERT_NE(archived, nullptr);
    EXPECT_EQ(first->origin_id(), archived->id());
    // The boot entry pointed into the partition the copy made new: erased, the partition named.
    holder* made = images.Partition(2, 2);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(da_get_value(DAV_BOOT_ENTRY_PARTITION), made->id());
    std::vector<uint8_t> sector(512);
    ASSERT_TRUE(target->IoOp(Fdisk::SimpleDisk::kRead, 0, sector.data(), 1).IsEmpty());
    EXPECT_EQ(read_boot_entry_record(sector.data(), *target).entry.sector, 0u);
}

// The pending operation's value is the archive's word for the disk, 1 when the archive gives
// none; the cost follows it.
TEST_F(ImageCopy, PendingValueIsTheArchivesWord) {
    uint64_t costs[3] = {};
    const struct {
        uint32_t word;
        bool fails;
    } cases[] = {{1, false}, {4000, false}, {4000, true}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CommandImages images(kDaInitReal);
        MakeArchive(images, cases[i].word);
        auto jobs = RecordJobs();
        facet_->items[1].fails = cases[i].fails;
        Journal(images);
        ASSERT_EQ(LastError(), 0u);
        da_rebuild(1);
        for (da_operation_record* r = da_operation_records().first(); r != nullptr; r = r->next)
            if (r->kind == 44)
                costs[i] = r->cost;
    }
    EXPECT_NE(costs[0], costs[1]);
    EXPECT_EQ(costs[2], costs[0]);
}

// Refused before anything changes: a placeholder disk of the archive (no image) and a disk of
// an archive image without sectors to read.
TEST_F(ImageCopy, ArchiveDisksWithoutAnImageAreRefused) {
    for (const bool placeholder : {true, false}) {
        SCOPED_TRACE(placeholder);
        CommandImages images(kDaInitReal);
        images.KeepCopies();
        facet_ = new TestFacet;
        facet_->AddGroup();
        if (placeholder)
            facet_->AddDiskWithoutInfo();
        else
            facet_->AddDisk(1, 16383, 512, true);  // no reader
        source_ = Archive(facet_)->first_disk();
        ASSERT_NE(source_, nullptr);
        Journal(images);
        EXPECT_EQ(LastError(), kDaSectorSizesDiffer);
        da_rebuild(1);
        Execute();
        EXPECT_TRUE(images.SameAsCopies());
    }
}

// A restore the user stops, or one that fails: the target shows no partitions, in the model and
// on the disk; only the failure is reported (code 44) and sets DA error 8.
TEST_F(ImageCopy, StoppedOrFailedRestoreLeavesTheTargetCleared) {
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop);
        CommandImages images(kDaInitReal);
        MakeArchive(images, 1);
        auto jobs = RecordJobs();
        if (stop) {
            facet_->restore_areas = [](uint32_t, stddisk*, archive_facet::step_callback step,
                                       void* argument) {
                da_manager().cancel = 1;
                return step(argument, 1, 2) ? Fdisk::Error(kTagTest, Common::kCanceledCode)
                                            : Fdisk::Error();
            };
        } else {
            areasAnswer_ = Fdisk::Error(kTagTest, 0x1003E9);
        }
        Journal(images);
        ASSERT_EQ(LastError(), 0u);
        da_rebuild(1);
        Errors().clear();
        Execute();
        da_manager().cancel = 0;
        EXPECT_EQ(images.Partition(2, 1), nullptr);
        EXPECT_EQ(PartitionLines(images.Image(2)), "");
        if (stop) {
            EXPECT_TRUE(Errors().empty());
        } else {
            EXPECT_EQ(LastError(), kDaDiskOperationFailed);
            ASSERT_FALSE(Errors().empty());
            EXPECT_EQ(Errors()[0].code, 44u);
        }
    }
}

// A rebuild that clears the target in its model leaves the target's analysed file system alone:
// the disk still holds it. So the execution, which starts from the tables as read, does not
// analyse the target again before it copies. Once the copy has changed the target, the old
// analysis is gone and the rescan after the copy analyses what was written.
TEST(DiskCopyAnalysis, TargetIsAnalysedAgainOnlyAfterTheCopy) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    CommandImages images(kDaInitReal);
    const Fdisk::SimpleDisk* target = images.Disk(2);
    struct Job {
        uint32_t job;
        const Fdisk::SimpleDisk* disk;
    };
    std::vector<Job> jobs;
    Fdisk::ContentService service;
    service.job = [&jobs](uint32_t job, PartitionParameters* params, PartitionParameters*,
                          PartitionParameters*, const FsOptions&, uint8_t*) {
        if (job == Fdisk::ContentJob::kCheck)
            params->valid = 1;
        jobs.push_back({job, params->disk});
        return Common::Error();
    };
    Platform::ScopedHook<Fdisk::ContentService> hook(Platform::SlotOf<Fdisk::ContentService>(),
                                                     std::move(service));
    (void)da_set_value(DAC_SELECT_COMPUTER, images.ComputerId());
    (void)da_set_value(DAC_SELECT_DISK, images.DiskId(2));
    (void)da_set_value(DAC_COPY_DISK, images.DiskId(1));
    ASSERT_EQ(LastError(), 0u);
    da_rebuild(1);
    ASSERT_EQ(LastError(), 0u);

    jobs.clear();
    da_execute(nullptr);
    EXPECT_EQ(LastError(), 0u);
    size_t copied = jobs.size();
    for (size_t i = 0; i < jobs.size() && copied == jobs.size(); ++i)
        copied = (jobs[i].job == Fdisk::ContentJob::kCopy ||
                  jobs[i].job == Fdisk::ContentJob::kFormat) &&
                         jobs[i].disk == target
                     ? i
                     : copied;
    ASSERT_LT(copied, jobs.size());
    size_t before = 0;
    size_t after = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].job == Fdisk::ContentJob::kCheck && jobs[i].disk == target)
            ++(i < copied ? before : after);
    }
    EXPECT_EQ(before, 0u);
    EXPECT_GT(after, 0u);
}

// Disk 2 under a GUID partition table (sfdisk writes its protective MBR, one partition and the
// backup header with its array in the last sectors).
// Eight cylinders (255 heads, 63 sectors): the disk takes a new partition from cylinder 1 on.
constexpr uint64_t kGptBytes = 8 * 16065 * 512ull;
constexpr char kGptLayout[] = "label: gpt\nstart=2048, size=4096, type=L\n";
constexpr uint64_t kMark = 256;
constexpr uint8_t kGptScheme = 0xEE;

// The disk as read with its GUID partition table: the scheme found, the protective MBR left
// unread, so nothing can be made on it.
void ExpectReadAsGpt(stddisk& disk) {
    EXPECT_EQ(disk.scheme_code(), kGptScheme);
    ASSERT_NE(disk.current_root(), nullptr);
    EXPECT_FALSE(disk.current_root()->is_read());
    EXPECT_FALSE(disk.can_create());
    EXPECT_TRUE(DaTesting::TreeEntries(disk).empty());
}

// Clears disk 2 with no wipe pass (what deleting every partition of a disk records), journaled.
void ClearSecondDisk(CommandImages& images) {
    (void)da_set_value(DAC_SELECT_COMPUTER, images.ComputerId());
    (void)da_set_value(DAC_SELECT_DISK, images.DiskId(2));
    (void)da_set_value(DAC_CLEAR_DISK, 0);
    ASSERT_EQ(LastError(), 0u);
}

// A new partition on disk 2, journaled (a logical one, as on any disk with room for them).
// Answers the tree's partitions after it: the one placed.
std::vector<DaTesting::OracleEntry> MakeAPartition(CommandImages& images) {
    da_manager().select_disk(images.Disk(2));
    (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
    EXPECT_EQ(LastError(), 0u);
    const da_placement placed = da_current_edit().result;
    (void)da_set_value(DAC_END_EDIT, 0);
    EXPECT_EQ(LastError(), 0u);
    const std::vector<DaTesting::OracleEntry> made = DaTesting::TreeEntries(*images.Disk(2));
    EXPECT_EQ(made.size(), 1u);
    for (const DaTesting::OracleEntry& e : made) {
        EXPECT_EQ(e.start, placed.start);
        EXPECT_EQ(e.size, placed.size);
    }
    return made;
}

// A cleared GPT disk has an empty master boot record in the model, read and to be written, as a
// fresh disk has: new partitions go into it. Undone to the mark before the clear, the disk is
// the GPT disk as read again, and its image was never touched.
TEST(ClearedGptDisk, TakesAnEmptyMbrAndIsUndoneToItsTable) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    CommandImages images(kDaInitReal, false, kGptBytes, std::string(), kGptLayout);
    Fdisk::Testing::ContentStandIn content;
    images.KeepCopies();
    stddisk& disk = *images.Disk(2);
    ExpectReadAsGpt(disk);

    (void)da_set_value(DAC_NOP, kMark);
    ClearSecondDisk(images);
    table_holder* root = disk.current_root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(disk.scheme_code(), 0u);
    EXPECT_TRUE(root->is_read());
    EXPECT_TRUE(root->is_modified());
    for (uint32_t slot = 0; slot < 4; ++slot)
        EXPECT_EQ(root->entry(slot).type(), 0u) << slot;
    EXPECT_TRUE(disk.can_create());
    EXPECT_TRUE(disk.primary_slot_free());

    const std::vector<DaTesting::OracleEntry> made = MakeAPartition(images);
    ASSERT_EQ(made.size(), 1u);
    // The journal replayed from the tables as read comes to the same.
    da_rebuild(1);
    EXPECT_EQ(DaTesting::TreeEntries(disk), made);

    da_undo_redo(false, false, 0);
    ExpectReadAsGpt(disk);
    EXPECT_TRUE(images.SameAsCopies());
}

// Executed, the clear erases both GPT headers with their arrays and the new partition goes
// into a master boot record that no tool takes for a protective one.
TEST(ClearedGptDisk, ExecutedLeavesNoGptUnderTheNewMbr) {
    for (const char* tool : {"sfdisk", "sgdisk", "wipefs", "blkid"})
        CORVALEN_REQUIRE_TOOL(tool);
    CommandImages images(kDaInitReal, false, kGptBytes, std::string(), kGptLayout);
    Fdisk::Testing::ContentStandIn content;
    ClearSecondDisk(images);
    const std::vector<DaTesting::OracleEntry> planned = MakeAPartition(images);
    ASSERT_EQ(planned.size(), 1u);
    da_rebuild(1);
    da_execute(nullptr);
    ASSERT_EQ(LastError(), 0u);

    const std::string image = images.Image(2);
    EXPECT_TRUE(DaTesting::SfdiskVerifies(image));
    EXPECT_EQ(DaTesting::SfdiskEntries(image), planned);
    EXPECT_EQ(DaTesting::Run("blkid -p -o value -s PTTYPE " + image), "dos\n");
    EXPECT_EQ(DaTesting::Run("wipefs -n " + image + " | grep -ciE 'gpt|pmbr' || true"), "0\n");
    const uint64_t last = kGptBytes / 512 - 1;
    for (const uint64_t sector : {uint64_t{1}, last}) {
        EXPECT_EQ(DaTesting::Run("dd if=" + image + " bs=512 skip=" + std::to_string(sector) +
                                 " count=1 status=none | grep -c 'EFI PART' || true"),
                  "0\n")
            << sector;
    }
    // sgdisk finds only the MBR. (It converts that in memory, and a partition up to the disk's
    // end then overlaps the backup table it would make: that is no GPT found on the disk.)
    const std::string verify = DaTesting::Run("sgdisk -v " + image + " 2>&1 || true");
    EXPECT_NE(verify.find("Found invalid GPT and valid MBR"), std::string::npos) << verify;
}

// Clearing a disk with wipe passes (command 40) leaves what sfdisk reads as an empty DOS table:
// every sector past the first is zero, and the first holds the program's boot code, a disk
// signature other than the old one, no entry (the extended partition went with its logical
// drives) and the marker.
TEST(DiskClear, WipedDiskHoldsAFreshEmptyMasterBootRecord) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    for (const uint32_t passes : {1u, 2u}) {
        SCOPED_TRACE(passes);
        CommandImages images(kDaInitReal);
        const std::string image = images.Image(1);
        const std::string oldId = DaTesting::Run("sfdisk --disk-id " + image);
        // Something to wipe in the free areas too.
        DaTesting::Run("dd if=/dev/urandom of=" + image +
                       " bs=512 seek=1 count=40 conv=notrunc status=none");
        (void)da_set_value(DAC_SELECT_COMPUTER, images.ComputerId());
        (void)da_set_value(DAC_SELECT_DISK, images.DiskId(1));
        (void)da_set_value(DAC_CLEAR_DISK, passes);
        ASSERT_EQ(LastError(), 0u);
        da_rebuild(1);
        ASSERT_EQ(LastError(), 0u);
        da_execute(nullptr);
        EXPECT_EQ(LastError(), 0u);

        const std::string dump = DaTesting::Run("sfdisk -d " + image + " 2>&1");
        EXPECT_NE(dump.find("label: dos"), std::string::npos) << dump;
        EXPECT_EQ(dump.find("start="), std::string::npos) << dump;
        const std::string newId = DaTesting::Run("sfdisk --disk-id " + image);
        EXPECT_NE(newId, oldId);
        EXPECT_EQ(DaTesting::Run("cmp -s -i 512:0 -n " +
                                 std::to_string(CommandImages::kImageBytes - 512) + " " + image +
                                 " /dev/zero && echo zero"),
                  "zero\n");
        std::vector<uint8_t> sector(512);
        FILE* f = std::fopen(image.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fread(sector.data(), 1, 512, f), 512u);
        std::fclose(f);
        EXPECT_EQ(std::memcmp(sector.data(), kMbrBootProgram.data(), kMbrBootProgram.size()), 0);
        EXPECT_TRUE(std::all_of(sector.begin() + 446, sector.begin() + 510,
                                [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(sector[510], 0x55);
        EXPECT_EQ(sector[511], 0xAA);
        EXPECT_EQ(images.Partition(1, 1), nullptr);
    }
}

// The pending wipe of a disk weighs with the disk's whole size: a wipe of a 3 TiB disk (more
// sectors than 32 bits count) weighs twice as much as one of half its size, so that the
// progress of a commit shares out its time by what each operation writes.
TEST(DiskClear, AWipeOfADiskBeyond32BitSectorsWeighsItsWholeSize) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    uint64_t costs[2] = {};
    const uint64_t sizes[2] = {3ull << 39, 3ull << 40};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(sizes[i]);
        CommandImages images(kDaInitReal, false, sizes[i]);
        (void)da_set_value(DAC_SELECT_COMPUTER, images.ComputerId());
        (void)da_set_value(DAC_SELECT_DISK, images.DiskId(2));
        (void)da_set_value(DAC_CLEAR_DISK, 1);
        ASSERT_EQ(LastError(), 0u);
        da_rebuild(1);
        for (da_operation_record* r = da_operation_records().first(); r != nullptr; r = r->next)
            if (r->kind == 40)
                costs[i] = r->cost;
        ASSERT_GT(costs[i], 1u);
    }
    const long double ratio = static_cast<long double>(costs[1]) / costs[0];
    EXPECT_GT(ratio, 1.99L) << costs[0] << " " << costs[1];
    EXPECT_LT(ratio, 2.01L) << costs[0] << " " << costs[1];
}
}  // namespace CORVALEN_UNIT
}  // namespace
