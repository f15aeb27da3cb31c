// The wizard base driven by input events only: the Add New Disk wizard, whose pages but the
// welcome page are the base's (destination, the new-partition sequence, the summary), opened
// from the start page's link on
// the program's main window over image disks: one disk stops it with message 1533; a disk
// without room clears and disables the "Create new partition" box; the file systems the layer
// refuses for the space are disabled radios; Unformatted and Linux Swap skip the label page;
// the box the user cleared stays cleared when Back leaves the summary; Cancel leaves nothing
// pending and the images as they were. And the clone plan's worker beside a GUI thread that
// keeps repainting the disk graph and the disk and partition lists of the same layer.
#include "app/wizards/fxq_dravo_wizard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/browser/fxq_da_browser.h"
#include "app/graph/fxq_da_graph_items.h"
#include "app/graph/fxq_da_graph_view.h"
#include "app/lists/fxq_da_disk_list.h"
#include "app/lists/fxq_da_partition_list.h"
#include "app/shell/fxq_verb_handler.h"
#include "app/wizards/fxq_add_disk_wizard.h"
#include "app/wizards/fxq_clone_plan.h"
#include "app/wizards/testing/wizard_checks.h"
#include "app/wizards/testing/wizard_on_screen.h"
#include "common/catalog/message_catalog.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "platform/hook_slot.h"
#include "resizer/entries.h"
#include "resizer/testing/service_scope.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_check_button.h"
#include "toolkit/widgets/fx_radio_button.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/browserview/fxq_browser_view.h"
#include "widgetlib/wizard/fxq_wizard_items.h"

