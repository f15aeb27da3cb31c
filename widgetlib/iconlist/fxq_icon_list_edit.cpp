// FXQIconList: the in-place editing of an item's label, and the view objects that go while
// the list points at them (the hot item, the current view item, the edited item).
#include <memory>

#include "toolkit/app/fx_app.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/widgets/fx_text.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browser/fxq_browser_item.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/fxq_icon_list.h"
#include "widgetlib/iconlist/fxq_icon_list_edit_filed.h"

// ---- editing ----

void FXQIconList::beginEdit(const FXQBrowserItem* browserItem, int32_t columnKey) {
    if (isEditing() || browserItem == nullptr) {
        return;
    }
    auto* item = dynamic_cast<FXQIconItem*>(findObject(browserItem));
    if (item == nullptr) {
        return;
    }
    editState |= 1;
    editItem = browserItem->clone();
    editColumn = columnKey;
    editor->setText(item->getText(columnKey));
    (void)editor->setCursorPos(editor->getLength());
    editor->setBackColor(style.colors[COLOR_BACK]);
    editor->setTextColor(style.colors[COLOR_TEXT]);
    editor->setSelBackColor(style.colors[COLOR_EDIT_SEL_BACK]);
    editor->setSelTextColor(style.colors[COLOR_EDIT_SEL_TEXT]);
    // The icon styles wrap a long label under the icon; a row keeps it on one line.
    const bool wrap = viewStyle >= VIEW_ICONS && viewStyle <= VIEW_CATEGORY;
    const uint32_t textStyle = editor->getTextStyle();
    editor->setTextStyle(wrap ? textStyle | TEXT_WORDWRAP : textStyle & ~TEXT_WORDWRAP);
    editor->setFont(style.font);
    editor->setFocus();
    // The layout places and shows the editor.
    recalc();
    update();
}

void FXQIconList::endEdit(bool accept) {
    if (!isEditing()) {
        return;
    }
    editState &= ~1u;
    FXQTerminal* shown = editItem != nullptr ? findObject(editItem) : nullptr;
    if (accept && shown != nullptr && shown->isLeaf()) {
        (void)handle(this, FXSEL(SEL_COMMAND, ID_COMMIT_EDIT), shown);
    }
    // The layout hides the editor in either case.
    recalc();
    update();
    delete editItem;
    editItem = nullptr;
}

int32_t FXQIconList::onCmdCommitEdit(FXObject*, FXSelector, void* argument) {
    auto* item = dynamic_cast<FXQIconItem*>(static_cast<FXQBrowserViewItem*>(argument));
    if (item == nullptr) {
        return 0;
    }
    const FXString before = item->getText(editColumn);
    const FXString after = editor->getText();
    if (before == after) {
        item->markLayout();
        return 1;
    }
    item->setText(editColumn, after);
    if (getTarget() != nullptr &&
        getTarget()->handle(this, FXSEL(SEL_CHANGED, getSelector()), item) != 0) {
        return 1;
    }
    // Nobody took the new name: the item shows the old one again.
    item->setText(editColumn, before);
    return 0;
}

int32_t FXQIconList::onEditorConfigure(FXObject*, FXSelector, void*) {
    update(editor->getX() - 1, editor->getY() - 1, editor->getWidth() + 2, editor->getHeight() + 2);
    return 1;
}

int32_t FXQIconList::onEditorChanged(FXObject*, FXSelector, void*) {
    // The layout fits the editor to its new text.
    recalc();
    return 1;
}

int32_t FXQIconList::onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument) {
    if (isEditing()) {
        endEdit(true);
        return 1;
    }
    return FXQBrowserView::onLeftBtnPress(sender, selector, argument);
}

int32_t FXQIconList::onFocusSelf(FXObject* sender, FXSelector selector, void* argument) {
    endEdit(true);
    return FXWindow::onFocusSelf(sender, selector, argument);
}

// ---- view objects that go ----

void FXQIconList::forget(FXQTerminal* object) {
    if (object == nullptr) {
        return;
    }
    if (holdsFocus(object)) {
        moveFocusTo(nullptr);
    }
    if (hotItem != nullptr && holds(object, hotItem)) {
        hotItem = nullptr;
        // Both cursors back to the arrow, as when the pointer leaves the hot item.
        setListCursors(0);
    }
}

void FXQIconList::clearItems() {
    // The groups delete their items after unlinking them, where an item no longer finds its
    // list: the list forgets its pointers into them first.
    for (size_t i = 0; i < numGroups(); ++i) {
        forget(groupAt(i));
    }
    FXQBrowserView::clearItems();
}

int32_t FXQIconList::onItemDeleted(FXObject* sender, FXSelector selector, void* argument) {
    const auto* item = static_cast<const FXQBrowserItem*>(argument);
    if (item == nullptr) {
        return 0;
    }
    if (isEditing() && editItem != nullptr && editItem->isEqual(item)) {
        endEdit(false);
    }
    forget(findObject(item));
    return FXQBrowserView::onItemDeleted(sender, selector, argument);
}
