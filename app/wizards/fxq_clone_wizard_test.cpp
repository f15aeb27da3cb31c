// The Disk Clone wizard: its table of 47 steps in both modes, on the wizard object over two
// image disks; and runs from the start page's link driven by input events only (keys typed on
// the console, clicks of the scripted mouse) over image files: an automatic clone of an MBR disk
// holding a FAT32 and an ext2 file system onto a larger empty disk, read back with sfdisk, the
// file-system checkers and the files' checksums; Cancel on the clone-mode page; and "Destroy
// data" chosen in manual mode, then left by going back to the automatic mode, which keeps the
// old disk as it is; the Linux warning's "do not show again" kept in the settings file; and
// disks with a GUID partition table (made by sgdisk), which are no source, and which as the
// destination are asked about and, cleared, take the clone in a new MBR with no GPT left (or,
// cancelled, stay as they were). And clones over loop devices of the sandbox's local computer,
// the layer finding them by its own scan: an old disk with boot code, NTFS, FAT32, ext3 and swap
// (testing/clone_disks.h) cloned automatically onto a larger and a smaller disk, and manually as
// is and proportionally, each checked with sfdisk and the file-system tools. The old disk wiped
// after the clone (both methods) or laid out anew with a labelled FAT32; and with the wipe
// chosen, Cancel in the progress dialog during a copy and a failing write to the new disk
// answered Cancel, both leaving the old disk as it was.
#include "app/wizards/fxq_clone_wizard.h"

#include <gtest/gtest.h>
#include <linux/fs.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/browser/fxq_da_browser.h"
#include "app/browser/fxq_da_browser_item.h"
#include "app/graph/fxq_da_resizer.h"
#include "app/lists/fxq_da_partition_list.h"
#include "app/wizards/fxq_clone_plan.h"
#include "app/wizards/testing/clone_disks.h"
#include "app/wizards/testing/wizard_checks.h"
#include "app/wizards/testing/wizard_on_screen.h"
#include "common/catalog/message_catalog.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "platform/testing/scripted_devices.h"
#include "processor/diskadm/operation_descriptions.h"
#include "processor/diskadm/operation_texts.h"
#include "processor/diskadm/testing/image_computer.h"
#include "resizer/entries.h"
#include "resizer/testing/service_scope.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/layout/fx_button.h"
#include "widgetlib/app/fxq_message_box.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/pending/fxq_pending_dialog.h"
#include "widgetlib/wizard/fxq_wizard_dialog.h"
#include "widgetlib/wizard/fxq_wizard_items.h"

namespace {
namespace CORVALEN_UNIT {

using AppTesting::Alt;
using AppTesting::Blkid;
using AppTesting::Extract;
using AppTesting::NextEnabled;
using AppTesting::Sums;
using AppTesting::Typed;
using AppTesting::WizardOnScreen;
using DaProcessorTesting::ImageDisk;
using W = FXQCloneWizard;

constexpr uint64_t kGptScheme = 0xEE;
constexpr int32_t kStartPageClone = 1;

std::string Sh(const std::string& command) {
    return DaTesting::Run(command + " 2>&1 || true");
}

// The catalog's text as the caption it is found by (mnemonic marks removed).
std::string CaptionOf(uint32_t number) {
    std::string text = WidgetlibTesting::Narrow(FXString(catalog_message(number)));
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

// The wizard with the base's disk-item helpers at hand, to choose a destination as the list
// would.
class ClonePicker : public FXQCloneWizard {
public:
    using FXQCloneWizard::FXQCloneWizard;
    void ChooseDestination(uint32_t number) {
        (void)da_set_value(da::DA_DISK_BY_NUMBER, number);
        chooseItem(targetBrowser.Get(), acceptedDiskItem(targetBrowser.Get()));
    }
};

struct StepTable : ::testing::Test {
    void Open(const std::vector<ImageDisk>& disks) {
        images = std::make_unique<DaProcessorTesting::ImageComputer>(disks);
        wizard = std::make_unique<ClonePicker>(screen.Shell());
    }
    void TearDown() override {
        wizard.reset();
        images.reset();
    }
    WidgetlibTesting::QuelmarOnScreen screen{Platform::FramebufferMode::Standard(32, 640, 480)};
    std::unique_ptr<DaProcessorTesting::ImageComputer> images;
    std::unique_ptr<ClonePicker> wizard;
};

ImageDisk Disk(const std::string& script, uint8_t bios) {
    ImageDisk disk;
    disk.script = script;
    disk.bytes = 16ull << 20;
    disk.bios = bios;
    return disk;
}

// Every step's page, and the step after it for the fields it depends on. Steps 6 and 12 ask the
// destination: disk 2 is empty, disk 3 holds a partition.
TEST_F(StepTable, PagesAndNextStepsOfAllSteps) {
    Open({Disk("label: dos\nstart=2048, size=8192, type=6\n", 0x80), Disk("label: dos\n", 0x81),
          Disk("label: dos\nstart=2048, size=8192, type=83\n", 0x82)});
    ClonePicker& w = *wizard;
    EXPECT_EQ(w.getNextPage(-1), 0);
    const int32_t pages[47] = {0,  10, 11, 12, 13, 21, 7, 8, 9, 17, 10, 21, 7,  8,  9, 14,
                               15, 16, 17, 1,  2,  3,  4, 5, 6, 17, 1,  2,  3,  4,  5, 6,
                               18, 19, 20, 1,  2,  3,  4, 5, 6, 16, 17, 17, 18, 19, 20};
    for (int32_t step = 0; step < 47; ++step)
        EXPECT_EQ(w.getPageOfStep(step), pages[step]) << "step " << step;
    EXPECT_EQ(w.getPageOfStep(47), INT_MAX);

    // The steps that do not depend on a field.
    const int32_t fixed[][2] = {
        {0, 4},   {1, INT_MAX},  {2, INT_MAX}, {3, INT_MAX}, {5, 6},   {7, 9},       {8, 9},
        {9, 10},  {10, INT_MAX}, {11, 12},     {13, 15},     {14, 15}, {16, 41},     {18, 19},
        {20, 21}, {21, 22},      {22, 23},     {24, 19},     {25, 26}, {27, 28},     {28, 29},
        {29, 30}, {31, 26},      {33, 34},     {34, 32},     {36, 37}, {37, 38},     {38, 39},
        {40, 35}, {42, 1},       {43, 1},      {45, 46},     {46, 44}, {47, INT_MAX}};
    for (const auto& f : fixed)
        EXPECT_EQ(w.getNextPage(f[0]), f[1]) << "step " << f[0];

    // The fields' branches.
    struct Case {
        const char* name;
        std::function<void()> set;
        int32_t step;
        int32_t next;
    };
    const std::vector<Case> cases = {
        {"automatic", [&] { w.cloneMode = 0; }, 4, 5},
        {"manual", [&] { w.cloneMode = 1; }, 4, 11},
        {"new layout", [&] { w.oldDiskUsage = 0; }, 15, 17},
        {"keep", [&] { w.oldDiskUsage = 1; }, 15, 41},
        {"destroy", [&] { w.oldDiskUsage = 2; }, 15, 16},
        {"layout as is", [&] { w.movingMethod = 0; }, 17, 18},
        {"layout proportional", [&] { w.movingMethod = 1; }, 17, 25},
        {"layout manual", [&] { w.movingMethod = 2; }, 17, 32},
        {"keep as is", [&] { w.movingMethod = 0; }, 41, 42},
        {"keep proportional", [&] { w.movingMethod = 1; }, 41, 43},
        {"keep manual", [&] { w.movingMethod = 2; }, 41, 44},
        {"relayout", [&] { w.proceedRelayout = 1; }, 32, 33},
        {"no relayout", [&] { w.proceedRelayout = 0; }, 32, 35},
        {"keep relayout", [&] { w.proceedRelayout = 1; }, 44, 45},
        {"keep no relayout", [&] { w.proceedRelayout = 0; }, 44, 1},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(w.getNextPage(c.step), c.next) << c.name;
    }
    // The three new-partition cycles: the box, and the label page only for a file system with
    // a label.
    for (int32_t start : {19, 26, 35}) {
        w.createPartition = 1;
        EXPECT_EQ(w.getNextPage(start), start + 1) << start;
        w.createPartition = 0;
        EXPECT_EQ(w.getNextPage(start), 1) << start;
        w.newPartition.labelSize = 11;
        EXPECT_EQ(w.getNextPage(start + 4), start + 5) << start;
        w.newPartition.labelSize = 0;
        EXPECT_EQ(w.getNextPage(start + 4), start) << start;
    }
    // The destination: empty, then holding a partition.
    w.ChooseDestination(2);
    EXPECT_EQ(w.getNextPage(6), 9);
    EXPECT_EQ(w.getNextPage(12), 15);
    w.ChooseDestination(3);
    EXPECT_EQ(w.getNextPage(6), 7);
    EXPECT_EQ(w.getNextPage(12), 13);
}

// The pages of the task in the order the constructor adds them, with their flag words and
// titles; the settings key.
TEST_F(StepTable, PagesAndSettingsKey) {
    Open({Disk("label: dos\n", 0x80), Disk("label: dos\n", 0x81)});
    const struct {
        int32_t id;
        uint32_t flags;
        uint32_t title;
    } pages[] = {{0, 0x20001, 0}, {13, 0, 253},        {14, 0, 399},        {15, 0, 408},
                 {16, 0, 392},    {21, 0x20000, 2075}, {17, 0x20000, 1431}, {18, 0x2000C, 53},
                 {19, 8, 1387},   {20, 8, 371}};
    for (const auto& p : pages) {
        const FXQWizardPageInfo* info = wizard->findPage(p.id);
        ASSERT_NE(info, nullptr) << p.id;
        EXPECT_EQ(info->flags, p.flags) << p.id;
        if (p.title != 0) {
            EXPECT_EQ(WidgetlibTesting::Narrow(info->title),
                      WidgetlibTesting::Narrow(FXString(catalog_message(p.title))))
                << p.id;
        }
    }
    EXPECT_EQ(WidgetlibTesting::Narrow(wizard->getSettingsKey()), "CloneWizard");
}

// ---- Runs through the whole program

const uint64_t kMiB = 1ull << 20;

// The old disk: an active FAT32 primary and an ext2 primary with files, free space at the end.
// The ext2 partition is one whole cylinder: the plan keeps an ext2 copy at its size, and a kept
// size that is not whole cylinders is refused as the last copy (the plan then ends on "not
// enough free space").
// The files are made in the sandbox (fat/ and ext/) for the comparison afterwards.
ImageDisk SourceDisk(const std::string& extMaker = "mkfs.ext2 -q -F") {
    ImageDisk disk;
    disk.script =
        "label: dos\nstart=2048, size=73728, type=c, bootable\n"
        "start=75776, size=16065, type=83\n";
    disk.bytes = 48 * kMiB;
    disk.bios = 0x80;
    disk.fill = [extMaker](const TestSupport::Sandbox& box, const std::string& image) {
        const std::string fat = box.File("fat");
        const std::string ext = box.File("ext");
        DaTesting::Run("mkdir -p " + fat + "/docs/deep " + ext + "/etc");
        DaTesting::Run("head -c 300000 /dev/urandom > " + fat + "/big.bin");
        DaTesting::Run("head -c 5000 /dev/urandom > " + fat + "/docs/deep/small.bin");
        DaTesting::Run("echo hello > " + fat + "/docs/readme.txt");
        DaTesting::Run("head -c 200000 /dev/urandom > " + ext + "/data.bin");
        DaTesting::Run("echo config > " + ext + "/etc/app.conf");
        const std::string fatPart = box.File("fat.src");
        const std::string extPart = box.File("ext.src");
        DaTesting::Run("rm -f " + fatPart + " && mkfs.fat -C -F 32 -s 1 -n OLDFAT " + fatPart +
                       " 36864 >/dev/null");
        DaTesting::Run("mcopy -s -i " + fatPart + " " + fat + "/big.bin " + fat + "/docs ::/");
        DaTesting::Run("truncate -s " + std::to_string(16065 * 512) + " " + extPart);
        DaTesting::Run(extMaker + " -L oldext -d " + ext + " " + extPart + " >/dev/null");
        DaTesting::Run("dd if=" + fatPart + " of=" + image +
                       " bs=512 seek=2048 conv=notrunc status=none");
        DaTesting::Run("dd if=" + extPart + " of=" + image +
                       " bs=512 seek=75776 conv=notrunc status=none");
    };
    return disk;
}

ImageDisk EmptyTarget() {
    ImageDisk disk;
    disk.script = "label: dos\n";
    disk.bytes = 64 * kMiB;
    disk.bios = 0x81;
    disk.target = 1;
    return disk;
}

void OpenToCloneMode(WizardOnScreen& f) {
    f.ClickStartPageLink(kStartPageClone);
    f.WaitForStep(0);
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_CLONE_MODE);
}

// Clicks the radio and waits until the wizard's field holds its value (the page writes the
// choice back in an update pass that may come after the idle moment behind the click).
void Choose(WizardOnScreen& f, const std::string& caption, int32_t W::*field, int32_t value) {
    f.ClickCaption(caption);
    f.WaitFor(caption + " chosen", [&f, field, value] {
        auto* w = dynamic_cast<W*>(f.Wizard());
        return w != nullptr && w->*field == value;
    });
}

// From the clone-mode page in manual mode through the source and destination pages (the
// proposed disks kept) to the old disk's usage page.
void ManualToOldDiskUsage(WizardOnScreen& f) {
    Choose(f, "Manual", &W::cloneMode, 1);
    f.Keys(Alt('n'));
    for (int32_t step : {W::STEP_SOURCE, W::STEP_DESTINATION}) {
        f.WaitForStep(step);
        f.WaitFor("Next enabled", [&f] { return NextEnabled(f); });
        f.Keys(Alt('n'));
    }
    f.WaitForStep(W::STEP_OLD_DISK_USAGE);
}

// From the old disk's usage page (keep) or the wipe method's page, the data moved as is (or
// proportional): to the summary.
void KeepMovingToSummary(WizardOnScreen& f, bool proportional) {
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_KEEP_MOVING);
    Choose(f, proportional ? "Proportional" : "As is", &W::movingMethod, proportional ? 1 : 0);
    f.Keys(Alt('n'));
    f.WaitForStep(proportional ? W::STEP_KEEP_PROPORTIONAL : W::STEP_KEEP_AS_IS);
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_SUMMARY);
}