namespace {
namespace CORVALEN_UNIT {

using AppTesting::Alt;
using AppTesting::NextEnabled;
using AppTesting::WizardOnScreen;
using DaProcessorTesting::ImageDisk;

constexpr int32_t kStartPageAddDisk = 2;

// The start page's Add New Disk wizard with its own steps, pages and checks; only Finish differs:
// it closes the wizard without a commit.
//
//     0 welcome -> 4 destination -> (5 non-empty | 6 non-empty dynamic) -> 7 new partition
//     7 checked -> 8 free space -> 9 file system -> 10 kind -> 11 size -> (12 label) -> 7 ...
//     7 unchecked -> 1 summary (something pending) or 3 "cannot be performed" (nothing is)
class FXQLayoutTestWizard : public FXQAddDiskWizard {
    FXDECLARE(FXQLayoutTestWizard)
public:
    explicit FXQLayoutTestWizard(FXWindow* owner) : FXQAddDiskWizard(owner) {}
    void onFinish() override { hide(); }

protected:
    FXQLayoutTestWizard() = default;
};

FXIMPLEMENT(FXQLayoutTestWizard, FXQAddDiskWizard, nullptr, 0)

const char kCreateBox[] = "Create new partition in unallocated space";

std::string Plain(const FXString& text) {
    std::string narrow = WidgetlibTesting::Narrow(text);
    narrow.erase(std::remove(narrow.begin(), narrow.end(), '&'), narrow.end());
    return narrow;
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts)
        all += "[" + text + "]";
    return all;
}

bool Visible(const FXWindow* window) {
    for (const FXWindow* w = window; w != nullptr; w = w->getParent()) {
        if (!w->shown())
            return false;
    }
    return true;
}

// The shown control of the class with the caption on the wizard's page, enabled or not.
template <class Control>
Control* Shown(WizardOnScreen& f, const std::string& caption) {
    FXQWizardDialog* wizard = f.Wizard();
    if (wizard == nullptr)
        return nullptr;
    std::vector<FXWindow*> stack{wizard};
    while (!stack.empty()) {
        FXWindow* w = stack.back();
        stack.pop_back();
        auto* control = dynamic_cast<Control*>(w);
        if (control != nullptr && Visible(control) && Plain(control->getText()) == caption)
            return control;
        for (FXWindow* c = w->getFirst(); c != nullptr; c = c->getNext())
            stack.push_back(c);
    }
    return nullptr;
}

FXCheckButton* CreateBox(WizardOnScreen& f) {
    return Shown<FXCheckButton>(f, kCreateBox);
}

FXQLayoutTestWizard* Layout(WizardOnScreen& f) {
    return dynamic_cast<FXQLayoutTestWizard*>(f.Wizard());
}

ImageDisk Disk(const std::string& script, uint64_t bytes, uint8_t bios, uint32_t target) {
    ImageDisk disk;
    disk.script = script;
    disk.bytes = bytes;
    disk.bios = bios;
    disk.target = target;
    return disk;
}

// The machine's disk with a FAT16 partition, and the disk to lay out.
std::vector<ImageDisk> Disks(const std::string& secondScript, uint64_t secondBytes = 96ull << 20) {
    return {Disk("label: dos\nstart=2048, size=8192, type=6\n", 16ull << 20, 0x80, 0),
            Disk(secondScript, secondBytes, 0x81, 1)};
}

struct LayoutWizardTest : ::testing::Test {
    void SetUp() override {
        FXQCVWizardMakers::add("clone_additional", [](FXWindow* owner, int32_t) -> FXDialogBox* {
            return new FXQLayoutTestWizard(owner);
        });
    }
    void TearDown() override { FXQCVWizardMakers::remove("clone_additional"); }
};

// From the start page through the welcome page to the destination page.
void OpenToDestination(WizardOnScreen& f) {
    f.ClickStartPageLink(kStartPageAddDisk);
    f.WaitForStep(0);
    f.Keys(Alt('n'));
    f.WaitForStep(FXQLayoutTestWizard::STEP_DESTINATION);
}

// Page 1 is up and its box set up by the page's update pass as the state says.
void WaitForBox(WizardOnScreen& f, bool checked, bool enabled) {
    f.WaitFor(std::string("the box ") + (checked ? "checked" : "cleared") +
                  (enabled ? " and enabled" : " and disabled"),
              [&f, checked, enabled] {
                  FXCheckButton* box = CreateBox(f);
                  return box != nullptr && (box->getCheck() != 0) == checked &&
                         box->isEnabled() == enabled;
              });
}

// From the start page to the file-system page of the first cycle, the box left checked.
void ToFileSystemPage(WizardOnScreen& f) {
    OpenToDestination(f);
    f.Keys(Alt('n'));
    f.WaitForStep(FXQLayoutTestWizard::STEP_NEW_PARTITION);
    WaitForBox(f, true, true);
    f.Keys(Alt('n'));
    f.WaitForStep(FXQLayoutTestWizard::STEP_FREE_SPACE);
    f.Keys(Alt('n'));
    f.WaitForStep(FXQLayoutTestWizard::STEP_FILE_SYSTEM);
}

// From the non-empty destination's page to page 1: the user chooses to delete the disk's
// partitions, which is then pending.
void DeleteToNewPartition(WizardOnScreen& f) {
    f.WaitForStep(FXQLayoutTestWizard::STEP_NONEMPTY);
    f.ClickCaption("Delete partitions on the destination hard disk");
    f.WaitFor("Next enabled by the deletion", [&f] { return NextEnabled(f); });
    f.Keys(Alt('n'));
    f.WaitForStep(FXQLayoutTestWizard::STEP_NEW_PARTITION);
}

void CloseWithCancel(WizardOnScreen& f) {
    f.Keys(Alt('c'));
    f.WaitFor("the wizard closed", [&f] { return f.Wizard() == nullptr; });
}

// A machine with one disk: Next on the welcome page shows 1533 (caption 1534, an error) and the
// wizard stays there; Cancel leaves the disk as it was.
TEST_F(LayoutWizardTest, OneDiskShowsItsMessageAndStaysOnTheWelcomePage) {
    WizardOnScreen f({Disk("label: dos\nstart=2048, size=8192, type=6\n", 16ull << 20, 0x80, 0)});
    f.KeepCopies();
    f.ClickStartPageLink(kStartPageAddDisk);
    f.WaitForStep(0);
    f.Keys(Alt('n'));
    f.WaitFor("the message box", [&f] { return !f.BoxTexts().empty(); });
    f.Check([&f] { EXPECT_EQ(f.Wizard()->getCurrent(), 0); });
    // Next again: the same message, still on the welcome page.
    f.Keys(Alt('n'));
    f.WaitFor("the second message box", [&f] { return f.BoxTexts().size() == 2; });
    f.Check([&f] { EXPECT_EQ(f.Wizard()->getCurrent(), 0); });
    CloseWithCancel(f);
    f.Run();
    EXPECT_EQ(f.StepsShown(), std::vector<int32_t>{0});
    const std::string text = WidgetlibTesting::Narrow(FXString(catalog_message(1533)));
    EXPECT_EQ(f.BoxTexts(), (std::vector<std::string>{text, text}));
    {
        const std::lock_guard<std::mutex> guard(f.dialogs.mutex);
        ASSERT_FALSE(f.dialogs.requests.empty());
        EXPECT_EQ(f.dialogs.requests[0].options & 7u, FXQMessageBox::KIND_ERROR);
        EXPECT_EQ(WidgetlibTesting::Narrow(f.dialogs.requests[0].caption),
                  WidgetlibTesting::Narrow(FXString(catalog_message(1534))));
    }
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_TRUE(f.SameAsCopy(1));
}

// An empty destination too small for a partition (1 MiB, all of it before the first aligned
// start): page 1 shows the box cleared and disabled, its mnemonic does nothing, and Next goes to
// "cannot be performed", nothing being pending.
TEST_F(LayoutWizardTest, ADiskWithoutRoomClearsAndDisablesTheBox) {
    WizardOnScreen f(Disks("label: dos\n", 1ull << 20));
    f.KeepCopies();
    OpenToDestination(f);
    f.Keys(Alt('n'));
    f.WaitForStep(FXQLayoutTestWizard::STEP_NEW_PARTITION);
    WaitForBox(f, false, false);
    f.Check([&f] {
        EXPECT_EQ(Layout(f)->newPartition.hasFreeSpace, 0);
        EXPECT_EQ(Layout(f)->createPartition, 0);
    });
    f.Keys(Alt('r'));
    f.Check([&f] {
        ASSERT_NE(CreateBox(f), nullptr);
        EXPECT_EQ(CreateBox(f)->getCheck(), 0);
        EXPECT_EQ(Layout(f)->createPartition, 0);
    });
    f.Keys(Alt('n'));
    f.WaitForStep(FXQDravoWizard::STEP_CANNOT);
    CloseWithCancel(f);
    f.Run();
    EXPECT_EQ(f.StepsShown(), (std::vector<int32_t>{0, 4, 7, 3}));
    EXPECT_TRUE(f.BoxTexts().empty()) << Joined(f.BoxTexts());
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_TRUE(f.SameAsCopy(1));
    EXPECT_TRUE(f.SameAsCopy(2));
}

// The box cleared by a click once the destination's partitions are to be deleted: Next goes to
// the summary (the deletion is pending); Back from the summary shows page 1 with the box still
// cleared (and enabled), and Next goes to the summary again.
TEST_F(LayoutWizardTest, TheClearedBoxSurvivesBackFromTheSummary) {
    WizardOnScreen f(Disks("label: dos\nstart=2048, size=40960, type=83\n"));
    f.KeepCopies();
    OpenToDestination(f);
    f.Keys(Alt('n'));
    DeleteToNewPartition(f);
    WaitForBox(f, true, true);
    f.ClickCaption(kCreateBox);
    WaitForBox(f, false, true);
    f.Keys(Alt('n'));
    f.WaitForStep(FXQDravoWizard::STEP_SUMMARY);
    f.Keys(Alt('b'));
    f.WaitForStep(FXQLayoutTestWizard::STEP_NEW_PARTITION);
    WaitForBox(f, false, true);
    f.Check([&f] {
        EXPECT_EQ(Layout(f)->createPartition, 0);
        EXPECT_EQ(Layout(f)->newPartition.hasFreeSpace, 1);
    });
    f.Keys(Alt('n'));
    f.WaitForStep(FXQDravoWizard::STEP_SUMMARY);
    CloseWithCancel(f);
    f.Run();
    EXPECT_EQ(f.StepsShown(), (std::vector<int32_t>{0, 4, 5, 7, 1, 7, 1}));
    EXPECT_TRUE(f.BoxTexts().empty()) << Joined(f.BoxTexts());
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_TRUE(f.SameAsCopy(2));
}

// The destination page lists the disks in the detail style: a row per disk under the column
// header, the list tall enough for the header and both rows, and each column key once.
TEST_F(LayoutWizardTest, TheDestinationPageListsEveryDiskInColumns) {
    WizardOnScreen f(Disks("label: dos\n"));
    OpenToDestination(f);
    f.WaitFor("the disk list", [&f] { return f.ShownInWizard<FXQDaDiskList>() != nullptr; });
    f.Check([&f] {
        FXQDaDiskList* list = f.ShownInWizard<FXQDaDiskList>();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->getViewStyle(), FXQIconList::VIEW_DETAILS);
        const int32_t header = list->getHeaderHeight();
        const int32_t row = list->getItemHeight();
        EXPECT_GT(header, 0);
        EXPECT_GT(row, 0);
        EXPECT_GE(list->getHeight(), header + 2 * row)
            << "header " << header << ", rows of " << row;
        FXQHeader* columns = list->getHeader();
        std::vector<int32_t> keys;
        for (int32_t i = 0; i < columns->getNumItems(); ++i)
            keys.push_back(columns->getItemColumn(i)->key);
        std::vector<int32_t> sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
            << "a column key listed twice";
        EXPECT_NE(columns->findColumn(FXQDaDiskList::COLUMN_CAPACITY), -1);
        // A row per disk, one under the other below the header.
        const int32_t x = list->getWidth() / 2;
        FXQTerminal* first = list->findItemAt(x, header + row / 2);
        FXQTerminal* second = list->findItemAt(x, header + row + row / 2);
        EXPECT_NE(first, nullptr);
        EXPECT_NE(second, nullptr);
        EXPECT_NE(first, second);
    });
    CloseWithCancel(f);
    f.Run();
    EXPECT_TRUE(f.failures.empty());
}

