// The Disk Clone end to end: the commands a wizard sends (select the target, copy the disk and
// its boot track from the source), the rebuild that lists the pending operations and the
// execution, over loop devices of a sandbox root that the local computer discovers, with the
// resizer's content service copying the partitions. sfdisk, sgdisk, fsck.fat, e2fsck, mtools and
// debugfs judge the copy; the source's checksum proves it was never written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/local/local_disk.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/testing/local_machine.h"
#include "disk_admin/testing/loop_device.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/walker/boot_entry_record.h"
#include "fdisk/ver2/content_service.h"
#include "platform/devices.h"
#include "platform/hook_slot.h"
#include "platform/testing/scripted_devices.h"
#include "resizer/entries.h"
#include "resizer/fs_types.h"
#include "resizer/registry.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using DaTesting::kPartitionsHeader;
using DaTesting::LoopDevice;
using DaTesting::ShowLoop;

constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kSourceBytes = 128 * kMiB;
// The source's partitions end at three quarters of it.
constexpr uint64_t kLayoutEnd = kSourceBytes / 512 * 3 / 4;

std::string Tool(const std::string& command) {
    return TestSupport::ShellChecked(TestSupport::ToolCommand(command));
}

int ToolStatus(const std::string& command) {
    return TestSupport::Shell(TestSupport::ToolCommand(command));
}

uint32_t LastError() {
    return static_cast<uint32_t>(da_get_value(da::DAV_LAST_ERROR));
}

std::vector<uint32_t>& Messages() {
    static std::vector<uint32_t> messages;
    return messages;
}
void RecordMessage(uint32_t code) {
    Messages().push_back(code);
}

struct Reported {
    uint32_t holder_id, code, error_code;
    Common::Error error;
};
std::vector<Reported>& Errors() {
    static std::vector<Reported> errors;
    return errors;
}
void RecordError(holder*, uint32_t holder_id, uint32_t code, const Common::Error& error,
                 da_error_flag) {
    Errors().push_back({holder_id, code, error.GetCode(), error});
}

// The stop flag (property 135) as the progress display sets it, from the copy's writer thread.
void StopOnStep(uint32_t, uint32_t) {
    da_manager().cancel = 1;
}

// The partition lines of sfdisk -d without the device names.
std::string PartitionLines(const std::string& device) {
    const std::string dump = Tool("sfdisk -d " + device);
    std::string lines;
    const std::regex line(R"(^\S+ : (.*)$)");
    std::smatch m;
    std::istringstream in(dump);
    for (std::string l; std::getline(in, l);)
        if (std::regex_match(l, m, line))
            lines += std::string(m[1]) + "\n";
    return lines;
}

struct Part {
    uint64_t start, sectors;
    const char* kind;  // "fat16", "fat32", "ext2"
};

// The MBR source: an active FAT16 primary, an extended partition (0x0F) with a FAT32 and an
// ext2 logical, each filled with a small tree, and random bytes in the rest of the first track.
const std::vector<Part>& SourceParts() {
    static const std::vector<Part> parts = {
        {2048, 32768, "fat16"}, {36864, 81920, "fat32"}, {120832, kLayoutEnd - 120832, "ext2"}};
    return parts;
}

class DiskClone : public ::testing::Test {
protected:
    DiskClone() : previousService_(Platform::SlotOf<Fdisk::ContentService>().Get()) {
        for (int32_t code = 0; code < kFsTypeCount; ++code)
            previousProcessors_[code] = RegisterProcessor(code, nullptr);
        codesWere_ = da_fs_codes_enabled();
        Messages().clear();
        Errors().clear();
    }
    ~DiskClone() override {
        da_shutdown();
        set_da_fs_codes_enabled(codesWere_);
        for (int32_t code = 0; code < kFsTypeCount; ++code)
            (void)RegisterProcessor(code, previousProcessors_[code]);
        Fdisk::SetContentService(previousService_);
    }

    const TestSupport::Sandbox& box() const { return machine_.box(); }

    void MakeTree() {
        Tool("mkdir -p " + box().File("tree/sub/deeper") + " && cd " + box().File("tree") +
             " && printf hello > a.txt && head -c 300000 /dev/urandom > sub/big.bin && "
             "printf deep > sub/deeper/c.txt");
    }