// Manual mode, the old disk kept, moving as is (or proportional): from the clone-mode page to
// the summary.
void ManualKeepToSummary(WizardOnScreen& f, bool proportional) {
    ManualToOldDiskUsage(f);
    KeepMovingToSummary(f, proportional);
}

void ManualKeepAsIsToSummary(WizardOnScreen& f) {
    ManualKeepToSummary(f, false);
}

// Manual mode, "Destroy data" with the wipe method of the caption, moving as is: from the
// clone-mode page to the summary.
void ManualDestroyAsIsToSummary(WizardOnScreen& f, const std::string& wipeMethod) {
    ManualToOldDiskUsage(f);
    Choose(f, "Destroy data", &W::oldDiskUsage, 2);
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_WIPE_METHOD);
    Choose(f, wipeMethod, &W::wipeMethod, wipeMethod == "Quick" ? 0 : 1);
    KeepMovingToSummary(f, false);
}

// Proceed on the summary; the wizard is gone afterwards.
void Proceed(WizardOnScreen& f) {
    f.Keys(Alt('p'));
    f.WaitFor("the wizard closed", [&f] { return f.Wizard() == nullptr; });
}

// The first sector of the source FAT32's data area, in the file system: behind the reserved
// sectors and both FATs, as the boot sector says (Python's struct reads it).
uint64_t FatDataStart(WizardOnScreen& f) {
    return std::stoull(
        DaTesting::Run("python3 -c \"import struct,sys; b=open(sys.argv[1],'rb').read(64); "
                       "r=struct.unpack_from('<H',b,14)[0]; n=b[16]; "
                       "z=struct.unpack_from('<I',b,36)[0]; print(r+n*z)\" " +
                       f.computer.box.File("fat.src")));
}

// The automatic mode from the clone-mode page (or the page before the disk structure): the two
// disks are picked, the plan shown, and Proceed commits; the wizard is gone afterwards.
void AutomaticClone(WizardOnScreen& f) {
    f.WaitFor("Next enabled", [&f] { return NextEnabled(f); });
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_AUTO_STRUCTURE);
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_AUTO_SUMMARY);
    f.Keys(Alt('p'));
    f.WaitFor("the wizard closed", [&f] { return f.Wizard() == nullptr; });
}

// The automatic mode from the clone-mode page onto a destination that holds partitions: the
// proposed source and destination kept, "Delete partitions" chosen on the page that asks, the
// plan shown and Proceed; the wizard is gone afterwards.
void AutomaticCloneOverPartitions(WizardOnScreen& f) {
    for (int32_t step : {W::STEP_AUTO_SOURCE, W::STEP_AUTO_DESTINATION, W::STEP_AUTO_NONEMPTY}) {
        f.WaitFor("Next enabled", [&f] { return NextEnabled(f); });
        f.Keys(Alt('n'));
        f.WaitForStep(step);
    }
    Choose(f, CaptionOf(1507), &W::deletePartitions, 1);
    AutomaticClone(f);
}

// The new disk holds the old disk's partitions (as KeepCopies found them) in order, with their
// types and the active flag, scaled up, and every file system checks clean with the same files.
void ExpectCloned(WizardOnScreen& f) {
    const std::string image = f.computer.Image(2);
    EXPECT_TRUE(DaTesting::SfdiskVerifies(image)) << Sh("sfdisk -V " + image);
    // The old disk as it was before the run (a wipe or a new layout changes it).
    const std::vector<DaTesting::OracleEntry> source = DaTesting::SfdiskEntries(f.Copy(1));
    const std::vector<DaTesting::OracleEntry> entries = DaTesting::SfdiskEntries(image);
    ASSERT_EQ(source.size(), 2u);
    ASSERT_EQ(entries.size(), 2u) << Sh("sfdisk -d " + image);
    EXPECT_EQ(entries[0].number, 1u);
    // A FAT32 copy below the CHS limit is typed 0x0B, as every FAT entry of a changed disk.
    EXPECT_TRUE(entries[0].type == 0x0Bu || entries[0].type == 0x0Cu) << entries[0];
    EXPECT_TRUE(entries[0].active);
    EXPECT_EQ(entries[1].number, 2u);
    EXPECT_EQ(entries[1].type, 0x83u) << entries[1];
    EXPECT_FALSE(entries[1].active);
    EXPECT_LT(entries[0].start + entries[0].size, entries[1].start + 1);
    // Proportional to the larger disk: neither copy is smaller than its original.
    EXPECT_GE(entries[0].size, source[0].size);
    EXPECT_GE(entries[1].size, source[1].size);

    const std::string fat = Extract(f, 2, entries[0], "fat.copy");
    const std::string ext = Extract(f, 2, entries[1], "ext.copy");
    EXPECT_EQ(std::system(("fsck.fat -n " + fat + " >/dev/null 2>&1").c_str()), 0)
        << Sh("fsck.fat -n " + fat);
    EXPECT_EQ(std::system(("e2fsck -fn " + ext + " >/dev/null 2>&1").c_str()), 0)
        << Sh("e2fsck -fn " + ext);
    const std::string fatOut = f.computer.box.File("fat.out");
    const std::string extOut = f.computer.box.File("ext.out");
    DaTesting::Run("mkdir -p " + fatOut + " " + extOut);
    DaTesting::Run("mcopy -s -n -i " + fat + " ::/big.bin ::/docs " + fatOut + "/");
    DaTesting::Run("debugfs -R 'rdump / " + extOut + "' " + ext + " >/dev/null 2>&1");
    EXPECT_EQ(Sums(fatOut), Sums(f.computer.box.File("fat")));
    // The ext2 dump holds lost+found beside the files: only files are compared.
    EXPECT_EQ(Sums(extOut), Sums(f.computer.box.File("ext")));
}

// The message boxes of an automatic clone of a disk with a Linux file system: the warning on
// Proceed, then the success.
std::vector<std::string> LinuxWarningThenSuccess() {
    return {WidgetlibTesting::Narrow(FXString(catalog_message(1273))),
            WidgetlibTesting::Narrow(FXString(catalog_message(2366)))};
}