// Whether the layer accepts the file-system code for the open create edit; the edit's own
// choice is put back afterwards.
bool LayerAccepts(uint32_t code, int32_t chosen) {
    (void)da_set_value(da::DA_OP_FS_TYPE, code);
    const bool valid = da_get_value(da::DA_OP_VALID) != 0;
    (void)da_set_value(da::DA_OP_FS_TYPE, static_cast<uint64_t>(chosen));
    return valid;
}

// On the file-system page each radio is enabled exactly when the layer accepts its file system
// for the chosen space; on this small space some are refused. A click on a refused one changes
// nothing; the choice is one the layer accepts.
TEST_F(LayoutWizardTest, FileSystemsTheLayerRefusesAreDisabledRadios) {
    WizardOnScreen f(Disks("label: dos\n", 24ull << 20));
    f.KeepCopies();
    ToFileSystemPage(f);
    auto refused = std::make_shared<std::string>();
    f.WaitFor("the radios set up", [&f] {
        return Shown<FXRadioButton>(f, Plain(FXString(FXQDravoWizard::fsLabel(0)))) != nullptr;
    });
    f.Check([&f, refused] {
        FXQLayoutTestWizard* wizard = Layout(f);
        int enabled = 0;
        int disabled = 0;
        for (int32_t i = 0; i < FXQDravoWizard::kFsCount; ++i) {
            const std::string caption = Plain(FXString(FXQDravoWizard::fsLabel(i)));
            SCOPED_TRACE(caption);
            FXRadioButton* radio = Shown<FXRadioButton>(f, caption);
            ASSERT_NE(radio, nullptr);
            const bool accepted =
                LayerAccepts(FXQDravoWizard::fsOfIndex(i), wizard->newPartition.fsType);
            EXPECT_EQ(radio->isEnabled(), accepted);
            (radio->isEnabled() ? enabled : disabled) += 1;
            if (!accepted && refused->empty())
                *refused = caption;
        }
        EXPECT_GT(enabled, 0);
        EXPECT_GT(disabled, 0);
        EXPECT_TRUE(LayerAccepts(static_cast<uint32_t>(wizard->newPartition.fsType),
                                 wizard->newPartition.fsType));
    });
    // A click on the first refused radio (at its centre, as the pointer would).
    auto before = std::make_shared<int32_t>(-1);
    f.Check([&f, before] { *before = Layout(f)->newPartition.fsType; });
    f.ClickAt("a refused radio", [&f, refused](int32_t& x, int32_t& y) {
        FXRadioButton* radio = refused->empty() ? nullptr : Shown<FXRadioButton>(f, *refused);
        if (radio == nullptr)
            return false;
        f.root->translateCoordinatesFrom(x, y, radio, radio->getWidth() / 2,
                                         radio->getHeight() / 2);
        return true;
    });
    f.Check([&f, before, refused] {
        EXPECT_FALSE(refused->empty());
        EXPECT_EQ(Layout(f)->newPartition.fsType, *before);
        EXPECT_EQ(Shown<FXRadioButton>(f, *refused)->getCheck(), 0);
    });
    CloseWithCancel(f);
    f.Run();
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_TRUE(f.SameAsCopy(2));
}