    void MakeMbrSource() {
        for (const char* tool :
             {"sfdisk", "mkfs.fat", "mcopy", "mkfs.ext2", "fsck.fat", "e2fsck", "debugfs"})
            CORVALEN_REQUIRE_TOOL(tool);
        MakeTree();
        const std::string image = box().MakeImage("source.img", kSourceBytes);
        const auto& p = SourceParts();
        box().WriteFile(
            "table.txt",
            "label: dos\nlabel-id: 0x11223344\n" + std::to_string(p[0].start) + "," +
                std::to_string(p[0].sectors) + ",6,*\n34816," + std::to_string(kLayoutEnd - 34816) +
                ",f\n" + std::to_string(p[1].start) + "," + std::to_string(p[1].sectors) + ",c\n" +
                std::to_string(p[2].start) + "," + std::to_string(p[2].sectors) + ",83\n");
        Tool("sfdisk -q " + image + " < " + box().File("table.txt"));
        for (const Part& part : p) {
            const std::string vol = box().File(std::string(part.kind) + ".img");
            Tool("truncate -s " + std::to_string(part.sectors * 512) + " " + vol);
            if (std::string(part.kind) == "ext2") {
                Tool("mkfs.ext2 -q -F -I 128 -b 1024 -d " + box().File("tree") + " " + vol);
            } else {
                Tool(std::string("mkfs.fat ") + (part.kind[3] == '1' ? "-F 16" : "-F 32 -s 1") +
                     " -n " + part.kind + " " + vol + " >/dev/null");
                Tool("cd " + box().File("tree") + " && mcopy -s -i " + vol + " a.txt sub ::/");
            }
            Tool("dd if=" + vol + " of=" + image + " bs=512 seek=" + std::to_string(part.start) +
                 " conv=notrunc,sparse status=none");
        }
        // Bytes a boot manager keeps behind the MBR.
        Tool("head -c " + std::to_string(62 * 512) + " /dev/urandom | dd of=" + image +
             " bs=512 seek=1 conv=notrunc status=none");
        // A boot entry on drive 0x80 inside the FAT16 partition (bytes 426 to 439 of the MBR).
        std::vector<uint8_t> sector(512);
        FILE* f = std::fopen(image.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fread(sector.data(), 1, 512, f), 512u);
        put_boot_entry_record(sector.data(), {0, 0, 0, 0}, &kBootEntry);
        std::fseek(f, 0, SEEK_SET);
        ASSERT_EQ(std::fwrite(sector.data(), 1, 512, f), 512u);
        std::fclose(f);
    }

    // The boot entry a disk's MBR names.
    static da_boot_entry EntryOf(stddisk* disk) {
        std::vector<uint8_t> sector(disk != nullptr ? disk->GetSectorSize() : 512);
        EXPECT_NE(disk, nullptr);
        if (disk == nullptr)
            return {};
        EXPECT_TRUE(disk->IoOp(Fdisk::SimpleDisk::kRead, 0, sector.data(), 1).IsEmpty());
        return read_boot_entry_record(sector.data(), *disk).entry;
    }
    static constexpr da_boot_entry kBootEntry{2048 + 7, 0x80, {0, 0}, 0};

    // Attaches the images and starts the layer over them (scripted nodes reach the devices).
    // attached runs once the loop devices are there, before the seam is installed.
    void Start(const std::vector<std::pair<std::string, uint64_t>>& targets,
               Platform::ScriptedDevices* devices = nullptr, int target_sector = 512,
               const std::function<void()>& attached = {}) {
        source_.reset();
        source_ = std::make_unique<LoopDevice>(box(), "source.img", kSourceBytes, 512);
        // A node of an earlier start may carry the name a new loop device got.
        const auto show = [this](const LoopDevice& loop) {
            (void)::unlink(box().File("dev/" + loop.name()).c_str());
            return ShowLoop(box(), loop);
        };
        std::string partitions = kPartitionsHeader + show(*source_);
        for (const auto& [name, bytes] : targets) {
            targets_.push_back(std::make_unique<LoopDevice>(box(), name, bytes, target_sector));
            partitions += show(*targets_.back());
        }
        box().WriteFile("proc/partitions", partitions);
        sourceSum_ = Sum(source_->device());
        if (attached)
            attached();
        if (devices != nullptr)
            seam_ = std::make_unique<Platform::ScopedDeviceSeam>(*devices);
        InstallContentService();
        ASSERT_TRUE(da_register_fs_processors().IsEmpty());
        ASSERT_TRUE(da_register_more_fs_processors().IsEmpty());
        da_init(kDaInitReal);
        ASSERT_NE(da_local_computer(), nullptr);
    }