// A GUID partition table made by sgdisk: its protective MBR, two partitions, and the backup
// header with its entry array in the last sectors.
ImageDisk GptDisk(uint8_t bios) {
    ImageDisk disk;
    disk.script = "label: dos\n";
    disk.bytes = 64 * kMiB;
    disk.bios = bios;
    disk.target = bios - 0x80u;
    disk.fill = [](const TestSupport::Sandbox&, const std::string& image) {
        // The MBR written before goes first: sgdisk does not put a GPT over a valid MBR.
        DaTesting::Run("sgdisk -Z " + image +
                       " >/dev/null 2>&1; sgdisk -o -n 1:2048:+16M -t "
                       "1:8300 -n 2:0:+16M -t 2:0700 " +
                       image + " >/dev/null");
    };
    return disk;
}

// Whether the browser lists the disk numbered n, and whether it offers it (as the wizard's disk
// lists show it, and let choose it).
void ExpectListed(FXQDaBrowser* browser, uint32_t number, bool shown, bool enabled) {
    SCOPED_TRACE(number);
    (void)da_set_value(da::DA_DISK_BY_NUMBER, number);
    (void)da_set_value(da::DA_CURRENT_SPACE, 0);
    std::unique_ptr<FXQDaBrowserItem> item(FXQDaBrowser::itemForDaSelection());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(browser->isItemShown(item.get()), shown);
    EXPECT_EQ(browser->isItemEnabled(item.get()), enabled);
}

// The layer's handle of the disk numbered n.
uint64_t DiskHandle(uint32_t number) {
    (void)da_set_value(da::DA_DISK_BY_NUMBER, number);
    return da_get_value(da::DA_CURRENT_DISK);
}

// sgdisk finds the image's GUID partition table whole.
void ExpectGptVerifies(const std::string& image) {
    const std::string verify = Sh("sgdisk -v " + image);
    EXPECT_NE(verify.find("No problems found"), std::string::npos) << verify;
    EXPECT_EQ(verify.find("Found invalid GPT"), std::string::npos) << verify;
}

void RequireTools() {
    for (const char* tool : {"sfdisk", "mkfs.fat", "mcopy", "fsck.fat", "mkfs.ext2", "e2fsck",
                             "debugfs", "sha256sum"}) {
        CORVALEN_REQUIRE_TOOL(tool);
    }
}

// The resizer's content service and the file-system processors read the file systems (the
// clone plan asks them for the limits of each copy); the layer, the service and the processors
// as they were come back after the run.
struct CloneRun : ::testing::Test {
    void SetUp() override {
        FXQInstallCloneWizard();
        resizer::InstallContentService();
        // Registered before the image computer's first scan reads the file systems, as the
        // program's application does before any scan.
        (void)da_register_fs_processors();
        (void)da_register_more_fs_processors();
    }
    resizer::Testing::ServiceScope scope;
};

// Two disks, one of them empty: the automatic mode goes from the clone-mode page straight to
// the disk structure and on to the summary; Proceed clones the old disk, which stays as it was.
TEST_F(CloneRun, AutomaticCloneOntoALargerEmptyDisk) {
    RequireTools();
    WizardOnScreen f({SourceDisk(), EmptyTarget()});
    f.KeepCopies();
    OpenToCloneMode(f);
    AutomaticClone(f);
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_EQ(f.StepsShown(), (std::vector<int32_t>{0, 4, 9, 10}));
    // The old disk holds an ext2 file system: Proceed asks first (answered OK).
    EXPECT_EQ(f.BoxTexts(), LinuxWarningThenSuccess());
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_TRUE(f.SameAsCopy(1));
    ExpectCloned(f);
    EXPECT_TRUE(f.power.Actions().empty());
    // The analyses of the scans around the commit leave no wait window behind.
    EXPECT_EQ(f.dialogs.waitWindowsDeleted, f.dialogs.waitWindowsMade);
}

// The Linux warning on Proceed answered Cancel: the wizard ends without a commit, both images
// stay as they were and no other message follows; the rescan of the wizard's end leaves no wait
// window behind.
TEST_F(CloneRun, TheLinuxWarningCancelledCommitsNothing) {
    RequireTools();
    WizardOnScreen f({SourceDisk(), EmptyTarget()});
    f.KeepCopies();
    f.dialogs.boxAnswer = FXQMessageBox::BUTTON_CANCEL;
    OpenToCloneMode(f);
    AutomaticClone(f);
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_EQ(f.StepsShown(), (std::vector<int32_t>{0, 4, 9, 10}));
    EXPECT_EQ(f.BoxTexts(),
              std::vector<std::string>{WidgetlibTesting::Narrow(FXString(catalog_message(1273)))});
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_TRUE(f.SameAsCopy(1));
    EXPECT_TRUE(f.SameAsCopy(2));
    EXPECT_EQ(f.dialogs.waitWindowsDeleted, f.dialogs.waitWindowsMade);
}

// The Linux warning answered OK with its "do not show again" ticked: the settings keep the
// tick under the warning's key (read back from the file with Python's configparser), and the
// next clone of the same disk, over the copy the first one made, goes through without asking.
TEST_F(CloneRun, TheLinuxWarningTickIsKeptAndNotAskedAgain) {
    RequireTools();
    WizardOnScreen f({SourceDisk(), EmptyTarget()});
    f.KeepCopies();
    f.dialogs.boxAnswer = FXQMessageBox::BUTTON_OK | FXQMessageBox::BUTTON_DONT_SHOW;
    const std::string readBack =
        "python3 -c \"import configparser,sys; c = configparser.ConfigParser(); "
        "c.optionxform = str; c.read(sys.argv[1]); print(c.get('DontShow', 'LinuxWarning', "
        "fallback='none'))\" " +
        f.SettingsFile();
    OpenToCloneMode(f);
    AutomaticClone(f);
    // The commit runs after the wizard is hidden, in its loop: the main window takes clicks
    // again once that loop is left.
    f.WaitFor("no modal loop", [&f] { return f.app.core()->getModalWindow() == nullptr; });
    // The program writes its settings as it ends; here they are written at this point.
    f.Check([&] {
        EXPECT_TRUE(f.app.reg()->write());
        EXPECT_EQ(Sh(readBack), "1\n");
    });
    // The pointer still rests on the link it clicked: it goes away first (a click on the
    // status bar, which does nothing), so that the link is come onto again.
    f.ClickAt("the status bar", [](int32_t& x, int32_t& y) {
        x = 5;
        y = 765;
        return true;
    });
    OpenToCloneMode(f);
    AutomaticCloneOverPartitions(f);
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_EQ(f.StepsShown(), (std::vector<int32_t>{0, 4, 9, 10, 0, 4, 5, 6, 7, 9, 10}));
    const std::string success = WidgetlibTesting::Narrow(FXString(catalog_message(2366)));
    EXPECT_EQ(f.BoxTexts(),
              (std::vector<std::string>{WidgetlibTesting::Narrow(FXString(catalog_message(1273))),
                                        success, success}));
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_TRUE(f.SameAsCopy(1));
    ExpectCloned(f);
    EXPECT_TRUE(f.app.reg()->write());
    EXPECT_EQ(Sh(readBack), "1\n");
}

// A disk with a GUID partition table is no source: the source list neither shows nor offers
// it, and proposes the MBR disk after it. As the destination it is offered first, and it is
// not empty: the wizard asks about its partitions and goes no further while they are kept.
// Cancel then leaves every image as it was, the GPT whole.
TEST_F(CloneRun, AGptDiskIsNoSourceAndAsDestinationNotEmpty) {
    RequireTools();
    CORVALEN_REQUIRE_TOOL("sgdisk");
    ImageDisk source = SourceDisk();
    source.bios = 0x81;
    source.target = 1;
    ImageDisk target = EmptyTarget();
    target.bios = 0x82;
    target.target = 2;
    WizardOnScreen f({GptDisk(0x80), source, target});
    f.KeepCopies();
    OpenToCloneMode(f);
    Choose(f, "Manual", &W::cloneMode, 1);
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_SOURCE);
    f.WaitFor("Next enabled", [&f] { return NextEnabled(f); });
    f.Check([&f] {
        auto* w = dynamic_cast<W*>(f.Wizard());
        ASSERT_NE(w, nullptr);
        ExpectListed(w->sourceBrowser.Get(), 1, false, false);
        ExpectListed(w->sourceBrowser.Get(), 2, true, true);
        ExpectListed(w->sourceBrowser.Get(), 3, true, true);
        EXPECT_EQ(w->getSourceDisk(), DiskHandle(2));
    });
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_DESTINATION);
    f.WaitFor("Next enabled", [&f] { return NextEnabled(f); });
    f.Check([&f] {
        auto* w = dynamic_cast<W*>(f.Wizard());
        ASSERT_NE(w, nullptr);
        // Every disk is listed; the source is not offered.
        ExpectListed(w->targetBrowser.Get(), 1, true, true);
        ExpectListed(w->targetBrowser.Get(), 2, true, false);
        ExpectListed(w->targetBrowser.Get(), 3, true, true);
        EXPECT_EQ(w->getTargetDisk(), DiskHandle(1));
    });
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_NONEMPTY);
    f.Check([&f] {
        auto* w = dynamic_cast<W*>(f.Wizard());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->deletePartitions, 0);
        EXPECT_FALSE(NextEnabled(f));
    });
    // Next stays refused while the partitions are kept.
    f.Keys(Alt('n'));
    f.Check([&f] { EXPECT_EQ(f.Wizard()->getCurrent(), W::STEP_NONEMPTY); });
    f.Keys(Alt('c'));
    f.WaitFor("the wizard closed", [&f] { return f.Wizard() == nullptr; });
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_EQ(f.StepsShown(), (std::vector<int32_t>{0, 4, 11, 12, 13}));
    EXPECT_TRUE(f.BoxTexts().empty());
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    for (uint32_t n : {1u, 2u, 3u})
        EXPECT_TRUE(f.SameAsCopy(n)) << n;
    ExpectGptVerifies(f.computer.Image(1));
}

