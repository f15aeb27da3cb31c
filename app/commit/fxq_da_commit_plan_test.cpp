// A plan made the way the wizards make it (the layer's numeric ids with journaling on: begin a
// create, its file system, its label through labelToLayer, its size, end) on an image disk, and
// committed by the application's commitOperations with the progress commit dialog on the
// in-memory framebuffer and the resizer's content service making the file systems: sfdisk reads
// the new partitions, fsck.fat, e2fsck and ntfsfix pass on them, fatlabel, e2label and ntfslabel
// read the labels cut to what each file system holds, the total position never falls and ends at
// the total weight, and each operation's caption is the description of the pending operation.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/commit/fxq_da_processor.h"
#include "app/fxq_da_app.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "graphics/display/testing/open_display.h"
#include "processor/commit/commit.h"
#include "processor/diskadm/callbacks.h"
#include "processor/diskadm/testing/image_computer.h"
#include "resizer/entries.h"
#include "resizer/testing/service_scope.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/testing/scoped_env.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

namespace Mask = Processor::ProgressMask;

constexpr uint64_t kCylinder = 16065;  // 255 heads of 63 sectors, sfdisk's geometry of an image

// Records the commit's total positions, its total weight and the captions of the operations.
class Watcher : public Processor::ProgressHandler {
public:
    void OnProgress(const Processor::ProgressState& state) override {
        if ((state.mask & Mask::kTotalMaximum) != 0) {
            total = state.totalMaximum;
        }
        if ((state.mask & Mask::kTotalPosition) != 0) {
            positions.push_back(state.totalPosition);
        }
        if ((state.mask & Mask::kCaption) != 0 && (state.mask & Mask::kMode) != 0 &&
            state.mode == 1) {
            captions.push_back(state.caption);
        }
    }
    std::vector<uint32_t> positions;
    std::vector<Processor::String> captions;
    uint32_t total = 0;
};

// The resizer's content service and file-system processors, in place before the layer starts.
struct ContentService {
    ContentService() {
        resizer::InstallContentService();
        (void)da_register_fs_processors();
        (void)da_register_more_fs_processors();
    }
};

// A disk of 256 MiB (32 cylinders) with one Linux partition of two cylinders at its start.
DaProcessorTesting::ImageDisk Disk() {
    DaProcessorTesting::ImageDisk disk;
    disk.script =
        "label: dos\nstart=63, size=" + std::to_string(2 * kCylinder - 63) + ", type=83\n";
    disk.bytes = 256ull << 20;
    return disk;
}

// The number of the layer's pending operations.
size_t PendingOperations() {
    (void)da_set_value(da::DA_OPLIST_MODE, 1);
    size_t count = 0;
    for ((void)da_set_value(da::DA_OPLIST_NEXT, 0); da_get_value(da::DA_OPLIST_NEXT) != 0;
         (void)da_set_value(da::DA_OPLIST_NEXT, 1)) {
        ++count;
    }
    (void)da_set_value(da::DA_OPLIST_MODE, 0);
    return count;
}