    uint32_t Serial(const LoopDevice& loop) {
        const auto disks = DaTesting::DisksByPath(*da_local_computer());
        const auto it = disks.find(loop.node());
        EXPECT_NE(it, disks.end()) << loop.node();
        return it != disks.end() ? it->second->serial_id() : 0;
    }
    stddisk* Disk(const LoopDevice& loop) {
        const auto disks = DaTesting::DisksByPath(*da_local_computer());
        const auto it = disks.find(loop.node());
        return it != disks.end() ? it->second : nullptr;
    }

    // What a wizard sends for a clone onto the target.
    void Journal(const LoopDevice& target, const LoopDevice& source) {
        (void)da_set_value(da::DAC_SELECT_DISK, Serial(target));
        (void)da_set_value(da::DAC_COPY_DISK, Serial(source));
        (void)da_set_value(da::DAC_COPY_MBR, Serial(source));
    }

    // Executes the journal: no DA error, nothing reported, the DA messages in this order.
    static void ExecuteCleanly(const std::vector<uint32_t>& messages) {
        Messages().clear();
        Platform::ScopedHook<da_message_callback> hook(da_message_callback_slot(), &RecordMessage);
        Platform::ScopedHook<da_error_callback> errors(da_error_callback_slot(), &RecordError);
        da_execute(nullptr);
        EXPECT_EQ(LastError(), 0u);
        for (const Reported& r : Errors())
            ADD_FAILURE() << "reported: holder " << r.holder_id << " code " << r.code << " error 0x"
                          << std::hex << r.error_code;
        EXPECT_EQ(Messages(), messages);
    }

    static std::string Sum(const std::string& device) { return Tool("sha256sum < " + device); }

    // The volume at start of the device, in a file of its own for the tools.
    std::string Extract(const std::string& device, const Part& p, const std::string& name) {
        const std::string out = box().File(name);
        Tool("dd if=" + device + " of=" + out + " bs=512 skip=" + std::to_string(p.start) +
             " count=" + std::to_string(p.sectors) + " status=none");
        return out;
    }

    void ExpectCopiedVolumes(const LoopDevice& target) {
        for (const Part& p : SourceParts()) {
            SCOPED_TRACE(p.kind);
            const std::string from = Extract(source_->device(), p, std::string(p.kind) + ".src");
            const std::string to = Extract(target.device(), p, std::string(p.kind) + ".dst");
            const std::string a = box().File(std::string("a_") + p.kind);
            const std::string b = box().File(std::string("b_") + p.kind);
            if (std::string(p.kind) == "ext2") {
                EXPECT_EQ(ToolStatus("e2fsck -fn " + to + " >/dev/null 2>&1"), 0);
                Tool("mkdir -p " + a + " " + b);
                Tool("debugfs -R 'rdump / " + a + "' " + from + " 2>/dev/null");
                Tool("debugfs -R 'rdump / " + b + "' " + to + " 2>/dev/null");
            } else {
                EXPECT_EQ(ToolStatus("fsck.fat -n " + to + " >/dev/null 2>&1"), 0);
                Tool("mkdir -p " + a + " " + b);
                Tool("mcopy -s -n -i " + from + " ::/ " + a);
                Tool("mcopy -s -n -i " + to + " ::/ " + b);
            }
            EXPECT_EQ(ToolStatus("diff -r " + a + " " + b + " >/dev/null"), 0);
        }
    }

    DaTesting::LocalMachine machine_;
    std::unique_ptr<LoopDevice> source_;
    std::vector<std::unique_ptr<LoopDevice>> targets_;
    std::unique_ptr<Platform::ScopedDeviceSeam> seam_;
    std::string sourceSum_;
    Fdisk::ContentService previousService_;
    ProcessorFactory previousProcessors_[kFsTypeCount] = {};
    bool codesWere_ = false;
};