// The layer's scheme code of the disk numbered n: 0 for an MBR disk.
uint64_t SchemeOf(uint32_t number) {
    (void)da_set_value(da::DA_DISK_BY_NUMBER, number);
    return da_get_value(da::DA_DISK_SPECIAL_TYPE);
}

// No "EFI PART" signature in the image's sector (a GPT header).
bool NoGptHeaderAt(const std::string& image, uint64_t sector) {
    return DaTesting::Run("dd if=" + image + " bs=512 skip=" + std::to_string(sector) +
                          " count=1 status=none | grep -c 'EFI PART' || true") == "0\n";
}

// The automatic clone onto a GPT disk with "Delete partitions" chosen: the cleared disk takes
// the copies in an empty MBR, and the plan is shown. With Proceed the clone goes through, and
// no tool finds a GPT on the new disk any more: both headers with their arrays are gone, and the
// MBR is no protective one. Cancel on the summary commits nothing; nor does Back from the plan
// (the disk, cleared, under no scheme) to the page that asks, which undoes the deletion (the
// disk is the GPT disk again, not empty), then Cancel. Either way the GPT disk stays byte for
// byte as it was, and whole.
struct ClearedGptEnd {
    const char* name;
    enum { kProceed, kCancelOnTheSummary, kBackThenCancel } how;
};

std::ostream& operator<<(std::ostream& out, const ClearedGptEnd& end) {
    return out << end.name;
}

struct ClearedGptRun : CloneRun, ::testing::WithParamInterface<ClearedGptEnd> {};

TEST_P(ClearedGptRun, TheClearedGptDiskTakesTheClone) {
    const auto how = GetParam().how;
    RequireTools();
    for (const char* tool : {"sgdisk", "wipefs", "blkid"})
        CORVALEN_REQUIRE_TOOL(tool);
    WizardOnScreen f({SourceDisk(), GptDisk(0x81)});
    f.KeepCopies();
    OpenToCloneMode(f);
    for (int32_t step : {W::STEP_AUTO_SOURCE, W::STEP_AUTO_DESTINATION, W::STEP_AUTO_NONEMPTY}) {
        f.WaitFor("Next enabled", [&f] { return NextEnabled(f); });
        f.Keys(Alt('n'));
        f.WaitForStep(step);
    }
    f.Check([&f] {
        auto* w = dynamic_cast<W*>(f.Wizard());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->getTargetDisk(), DiskHandle(2));
    });
    Choose(f, CaptionOf(1507), &W::deletePartitions, 1);
    std::vector<int32_t> steps{0, 4, 5, 6, 7, 9, 10};
    if (how == ClearedGptEnd::kProceed) {
        AutomaticClone(f);
    } else {
        f.WaitFor("Next enabled", [&f] { return NextEnabled(f); });
        f.Keys(Alt('n'));
        f.WaitForStep(W::STEP_AUTO_STRUCTURE);
        f.Check([] { EXPECT_EQ(SchemeOf(2), 0u); });
        if (how == ClearedGptEnd::kBackThenCancel) {
            f.Keys(Alt('b'));
            f.WaitForStep(W::STEP_AUTO_NONEMPTY);
            f.Check([] {
                EXPECT_EQ(SchemeOf(2), kGptScheme);
                EXPECT_FALSE(FXQDravoIsDiskEmpty(DiskHandle(2)));
            });
            steps = {0, 4, 5, 6, 7, 9, 7};
        } else {
            f.Keys(Alt('n'));
            f.WaitForStep(W::STEP_AUTO_SUMMARY);
        }
        f.Keys(Alt('c'));
        f.WaitFor("the wizard closed", [&f] { return f.Wizard() == nullptr; });
    }
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_EQ(f.StepsShown(), steps);
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_TRUE(f.SameAsCopy(1));
    EXPECT_TRUE(f.power.Actions().empty());
    const std::string image = f.computer.Image(2);
    if (how != ClearedGptEnd::kProceed) {
        EXPECT_TRUE(f.BoxTexts().empty());
        EXPECT_TRUE(f.SameAsCopy(2));
        ExpectGptVerifies(image);
        return;
    }
    EXPECT_EQ(f.BoxTexts(), LinuxWarningThenSuccess());
    ExpectCloned(f);
    EXPECT_EQ(Sh("wipefs -n " + image + " | grep -ciE 'gpt|pmbr'"), "0\n");
    EXPECT_EQ(Sh("blkid -p -o value -s PTTYPE " + image), "dos\n");
    EXPECT_TRUE(NoGptHeaderAt(image, 1));
    EXPECT_TRUE(NoGptHeaderAt(image, GptDisk(0x81).bytes / 512 - 1));
    const std::string verify = Sh("sgdisk -v " + image);
    EXPECT_NE(verify.find("Found invalid GPT and valid MBR"), std::string::npos) << verify;
}

INSTANTIATE_TEST_SUITE_P(
    DeletePartitions, ClearedGptRun,
    ::testing::Values(ClearedGptEnd{"Proceed", ClearedGptEnd::kProceed},
                      ClearedGptEnd{"CancelOnTheSummary", ClearedGptEnd::kCancelOnTheSummary},
                      ClearedGptEnd{"BackThenCancel", ClearedGptEnd::kBackThenCancel}),
    [](const ::testing::TestParamInfo<ClearedGptEnd>& info) {
        return std::string(info.param.name);
    });

// Cancel on the clone-mode page: both images stay as they were and nothing is pending.
TEST_F(CloneRun, CancelOnTheCloneModePageChangesNothing) {
    RequireTools();
    WizardOnScreen f({SourceDisk(), EmptyTarget()});
    f.KeepCopies();
    OpenToCloneMode(f);
    f.Keys(Alt('c'));
    f.WaitFor("the wizard closed", [&f] { return f.Wizard() == nullptr; });
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_EQ(f.StepsShown(), (std::vector<int32_t>{0, 4}));
    EXPECT_TRUE(f.BoxTexts().empty());
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_TRUE(f.SameAsCopy(1));
    EXPECT_TRUE(f.SameAsCopy(2));
}

// "Destroy data" chosen for the old disk in manual mode, then Back to the clone-mode page and
// the automatic mode: the clone goes through and the old disk is kept as the automatic mode
// says, not wiped.
TEST_F(CloneRun, DestroyChosenInManualModeThenAutomaticKeepsTheOldDisk) {
    RequireTools();
    WizardOnScreen f({SourceDisk(), EmptyTarget()});
    f.KeepCopies();
    OpenToCloneMode(f);
    ManualToOldDiskUsage(f);
    Choose(f, "Destroy data", &W::oldDiskUsage, 2);
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_WIPE_METHOD);
    for (int32_t step :
         {W::STEP_OLD_DISK_USAGE, W::STEP_DESTINATION, W::STEP_SOURCE, W::STEP_CLONE_MODE}) {
        f.Keys(Alt('b'));
        f.WaitForStep(step);
    }
    f.Check([&] { EXPECT_EQ(WizardOnScreen::PendingCount(), 0); });
    Choose(f, "Automatic", &W::cloneMode, 0);
    AutomaticClone(f);
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_EQ(f.StepsShown(), (std::vector<int32_t>{0, 4, 11, 12, 15, 16, 15, 12, 11, 4, 9, 10}));
    EXPECT_EQ(f.BoxTexts(), LinuxWarningThenSuccess());
    EXPECT_TRUE(f.SameAsCopy(1));
    ExpectCloned(f);
}

// Manual mode, old disk kept, moving as is: the copies keep their sizes; Back from the summary
// takes the boot area's copy away again and Next records it anew.
TEST_F(CloneRun, ManualKeepDataAsIsKeepsTheSizes) {
    RequireTools();
    WizardOnScreen f({SourceDisk(), EmptyTarget()});
    f.KeepCopies();
    OpenToCloneMode(f);
    ManualKeepAsIsToSummary(f);
    f.Keys(Alt('b'));
    f.WaitForStep(W::STEP_KEEP_AS_IS);
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_SUMMARY);
    f.Keys(Alt('p'));
    f.WaitFor("the wizard closed", [&f] { return f.Wizard() == nullptr; });
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_EQ(f.StepsShown(), (std::vector<int32_t>{0, 4, 11, 12, 15, 41, 42, 1, 42, 1}));
    // The plan is pending on the structure page; the summary adds the boot area, which Back
    // takes away again.
    const std::vector<int32_t>& pending = f.PendingAtSteps();
    ASSERT_EQ(pending.size(), 10u);
    EXPECT_GT(pending[6], pending[5]);
    EXPECT_GT(pending[7], pending[6]);
    EXPECT_EQ(pending[8], pending[6]);
    EXPECT_EQ(pending[9], pending[7]);
    EXPECT_EQ(f.BoxTexts(),
              std::vector<std::string>{WidgetlibTesting::Narrow(FXString(catalog_message(2366)))});
    EXPECT_TRUE(f.SameAsCopy(1));
    const std::vector<DaTesting::OracleEntry> source =
        DaTesting::SfdiskEntries(f.computer.Image(1));
    const std::vector<DaTesting::OracleEntry> copy = DaTesting::SfdiskEntries(f.computer.Image(2));
    ASSERT_EQ(copy.size(), source.size()) << Sh("sfdisk -d " + f.computer.Image(2));
    // The layer gives every copy whole cylinders: as is, each size is its source's rounded up
    // to the next cylinder.
    const uint64_t cylinder = DaTesting::SfdiskCylinder(f.computer.Image(2));
    ASSERT_GT(cylinder, 0u);
    for (size_t i = 0; i < copy.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy[i].number, source[i].number);
        EXPECT_EQ(copy[i].size, (source[i].size + cylinder - 1) / cylinder * cylinder);
        EXPECT_EQ(copy[i].active, source[i].active);
    }
    ExpectCloned(f);
    // The boot code and the disk identifier come with the boot area.
    EXPECT_EQ(DaTesting::Run("sfdisk --disk-id " + f.computer.Image(2)),
              DaTesting::Run("sfdisk --disk-id " + f.computer.Image(1)));
    EXPECT_EQ(
        std::system(("cmp -s -n 440 " + f.computer.Image(1) + " " + f.computer.Image(2)).c_str()),
        0);
}

