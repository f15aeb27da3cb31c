/*
 * Builds the controls of the disk-administration wizard sub-items and keeps them in step with the
 * layer's open edit. Each createControl makes its window under the page's parent, shows it and
 * leaves the outermost one in control_. Afterwards writeValue brings the spinners and the resizer
 * up to date with the layer, refresh rebuilds the schedule's text, and the label is cut to what
 * the file system holds. The pointers resizer_ and view_ lead to the working widget, which may sit
 * inside a packer or frame, until release clears them.
 */
#include "app/wizard/fxq_wizard_da_items.h"

#include "app/browser/fxq_da_browser.h"
#include "app/graph/fxq_da_color_control.h"
#include "app/graph/fxq_da_graph_view.h"
#include "app/graph/fxq_da_resizer.h"
#include "app/lists/fxq_da_disk_list.h"
#include "app/lists/fxq_da_partition_list.h"
#include "app/spinners/fxq_spinner_da.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/operation_descriptions.h"
#include "processor/diskadm/operation_texts.h"
#include "processor/diskadm/parameter_controls.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/widgets/fx_text_field.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/iconlist/fxq_header.h"

namespace {

constexpr uint32_t kListPackerOptions = 0x1C00;
constexpr uint32_t kPartitionPackerOptions = 0x3C00;
// The legend fills the row with entries as wide as their texts: at one uniform width (the
// widest entry's share) the last text, "Unsupported", was cut on every page.
constexpr uint32_t kColorPanelOptions = 0x400;
constexpr uint32_t kColorControlOptions = 1024;
// Legend order: primary, logical, unallocated, dynamic volume, unsupported.
constexpr int32_t kLegendOrder[] = {0, 1, 2, 4, 3};
// Either bit is enough to put the schedule's text view into a frame.
constexpr uint32_t kScheduleFrameBits = (1u << 12) | (1u << 13);

// Returns the window with its own type, so that a control can be made, shown and stored in one
// expression.
template <class Window>
Window* Shown(Window* window) {
    window->show();
    return window;
}

Processor::ObjectRef<FXQBrowser> BrowserRef(FXQDaBrowser* browser) {
    return Processor::ObjectRef<FXQBrowser>(browser);
}

// Adds a column to a list's shown columns; a list that shows none yet first gets its default
// columns.
void ShowColumn(FXQDaListView* list, int32_t key) {
    FXQHeader* header = list->getHeader();
    // Tested before the wanted column goes in: with that column present the header would no longer
    // be empty and the defaults would be left out.
    if (header->getNumItems() == 0) {
        list->addDefaultColumns();
    }
    // The defaults may already hold the key. A negative index means it is absent, so the column is
    // not added twice.
    if (header->findColumn(key) < 0) {
        list->addColumn(key);
    }
}

}  // namespace

FXQWizardDaSubitem::FXQWizardDaSubitem(FXQDaBrowser* browser, uint32_t options)
    : FXQWizardBaseSubitem(kAutoPosition, FXString(), FXString(), options, nullptr),
      browser_(browser) {}

bool FXQWizardDaSubitem::readValue(void*) {
    return true;
}

void FXQWizardDaDiskList::createControl(FXComposite* parent, FXObject*, uint32_t) {
    auto* packer = Shown(new FXPacker(parent, kListPackerOptions, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4));
    auto* list = Shown(new FXQDaDiskList(packer, BrowserRef(browser_), options_));
    ShowColumn(list, FXQDaDiskList::COLUMN_CAPACITY);
    // The packer is the sub-item's control; the list is its first child and is reached through it.
    control_ = packer;
}

void FXQWizardDaPartitionList::createControl(FXComposite* parent, FXObject*, uint32_t) {
    auto* packer =
        Shown(new FXPacker(parent, kPartitionPackerOptions, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4));
    auto* list = Shown(new FXQDaPartitionList(packer, BrowserRef(browser_), options_));
    list->setSortColumn(FXQDaPartitionList::COLUMN_LETTER, 1);
    ShowColumn(list, FXQDaPartitionList::COLUMN_FLAGS);
    control_ = packer;
}

void FXQWizardDaGraphView::createControl(FXComposite* parent, FXObject*, uint32_t) {
    control_ = Shown(new FXQDaGraphView(parent, BrowserRef(browser_), options_));
}

void FXQWizardDaColorPanel::createControl(FXComposite* parent, FXObject*, uint32_t) {
    auto* panel =
        Shown(new FXHorizontalFrame(parent, kColorPanelOptions, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4));
    for (int32_t index : kLegendOrder) {
        (void)Shown(new FXQDaColorControl(panel, browser_, index, kColorControlOptions));
    }
    control_ = panel;
}

FXQWizardDABaseSubitem::FXQWizardDABaseSubitem(const FXString& label, const FXString& name,
                                               uint32_t options)
    : FXQWizardBaseSubitem(kAutoPosition, label, name, options, nullptr) {}

bool FXQWizardDABaseSubitem::readValue(void*) {
    return true;
}

FXQWizardDANumber::FXQWizardDANumber(uint32_t setId, uint32_t getId, const FXString& label,
                                     uint32_t options, int32_t width)
    : FXQWizardDABaseSubitem(label, FXString(), options),
      width_(width),
      setId_(setId),
      getId_(getId) {}

void FXQWizardDANumber::createControl(FXComposite* parent, FXObject* target, uint32_t id) {
    control_ = Shown(new FXQSpinnerDA(parent, width_, setId_, getId_, target, id, options_, 0, 0, 0,
                                      0, 2, 2, 2, 2));
}

void FXQWizardDANumber::writeValue() {
    if (control_ != nullptr) {
        control_->sendUpdate(0xFFFFFFFFu);
    }
}

