/*
 * Keeps the groups and items of an icon list by hand: a group is found or made by its id, records
 * are added to it, and items are later found or removed by name and number. An added item carries
 * only that name and number; updateItem fills in what it shows. The removal operations call forget
 * before they delete, then recalculate and update the view. A refresh that asks for a rebuild
 * becomes an update of the existing items.
 */
#include "widgetlib/shell/fxq_shell_category_view.h"

#include <memory>

#include "toolkit/app/fx_app.h"
#include "widgetlib/shell/fxq_category_record.h"
#include "widgetlib/shell/fxq_shell_browser.h"
#include "widgetlib/shell/fxq_shell_browser_item.h"
#include "widgetlib/shell/fxq_shell_category_group.h"
#include "widgetlib/shell/fxq_shell_window.h"

namespace {

// The window flag that keeps the category view out of the toolkit's own update pass.
constexpr uint32_t kFlagCategoryView = 0x400;

// Name and number must both match, so clone/3 and clone/5 are different entries. A null or an item
// of another class counts as no match, which lets removeItem pass on the unchecked result of its
// cast.
bool Names(const FXQBrowserViewItem* view, const FXQCategoryRecord* record) {
    if (view == nullptr || record == nullptr) {
        return false;
    }
    const auto* item = dynamic_cast<const FXQShellBrowserItem*>(view->getItem());
    return item != nullptr && item->number == record->number && item->name == record->name;
}

}  // namespace

FXIMPLEMENT(FXQShellCategoryView, FXQIconList, nullptr, 0)

FXQShellCategoryView::FXQShellCategoryView(FXComposite* parent, FXQShellWindow* window,
                                           uint32_t options)
    : FXQIconList(
          parent,
          Processor::ObjectRef<FXQBrowser>(window != nullptr ? window->getShellBrowser() : nullptr),
          options),
      shellWindow(window) {
    setFlags(kFlagCategoryView);
}

// getCategory depends on the class made here: if an override returns another kind of group, it
// gives null.
FXQBrowserViewGroup* FXQShellCategoryView::createGroup(int32_t key, const FXQBrowserItem*) {
    return new FXQShellCategoryGroup(this, key);
}

FXMenuPane* FXQShellCategoryView::createContextMenu(const FXQBrowserItem* item) {
    const auto* category = dynamic_cast<const FXQShellBrowserItem*>(item);
    // The background passes a null item, which fails the cast and gets the list's own menu. Past
    // this point only the name picks the pane, so clone/3 and clone/5 share one.
    if (category == nullptr || shellWindow == nullptr) {
        return FXQIconList::createContextMenu(item);
    }
    // The window keeps this pane; it is never the view's own menu.
    return shellWindow->popupFor(category->name);
}

void FXQShellCategoryView::sendUpdate(uint32_t flags) {
    if ((flags & BROWSERVIEW_REFRESH_REBUILD) != 0) {
        for (iterator it = begin(); !(it == end()); ++it) {
            updateItem(*it);
        }
        // The bit must not reach the base class, whose rebuild would not know the groups added by
        // hand. The remaining flags still go through.
        flags &= ~BROWSERVIEW_REFRESH_REBUILD;
        update();
    }
    FXQIconList::sendUpdate(flags);
}

FXQShellCategoryGroup* FXQShellCategoryView::findCategory(const std::string& id) {
    for (size_t i = 0; i < numGroups(); ++i) {
        auto* group = dynamic_cast<FXQShellCategoryGroup*>(groupAt(i));
        if (group != nullptr && group->getId() == id) {
            return group;
        }
    }
    return nullptr;
}

FXQShellCategoryGroup* FXQShellCategoryView::getCategory(const std::string& id) {
    FXQShellCategoryGroup* group = findCategory(id);
    if (group == nullptr) {
        // The count is taken before the new group joins, so the first two categories get the keys
        // 0 and 1. Look a category up by its id, not by this key.
        FXQBrowserViewGroup* made = createGroup(static_cast<int32_t>(numGroups()), nullptr);
        updateGroup(made);
        group = dynamic_cast<FXQShellCategoryGroup*>(made);
        if (group == nullptr) {
            // A derived view made a group of another kind: it cannot carry the id.
            delete made;
            recalcItems(true);
            return nullptr;
        }
        group->setId(id);
        if (isCreated()) {
            group->create();
        }
    }
    recalcItems(true);
    return group;
}

FXQBrowserViewItem* FXQShellCategoryView::addItem(FXQBrowserViewGroup* group,
                                                  const FXQCategoryRecord* record) {
    if (group == nullptr || record == nullptr) {
        return nullptr;
    }
    FXQBrowserViewItem* made =
        createItem(group, new FXQShellBrowserItem(record->name, record->number));
    if (made == nullptr) {
        return nullptr;
    }
    // The record gives only the name and number. The texts are fetched here, so a bound category
    // shows the content browser's title at once.
    updateItem(made);
    if (isCreated()) {
        made->create();
    }
    recalcItems(true);
    return made;
}

FXQBrowserViewItem* FXQShellCategoryView::findItem(const FXQCategoryRecord* record) const {
    // A null record matches nothing, so the search then ends with null.
    for (iterator it = begin(); !(it == end()); ++it) {
        if (Names(*it, record)) {
            return *it;
        }
    }
    return nullptr;
}

void FXQShellCategoryView::removeItem(FXQBrowserViewGroup* group, const FXQCategoryRecord* record) {
    if (group == nullptr) {
        return;
    }
    for (size_t i = 0; i < group->numChildren(); ++i) {
        auto* view = dynamic_cast<FXQBrowserViewItem*>(group->childAt(i));
        if (Names(view, record)) {
            // This must come before the delete: it takes the current and hot item off the object,
            // which later painting or mouse handling would otherwise still use.
            forget(view);
            delete view;
            recalcItems(true);
            update();
            return;
        }
    }
}

void FXQShellCategoryView::removeEmptyCategories() {
    bool removed = false;
    // Runs from the last group down, because a deletion shifts the groups behind it and counting
    // up would skip one. i stays one above the index, so the unsigned counter can stop at 0.
    for (size_t i = numGroups(); i > 0; --i) {
        FXQBrowserViewGroup* group = groupAt(i - 1);
        if (group->numChildren() == 0) {
            forget(group);
            delete group;
            removed = true;
        }
    }
    if (removed) {
        recalcItems(true);
        update();
    }
}

void FXQShellCategoryView::clearCategory(FXQBrowserViewGroup* group) {
    // A focus on any group, not just this one, is dropped, even when the argument is null. A
    // focused item is left to forget in the loop below.
    if (focus != nullptr && !focus->isLeaf()) {
        moveFocusTo(nullptr);
    }
    if (group == nullptr) {
        return;
    }
    // The count is read again each time and the loop ends only because deleting a child takes it
    // out of the group.
    while (group->numChildren() > 0) {
        FXQTerminal* child = group->childAt(group->numChildren() - 1);
        forget(child);
        delete child;
    }
    recalcItems(true);
    update();
}