TEST_F(DiskClone, MbrSourceOntoLargerAndSmallerTargets) {
    MakeMbrSource();
    Start({{"larger.img", 160 * kMiB}, {"smaller.img", 100 * kMiB}});
    const std::string sourceLines = PartitionLines(source_->device());
    for (const auto& target : targets_) {
        SCOPED_TRACE(target->device());
        Messages().clear();
        Journal(*target, *source_);
        ASSERT_EQ(LastError(), 0u);
        da_rebuild(1);
        std::vector<uint32_t> kinds;
        for (da_operation_record* r = da_operation_records().first(); r != nullptr; r = r->next)
            if (r->kind != 90)
                kinds.push_back(r->kind);
        EXPECT_EQ(kinds, (std::vector<uint32_t>{95, 95, 95, 44, 46}));

        ExecuteCleanly({95, 95, 95, 44, 46, 326});

        EXPECT_EQ(PartitionLines(target->device()), sourceLines);
        EXPECT_EQ(ToolStatus("sfdisk --verify " + target->device() + " >/dev/null 2>&1"), 0);
        EXPECT_EQ(ToolStatus("cmp -n 426 " + source_->device() + " " + target->device()), 0);
        EXPECT_EQ(ToolStatus("cmp -i 512 -n " + std::to_string(62 * 512) + " " + source_->device() +
                             " " + target->device()),
                  0);
        EXPECT_NE(Tool("sfdisk --disk-id " + target->device()),
                  Tool("sfdisk --disk-id " + source_->device()));
        ExpectCopiedVolumes(*target);
        EXPECT_EQ(Sum(source_->device()), sourceSum_);
        // The boot entry points into a copied partition: it stays, and no partition is named.
        EXPECT_EQ(da_get_value(da::DAV_BOOT_ENTRY_PARTITION), 0u);
        const da_boot_entry entry = EntryOf(Disk(*target));
        EXPECT_EQ(entry.drive, kBootEntry.drive);
        EXPECT_EQ(entry.sector, kBootEntry.sector);
    }
}

TEST_F(DiskClone, RefusalsLeaveTheTargetAsItWas) {
    MakeMbrSource();
    Start({{"small.img", kLayoutEnd * 512 - kMiB}});
    const LoopDevice& small = *targets_[0];
    const std::string before = Sum(small.device());
    struct Case {
        const char* name;
        uint32_t command;
        bool onto_source;
        uint32_t code;
    };
    const Case cases[] = {
        {"partitions end past the target", 44, false, kDaSizeOutOfRange},
        {"the source itself", 44, true, kDaSectorSizesDiffer},
        {"the boot track onto the source itself", 46, true, kDaSectorSizesDiffer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)da_set_value(da::DAC_SELECT_DISK, Serial(c.onto_source ? *source_ : small));
        (void)da_set_value(c.command, Serial(*source_));
        EXPECT_EQ(LastError(), c.code);
        da_rebuild(1);
        da_execute(nullptr);
        EXPECT_EQ(Sum(small.device()), before);
        EXPECT_EQ(Sum(source_->device()), sourceSum_);
    }
}

TEST_F(DiskClone, OtherSectorSizeIsRefused) {
    MakeMbrSource();
    Start({{"big_sectors.img", 160 * kMiB}}, nullptr, 4096);
    const LoopDevice& target = *targets_[0];
    const std::string before = Sum(target.device());
    (void)da_set_value(da::DAC_SELECT_DISK, Serial(target));
    (void)da_set_value(da::DAC_COPY_DISK, Serial(*source_));
    EXPECT_EQ(LastError(), kDaSectorSizesDiffer);
    da_execute(nullptr);
    EXPECT_EQ(Sum(target.device()), before);
}