// Back to the destination page undoes the geometry the destination took for the pair: no mark
// of it is left there, and Next records the pair again.
TEST_F(CloneRun, BackToTheDestinationPageUndoesTheDiskPair) {
    RequireTools();
    WizardOnScreen f({SourceDisk(), EmptyTarget()});
    f.KeepCopies();
    OpenToCloneMode(f);
    ManualToOldDiskUsage(f);
    // The last mark an undo would reach: the pair's.
    f.Check([] { EXPECT_EQ(da_peek_undo_redo(false, 0), W::kDiskPairMark); });
    f.Keys(Alt('b'));
    f.WaitForStep(W::STEP_DESTINATION);
    f.Check([] { EXPECT_EQ(da_peek_undo_redo(false, 0), 0u); });
    f.WaitFor("Next enabled", [&f] { return NextEnabled(f); });
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_OLD_DISK_USAGE);
    f.Check([] { EXPECT_EQ(da_peek_undo_redo(false, 0), W::kDiskPairMark); });
    f.Keys(Alt('c'));
    f.WaitFor("the wizard closed", [&f] { return f.Wizard() == nullptr; });
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_EQ(f.StepsShown(), (std::vector<int32_t>{0, 4, 11, 12, 15, 12, 15}));
    const std::vector<int32_t>& pending = f.PendingAtSteps();
    ASSERT_EQ(pending.size(), 7u);
    EXPECT_EQ(pending[3], 0);
    EXPECT_EQ(pending[5], 0);
    EXPECT_EQ(pending[6], pending[4]);
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_TRUE(f.SameAsCopy(1));
    EXPECT_TRUE(f.SameAsCopy(2));
}

// A clone run whose disks are reached through scripted devices (failures, holds, answers of
// the kernel set per sector or request).
struct DeviceSeamRun : CloneRun {
    Platform::ScriptedDevices devices;
    Platform::ScopedDeviceSeam seam{devices};
};

// The source's file system cannot be read at one sector of a file while it is copied as it is
// (the old disk kept, so no Linux warning asks first), and the question is answered Ignore:
// the copy goes on without it, and the end message is the failure's with the
// count of skipped sectors, not the success's. The old disk stays as it was.
struct SkippedSectors : DeviceSeamRun {};

TEST_F(SkippedSectors, ASkippedSourceSectorEndsAsAFailure) {
    RequireTools();
    WizardOnScreen f({SourceDisk(), EmptyTarget()});
    f.KeepCopies();
    // A sector of big.bin: the FAT32 data area starts behind the reserved sectors and both FATs.
    const uint64_t first = FatDataStart(f);
    const uint64_t faulty = 2048 + first + 40;
    devices.Script("/disk1.img").FailSectors(512, {faulty}, Platform::kFaultOnReads);
    f.dialogs.boxAnswer = FXQMessageBox::BUTTON_IGNORE;
    OpenToCloneMode(f);
    ManualKeepAsIsToSummary(f);
    f.Keys(Alt('p'));
    f.WaitFor("the wizard closed", [&f] { return f.Wizard() == nullptr; });
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    const std::vector<std::string> texts = f.BoxTexts();
    ASSERT_FALSE(texts.empty());
    const std::string failed = WidgetlibTesting::Narrow(FXString(catalog_message(742)));
    EXPECT_EQ(texts.back().rfind(failed + "\n\n", 0), 0u) << texts.back();
    EXPECT_NE(texts.back().find("1 sectors"), std::string::npos) << texts.back();
    for (const std::string& text : texts)
        EXPECT_EQ(text.find(WidgetlibTesting::Narrow(FXString(catalog_message(2366)))),
                  std::string::npos)
            << text;
    EXPECT_TRUE(f.SameAsCopy(1));
}

// The same unreadable sector with the old disk to be wiped after the copies: the question
// offers no Ignore (answered so anyway, it fails the read), nothing is skipped, the run does not
// end as a success and the old disk is not wiped.
// The failed read is a failing device: the callback shows message 227 and powers off, which
// the power recorder ends the process with (an exception out of Run).
TEST_F(SkippedSectors, AnUnreadableSourceSectorIsNotSkippedWhenTheOldDiskIsWiped) {
    RequireTools();
    WizardOnScreen f({SourceDisk(), EmptyTarget()});
    f.KeepCopies();
    const uint64_t first = FatDataStart(f);
    devices.Script("/disk1.img").FailSectors(512, {2048 + first + 40}, Platform::kFaultOnReads);
    f.dialogs.boxAnswer = FXQMessageBox::BUTTON_IGNORE;
    OpenToCloneMode(f);
    ManualDestroyAsIsToSummary(f, "Quick");
    Proceed(f);
    // The failed read of the source is a failing device: the program tells so and powers the
    // machine off (recorded, the process ending is an exception here).
    EXPECT_THROW(f.Run(), Platform::PowerRecorder::ProcessEnded);
    EXPECT_EQ(f.power.Actions(),
              std::vector<Platform::PowerAction>{Platform::PowerAction::kPowerOff});
    const std::vector<std::string> texts = f.BoxTexts();
    ASSERT_FALSE(texts.empty());
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find(WidgetlibTesting::Narrow(FXString(catalog_message(2366)))),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("were skipped"), std::string::npos) << text;
    }
    EXPECT_TRUE(f.SameAsCopy(1));
}

// ---- Runs over loop devices of the sandbox's local computer, found by the layer's own scan

// The old disk of clone_disks.h onto an empty disk: automatic onto a larger disk and onto a
// smaller one that still holds the data; manual with the old disk kept, as is, proportional
// and relaid out (one copy's size typed, another's dragged). Each run checks the new disk's
// table, file systems, ids, files and boot area against the old disk's, and that the old disk
// did not change.
struct LocalRun {
    const char* name;
    uint64_t targetBytes;
    enum Mode { kAutomatic, kAsIs, kProportional, kRelayout } mode;
    AppTesting::CloneSizes sizes;
};

// Clicks the row of the shown partition list (0: the first under the header).
void ClickPartitionRow(WizardOnScreen& f, int32_t row) {
    f.ClickAt("partition row " + std::to_string(row), [&f, row](int32_t& x, int32_t& y) {
        auto* list = f.ShownInWizard<FXQDaPartitionList>();
        if (list == nullptr)
            return false;
        const int32_t height = list->getItemHeight();
        f.root->translateCoordinatesFrom(x, y, list, 40,
                                         list->getHeaderHeight() + row * height + height / 2);
        return true;
    });
}

void WaitForRelayoutBox(WizardOnScreen& f, int32_t value) {
    f.WaitFor("the relayout box " + std::to_string(value), [&f, value] {
        auto* w = dynamic_cast<W*>(f.Wizard());
        return w != nullptr && w->proceedRelayout == value;
    });
}

// From the old disk's usage page (keep) with the partitions moved manually to the relayout
// page, its box ticked.
void ManualKeepToRelayout(WizardOnScreen& f) {
    ManualToOldDiskUsage(f);
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_KEEP_MOVING);
    Choose(f, "Manual", &W::movingMethod, 2);
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_KEEP_RELAYOUT);
    f.ClickCaption("Proceed relayout");
}

// From the relayout page with its box ticked through the selection page, where the row of the
// destination's list is clicked, to the size page of that copy.
void RelayoutSizePageOf(WizardOnScreen& f, int32_t row) {
    WaitForRelayoutBox(f, 1);
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_KEEP_SELECTION);
    ClickPartitionRow(f, row);
    f.WaitFor("Next enabled", [&f] { return NextEnabled(f); });
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_KEEP_RESIZE);
}

// The NTFS copy's size typed on the size page, in MB.
constexpr uint64_t kTypedMegabytes = 40;
// The size typed for the FAT32 copy of the emulated old disk after a refused resize, in MB.
constexpr uint64_t kAcceptedMegabytes = 36;
// How far the FAT32 copy's end is dragged to the left, in pixels.
constexpr int32_t kDragPixels = 60;

// Manual mode, the old disk kept, moving manually: the relayout of the destination (the
// proportional layout at first) resizes the NTFS copy (the second row) to a typed size and the
// FAT32 copy (the third row) by dragging its end in the resizer's graph; then the box is
// cleared and the summary shown. `dragged` gets the FAT32 copy's size the resizer showed after
// the drag.
void ManualKeepRelayoutToSummary(WizardOnScreen& f, std::shared_ptr<uint64_t> dragged) {
    ManualKeepToRelayout(f);
    for (int32_t row : {1, 2}) {
        RelayoutSizePageOf(f, row);
        if (row == 1) {
            f.TypeSize(std::to_string(kTypedMegabytes) + " MB");
        } else {
            // From the middle of the right grip (just behind the box), kDragPixels to the left
            // of where it was.
            auto start = std::make_shared<std::pair<int32_t, int32_t>>(-1, -1);
            auto before = std::make_shared<uint64_t>(0);
            f.DragAt(
                "the end of the FAT32 copy",
                [&f, start, before](int32_t& x, int32_t& y) {
                    auto* resizer = f.ShownInWizard<FXQDaResizer>();
                    if (resizer == nullptr || resizer->getBoxWidth() <= 0 ||
                        resizer->getRightGrip() <= 0)
                        return false;
                    f.root->translateCoordinatesFrom(
                        x, y, resizer,
                        resizer->getBoxX() + resizer->getBoxWidth() + resizer->getRightGrip() / 2,
                        resizer->getHeight() / 2);
                    *start = {x, y};
                    *before =
                        (resizer->getUpper() - resizer->getLower()) * resizer->getSectorsPerUnit();
                    return true;
                },
                [start](int32_t& x, int32_t& y) {
                    x = start->first - kDragPixels;
                    y = start->second;
                    return true;
                });
            f.Check([&f, dragged, before] {
                auto* resizer = f.ShownInWizard<FXQDaResizer>();
                ASSERT_NE(resizer, nullptr);
                *dragged =
                    (resizer->getUpper() - resizer->getLower()) * resizer->getSectorsPerUnit();
                EXPECT_LT(*dragged, *before) << "the drag left the FAT32 copy's size";
            });
        }
        f.Keys(Alt('n'));
        f.WaitForStep(W::STEP_KEEP_RELAYOUT);
    }
    WaitForRelayoutBox(f, 1);
    f.ClickCaption("Proceed relayout");
    WaitForRelayoutBox(f, 0);
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_SUMMARY);
}