// A file system without a label (Unformatted, Linux Swap) goes from the size page straight back
// to page 1 with the partition laid out; FAT32 shows the label page first. Cancel then leaves
// nothing pending and the images as they were. One process per case: the fixture runs once.
struct LabelCase {
    int32_t index;
    bool labelPage;
};

class LayoutWizardLabelTest : public LayoutWizardTest,
                              public ::testing::WithParamInterface<LabelCase> {};

TEST_P(LayoutWizardLabelTest, TheLabelPageOnlyForFileSystemsWithALabel) {
    const LabelCase c = GetParam();
    WizardOnScreen f(Disks("label: dos\n"));
    SCOPED_TRACE(c.index);
    f.KeepCopies();
    ToFileSystemPage(f);
    // The radio found by its caption once the program's texts are loaded.
    f.Click("the file system's radio", [&f, c]() -> FXWindow* {
        return Shown<FXRadioButton>(f, Plain(FXString(FXQDravoWizard::fsLabel(c.index))));
    });
    f.WaitFor("the file system chosen", [&f, c] {
        return Layout(f)->newPartition.fsType ==
               static_cast<int32_t>(FXQDravoWizard::fsOfIndex(c.index));
    });
    f.Keys(Alt('n'));
    f.WaitForStep(FXQLayoutTestWizard::STEP_PARTITION_TYPE);
    f.Keys(Alt('n'));
    f.WaitForStep(FXQLayoutTestWizard::STEP_SIZE);
    f.Keys(Alt('n'));
    if (c.labelPage) {
        f.WaitForStep(FXQLayoutTestWizard::STEP_LABEL);
        f.Keys(Alt('n'));
    }
    f.WaitForStep(FXQLayoutTestWizard::STEP_NEW_PARTITION);
    f.Check([&f, c] {
        EXPECT_EQ(Layout(f)->newPartition.labelSize != 0, c.labelPage);
        EXPECT_EQ(Layout(f)->createdCount, 1);
        EXPECT_GT(WizardOnScreen::PendingCount(), 0);
    });
    CloseWithCancel(f);
    f.Run();
    std::vector<int32_t> steps{0, 4, 7, 8, 9, 10, 11};
    if (c.labelPage)
        steps.push_back(FXQLayoutTestWizard::STEP_LABEL);
    steps.push_back(FXQLayoutTestWizard::STEP_NEW_PARTITION);
    EXPECT_EQ(f.StepsShown(), steps);
    EXPECT_TRUE(f.BoxTexts().empty()) << Joined(f.BoxTexts());
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_TRUE(f.SameAsCopy(1));
    EXPECT_TRUE(f.SameAsCopy(2));
}