// A GPT source: the protective partition is copied sector by sector. Onto an equal disk every
// sector matches; onto a larger one both copies of the table are written for the new size (a
// backup header left inside the source's range would be flagged by firmware and tools).
TEST_F(DiskClone, GptSourceOntoEqualAndLargerTargets) {
    for (const char* tool : {"sgdisk", "mkfs.fat", "mkfs.ext2", "fsck.fat", "e2fsck", "mcopy"})
        CORVALEN_REQUIRE_TOOL(tool);
    MakeTree();
    const uint64_t bytes = 64 * kMiB;
    const std::string image = box().MakeImage("source.img", bytes);
    Tool("sgdisk -o -n 1:2048:+16M -t 1:ef00 -n 2:0:+24M -t 2:0700 " + image + " >/dev/null");
    const std::vector<Part> parts = {{2048, 32768, "fat16"}, {34816, 49152, "ext2"}};
    for (const Part& part : parts) {
        const std::string vol = box().File(std::string(part.kind) + ".img");
        Tool("truncate -s " + std::to_string(part.sectors * 512) + " " + vol);
        if (std::string(part.kind) == "ext2") {
            Tool("mkfs.ext2 -q -F -I 128 -b 1024 -d " + box().File("tree") + " " + vol);
        } else {
            Tool("mkfs.fat -F 16 -n EFI " + vol + " >/dev/null");
            Tool("cd " + box().File("tree") + " && mcopy -s -i " + vol + " a.txt sub ::/");
        }
        Tool("dd if=" + vol + " of=" + image + " bs=512 seek=" + std::to_string(part.start) +
             " conv=notrunc,sparse status=none");
    }
    Start({{"equal.img", bytes}, {"larger.img", 96 * kMiB}});
    const auto table = [](const std::string& device) {
        const std::string printed = Tool("sgdisk -p " + device);
        return printed.substr(printed.find("Number"));
    };
    for (const auto& target : targets_) {
        SCOPED_TRACE(target->device());
        Journal(*target, *source_);
        ASSERT_EQ(LastError(), 0u);
        da_rebuild(1);
        Platform::ScopedHook<da_error_callback> errors(da_error_callback_slot(), &RecordError);
        da_execute(nullptr);
        EXPECT_TRUE(Errors().empty());
        EXPECT_EQ(LastError(), 0u);
        const std::string verify = Tool("sgdisk -v " + target->device() + " 2>&1");
        EXPECT_NE(verify.find("No problems found"), std::string::npos) << verify;
        EXPECT_EQ(table(target->device()), table(source_->device()));
        if (target->Blockdev("--getsize64") == bytes) {
            // Past the boot code and the disk signature every sector is the source's.
            EXPECT_EQ(ToolStatus("cmp -i 512 " + source_->device() + " " + target->device()), 0);
        }
        for (const Part& p : parts) {
            SCOPED_TRACE(p.kind);
            const std::string to = Extract(target->device(), p, std::string(p.kind) + ".dst");
            EXPECT_EQ(ToolStatus(std::string(p.kind) == "ext2"
                                     ? "e2fsck -fn " + to + " >/dev/null 2>&1"
                                     : "fsck.fat -n " + to + " >/dev/null 2>&1"),
                      0);
        }
        EXPECT_EQ(Sum(source_->device()), sourceSum_);
    }
}

// Clearing a disk that held a GPT (here as the target of a clone from an MBR source) erases both
// copies of the table: nothing finds the old GPT through its backup afterwards.
TEST_F(DiskClone, ClearedGptDiskKeepsNoBackupTable) {
    MakeMbrSource();
    const std::string gpt = box().MakeImage("gpt.img", 160 * kMiB);
    Tool("sgdisk -o -n 1:2048:+8M -t 1:8300 -n 2:0:+8M -t 2:0700 " + gpt + " >/dev/null");
    Start({{"gpt.img", 160 * kMiB}});
    const LoopDevice& target = *targets_[0];
    Journal(target, *source_);
    da_rebuild(1);
    da_execute(nullptr);
    EXPECT_EQ(LastError(), 0u);
    EXPECT_EQ(Tool("wipefs -n " + target.device() + " 2>&1 | grep -ci gpt || true"), "0\n");
    EXPECT_EQ(Tool("blkid -p -o value -s PTTYPE " + target.device() + " || true"), "dos\n");
    const std::string verify = Tool("sgdisk -v " + target.device() + " 2>&1 || true");
    // sgdisk finds only the MBR (it says so for every plain MBR disk) and no damage.
    EXPECT_NE(verify.find("Found invalid GPT and valid MBR"), std::string::npos) << verify;
    EXPECT_NE(verify.find("No problems found"), std::string::npos) << verify;
    EXPECT_EQ(verify.find("corrupt"), std::string::npos) << verify;
}