std::ostream& operator<<(std::ostream& out, const LocalRun& run) {
    return out << run.name;
}

struct LocalClone : CloneRun, ::testing::WithParamInterface<LocalRun> {};

TEST_P(LocalClone, ClonesTheOldDiskOntoTheNewOne) {
    const LocalRun& run = GetParam();
    if (const std::string missing = AppTesting::MissingCloneTool(); !missing.empty())
        GTEST_SKIP() << missing << " is not installed";
    if (std::string why; !AppTesting::LoopDevicesWork(&why))
        GTEST_SKIP() << why;
    WizardOnScreen f({AppTesting::CloneSourceDisk(), AppTesting::EmptyCloneDisk(run.targetBytes)},
                     DaProcessorTesting::ComputerKind::kLocal);
    ASSERT_NE(f.computer.Disk(1), nullptr);
    ASSERT_NE(f.computer.Disk(2), nullptr);
    const std::string before = AppTesting::ImageSum(f.computer.Image(1));
    OpenToCloneMode(f);
    auto dragged = std::make_shared<uint64_t>(0);
    switch (run.mode) {
        case LocalRun::kAutomatic:
            AutomaticClone(f);
            break;
        case LocalRun::kAsIs:
        case LocalRun::kProportional:
            ManualKeepToSummary(f, run.mode == LocalRun::kProportional);
            break;
        case LocalRun::kRelayout:
            ManualKeepRelayoutToSummary(f, dragged);
            break;
    }
    if (run.mode != LocalRun::kAutomatic) {
        f.Keys(Alt('p'));
        f.WaitFor("the wizard closed", [&f] { return f.Wizard() == nullptr; });
    }
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    // The Linux warning on Proceed unless the partitions move as they are; then the success
    // alone: the loop devices keep no partitions in the kernel, so nothing asks for a restart.
    std::vector<std::string> expected;
    if (run.mode != LocalRun::kAsIs)
        expected.push_back(WidgetlibTesting::Narrow(FXString(catalog_message(1273))));
    expected.push_back(WidgetlibTesting::Narrow(FXString(catalog_message(2366))));
    EXPECT_EQ(f.BoxTexts(), expected);
    EXPECT_TRUE(f.power.Actions().empty());
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_EQ(AppTesting::ImageSum(f.computer.Image(1)), before) << "the old disk changed";
    AppTesting::CloneExpectation expect{run.sizes, {}};
    if (run.mode == LocalRun::kRelayout) {
        // The typed size and the dragged one, rounded up to whole cylinders; the dragged one
        // smaller than the proportional layout made it.
        EXPECT_GT(*dragged, 0u);
        expect.typed = {{2, kTypedMegabytes << 11}, {5, *dragged}};
    }
    AppTesting::ExpectCloneOfSource(f.computer.box, f.computer.Image(1), f.computer.Image(2),
                                    expect);
}

INSTANTIATE_TEST_SUITE_P(
    LoopDevices, LocalClone,
    ::testing::Values(LocalRun{"AutomaticOntoALargerDisk", 192 * kMiB, LocalRun::kAutomatic,
                               AppTesting::CloneSizes::kScaled},
                      LocalRun{"AutomaticOntoASmallerDisk", 80 * kMiB, LocalRun::kAutomatic,
                               AppTesting::CloneSizes::kScaled},
                      LocalRun{"ManualKeepAsIs", 192 * kMiB, LocalRun::kAsIs,
                               AppTesting::CloneSizes::kAsIs},
                      LocalRun{"ManualKeepProportional", 192 * kMiB, LocalRun::kProportional,
                               AppTesting::CloneSizes::kScaled},
                      LocalRun{"ManualKeepRelayout", 192 * kMiB, LocalRun::kRelayout,
                               AppTesting::CloneSizes::kAsIs}),
    [](const ::testing::TestParamInfo<LocalRun>& info) { return std::string(info.param.name); });

// A resize the layer refuses when Next records it keeps the size page up with the resize
// undone: the journal's marks are those it had when the page was entered, the last the page's
// own (no second one behind it). The page's edit is open again on the same copy, so a size
// typed next goes on to the relayout page, and the copy has that size, rounded up to whole
// cylinders. The refusal: a view of the
// pending operations switched on while the page is up replays the journal, which ends the
// page's edit (not journaled); recording the resize then finds no place for it (last error 1).
TEST_F(CloneRun, ARefusedResizeStaysOnTheSizePageWithTheResizeUndone) {
    RequireTools();
    WizardOnScreen f({SourceDisk(), EmptyTarget()});
    f.KeepCopies();
    OpenToCloneMode(f);
    ManualKeepToRelayout(f);
    RelayoutSizePageOf(f, 0);
    // The journal's marks, the last first, as undo would reach them.
    auto marks = [] {
        std::vector<uint64_t> found;
        for (uint32_t i = 0; i < 8; ++i)
            found.push_back(da_peek_undo_redo(false, i));
        return found;
    };
    auto entered = std::make_shared<std::vector<uint64_t>>();
    f.Check([entered, marks] {
        *entered = marks();
        EXPECT_EQ(entered->front(), W::kNewPartitionMark);
    });
    f.Check([] {
        (void)da_set_value(da::DA_OPLIST_MODE, 1);
        (void)da_set_value(da::DA_OPLIST_MODE, 0);
        EXPECT_EQ(da_get_value(da::DA_OP_VALID), 0u);
        EXPECT_EQ(da_manager().edit_kind, 0u);
    });
    f.Keys(Alt('n'));
    // The replay left no edit open: the page's own is open again once the refused Next is done.
    f.WaitFor("the size page's edit open again", [] { return da_manager().edit_kind != 0; });
    f.Check([&f, entered, marks] {
        auto* w = dynamic_cast<W*>(f.Wizard());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->getCurrent(), W::STEP_KEEP_RESIZE);
        EXPECT_NE(f.ShownInWizard<FXQDaResizer>(), nullptr);
        EXPECT_EQ(marks(), *entered);
    });
    f.TypeSize(std::to_string(kAcceptedMegabytes) + " MB");
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_KEEP_RELAYOUT);
    auto sizes = std::make_shared<std::vector<uint64_t>>();
    f.Check([&f, sizes] {
        auto* w = dynamic_cast<W*>(f.Wizard());
        ASSERT_NE(w, nullptr);
        FXQDaWalkSpacesOf(w->getTargetDisk(), [sizes] {
            if (da_get_value(da::DA_SPACE_IS_PARTITION) != 0)
                sizes->push_back(da_get_value(da::DA_OP_SIZE));
            return true;
        });
    });
    f.Keys(Alt('c'));
    f.WaitFor("the wizard closed", [&f] { return f.Wizard() == nullptr; });
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_EQ(f.StepsShown(), (std::vector<int32_t>{0, 4, 11, 12, 15, 41, 44, 45, 46, 44}));
    const uint64_t cylinder = DaTesting::SfdiskCylinder(f.computer.Image(2));
    ASSERT_GT(cylinder, 0u);
    ASSERT_FALSE(sizes->empty());
    const uint64_t typed = kAcceptedMegabytes << 11;
    EXPECT_EQ(sizes->front(), (typed + cylinder - 1) / cylinder * cylinder);
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_TRUE(f.SameAsCopy(1));
    EXPECT_TRUE(f.SameAsCopy(2));
}

// The kernel refuses to re-read the new disk's partition table as busy (a partition of it in
// use, here through the device seam): the layer asks for a restart, and the clone ends in one
// box, the success with the restart notice, and one recorded reboot.
struct BusyReread : DeviceSeamRun {};

TEST_F(BusyReread, AClonedDiskTheKernelKeepsBusyEndsInARestart) {
    if (const std::string missing = AppTesting::MissingCloneTool(); !missing.empty())
        GTEST_SKIP() << missing << " is not installed";
    if (std::string why; !AppTesting::LoopDevicesWork(&why))
        GTEST_SKIP() << why;
    WizardOnScreen f({AppTesting::CloneSourceDisk(), AppTesting::EmptyCloneDisk(192 * kMiB)},
                     DaProcessorTesting::ComputerKind::kLocal);
    ASSERT_NE(f.computer.Disk(1), nullptr);
    ASSERT_NE(f.computer.Disk(2), nullptr);
    devices.Script(f.computer.Loop(2)->node()).Refuse(BLKRRPART, EBUSY);
    const std::string before = AppTesting::ImageSum(f.computer.Image(1));
    OpenToCloneMode(f);
    AutomaticClone(f);
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_EQ(f.BoxTexts(), (std::vector<std::string>{
                                WidgetlibTesting::Narrow(FXString(catalog_message(1273))),
                                WidgetlibTesting::Narrow(FXString(catalog_message(2366))) + "\n\n" +
                                    WidgetlibTesting::Narrow(FXString(catalog_message(1489)))}));
    EXPECT_EQ(f.power.Actions(),
              std::vector<Platform::PowerAction>{Platform::PowerAction::kReboot});
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_EQ(AppTesting::ImageSum(f.computer.Image(1)), before) << "the old disk changed";
    AppTesting::ExpectCloneOfSource(
        f.computer.box, f.computer.Image(1), f.computer.Image(2),
        AppTesting::CloneExpectation{AppTesting::CloneSizes::kScaled, {}});
}

// ---- The old disk wiped or laid out anew after the clone

// Every sector of the image past the first is zero.
bool ZeroPastSectorZero(const std::string& image) {
    const std::string size = DaTesting::Run("stat -c %s " + image);
    const uint64_t bytes = std::stoull(size);
    return std::system(
               ("cmp -s -i 512:0 -n " + std::to_string(bytes - 512) + " " + image + " /dev/zero")
                   .c_str()) == 0;
}

// "Destroy data" with either wipe method, the data moved as is: the clone goes through (no
// Linux warning, as is), then the old disk is wiped: every sector past the first zero, and the
// first an empty master boot record with a new disk signature.
struct DestroyRun : CloneRun, ::testing::WithParamInterface<const char*> {};