// Unformatted (table position 0), Linux Swap (6) and FAT32 (2).
INSTANTIATE_TEST_SUITE_P(FileSystems, LayoutWizardLabelTest,
                         ::testing::Values(LabelCase{0, false}, LabelCase{6, false},
                                           LabelCase{2, true}),
                         [](const ::testing::TestParamInfo<LabelCase>& info) {
                             return "Position" + std::to_string(info.param.index);
                         });

// Cancel after the disks were opened, at each stage of the sequence (the destination page, page
// 1 with the deletion of the destination's partitions pending and the layout's mark set, the
// free-space page): nothing pending and both images cmp-identical. (Cancel with a create edit open,
// on the file-system page, is the end of FileSystemsTheLayerRefusesAreDisabledRadios.)
class LayoutWizardCancelTest : public LayoutWizardTest,
                               public ::testing::WithParamInterface<int32_t> {};

TEST_P(LayoutWizardCancelTest, CancelAfterTheDisksWereOpenedLeavesTheImagesAsTheyWere) {
    const int32_t cancelAt = GetParam();
    WizardOnScreen f(Disks("label: dos\nstart=2048, size=40960, type=6\n"));
    f.KeepCopies();
    OpenToDestination(f);
    if (cancelAt != FXQLayoutTestWizard::STEP_DESTINATION) {
        f.Keys(Alt('n'));
        DeleteToNewPartition(f);
        WaitForBox(f, true, true);
    }
    if (cancelAt == FXQLayoutTestWizard::STEP_FREE_SPACE) {
        f.Keys(Alt('n'));
        f.WaitForStep(FXQLayoutTestWizard::STEP_FREE_SPACE);
    }
    f.Check([&f] { EXPECT_TRUE(Layout(f)->disksOpened); });
    CloseWithCancel(f);
    f.Run();
    ASSERT_FALSE(f.StepsShown().empty());
    EXPECT_EQ(f.StepsShown().back(), cancelAt);
    EXPECT_TRUE(f.BoxTexts().empty()) << Joined(f.BoxTexts());
    EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
    EXPECT_TRUE(f.SameAsCopy(1));
    EXPECT_TRUE(f.SameAsCopy(2));
}