// A copy that fails part-way: the source untouched, the failure reported with the copy's code
// and the holder it was copying, the target left cleared in the model and no later entry run.
TEST_F(DiskClone, PartWayFailures) {
    MakeMbrSource();
    struct Case {
        const char* name;
        // 0 failing sectors, 1 the node vanishes, 2 the stop flag from progress, 3 and 4 the
        // target's sector 1 and its last sector unreadable (no question handler: the reads fail)
        int how;
    };
    for (const Case& c :
         {Case{"failing target sectors", 0}, Case{"the target vanishes", 1},
          Case{"stopped from the progress callback", 2}, Case{"target sector 1 unreadable", 3},
          Case{"target last sector unreadable", 4}}) {
        SCOPED_TRACE(c.name);
        Messages().clear();
        Errors().clear();
        Platform::ScriptedDevices devices;
        targets_.clear();
        Start({{std::string("target") + std::to_string(c.how) + ".img", 160 * kMiB}}, &devices);
        const LoopDevice& target = *targets_[0];
        Journal(target, *source_);
        ASSERT_EQ(LastError(), 0u);
        da_rebuild(1);
        if (c.how == 0)
            devices.Script(target.node()).FailSectors(512, {36864 + 1, 36864 + 2, 36864 + 40});
        else if (c.how == 1)
            devices.Script(target.node()).Vanish();
        else if (c.how >= 3)
            devices.Script(target.node())
                .FailSectors(512, {c.how == 3 ? 1 : 160 * kMiB / 512 - 1}, Platform::kFaultOnReads);
        Platform::ScopedHook<da_message_callback> messages(da_message_callback_slot(),
                                                           &RecordMessage);
        Platform::ScopedHook<da_error_callback> errors(da_error_callback_slot(), &RecordError);
        std::unique_ptr<Platform::ScopedHook<da_step_progress_callback>> stop;
        if (c.how == 2)
            stop = std::make_unique<Platform::ScopedHook<da_step_progress_callback>>(
                da_step_progress_callback_slot(), &StopOnStep);
        da_execute(nullptr);
        EXPECT_EQ(Sum(source_->device()), sourceSum_);
        // The boot track (46) never runs after the failed copy.
        EXPECT_EQ(std::count(Messages().begin(), Messages().end(), 46u), 0);
        EXPECT_EQ(Messages().back(), 326u);
        if (c.how != 2) {
            EXPECT_EQ(LastError(), kDaDiskOperationFailed);
            ASSERT_FALSE(Errors().empty());
            EXPECT_EQ(Errors().back().code, 44u);
            // Failing sectors fail the copy of the partition they lie in; a vanished target or an
            // unreadable table sector is met by the clearing, which reads the target's table
            // sectors before any partition is copied.
            if (c.how == 0)
                EXPECT_NE(Errors().back().holder_id, 0u);
            else
                EXPECT_EQ(Errors().back().holder_id, 0u);
        } else {
            EXPECT_TRUE(Errors().empty());
        }
        stddisk* disk = Disk(target);
        if (disk != nullptr) {
            for (holder* h = disk->holders().first(); h != nullptr; h = h->next_holder)
                EXPECT_FALSE(h->is_volume()) << h->start();
        }
        seam_.reset();
        da_shutdown();
    }
}

// The target of a clone as the device seam sees it, in one log with the copy's messages: each
// run of writes by whether its descriptor was opened synchronous ("sync write") or not
// ("write"), each fdatasync ("flush"), each close of an unsynced descriptor ("close"). Every
// descriptor of the target must be direct. With failing flushes every fdatasync fails with EIO.
class WatchedTarget : public Platform::ScriptedDevices {
public:
    bool failFlushes = false;

    void Watch(dev_t rdev) {
        std::lock_guard hold(lock_);
        rdev_ = rdev;
    }

    void Note(const std::string& event) {
        std::lock_guard hold(lock_);
        if (log_.empty() || log_.back() != event || event.find("write") == std::string::npos)
            log_.push_back(event);
    }
    std::vector<std::string> Log() const {
        std::lock_guard hold(lock_);
        return log_;
    }
    bool AllDirect() const {
        std::lock_guard hold(lock_);
        return allDirect_;
    }

