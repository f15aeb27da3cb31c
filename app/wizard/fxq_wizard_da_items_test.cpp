// The disk-administration sub-items on a shell of the stand-in screen: the controls each makes,
// with their values read back, over an open create edit of the layer's emulated computer.
#include "app/wizard/fxq_wizard_da_items.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/browser/fxq_da_browser.h"
#include "app/graph/fxq_da_color_control.h"
#include "app/graph/fxq_da_graph_view.h"
#include "app/graph/fxq_da_resizer.h"
#include "app/lists/fxq_da_disk_list.h"
#include "app/lists/fxq_da_partition_list.h"
#include "app/spinners/fxq_spinner_da.h"
#include "app/spinners/testing/create_edit.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/operation_descriptions.h"
#include "processor/diskadm/parameter_controls.h"
#include "toolkit/widgets/fx_text_field.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/iconlist/fxq_header.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::QuelmarOnScreen;

struct Page {
    Page() { shell = new FXShell(&screen.app, 0, 0, 0, 640, 480); }
    // Makes the sub-item's control in the shell and creates it.
    void Make(FXQWizardBaseSubitem& item) {
        item.createControl(shell, nullptr, 10000);
        shell->create();
        screen.Settle();
    }
    QuelmarOnScreen screen{Platform::FramebufferMode::Standard(32, 640, 480)};
    FXShell* shell = nullptr;
};

// The label field takes as many characters as the open edit's file system's label field holds,
// and cuts a longer label typed earlier when it is shown again.
TEST(FXQWizardDALabel, FieldFitsTheFileSystem) {
    struct Case {
        uint32_t fs;
        int32_t characters;
    } const cases[] = {{7, 32}, {10, 11}, {5, 16}, {11, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fs);
        AppSpinnersTesting::OpenEdit edit(AppSpinnersTesting::kDisks[0]);
        ASSERT_TRUE(edit.ready());
        (void)da_set_value(da::DA_OP_FS_TYPE, c.fs);
        Page page;
        FXString label(u"A-LABEL-OF-FORTY-CHARACTERS-0123456789AB");
        FXQWizardDALabel item(&label, FXString(u"label"), 0);
        page.Make(item);
        item.writeValue();
        auto* field = dynamic_cast<FXTextField*>(item.control());
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->getNumColumns(), c.characters);
        EXPECT_EQ(label.length(), c.characters);
        EXPECT_EQ(field->getText(), label);
        EXPECT_EQ(item.getName(), FXString(u"label"));
    }
}

// Without pending operations the summary is empty; options 0x3C00 wrap the text view in a
// vertical frame with those options.
TEST(FXQWizardDASchedule, EmptyPlanAndTheFrame) {
    AppSpinnersTesting::OpenEdit edit(AppSpinnersTesting::kDisks[0]);
    ASSERT_TRUE(edit.ready());
    (void)da_set_value(da::DA_OP_END, 0);
    (void)da_rescan();
    Page page;
    FXQWizardDASchedule summary(0x3C00, false);
    page.Make(summary);
    summary.refresh();
    EXPECT_TRUE(summary.shownText().empty());
    auto* frame = dynamic_cast<FXVerticalFrame*>(summary.control());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getOptions() & 0xFFFFu, 0x3C00u);
    ASSERT_NE(summary.view(), nullptr);
    EXPECT_EQ(summary.view()->getParent(), frame);

    FXQWizardDASchedule plain(0, true);
    page.Make(plain);
    EXPECT_EQ(plain.control(), plain.view());
}

// The number spinner shows the size of the open edit's placement.
TEST(FXQWizardDANumber, ShowsThePlacedSize) {
    AppSpinnersTesting::OpenEdit edit(AppSpinnersTesting::kDisks[0]);
    ASSERT_TRUE(edit.ready());
    (void)da_set_value(da::DA_OP_SIZE, 40960);
    Page page;
    FXQWizardDANumber size(da::DA_OP_SIZE, da::DA_OP_FIT_SIZE, FXString(), 0, 12);
    page.Make(size);
    size.writeValue();
    ASSERT_NE(size.spinner(), nullptr);
    EXPECT_EQ(static_cast<uint64_t>(size.spinner()->getValue()),
              DaProcessor::ReadEditValue(da::DA_OP_FIT_SIZE));
    EXPECT_TRUE(size.readValue(nullptr));
}