INSTANTIATE_TEST_SUITE_P(Stages, LayoutWizardCancelTest,
                         ::testing::Values(int32_t{FXQLayoutTestWizard::STEP_DESTINATION},
                                           int32_t{FXQLayoutTestWizard::STEP_NEW_PARTITION},
                                           int32_t{FXQLayoutTestWizard::STEP_FREE_SPACE}));

// ---- The clone plan's worker beside the GUI thread's repaints.

// Repaints its windows each time the loop goes idle (a chore posted again by itself), as long
// as it runs.
class RepaintDriver : public FXObject {
    FXDECLARE(RepaintDriver)
public:
    enum { ID_REPAINT = 1 };
    RepaintDriver() = default;
    RepaintDriver(FXApp* app, std::vector<FXWindow*> windows)
        : app_(app), windows_(std::move(windows)) {}
    void start() {
        running_ = true;
        (void)app_->addChore(this, ID_REPAINT);
    }
    void stop() { running_ = false; }
    int32_t onRepaint(FXObject*, FXSelector, void*) {
        if (!running_)
            return 1;
        for (FXWindow* window : windows_) {
            window->update();
            window->repaint();
        }
        ++repaints;
        (void)app_->addChore(this, ID_REPAINT);
        return 1;
    }
    std::atomic<int> repaints{0};

private:
    FXApp* app_ = nullptr;
    std::vector<FXWindow*> windows_;
    bool running_ = false;
};