TEST_P(DestroyRun, TheOldDiskIsWipedAfterTheClone) {
    RequireTools();
    WizardOnScreen f({SourceDisk(), EmptyTarget()});
    f.KeepCopies();
    OpenToCloneMode(f);
    ManualDestroyAsIsToSummary(f, GetParam());
    Proceed(f);
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_EQ(f.StepsShown(), (std::vector<int32_t>{0, 4, 11, 12, 15, 16, 41, 42, 1}));
    EXPECT_EQ(f.BoxTexts(),
              std::vector<std::string>{WidgetlibTesting::Narrow(FXString(catalog_message(2366)))});
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    const std::string old = f.computer.Image(1);
    const std::string dump = Sh("sfdisk -d " + old);
    EXPECT_NE(dump.find("label: dos"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("start="), std::string::npos) << dump;
    EXPECT_TRUE(ZeroPastSectorZero(old));
    const std::string id = Sh("sfdisk --disk-id " + old);
    EXPECT_NE(id, "0x00000000\n");
    EXPECT_NE(id, Sh("sfdisk --disk-id " + f.Copy(1)));
    ExpectCloned(f);
    EXPECT_TRUE(f.power.Actions().empty());
}

INSTANTIATE_TEST_SUITE_P(WipeMethods, DestroyRun, ::testing::Values("Quick", "Normal"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// "Create a new partition layout", the data moved as is: a FAT32 primary labelled on the
// new-partition pages is made on the old disk after the clone.
TEST_F(CloneRun, ANewLayoutForTheOldDiskHoldsALabelledFat32) {
    RequireTools();
    CORVALEN_REQUIRE_TOOL("blkid");
    WizardOnScreen f({SourceDisk(), EmptyTarget()});
    f.KeepCopies();
    OpenToCloneMode(f);
    ManualToOldDiskUsage(f);
    Choose(f, "Create a new partition layout", &W::oldDiskUsage, 0);
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_LAYOUT_MOVING);
    Choose(f, "As is", &W::movingMethod, 0);
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_LAYOUT_AS_IS);
    f.Keys(Alt('n'));
    // The proposed size: the disk's free space, all of it (FAT32 needs more than 32 MB).
    AppTesting::CreatePartition(f, W::STEP_LAYOUT_CYCLE_AS_IS, "FAT32", "Primary partition", "",
                                Typed("NEWFAT"), "NEWFAT");
    // No free space is left: the box is off and disabled, Next goes to the summary.
    f.Check([&f] {
        auto* w = dynamic_cast<W*>(f.Wizard());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->createPartition, 0);
        EXPECT_EQ(f.FindCaption("Create new partition in unallocated space"), nullptr);
    });
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_SUMMARY);
    Proceed(f);
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_EQ(f.StepsShown(),
              (std::vector<int32_t>{0, 4, 11, 12, 15, 17, 18, 19, 20, 21, 22, 23, 24, 19, 1}));
    EXPECT_EQ(f.BoxTexts(),
              std::vector<std::string>{WidgetlibTesting::Narrow(FXString(catalog_message(2366)))});
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    const std::string old = f.computer.Image(1);
    EXPECT_TRUE(DaTesting::SfdiskVerifies(old)) << Sh("sfdisk -V " + old);
    const std::vector<DaTesting::OracleEntry> entries = DaTesting::SfdiskEntries(old);
    ASSERT_EQ(entries.size(), 1u) << Sh("sfdisk -d " + old);
    EXPECT_TRUE(entries[0].type == 0x0Bu || entries[0].type == 0x0Cu) << entries[0];
    // FAT32 needs more than 32 MiB.
    EXPECT_GT(entries[0].size, 65536u);
    EXPECT_TRUE(f.power.Actions().empty());
    const std::string fat = Extract(f, 1, entries[0], "newfat.part");
    std::map<std::string, std::string> id = Blkid(fat);
    EXPECT_EQ(id["TYPE"], "vfat");
    EXPECT_EQ(id["LABEL"], "NEWFAT");
    EXPECT_EQ(std::system(("fsck.fat -n " + fat + " >/dev/null 2>&1").c_str()), 0)
        << Sh("fsck.fat -n " + fat);
    ExpectCloned(f);
}

// With the old disk to be wiped, a copy is held at its first write into the new disk's data
// area (the device seam), and Cancel in the progress dialog is clicked meanwhile, its question
// answered Yes: the run ends without a message of its own, and the old disk is not wiped.
struct HeldCopy : DeviceSeamRun {};

// The commit's progress dialog while it is shown.
FXQPendingDialog* Progress(WizardOnScreen& f) {
    return static_cast<FXQPendingDialog*>(
        f.FindShown([](FXWindow* w) { return dynamic_cast<FXQPendingDialog*>(w) != nullptr; }));
}

TEST_F(HeldCopy, CancelInTheProgressDialogLeavesTheOldDisk) {
    RequireTools();
    WizardOnScreen f({SourceDisk(), EmptyTarget()});
    f.KeepCopies();
    // Past the first track, the boot area and the partition table: the copies' writes.
    devices.Script("/disk2.img").HoldFrom(512, 2048, Platform::kFaultOnWrites);
    // The dialog's question whether to cancel, answered Yes.
    f.dialogs.boxAnswer = FXQMessageBox::BUTTON_YES;
    OpenToCloneMode(f);
    ManualDestroyAsIsToSummary(f, "Quick");
    f.Keys(Alt('p'));
    f.WaitFor("a copy held", [this] { return devices.Holding("/disk2.img"); });
    f.Click("the progress dialog's Cancel", [&f] {
        FXQPendingDialog* progress = Progress(f);
        return progress != nullptr ? progress->cancelButton() : nullptr;
    });
    f.WaitFor("the commit cancelled", [&f] {
        FXQPendingDialog* progress = Progress(f);
        return progress != nullptr && progress->isCancelled();
    });
    f.Check([this] { devices.Release("/disk2.img"); });
    f.WaitFor("the wizard closed", [&f] { return f.Wizard() == nullptr; });
    // Should the script stand still with the copy held, the copy is let go later so that the
    // run can end (and fail) instead of waiting for ever.
    std::atomic<bool> over{false};
    std::thread rescue([this, &over] {
        for (int i = 0; i < 1500 && !over.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        devices.Release("/disk2.img");
    });
    f.Run();
    over = true;
    rescue.join();
    EXPECT_TRUE(f.failures.empty());
    // The question is the only box: no end message follows.
    EXPECT_EQ(f.BoxTexts(), std::vector<std::string>{WidgetlibTesting::Narrow(
                                FXString(catalog_message(FXQPendingDialog::kMsgCancelQuestion)))});
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_TRUE(f.SameAsCopy(1));
    EXPECT_TRUE(f.power.Actions().empty());
}

// With the old disk to be wiped, the writes into the new disk's first partition fail and the
// question is answered Cancel: the run ends on the device error (227, power-off) and the old
// disk is not wiped.
TEST_F(SkippedSectors, AFailingTargetWriteCancelledLeavesTheOldDisk) {
    RequireTools();
    WizardOnScreen f({SourceDisk(), EmptyTarget()});
    f.KeepCopies();
    // Every sector behind the first track up to past the first copy's data, wherever the plan
    // places it.
    std::vector<uint64_t> sectors;
    for (uint64_t sector = 63; sector < 20480; ++sector)
        sectors.push_back(sector);
    devices.Script("/disk2.img").FailSectors(512, sectors, Platform::kFaultOnWrites);
    f.dialogs.boxAnswer = FXQMessageBox::BUTTON_CANCEL;
    OpenToCloneMode(f);
    ManualDestroyAsIsToSummary(f, "Quick");
    Proceed(f);
    // The failed write is a failing device: the program tells so (227) and powers the machine
    // off (recorded, the process ending is an exception here).
    EXPECT_THROW(f.Run(), Platform::PowerRecorder::ProcessEnded);
    EXPECT_TRUE(f.failures.empty());
    EXPECT_EQ(f.power.Actions(),
              std::vector<Platform::PowerAction>{Platform::PowerAction::kPowerOff});
    const std::vector<std::string> texts = f.BoxTexts();
    ASSERT_FALSE(texts.empty());
    const std::string device = WidgetlibTesting::Narrow(FXString(catalog_message(227)));
    EXPECT_EQ(texts.back().rfind(device.substr(0, device.find('{')), 0), 0u) << texts.back();
    for (const std::string& text : texts)
        EXPECT_EQ(text.find(WidgetlibTesting::Narrow(FXString(catalog_message(2366)))),
                  std::string::npos)
            << text;
    EXPECT_TRUE(f.SameAsCopy(1));
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The pending operations as the summary lists them (plain text, one line each).
std::string SummaryLines() {
    DaProcessor::BuildOperationDescriptions(false);
    std::string text;
    for (const DaProcessor::OperationDescription* entry =
             DaProcessor::GetFirstOperationDescription();
         entry != nullptr; entry = entry->next) {
        Processor::String line;
        DaProcessor::GetOperationDescriptionText(entry, line, false);
        std::string narrow;
        icu::UnicodeString(line).toUTF8String(narrow);
        text += narrow + "\n";
    }
    DaProcessor::ClearOperationDescriptions();
    return text;
}

struct UnchangedCase {
    const char* maker;
    const char* name;
};

class UnchangedCopy : public CloneRun, public ::testing::WithParamInterface<UnchangedCase> {};

// An ext2-family volume made by today's mke2fs (ext4; ext3 with 256-byte inodes) is one the
// program copies sector by sector: the structure page and the summary name it for what it is
// and say that it is copied unchanged and not resized, and why; the copy is the source's bytes
// at the source's size, and it checks clean.
TEST_P(UnchangedCopy, IsNamedAndShownAsCopiedUnchanged) {
    RequireTools();
    const UnchangedCase& c = GetParam();
    WizardOnScreen f({SourceDisk(c.maker), EmptyTarget()});
    f.KeepCopies();
    OpenToCloneMode(f);
    f.WaitFor("Next enabled", [&f] { return NextEnabled(f); });
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_AUTO_STRUCTURE);
    const std::string expected = std::string("Partition 2 (") + c.name +
                                 ") is copied sector by sector, unchanged, and is not resized";
    f.Check([&] {
        auto* w = dynamic_cast<W*>(f.Wizard());
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->unchangedStructureNote, nullptr);
        const std::string note = WidgetlibTesting::Narrow(w->unchangedStructureNote->getText());
        EXPECT_NE(note.find(expected), std::string::npos) << note;
        EXPECT_NE(note.find("version or with these features"), std::string::npos) << note;
        // The FAT32 partition is resized: it is not listed.
        EXPECT_EQ(note.find("Partition 1"), std::string::npos) << note;
    });
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_AUTO_SUMMARY);
    f.Check([&] {
        auto* w = dynamic_cast<W*>(f.Wizard());
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->unchangedSummaryNote, nullptr);
        const std::string note = WidgetlibTesting::Narrow(w->unchangedSummaryNote->getText());
        EXPECT_NE(note.find(expected), std::string::npos) << note;
        const std::string summary = SummaryLines();
        EXPECT_NE(summary.find(c.name), std::string::npos) << summary;
    });
    f.Keys(Alt('p'));
    f.WaitFor("the wizard closed", [&f] { return f.Wizard() == nullptr; });
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_TRUE(f.SameAsCopy(1));
    const std::vector<DaTesting::OracleEntry> source = DaTesting::SfdiskEntries(f.Copy(1));
    const std::vector<DaTesting::OracleEntry> entries =
        DaTesting::SfdiskEntries(f.computer.Image(2));
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_EQ(source.size(), 2u);
    const std::string ext = Extract(f, 2, entries[1], "ext.copy");
    EXPECT_EQ(std::system(("e2fsck -fn " + ext + " >/dev/null 2>&1").c_str()), 0)
        << Sh("e2fsck -fn " + ext);
    EXPECT_EQ(DaTesting::Run("cmp " + ext + " " + f.computer.box.File("ext.src") +
                             " >/dev/null 2>&1 && echo same"),
              "same\n");
}