// A pending create shows up in the summary, each description followed by a line break.
TEST(FXQWizardDASchedule, PendingCreateIsListed) {
    DaProcessorTesting::ImageDisk disk;
    disk.script = "start=2048, size=8192, type=6\n";
    disk.bytes = 32ull << 20;
    Fdisk::Testing::ContentStandIn content;
    DaProcessorTesting::ImageComputer images({disk});
    // The partition first, which makes its computer current; then the free space behind it.
    (void)da_set_value(da::DA_CURRENT_PARTITION_ID, images.PartitionId(1, 1));
    da_manager().select_disk(images.Disk(1));
    (void)da_set_value(da::DA_OP_BEGIN_CREATE, 0);
    (void)da_set_value(da::DA_OP_END, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    Page page;
    FXQWizardDASchedule summary(0, false);
    page.Make(summary);
    summary.refresh();
    const std::string text = WidgetlibTesting::Narrow(summary.shownText());
    EXPECT_NE(text.find("Creating partition"), std::string::npos) << text;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // The list is emptied again after it was shown.
    EXPECT_EQ(DaProcessor::GetFirstOperationDescription(), nullptr);
}

// The browser's views: the disk list with the capacity column, the partition list sorted by
// the letter and showing the flags, the graph view, and the legend's five entries in the order
// primary, logical, unallocated, dynamic volume, unsupported.
TEST(FXQWizardDaSubitem, ViewsOfTheBrowser) {
    AppSpinnersTesting::OpenEdit edit(AppSpinnersTesting::kDisks[0]);
    ASSERT_TRUE(edit.ready());
    Page page;
    auto browser = Processor::MakeObject<FXQDaBrowser>(&page.screen.app, nullptr, nullptr, 0);

    FXQWizardDaDiskList disks(browser.Get(), 0);
    page.Make(disks);
    auto* packer = dynamic_cast<FXComposite*>(disks.control());
    ASSERT_NE(packer, nullptr);
    auto* diskList = dynamic_cast<FXQDaDiskList*>(packer->getFirst());
    ASSERT_NE(diskList, nullptr);
    EXPECT_GE(diskList->getHeader()->findColumn(FXQDaDiskList::COLUMN_CAPACITY), 0);
    EXPECT_GE(diskList->getHeader()->findColumn(FXQDaDiskList::COLUMN_NAME), 0);

    FXQWizardDaPartitionList partitions(browser.Get(), 0);
    page.Make(partitions);
    auto* partitionList = dynamic_cast<FXQDaPartitionList*>(
        dynamic_cast<FXComposite*>(partitions.control())->getFirst());
    ASSERT_NE(partitionList, nullptr);
    EXPECT_EQ(partitionList->getSortColumn(), FXQDaPartitionList::COLUMN_LETTER);
    EXPECT_GE(partitionList->getHeader()->findColumn(FXQDaPartitionList::COLUMN_FLAGS), 0);

    FXQWizardDaGraphView graph(browser.Get(), 0);
    page.Make(graph);
    EXPECT_NE(dynamic_cast<FXQDaGraphView*>(graph.control()), nullptr);

    FXQWizardDaColorPanel legend(browser.Get(), 0);
    page.Make(legend);
    auto* panel = dynamic_cast<FXComposite*>(legend.control());
    ASSERT_NE(panel, nullptr);
    std::vector<int32_t> order;
    for (FXWindow* child = panel->getFirst(); child != nullptr; child = child->getNext()) {
        auto* entry = dynamic_cast<FXQDaColorControl*>(child);
        ASSERT_NE(entry, nullptr);
        order.push_back(entry->getColorIndex());
    }
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 4, 3}));
    EXPECT_TRUE(disks.readValue(nullptr));
}

// The resizer sits in a packer and reads the open edit when the page is shown.
TEST(FXQWizardDaResizer, MadeInAPacker) {
    AppSpinnersTesting::OpenEdit edit(AppSpinnersTesting::kDisks[0]);
    ASSERT_TRUE(edit.ready());
    Page page;
    FXQWizardDaResizer item(0);
    page.Make(item);
    item.writeValue();
    ASSERT_NE(item.resizer(), nullptr);
    EXPECT_EQ(item.resizer()->getParent(), item.control());
    EXPECT_TRUE(item.readValue(nullptr));
}
}  // namespace CORVALEN_UNIT
}  // namespace