const FXMapEntry RepaintDriverMap[] = {
    FXMAPFUNC(SEL_CHORE, RepaintDriver::ID_REPAINT, RepaintDriver::onRepaint)};
FXIMPLEMENT(RepaintDriver, FXObject, RepaintDriverMap, ARRAYNUMBER(RepaintDriverMap))

// Holds the plan's worker at its first refresh report until the GUI thread has repainted the
// views once more, so that the plan and the repaints overlap however the two threads are
// scheduled (a plan that ran between two passes of the loop would see no repaint at all). Waits
// at most ten seconds; the GUI thread's own reports pass through.
struct HeldWorker {
    static inline std::atomic<RepaintDriver*> driver{nullptr};
    static inline std::thread::id gui;
    static void OnRefresh(uint32_t, uint32_t) {
        if (std::this_thread::get_id() == gui)
            return;
        RepaintDriver* const held = driver.exchange(nullptr);
        if (held == nullptr)
            return;
        const int before = held->repaints.load();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (held->repaints.load() == before && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

std::string Q(const std::string& s) {
    return "'" + s + "'";
}

// A FAT16 file system filled with a few files and a Linux swap, then free space.
ImageDisk PlanSource() {
    ImageDisk disk;
    disk.bytes = 64ull << 20;
    disk.script = "label: dos\nstart=2048, size=32768, type=6\nstart=34816, size=20480, type=82\n";
    disk.fill = [](const TestSupport::Sandbox& box, const std::string& image) {
        const std::string fat = box.File("plan_fat16.img");
        const std::string swap = box.File("plan_swap.img");
        box.WriteFile("plan_file.txt", std::string(50000, 'p'));
        DaTesting::Run("truncate -s " + std::to_string(32768ull * 512) + " " + Q(fat));
        DaTesting::Run("truncate -s " + std::to_string(20480ull * 512) + " " + Q(swap));
        DaTesting::Run("mkfs.fat -F 16 -n PLAN " + Q(fat) + " >/dev/null");
        DaTesting::Run("mkswap " + Q(swap) + " >/dev/null 2>&1");
        DaTesting::Run("mcopy -i " + Q(fat) + " " + Q(box.File("plan_file.txt")) + " ::/");
        DaTesting::Run("dd if=" + Q(fat) + " of=" + Q(image) +
                       " bs=512 seek=2048 conv=notrunc status=none");
        DaTesting::Run("dd if=" + Q(swap) + " of=" + Q(image) +
                       " bs=512 seek=34816 conv=notrunc status=none");
    };
    return disk;
}

// The item of disk n (1-based) in the browser's terms.
std::unique_ptr<FXQDaBrowserItem> DiskItem(uint32_t n) {
    (void)da_set_value(da::DA_DISK_BY_NUMBER, n);
    (void)da_set_value(da::DA_CURRENT_SPACE, 0);
    return std::unique_ptr<FXQDaBrowserItem>(FXQDaBrowser::itemForDaSelection());
}

// The plan runs on the application's worker while the GUI thread repaints the disk graph and
// the disk and partition lists of a browser over the same layer, again and again, for the
// whole run. Under ThreadSanitizer this run is the race check; in every build the plan is laid
// out as without the repaints (the copies pending after the plan's mark, nothing after the
// undo), the views were repainted meanwhile, and the wait cursor is down again. As is, and
// scaled: the FAT16 copy, the only one that can give cylinders, lies before the fixed swap and
// shrinks over several attempts until the swap fits behind it.
class ClonePlanBesideRepaints : public ::testing::TestWithParam<bool> {};

TEST_P(ClonePlanBesideRepaints, TheWorkerPlansWhileTheGraphAndTheListsRepaint) {
    const bool scale = GetParam();
    for (const char* tool : {"sfdisk", "mkfs.fat", "mkswap", "mcopy"})
        CORVALEN_REQUIRE_TOOL(tool);
    WidgetlibTesting::QuelmarOnScreen screen;
    resizer::Testing::ServiceScope scope;
    resizer::InstallContentService();
    (void)da_register_fs_processors();
    (void)da_register_more_fs_processors();
    FXQDaGraphDiskItem::resetDiskWidth();
    DaProcessorTesting::ImageComputer images({PlanSource(), Disk("", 128ull << 20, 0x81, 1)});
    {
        auto browser = Processor::MakeObject<FXQDaBrowser>(&screen.app, nullptr, nullptr, 0);
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 640, 480);
        const Processor::ObjectRef<FXQBrowser> asBrowser(browser.Get());
        auto* graph = new FXQDaGraphView(shell, asBrowser, 0);
        auto* disks = new FXQDaDiskList(shell, asBrowser, 0);
        auto* partitions = new FXQDaPartitionList(shell, asBrowser, 0);
        shell->create();
        shell->show();
        const std::unique_ptr<FXQDaBrowserItem> source = DiskItem(1);
        ASSERT_NE(source, nullptr);
        browser->setCurrentFolder(source.get(), false);
        for (FXQBrowserView* view : std::vector<FXQBrowserView*>{graph, disks, partitions})
            view->sendUpdate(BROWSERVIEW_REFRESH_REBUILD);
        shell->layout();
        // Every update the setup scheduled is handled before the plan starts: what follows in
        // the GUI thread is the repaints only.
        for (int round = 0; round < 4; ++round) {
            screen.app.core()->refresh();
            while (screen.app.core()->updatePass()) {
            }
            screen.Settle();
        }
        ASSERT_GE(graph->numGroups(), 1u);

        FXQClonePlanner planner;
        (void)da_set_value(da::DA_DISK_BY_NUMBER, 1);
        planner.sourceDisk = da_get_value(da::DA_CURRENT_DISK);
        (void)da_set_value(da::DA_DISK_BY_NUMBER, 2);
        planner.destinationDisk = da_get_value(da::DA_CURRENT_DISK);
        const bool cursor = screen.app.waitCursorShown();
        RepaintDriver driver(&screen.app, {graph, disks, partitions});
        HeldWorker::gui = std::this_thread::get_id();
        HeldWorker::driver = &driver;
        const Platform::ScopedHook<da_refresh_callback> hold(da_refresh_callback_slot(),
                                                             &HeldWorker::OnRefresh);
        driver.start();
        FXQClonePlanResult result;
        EXPECT_TRUE(planner.runPlan(&screen.app, scale, result))
            << result.status << " " << result.error << " " << result.detail;
        driver.stop();
        HeldWorker::driver = nullptr;
        const int during = driver.repaints.load();
        EXPECT_EQ(result.status, FXQClonePlanResult::kDone);
        EXPECT_GT(during, 0);
        EXPECT_EQ(screen.app.waitCursorShown(), cursor);
        EXPECT_GT(WizardOnScreen::PendingCount(), 0);
        FXQDravoUndoToMark(kClonePlanMark);
        EXPECT_EQ(WizardOnScreen::PendingCount(), 0);
        delete shell;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ClonePlanBesideRepaints, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Scaled" : "AsIs";
                         });

}  // namespace CORVALEN_UNIT
}  // namespace