    int Open(const char* path, int flags, mode_t mode) override {
        const int handle = ScriptedDevices::Open(path, flags, mode);
        struct stat status {};
        std::lock_guard hold(lock_);
        if (handle >= 0 && ::fstat(handle, &status) == 0 && S_ISBLK(status.st_mode) &&
            status.st_rdev == rdev_ && (flags & O_ACCMODE) != O_RDONLY) {
            synced_[handle] = (flags & O_SYNC) == O_SYNC;
            allDirect_ = allDirect_ && (flags & O_DIRECT) != 0;
        }
        return handle;
    }
    int Close(int handle) override {
        if (std::optional<bool> synced = SyncedOf(handle)) {
            {
                std::lock_guard hold(lock_);
                synced_.erase(handle);
            }
            if (!*synced)
                Note("close");
        }
        return ScriptedDevices::Close(handle);
    }
    ssize_t Pwrite(int handle, const void* buffer, size_t length, off_t offset) override {
        if (std::optional<bool> synced = SyncedOf(handle))
            Note(*synced ? "sync write" : "write");
        return ScriptedDevices::Pwrite(handle, buffer, length, offset);
    }
    int Fdatasync(int handle) override {
        if (SyncedOf(handle)) {
            Note("flush");
            if (failFlushes) {
                errno = EIO;
                return -1;
            }
        }
        return ScriptedDevices::Fsync(handle);
    }

private:
    std::optional<bool> SyncedOf(int handle) const {
        std::lock_guard hold(lock_);
        const auto it = synced_.find(handle);
        return it != synced_.end() ? std::optional<bool>(it->second) : std::nullopt;
    }

    dev_t rdev_ = 0;
    mutable std::mutex lock_;
    std::map<int, bool> synced_;  // the target's writable handles: whether opened O_SYNC
    bool allDirect_ = true;
    std::vector<std::string> log_;
};

WatchedTarget* g_watched = nullptr;
void NoteMessage(uint32_t code) {
    RecordMessage(code);
    g_watched->Note(std::to_string(code));
}

// Each step of the whole-disk copy (the partitions' 95, the tables' 44) writes the target only
// through a direct descriptor without O_SYNC and ends with one fdatasync of it, which is closed
// then, before the next step starts; the boot track (46), as every other writer, keeps the
// disk's synchronous descriptor. The copy stays exact. A flush that fails fails the copy, with
// the partition it was copying and the system's error in the record, and the target is left
// with no partitions.
TEST_F(DiskClone, CopyStepsWriteUnsyncedAndFlushOnceBeforeTheyEnd) {
    MakeMbrSource();
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing flush" : "flushed");
        Messages().clear();
        Errors().clear();
        targets_.clear();
        WatchedTarget devices;
        devices.failFlushes = failing;
        // The seam goes before the devices do, also when an assertion ends the test early.
        struct Stop {
            std::unique_ptr<Platform::ScopedDeviceSeam>& seam;
            ~Stop() {
                g_watched = nullptr;
                seam.reset();
                da_shutdown();
            }
        } stop{seam_};
        Start({{failing ? "failing.img" : "target.img", 160 * kMiB}}, &devices, 512,
              [&] { devices.Watch(targets_[0]->rdev()); });
        const LoopDevice& onto = *targets_[0];
        Journal(onto, *source_);
        ASSERT_EQ(LastError(), 0u);
        da_rebuild(1);
        g_watched = &devices;
        {
            Platform::ScopedHook<da_message_callback> hook(da_message_callback_slot(),
                                                           &NoteMessage);
            Platform::ScopedHook<da_error_callback> errors(da_error_callback_slot(), &RecordError);
            da_execute(nullptr);
        }
        g_watched = nullptr;
        const std::vector<std::string> log = devices.Log();
        std::string shown;
        for (const std::string& e : log)
            shown += e + "; ";
        EXPECT_TRUE(devices.AllDirect());
        // What the target saw from the first copy step on.
        const auto first = std::find(log.begin(), log.end(), "95");
        ASSERT_NE(first, log.end()) << shown;
        const std::vector<std::string> seen(first, log.end());
        if (!failing) {
            const std::vector<std::string> step = {"write", "flush", "close"};
            std::vector<std::string> expected;
            for (const char* code : {"95", "95", "95", "44"}) {
                expected.push_back(code);
                expected.insert(expected.end(), step.begin(), step.end());
            }
            expected.insert(expected.end(), {"46", "sync write", "326"});
            EXPECT_EQ(seen, expected) << shown;
            EXPECT_EQ(LastError(), 0u);
            EXPECT_TRUE(Errors().empty());
            ExpectCopiedVolumes(onto);
            EXPECT_EQ(ToolStatus("cmp -n 426 " + source_->device() + " " + onto.device()), 0);
            EXPECT_EQ(ToolStatus("cmp -i 512 -n " + std::to_string(62 * 512) + " " +
                                 source_->device() + " " + onto.device()),
                      0);
        } else {
            // The first partition's step fails at its flush; nothing later is copied.
            ASSERT_GE(seen.size(), 4u) << shown;
            EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
                      (std::vector<std::string>{"95", "write", "flush", "close"}))
                << shown;
            EXPECT_EQ(std::count(seen.begin(), seen.end(), "95"), 1) << shown;
            EXPECT_EQ(std::count(seen.begin(), seen.end(), "44"), 0) << shown;
            EXPECT_EQ(LastError(), kDaDiskOperationFailed);
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_EQ(Errors()[0].code, 44u);
            EXPECT_NE(Errors()[0].holder_id, 0u);
            bool eio = false;
            for (Common::Error e = Errors()[0].error; !e.IsEmpty(); e = e.GetCause())
                eio = eio || (e.GetTag() == Common::kSystemErrorTag &&
                              e.GetNumberField("code") == static_cast<uint64_t>(EIO));
            EXPECT_TRUE(eio);
            stddisk* disk = Disk(onto);
            ASSERT_NE(disk, nullptr);
            for (holder* h = disk->holders().first(); h != nullptr; h = h->next_holder)
                EXPECT_FALSE(h->is_volume()) << h->start();
        }
        EXPECT_EQ(Sum(source_->device()), sourceSum_);
    }
}

