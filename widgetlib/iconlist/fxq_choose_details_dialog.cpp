/*
 * Lets the user pick which columns of an icon list's header are shown and in what order. The
 * constructor makes one list row per offered column, and each row's data is an index into
 * columns_, which holds the header's own column records. The move buttons only exchange the
 * contents of neighbouring rows, so the header stays untouched until onCmdAccept walks rows and
 * header together and applies order and visibility. The header must therefore outlive the dialog
 * and keep its records while the dialog is open. FXQInstallChooseDetailsDialog has to run before
 * the dialog makers can supply this chooser.
 */
#include "widgetlib/iconlist/fxq_choose_details_dialog.h"

#include <memory>
#include <utility>

#include "common/catalog/message_catalog.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/iconlist/fxq_header.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/fxq_simple_list.h"

namespace {

// Catalog messages.
constexpr uint32_t kMsgCancel = 126;
constexpr uint32_t kMsgHelp = 154;
constexpr uint32_t kMsgOk = 166;
constexpr uint32_t kMsgColumns = 242;
constexpr uint32_t kMsgMoveDown = 243;
constexpr uint32_t kMsgPrompt = 244;
constexpr uint32_t kMsgTitle = 245;
constexpr uint32_t kMsgMoveUp = 246;
constexpr uint32_t kMsgHelpHelp = 1715;
constexpr uint32_t kMsgListHelp = 1728;
constexpr uint32_t kMsgMoveHelp = 1729;

// Window options: title, border and close; a help button in the title bar with help.
constexpr uint32_t kDialogOptions = 0x720000;
constexpr uint32_t kDialogHelpOption = 0x2000000;
constexpr int32_t kDialogHeight = 350;
constexpr int32_t kMinimumWidth = 300;
constexpr int32_t kMinimumHeight = 350;

// Frames: filling, the list's line border, the button column, the bottom-right button row. The
// row is made after the filling frame, which would take all the height before it: the row
// packs against the bottom side instead.
constexpr uint32_t kFill = 0xc00;
constexpr uint32_t kListFrame = 0x3c00;
constexpr uint32_t kButtonColumn = 0x18000;
constexpr uint32_t kButtonRow = 0x18014 | LAYOUT_SIDE_BOTTOM;
constexpr uint32_t kPromptOptions = 0x8400;
constexpr uint32_t kListOptions = 0x1000c00;
constexpr uint32_t kButtonOptions = 0x106000;
constexpr uint32_t kDefaultButtonOptions = 0x4106000;

// The list's two columns: the check boxes, then the titles.
constexpr uint32_t kCheckColumnFlags = 0x1b20;
// The largest int32_t value, well apart from the title column's key 0.
constexpr int32_t kCheckColumnKey = 2147483647;
constexpr uint32_t kTitleColumnFlags = 0x1920;

// Keys of the dialog's context-help texts.
constexpr int32_t kHelpAccept = 0;
constexpr int32_t kHelpCancel = 1;
constexpr int32_t kHelpList = 5;
constexpr int32_t kHelpMoveUp = 6;
constexpr int32_t kHelpMoveDown = 7;
constexpr int32_t kHelpTopic = 1000;

// Frames start hidden.
template <class Window>
Window* Shown(Window* window) {
    window->show();
    // Handing the window back lets a frame be made, shown and stored in one expression.
    return window;
}

FXString Msg(uint32_t number) {
    return FXString(catalog_message(number));
}

// ID_ACCEPT is mapped here so that the header is updated before the base class's handling runs.
// ID_CANCEL has no entry, so it is left to FXDialogBox and the header keeps its columns as they
// were.
const FXMapEntry FXQChooseDetailsBoxMap[] = {
    FXMAPFUNC(SEL_COMMAND, ID_ACCEPT, FXQChooseDetailsBox::onCmdAccept),
    FXMAPFUNC(SEL_COMMAND, FXQChooseDetailsBox::ID_MOVE_UP, FXQChooseDetailsBox::onCmdMoveUp),
    FXMAPFUNC(SEL_COMMAND, FXQChooseDetailsBox::ID_MOVE_DOWN, FXQChooseDetailsBox::onCmdMoveDown),
};

// Without an owner the dialog belongs to the root window. The result is null when there is no
// header, or neither an owner nor a root window, so callers must check it. The owner has to be
// settled before construction, because the constructor already asks it for the application while
// initializing its base.
FXQChooseDetailsDialog* MakeChooser(FXApp* app, FXWindow* owner, FXQHeader* header) {
    if (owner == nullptr) {
        owner = app->core()->getRootWindow();
    }
    if (owner == nullptr || header == nullptr) {
        return nullptr;
    }
    return new FXQChooseDetailsBox(owner, header);
}

}  // namespace