struct PlanFixture {
    PlanFixture() {
        root = WidgetlibTesting::StartOnRoot(app);
        desktop = std::make_unique<MdiTesting::ScopedRootMdiClient>(root, 800, 600);
        watcher = Processor::MakeObject<Watcher>();
        app.getCommit()->AddHandler(watcher.Get());
    }
    ~PlanFixture() {
        app.getCommit()->RemoveHandler(watcher.Get());
        DaProcessor::ShutDownCallbacks();
        desktop.reset();
        delete root;
    }
    // Makes the largest free space of the disk the layer's current one.
    bool SelectLargestFreeSpace() {
        holder* best = nullptr;
        for (holder* h = computer.Disk(1)->holders().first(); h != nullptr; h = h->next_holder) {
            if (h->is_volume() || h->is_table() || !h->is_plain()) {
                continue;
            }
            if (best == nullptr || h->size() > best->size()) {
                best = h;
            }
        }
        if (best != nullptr) {
            da_manager().select_disk(computer.Disk(1));
            da_manager().select_holder(best);
        }
        return best != nullptr;
    }
    // One create as the new-partition pages record it: journaling on, 12, 105, the kind, 120,
    // the place the layer fitted, 62 (labelToLayer); then, the edit valid, journaling off and 16.
    void Create(uint32_t fs, const FXString& label, uint64_t cylinders) {
        ASSERT_TRUE(SelectLargestFreeSpace());
        (void)da_set_value(da::DA_NO_JOURNAL, 0);
        // The selection through the ids, so that the journal holds it for the commit's replay.
        const auto disk = static_cast<uint32_t>(da_get_value(da::DA_CURRENT_DISK));
        const auto space = static_cast<uint32_t>(da_get_value(da::DA_CURRENT_SPACE));
        (void)da_set_value(da::DA_CURRENT_DISK, disk);
        (void)da_set_value(da::DA_CURRENT_SPACE, space);
        (void)da_set_value(da::DA_OP_BEGIN_CREATE, 0);
        ASSERT_EQ(da_get_value(da::DA_LAST_ERROR), 0u);
        (void)da_set_value(da::DA_OP_FS_TYPE, fs);
        (void)da_set_value(da::DA_OP_PRIMARY,
                           static_cast<uint32_t>(da_get_value(da::DA_OP_PRIMARY)));
        (void)da_set_value(da::DA_OP_SIZE, static_cast<uint32_t>(cylinders * kCylinder));
        (void)da_set_value(da::DA_OP_START,
                           static_cast<uint32_t>(da_get_value(da::DA_OP_FIT_START)));
        (void)labelToLayer(label);
        ASSERT_EQ(da_get_value(da::DA_OP_VALID), 1u)
            << fs << " " << da_get_value(da::DA_LAST_ERROR);
        (void)da_set_value(da::DA_OP_END, 0);
        ASSERT_EQ(da_get_value(da::DA_LAST_ERROR), 0u) << fs;
    }
    // The partition's sectors copied out of the image into a file of its own.
    std::string PartitionFile(const DaTesting::OracleEntry& entry) const {
        const std::string file = computer.box.File("part" + std::to_string(entry.number) + ".img");
        DaTesting::Run("dd if=" + computer.Image(1) + " of=" + file +
                       " bs=512 skip=" + std::to_string(entry.start) +
                       " count=" + std::to_string(entry.size) + " status=none");
        return file;
    }

    resizer::Testing::ServiceScope services;
    ContentService content;
    ToolkitTesting::ScopedEnv noDir{"FXDIR", nullptr};
    WidgetlibTesting::ScriptedDialogs dialogs;
    WidgetlibTesting::ScopedScriptedDialogs installed{dialogs};
    DaProcessorTesting::ImageComputer computer{{Disk()}};
    // The framebuffer's node is a path under the computer's root.
    gr_testing::OpenDisplay display{Platform::FramebufferMode::Standard(16, 800, 600),
                                    gr_testing::MouseSource::kKernel, false};
    FXQDaApp app;
    FXWindow* root = nullptr;
    std::unique_ptr<MdiTesting::ScopedRootMdiClient> desktop;
    Processor::ObjectRef<Watcher> watcher;
};

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