FXQSpinnerDA* FXQWizardDANumber::spinner() const {
    // Null until createControl has run, so callers have to check the result.
    return dynamic_cast<FXQSpinnerDA*>(control_);
}

// The base gets 0 for both ids because the createControl below makes a spinner that takes no ids.
FXQWizardDAFreeBefore::FXQWizardDAFreeBefore(const FXString& label, uint32_t options)
    : FXQWizardDANumber(0, 0, label, options, 10) {}

void FXQWizardDAFreeBefore::createControl(FXComposite* parent, FXObject* target, uint32_t id) {
    control_ =
        Shown(new FXQSpinnerDAFreeBefore(parent, 10, target, id, options_, 0, 0, 0, 0, 2, 2, 2, 2));
}

FXQWizardDAFreeAfter::FXQWizardDAFreeAfter(const FXString& label, uint32_t options, int32_t width)
    : FXQWizardDANumber(0, 0, label, options, width) {}

void FXQWizardDAFreeAfter::createControl(FXComposite* parent, FXObject* target, uint32_t id) {
    control_ =
        Shown(new FXQSpinnerDAFreeAfter(parent, 10, target, id, options_, 0, 0, 0, 0, 2, 2, 2, 2));
}

FXQWizardDaResizer::FXQWizardDaResizer(uint32_t options)
    : FXQWizardDABaseSubitem(FXString(), FXString(), options) {}

void FXQWizardDaResizer::createControl(FXComposite* parent, FXObject* target, uint32_t id) {
    auto* packer = Shown(new FXPacker(parent, kListPackerOptions, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4));
    resizer_ = Shown(new FXQDaResizer(packer, target, id, options_, 0, 0, 0, 0, 2, 2, 2, 2));
    control_ = packer;
}

void FXQWizardDaResizer::writeValue() {
    // The update goes to resizer_, since control_ is just the packer around it. Before
    // createControl and after release there is nothing to update.
    if (resizer_ != nullptr && control_ != nullptr) {
        resizer_->sendUpdate(0x400);
    }
}

void FXQWizardDaResizer::release() {
    // Drops the pointer without deleting the widget; from here on writeValue does nothing.
    resizer_ = nullptr;
}

FXQWizardDASchedule::FXQWizardDASchedule(uint32_t options, bool brief)
    : FXQWizardDABaseSubitem(FXString(), FXString(), options), brief_(brief ? 1 : 0) {}

void FXQWizardDASchedule::createControl(FXComposite* parent, FXObject* target, uint32_t id) {
    FXComposite* holder = parent;
    // The frame gets both frame bits even if one was asked for, keeps bits 8 to 11 and the low
    // byte, and loses 0x40. Options 0x3C41 thus give 0x3000 | 0xC00 | 0x01 = 0x3C01, while the
    // text view inside still receives 0x3C41.
    if ((options_ & kScheduleFrameBits) != 0) {
        const uint32_t frameOptions =
            (3u << 12) | (options_ & 0xF00u) | (options_ & 0xFFu & ~0x40u);
        holder = Shown(new FXVerticalFrame(parent, frameOptions, 0, 0, 0, 0, 0, 0, 0, 0));
        control_ = holder;
    }
    view_ = Shown(new FXQTextView(holder, target, id, options_));
    // With a frame control_ is already set and has to stay the outer window; without one the text
    // view is itself the control.
    if (control_ == nullptr) {
        control_ = view_;
    }
}

void FXQWizardDASchedule::refresh() {
    // No view exists before createControl or after release.
    if (view_ == nullptr) {
        return;
    }
    FXApp* app = view_->getApp();
    (void)app->beginWaitCursor();
    // The descriptions form one list outside this object: build it, walk it through next, then
    // clear it. The texts are gathered into a local string first, so nothing shown depends on the
    // entries once they are cleared.
    DaProcessor::BuildOperationDescriptions(brief_ == 1);
    FXString text;
    for (const DaProcessor::OperationDescription* entry =
             DaProcessor::GetFirstOperationDescription();
         entry != nullptr; entry = entry->next) {
        Processor::String line;
        DaProcessor::GetOperationDescriptionText(entry, line, false);
        text.append(FXString(line.getBuffer(), line.length()));
        // The last entry gets a line break too; with no pending operation the text stays empty.
        text.append(u'\n');
    }
    shown_ = text;
    (void)view_->setText(text);
    DaProcessor::ClearOperationDescriptions();
    (void)app->endWaitCursor();
}

void FXQWizardDASchedule::release() {
    view_ = nullptr;
}

FXQWizardDALabel::FXQWizardDALabel(FXString* value, const FXString& name, uint32_t options)
    : FXQWizardTextField(value, kColumns, FXString(), options) {
    name_ = name;
}

void FXQWizardDALabel::writeValue() {
    // The file system of the open edit (of the partition being made, while one is).
    const auto code = static_cast<uint32_t>(DaProcessor::ReadEditValue(da::DA_OP_FS_TYPE));
    auto characters = static_cast<int32_t>(da_fs_label_size(code));
    // The size counts two units for an NTFS character, so it is halved there: 64 becomes 32
    // characters. For other file systems it is taken as it is.
    if (da_is_ntfs_fs(code)) {
        characters /= 2;
    }
    // Cuts the wizard's own string, not just the displayed text, and does so before the base class
    // shows it. With a limit of 11 a label of 40 characters keeps its first 11; with a limit of 0
    // it becomes empty.
    if (value_ != nullptr) {
        auto* label = static_cast<FXString*>(value_);
        if (label->length() > characters) {
            *label = FXString(label->data(), characters);
        }
    }
    if (auto* field = dynamic_cast<FXTextField*>(control_)) {
        field->setNumColumns(characters);
    }
    FXQWizardTextField::writeValue();
}