// The class registers under the chooser's own name, which the interface of the application's
// dialogs already carries in C++.
const FXMetaClass FXQChooseDetailsBox::metaClass("FXQChooseDetailsDialog",
                                                 sizeof("FXQChooseDetailsDialog"),
                                                 &FXQChooseDetailsBox::manufacture,
                                                 &FXDialogBox::metaClass, FXQChooseDetailsBoxMap,
                                                 ARRAYNUMBER(FXQChooseDetailsBoxMap));
FXObject* FXQChooseDetailsBox::manufacture() {
    return new FXQChooseDetailsBox;
}
const FXMetaClass* FXQChooseDetailsBox::getMetaClass() const {
    return &FXQChooseDetailsBox::metaClass;
}

FXQChooseDetailsBox::FXQChooseDetailsBox(FXWindow* owner, FXQHeader* header)
    : FXDialogBox(owner, Msg(kMsgTitle),
                  kDialogOptions | (owner->getApp()->hasHelp() ? kDialogHelpOption : 0), 0, 0, 0,
                  kDialogHeight, 10, 10, 10, 10, 4, 4),
      header_(header) {
    // The same question decides the title bar's help option above, so the title bar and the button
    // row agree on whether help is offered.
    const bool withHelp = getApp()->hasHelp();
    auto* content = Shown(new FXVerticalFrame(this, kFill, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4));
    (void)new FXLabel(content, Msg(kMsgPrompt), nullptr, kPromptOptions, 0, 0, 0, 0, 2, 2, 2, 2);
    auto* middle = Shown(new FXHorizontalFrame(content, kFill, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    auto* listFrame = Shown(new FXVerticalFrame(middle, kListFrame, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4));
    list_ = new FXQSimpleList(listFrame, kListOptions, this, ID_LIST);
    auto* moves = Shown(new FXVerticalFrame(middle, kButtonColumn, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4));
    moveUp_ = new FXButton(moves, Msg(kMsgMoveUp), nullptr, this, ID_MOVE_UP, kButtonOptions, 0, 0,
                           0, 0, 2, 2, 2, 2);
    moveDown_ = new FXButton(moves, Msg(kMsgMoveDown), nullptr, this, ID_MOVE_DOWN, kButtonOptions,
                             0, 0, 0, 0, 2, 2, 2, 2);

    (void)list_->addColumn(FXString(), kCheckColumnFlags, kCheckColumnKey);
    (void)list_->addColumn(Msg(kMsgColumns), kTitleColumnFlags, 0);
    // Columns that are not offered get no row and no entry in columns_. With header columns A, X
    // and B, where X is not offered, the rows carry data 0 and 1, and columns_ holds A and B.
    for (int32_t i = 0; header_ != nullptr && i < header_->getNumItems(); ++i) {
        FXQIconListColumn* column = header_->getItemColumn(i);
        if (!isOffered(column->flags)) {
            continue;
        }
        FXQIconItem* row = list_->appendItem(column->title);
        if (row == nullptr || row->getItem() == nullptr) {
            continue;
        }
        // The size before the push is the index the column is about to get. Rows that could not be
        // made are skipped above, so they leave no gap in the numbering.
        row->getItem()->data = static_cast<uint32_t>(columns_.size());
        columns_.push_back(column);
        list_->setItemChecked(row, (column->flags & COLUMN_HIDDEN) == 0, false);
        // A column of fixed visibility can be moved but its row is disabled. Such a row starts out
        // checked, since isOffered has already turned away the fixed columns that are hidden.
        list_->setItemEnabled(row, (column->flags & COLUMN_FIXED_VISIBILITY) == 0, false);
    }

    auto* buttons = Shown(new FXHorizontalFrame(this, kButtonRow, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4));
    accept_ = new FXButton(buttons, Msg(kMsgOk), nullptr, this, ID_ACCEPT, kDefaultButtonOptions, 0,
                           0, 0, 0, 10, 10, 2, 2);
    cancel_ = new FXButton(buttons, Msg(kMsgCancel), nullptr, this, ID_CANCEL, kButtonOptions, 0, 0,
                           0, 0, 10, 10, 2, 2);
    if (withHelp) {
        help_ = new FXButton(buttons, Msg(kMsgHelp), nullptr, this, ID_SHELL_HELP, kButtonOptions,
                             0, 0, 0, 0, 10, 10, 2, 2);
        help_->setHelpText(Msg(kMsgHelpHelp));
    }

    addHelpEntry(kHelpList, list_, Msg(kMsgListHelp));
    addHelpEntry(kHelpMoveUp, moveUp_, Msg(kMsgMoveHelp));
    addHelpEntry(kHelpMoveDown, moveDown_, Msg(kMsgMoveHelp));
    addHelpEntry(kHelpAccept, accept_, Msg(kMsgMoveHelp));
    addHelpEntry(kHelpCancel, cancel_, Msg(kMsgMoveHelp));
    setHelpTopic(kHelpTopic);
}

FXQChooseDetailsBox::~FXQChooseDetailsBox() = default;

uint32_t FXQChooseDetailsBox::execute(uint32_t placement) {
    return static_cast<uint32_t>(FXDialogBox::execute(static_cast<int32_t>(placement)));
}

int32_t FXQChooseDetailsBox::getWidthForHeight(int32_t) {
    return kMinimumWidth;
}

int32_t FXQChooseDetailsBox::getMinimumHeight() {
    return kMinimumHeight;
}

// A column that is merely hidden, or merely fixed, is offered; one that is both is not, because
// the user could never make it visible. The constructor and onCmdAccept must use this same test,
// otherwise the rows would no longer match the header positions they are paired with.
bool FXQChooseDetailsBox::isOffered(uint32_t flags) {
    const uint32_t fixedHidden = COLUMN_HIDDEN | COLUMN_FIXED_VISIBILITY;
    return (flags & COLUMN_NOT_LISTED) == 0 && (flags & fixedHidden) != fixedHidden;
}

// Goes through the row's data rather than its position, so the answer stays right after moves.
// Null comes back for a missing row or an index beyond columns_.
FXQIconListColumn* FXQChooseDetailsBox::columnOf(const FXQBrowserItem* row) const {
    if (row == nullptr || row->data >= columns_.size()) {
        return nullptr;
    }
    return columns_[row->data];
}

// Moves the focused column one place up (negative direction) or down by exchanging contents with
// the neighbouring row; the row objects keep their places. With data 0, 1, 2 and the focus on the
// middle row, a move up leaves 1, 0, 2 and the focus on the first row. Without a focused row, or
// at the end of the list in that direction, nothing changes.
void FXQChooseDetailsBox::moveFocused(int32_t direction) {
    FXQIconItem* row = list_->getFocusIconItem();
    if (row == nullptr || row->getItem() == nullptr) {
        return;
    }
    FXQBrowserView::iterator at = list_->findPosition(row);
    if (at.atEnd()) {
        return;
    }
    // The start is tested before stepping back, as there is no position before it; the end is a
    // valid position, so it can be tested after stepping forward.
    if (direction < 0) {
        if (at == list_->begin()) {
            return;
        }
        --at;
    } else {
        ++at;
        if (at.atEnd()) {
            return;
        }
    }
    auto* other = dynamic_cast<FXQIconItem*>(*at);
    if (other == nullptr || other->getItem() == nullptr) {
        return;
    }
    const Processor::ObjectRef<FXQBrowser> browser = list_->getBrowser();
    FXQBrowserItem* mine = row->getItem();
    FXQBrowserItem* theirs = other->getItem();
    // The selection and the current row go to the neighbour, which then takes the moved
    // column's contents, so that both stay with the column.
    list_->setItemSelected(row, false, true);
    list_->makeCurrent(other, true);
    list_->setItemSelected(other, true, true);
    // This exchange is what reorders the columns, as onCmdAccept finds each row's column through
    // data alone. The title, check mark and enabled state must follow it, or a row would show one
    // column and stand for another.
    std::swap(mine->data, theirs->data);
    const FXString text = row->getText(FXQIconList::COLUMN_KEY_NAME);
    row->setText(FXQIconList::COLUMN_KEY_NAME, other->getText(FXQIconList::COLUMN_KEY_NAME));
    other->setText(FXQIconList::COLUMN_KEY_NAME, text);
    // Both states are read before either is written; otherwise the second row would get its own
    // state back. The enabled states below follow the same order.
    const bool mineChecked = browser->getItemCheck(mine) != 0;
    const bool theirsChecked = browser->getItemCheck(theirs) != 0;
    list_->setItemChecked(row, theirsChecked, true);
    list_->setItemChecked(other, mineChecked, true);
    const bool mineEnabled = browser->isItemEnabled(mine);
    const bool theirsEnabled = browser->isItemEnabled(theirs);
    list_->setItemEnabled(row, theirsEnabled, true);
    list_->setItemEnabled(other, mineEnabled, true);
    row->update();
    other->update();
}

int32_t FXQChooseDetailsBox::onCmdMoveUp(FXObject*, FXSelector, void*) {
    moveFocused(-1);
    return 1;
}

int32_t FXQChooseDetailsBox::onCmdMoveDown(FXObject*, FXSelector, void*) {
    moveFocused(1);
    return 1;
}

// The rows in list order give the new order of the offered columns. A column that is not
// offered keeps its index: the walk steps over exactly those, so a fixed hidden column never
// takes the place of the row after it.
int32_t FXQChooseDetailsBox::onCmdAccept(FXObject* sender, FXSelector selector, void* argument) {
    if (header_ != nullptr) {
        const Processor::ObjectRef<FXQBrowser> browser = list_->getBrowser();
        FXQBrowserView::iterator row = list_->begin();
        // Position i advances over every header column, the row only at offered ones. For a header
        // A, X, B with X not offered and rows B, A, position 0 takes B by a swap with position 2,
        // position 1 is skipped, and A is then already in place at position 2.
        for (int32_t i = 0; i < header_->getNumItems() && !row.atEnd(); ++i) {
            if (!isOffered(header_->getItemColumn(i)->flags)) {
                continue;
            }
            const FXQBrowserItem* item = (*row)->getItem();
            // Stepping here, before the checks, keeps rows and offered positions paired when one
            // of them is passed over by a continue below.
            ++row;
            const FXQIconListColumn* column = columnOf(item);
            if (column == nullptr) {
                continue;
            }
            // The column is found by its record, which is unique even where keys are not; the
            // columns before i are already in place.
            int32_t found = -1;
            for (int32_t b = i; b < header_->getNumItems() && found < 0; ++b) {
                if (header_->getItemColumn(b) == column) {
                    found = b;
                }
            }
            if (found < 0) {
                continue;
            }
            // The displaced column lands where the wanted one was and is found there later. For a
            // header A, B, C and rows C, A, B, the swaps give C, B, A and then C, A, B. Both
            // swapped columns are offered, so the positions of the others do not shift.
            if (found != i) {
                header_->swapItems(i, found, true);
            }
            // Visibility is set by index, so it has to wait until the column has reached position
            // i.
            if (browser->getItemCheck(item) != 0) {
                header_->showColumn(i, true);
            } else {
                header_->hideColumn(i, true);
            }
        }
    }
    // Runs last, so the header already has its new layout when the base class handles the
    // acceptance.
    return FXDialogBox::onCmdAccept(sender, selector, argument);
}

// Only stores the function pointer; a dialog is made each time the maker is called. Calling this
// again stores the same pointer.
void FXQInstallChooseDetailsDialog() {
    fxqdialogmakers().chooseDetailsDialog = &MakeChooser;
}