TEST(CommitOfAWizardPlan, NewFileSystemsPassTheirChecksWithTheirLabelsCut) {
    for (const char* tool :
         {"sfdisk", "dd", "fsck.fat", "fatlabel", "e2fsck", "e2label", "ntfsfix", "ntfslabel"}) {
        CORVALEN_REQUIRE_TOOL(tool);
    }
    PlanFixture f;
    (void)da_set_value(da::DA_NO_JOURNAL, 0);
    ASSERT_EQ(da_get_value(da::DA_NO_JOURNAL), 0u);
    struct Made {
        uint32_t fs;
        const char16_t* label;
        uint64_t cylinders;
        const char* check;     // the checker, run on the partition's file
        const char* reader;    // the label tool
        std::string expected;  // the label as the tool prints it: cut to the label field
    };
    const Made made[] = {
        // FAT32: 11 bytes; ext2: 16; NTFS: 64 bytes, 32 characters of 16 bits.
        {kDaFsFat32, u"CORVALEN DATA", 12, "fsck.fat -n", "fatlabel", "CORVALEN DA"},
        {kDaFsExt2, u"linux root volume two", 6, "e2fsck -fn", "e2label", "linux root volum"},
        {kDaFsNtfs, u"A long NTFS volume label cut at thirty-two", 8, "ntfsfix -n", "ntfslabel",
         "A long NTFS volume label cut at "},
    };
    for (const Made& m : made) {
        f.Create(m.fs, FXString(m.label), m.cylinders);
    }
    EXPECT_EQ(PendingOperations(), 3u) << DaTesting::JournalEntries().size();
    ASSERT_EQ(f.app.commitOperations(), 0)
        << WidgetlibTesting::Narrow(f.app.getErrorText(Common::Error()));
    EXPECT_TRUE(DaTesting::SfdiskVerifies(f.computer.Image(1)));
    // The new partitions in disk order behind the first one, the extended one left out.
    std::vector<DaTesting::OracleEntry> created;
    for (const DaTesting::OracleEntry& entry : DaTesting::SfdiskEntries(f.computer.Image(1))) {
        if (entry.number != 1 && entry.type != 0x05 && entry.type != 0x0f && entry.type != 0x85) {
            created.push_back(entry);
        }
    }
    const std::string table = DaTesting::Run("sfdisk -d " + f.computer.Image(1));
    ASSERT_EQ(created.size(), 3u) << table;
    EXPECT_TRUE(created[0].type == 0x0b || created[0].type == 0x0c) << table;
    EXPECT_EQ(created[1].type, 0x83u) << table;
    EXPECT_EQ(created[2].type, 0x07u) << table;
    for (size_t i = 0; i < created.size(); ++i) {
        const Made& m = made[i];
        SCOPED_TRACE(m.reader);
        // At least the cylinders asked for less the one the layer keeps for a table.
        EXPECT_GE(created[i].size + kCylinder, m.cylinders * kCylinder) << table;
        const std::string file = f.PartitionFile(created[i]);
        DaTesting::Run(std::string(m.check) + " " + file + " 2>&1");
        EXPECT_EQ(Trimmed(DaTesting::Run(std::string(m.reader) + " " + file + " 2>/dev/null")),
                  m.expected);
    }
    // The total bar rose to the whole weight and never fell back.
    const std::vector<uint32_t>& positions = f.watcher->positions;
    ASSERT_FALSE(positions.empty());
    for (size_t i = 1; i < positions.size(); ++i) {
        EXPECT_GE(positions[i], positions[i - 1]) << i;
    }
    EXPECT_NE(f.watcher->total, 0u);
    EXPECT_EQ(positions.back(), f.watcher->total);
    // Each operation's caption is its pending operation's description, naming the new
    // partition's label as it was cut.
    ASSERT_EQ(f.watcher->captions.size(), 3u);
    for (size_t i = 0; i < f.watcher->captions.size(); ++i) {
        const std::string caption = DaProcessorTesting::Utf8(f.watcher->captions[i]);
        EXPECT_EQ(caption.rfind("Operation " + std::to_string(i + 1) + " of 3", 0), 0u) << caption;
        EXPECT_NE(caption.find("Creating partition"), std::string::npos) << caption;
        // The description shows the label without its trailing blanks.
        std::string label = made[i].expected;
        label.erase(label.find_last_not_of(' ') + 1);
        EXPECT_NE(caption.find(label), std::string::npos) << caption;
    }
    EXPECT_TRUE(f.dialogs.requests.empty());
    EXPECT_EQ(f.app.core()->getModalWindow(), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
