// FXQShellCategoryView: the icon list the shell window shows as its category view: the tasks
// and places the window offers, sorted into captioned categories (FXQShellCategoryGroup).
// Its groups and items are not enumerated from the browser: the window adds and removes them
// through the operations below, and the shell browser supplies only the items' texts, icons and
// state. A refresh of the browser therefore updates the items in place and never rebuilds the
// groups.
#pragma once

#include <cstdint>
#include <string>

#include "widgetlib/iconlist/fxq_icon_list.h"

struct FXQCategoryRecord;
class FXQShellCategoryGroup;
class FXQShellWindow;

class FXQShellCategoryView : public FXQIconList {
    FXDECLARE(FXQShellCategoryView)
public:
    FXQShellCategoryView(FXComposite* parent, FXQShellWindow* window, uint32_t options);

    FXQBrowserViewGroup* createGroup(int32_t key, const FXQBrowserItem* item) override;
    // Over an item the pane the window keeps for the item's verb (the window owns it); over the
    // background the list's own menu.
    FXMenuPane* createContextMenu(const FXQBrowserItem* item) override;
    // A root refresh (0x11) refreshes every item from the browser instead of rebuilding.
    void sendUpdate(uint32_t flags) override;

    // The first category with that id, or null.
    FXQShellCategoryGroup* findCategory(const std::string& id);
    // The category with that id, made at the end (key: the number of groups) when missing.
    FXQShellCategoryGroup* getCategory(const std::string& id);
    // A new item for the record in the group, filled from the browser.
    FXQBrowserViewItem* addItem(FXQBrowserViewGroup* group, const FXQCategoryRecord* record);
    // The first item, in list order, that names the record, or null.
    FXQBrowserViewItem* findItem(const FXQCategoryRecord* record) const;
    // Deletes the group's item that names the record, if there is one.
    void removeItem(FXQBrowserViewGroup* group, const FXQCategoryRecord* record);
    // Deletes every group that has no items.
    void removeEmptyCategories();
    // Deletes every item of the group; the group stays.
    void clearCategory(FXQBrowserViewGroup* group);

    using FXQIconList::addItem;
    using FXQIconList::findItem;

    FXQShellWindow* getShellWindow() const { return shellWindow; }

protected:
    FXQShellCategoryView() = default;

private:
    FXQShellWindow* shellWindow = nullptr;
};