// Command 62 carried out by an execution: the resizer's label job writes the new labels into the
// FAT16 and the ext2 partition of the source, as fatlabel and e2label read them back; the file
// systems stay clean.
using DiskLabels = DiskClone;
TEST_F(DiskLabels, LabelCommandWritesTheLabels) {
    CORVALEN_REQUIRE_TOOL("fatlabel");
    CORVALEN_REQUIRE_TOOL("e2label");
    MakeMbrSource();
    Start({});
    stddisk* disk = Disk(*source_);
    ASSERT_NE(disk, nullptr);
    struct Case {
        size_t part;
        const char* label;
    };
    const Case cases[] = {{0, "NEWFAT"}, {2, "newext"}};
    for (const Case& c : cases) {
        holder* h = nullptr;
        for (holder* x = disk->holders().first(); x != nullptr; x = x->next_holder)
            if (x->is_volume() && x->start() == SourceParts()[c.part].start)
                h = x;
        ASSERT_NE(h, nullptr) << c.label;
        (void)da_set_value(da::DAC_SELECT_PARTITION, h->id());
        auto* field = static_cast<uint8_t*>(da_block_alloc(64));
        std::fill(field, field + 64, 0);
        std::copy(c.label, c.label + std::strlen(c.label), field);
        (void)da_set_value(da::DAC_SET_VOLUME_LABEL, reinterpret_cast<uintptr_t>(field));
        ASSERT_EQ(LastError(), 0u) << c.label;
    }
    da_rebuild(1);
    ExecuteCleanly({62, 62, 326});
    const std::string fat = Extract(source_->device(), SourceParts()[0], "fat16.out");
    const std::string ext = Extract(source_->device(), SourceParts()[2], "ext2.out");
    EXPECT_EQ(Tool("fatlabel " + fat + " 2>/dev/null"), "NEWFAT\n");
    EXPECT_EQ(Tool("e2label " + ext), "newext\n");
    EXPECT_EQ(ToolStatus("fsck.fat -n " + fat + " >/dev/null 2>&1"), 0);
    EXPECT_EQ(ToolStatus("e2fsck -fn " + ext + " >/dev/null 2>&1"), 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