INSTANTIATE_TEST_SUITE_P(Mke2fs, UnchangedCopy,
                         ::testing::Values(UnchangedCase{"mke2fs -q -F -t ext4", "Ext4"},
                                           UnchangedCase{"mke2fs -q -F -t ext3 -I 256",
                                                         "Ext3 (256-byte inodes)"}));

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// Sets the dirty flag of the NTFS volume in the partition file the way Windows leaves a volume
// it did not close: bit 0 of the flags (bytes 10-11) of the volume-information attribute (type
// 0x70) in file record 3 ($Volume). The record is found from the boot sector (bytes per sector
// at 11, sectors per cluster at 13, the MFT's cluster at 48, clusters or 2^-n bytes per record
// at 64); the flags lie far from the ends of the record's sectors, where the update sequence
// keeps its marks, so the record's check still holds.
bool MarkNtfsDirty(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr)
        return false;
    uint8_t boot[512];
    bool done = std::fread(boot, 1, sizeof boot, file) == sizeof boot;
    const auto u16 = [](const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); };
    const auto u32 = [&](const uint8_t* p) { return u16(p) | u16(p + 2) << 16; };
    const uint64_t cluster = uint64_t{u16(boot + 11)} * boot[13];
    uint64_t mft = 0;
    for (int i = 7; i >= 0; --i)
        mft = mft << 8 | boot[48 + i];
    const auto perRecord = static_cast<int8_t>(boot[64]);
    const uint64_t recordSize = perRecord > 0 ? perRecord * cluster : uint64_t{1} << -perRecord;
    std::vector<uint8_t> record(recordSize);
    const long at = static_cast<long>(mft * cluster + 3 * recordSize);
    done = done && std::fseek(file, at, SEEK_SET) == 0 &&
           std::fread(record.data(), 1, record.size(), file) == record.size();
    bool marked = false;
    for (uint32_t offset = done ? u16(&record[20]) : uint32_t(recordSize);
         offset + 24 <= recordSize && u32(&record[offset]) != 0xFFFFFFFFu;) {
        const uint32_t length = u32(&record[offset + 4]);
        if (length == 0)
            break;
        if (u32(&record[offset]) == 0x70) {
            record[offset + u16(&record[offset + 20]) + 10] |= 1;
            marked = true;
            break;
        }
        offset += length;
    }
    done = marked && std::fseek(file, at, SEEK_SET) == 0 &&
           std::fwrite(record.data(), 1, record.size(), file) == record.size();
    return std::fclose(file) == 0 && done;
}

struct RefusedCase {
    const char* name;
    const char* tool;    // the maker
    const char* type;    // the partition's type byte for sfdisk
    const char* make;    // makes the volume in the file $P (20 MiB)
    const char* reason;  // what the structure page says of it
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c) {
    return out << c.name;
}

class RefusedVolume : public CloneRun, public ::testing::WithParamInterface<RefusedCase> {};

// The old disk of a refusal: a FAT32 partition the program resizes, then the refused volume.
ImageDisk RefusedSource(const RefusedCase& c) {
    ImageDisk source;
    source.script = std::string("label: dos\nstart=2048, size=73728, type=c, bootable\n") +
                    "start=75776, size=40960, type=" + c.type + "\n";
    source.bytes = 64 * kMiB;
    source.bios = 0x80;
    source.fill = [&c](const TestSupport::Sandbox& box, const std::string& image) {
        const std::string fat = box.File("fat.src");
        const std::string part = box.File("part.src");
        DaTesting::Run("rm -f " + fat + " && mkfs.fat -C -F 32 -s 1 -n OLDFAT " + fat +
                       " 36864 >/dev/null");
        DaTesting::Run("rm -f " + part + " && truncate -s " + std::to_string(40960 * 512) + " " +
                       part + " && P=" + part + " && " + c.make);
        if (std::string(c.name) == "NtfsDirty") {
            ASSERT_TRUE(MarkNtfsDirty(part));
        }
        DaTesting::Run("dd if=" + fat + " of=" + image +
                       " bs=512 seek=2048 conv=notrunc status=none");
        DaTesting::Run("dd if=" + part + " of=" + image +
                       " bs=512 seek=75776 conv=notrunc status=none");
    };
    return source;
}

ImageDisk RefusedTarget() {
    ImageDisk target = EmptyTarget();
    target.bytes = 96 * kMiB;
    return target;
}

// The automatic mode's structure page: the note of the copies made unchanged names partition 2
// and the reason.
void ExpectStructureNoteNames(WizardOnScreen& f, std::string reason) {
    OpenToCloneMode(f);
    f.WaitFor("Next enabled", [&f] { return NextEnabled(f); });
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_AUTO_STRUCTURE);
    f.Check([&f, reason] {
        auto* w = dynamic_cast<W*>(f.Wizard());
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->unchangedStructureNote, nullptr);
        const std::string note = WidgetlibTesting::Narrow(w->unchangedStructureNote->getText());
        EXPECT_NE(note.find(std::string("Partition 2 (")), std::string::npos) << note;
        EXPECT_NE(note.find(reason), std::string::npos) << note;
    });
}

// A volume the program reads but will not resize (an NTFS that Windows left in use, an ext2 with
// 256-byte inodes, an XFS of version 5, a FAT whose boot sector fails a check) is copied
// unchanged, and the structure page says why in the catalog's words for the refusal, else in the
// words of the driver that refused it.
TEST_P(RefusedVolume, TheStructurePageNamesTheReason) {
    RequireTools();
    const RefusedCase& c = GetParam();
    CORVALEN_REQUIRE_TOOL(c.tool);
    WizardOnScreen f({RefusedSource(c), RefusedTarget()});
    ExpectStructureNoteNames(f, c.reason);
    f.Keys(Alt('c'));
    f.WaitFor("the wizard closed", [&f] { return f.Wizard() == nullptr; });
    f.Run();
    EXPECT_TRUE(f.failures.empty());
}

// The FAT volume whose boot sector fails a check (byte 13, the sectors per cluster, set to 3:
// no power of two).
const RefusedCase kDamagedFat{
    "FatDamagedBootSector", "mkfs.fat", "6",
    "mkfs.fat -F 16 -s 4 $P >/dev/null && printf '\\003' | dd of=$P bs=1 seek=13 conv=notrunc "
    "status=none",
    "is not resized (The FAT boot sector fails a check: the volume is damaged)"};

// Proceed with the damaged FAT named on the structure page: the old disk stays as it was, and the
// new disk holds the damaged volume byte for byte.
TEST_F(CloneRun, ADamagedFatIsCopiedAsItIsAndTheOldDiskStays) {
    RequireTools();
    WizardOnScreen f({RefusedSource(kDamagedFat), RefusedTarget()});
    f.KeepCopies();
    ExpectStructureNoteNames(f, kDamagedFat.reason);
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_AUTO_SUMMARY);
    f.Keys(Alt('p'));
    f.WaitFor("the wizard closed", [&f] { return f.Wizard() == nullptr; });
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_TRUE(f.SameAsCopy(1));
    const std::vector<DaTesting::OracleEntry> entries =
        DaTesting::SfdiskEntries(f.computer.Image(2));
    ASSERT_EQ(entries.size(), 2u) << Sh("sfdisk -d " + f.computer.Image(2));
    // The partition ends on a cylinder boundary of the new disk; the volume's sectors are the
    // old ones.
    ASSERT_GE(entries[1].size, 40960u) << entries[1];
    const std::string copy = Extract(f, 2, entries[1], "part.copy");
    EXPECT_EQ(DaTesting::Run("cmp -n " + std::to_string(40960 * 512) + " " + copy + " " +
                             f.computer.box.File("part.src") + " >/dev/null 2>&1 && echo same"),
              "same\n");
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedVolume,
    ::testing::Values(
        RefusedCase{"NtfsDirty", "mkntfs", "7", "mkntfs -q -F -f $P >/dev/null",
                    "is not resized (Journal contains unfinished transactions)"},
        RefusedCase{"Ext2With256ByteInodes", "mke2fs", "83", "mke2fs -q -F -t ext2 -I 256 $P",
                    "version or with these features (Unsupported file system version)"},
        RefusedCase{"XfsVersion5", "mkfs.xfs", "83",
                    "TEST_DIR=1 TEST_DEV=1 QA_CHECK_FS=1 mkfs.xfs -q -f -m crc=1 $P",
                    "version or with these features (Unsupported file system version)"},
        kDamagedFat),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace CORVALEN_UNIT
}  // namespace
