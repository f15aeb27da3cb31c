// The browser's life, its messages, the current item and folder, selection, enabling, removal
// and the deferred refresh.
#include "widgetlib/browser/fxq_browser.h"

#include <mutex>
#include <vector>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_window.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/browser/fxq_browser_delegate.h"

namespace {

const FXMapEntry FXQBrowserMap[] = {
    FXMAPFUNC(SEL_SELECTED, 0, FXQBrowser::onSelected),
    FXMAPFUNC(SEL_DESELECTED, 0, FXQBrowser::onDeselected),
    FXMAPFUNC(SEL_COMMAND, FXQBrowser::ID_SELECT, FXQBrowser::onCmdSelect),
    FXMAPFUNC(SEL_DESELECTED, FXQBrowser::ID_DESELECT, FXQBrowser::onCmdDeselect),
    FXMAPFUNC(SEL_UPDATE, FXQBrowser::ID_ITEM_HELP, FXQBrowser::onUpdItemHelp),
    FXMAPFUNC(SEL_UPDATE, FXQBrowser::ID_ITEM_TIP, FXQBrowser::onUpdItemTip),
    FXMAPFUNC(SEL_CHORE, FXQBrowser::ID_UPDATE_CHORE, FXQBrowser::onUpdateChore),
    FXMAPFUNC(SEL_CHANGED, FXQDocument::ID_REFRESH, FXQBrowser::onSubChanged),
    FXMAPFUNC(SEL_INSERTED, FXQDocument::ID_REFRESH, FXQBrowser::onSubInsertedDeleted),
    FXMAPFUNC(SEL_DELETED, FXQDocument::ID_REFRESH, FXQBrowser::onSubInsertedDeleted),
};

// Every live browser.
struct Registry {
    std::mutex lock;
    std::set<FXQBrowser*> browsers;
};

Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

bool same(const FXQBrowserItem* a, const FXQBrowserItem* b) {
    if (a == b) {
        return true;
    }
    return a != nullptr && b != nullptr && a->isEqual(b);
}

// The clone is made before the old item goes: item may be the old item itself.
void replaceWithClone(FXQBrowserItem*& slot, const FXQBrowserItem* item) {
    FXQBrowserItem* made = item != nullptr ? item->clone() : nullptr;
    delete slot;
    slot = made;
}

void* flagsData(uint32_t flags) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(flags));
}

}  // namespace

FXIMPLEMENT_ABSTRACT(FXQBrowser, FXQDocument, FXQBrowserMap, ARRAYNUMBER(FXQBrowserMap))

FXQBrowser::FXQBrowser(FXQuelmarApp* app) : app_(app) {
    for (int32_t index = 0; index < SET_COUNT; ++index) {
        sets_[index] = std::make_unique<ItemSet>(this, index);
    }
    {
        Registry& live = registry();
        const std::lock_guard<std::mutex> hold(live.lock);
        live.browsers.insert(this);
    }
    if (root_ != nullptr && currentFolder_ == nullptr) {
        currentFolder_ = root_->clone();
    }
}

FXQBrowser::~FXQBrowser() {
    if (app_ != nullptr) {
        app_->removePostedChores(this, 0);
    }
    {
        Registry& live = registry();
        const std::lock_guard<std::mutex> hold(live.lock);
        live.browsers.erase(this);
    }
    for (auto& [id, record] : mounts_) {
        delete record.mountItem;
        delete record.subRoot;
        record.mountItem = nullptr;
        record.subRoot = nullptr;
        if (record.browser) {
            (void)record.browser->handle(this, FXSEL(SEL_DESTROY, 0), nullptr);
        }
    }
    delete currentFolder_;
    delete currentItem_;
    delete root_;
    delete propertiesHandler_;
    currentFolder_ = currentItem_ = root_ = nullptr;
    propertiesHandler_ = nullptr;
    mounts_.clear();
    for (auto& set : sets_) {
        set.reset();
    }
    lastChange_.item.reset();
}

void FXQBrowser::notifyAll(uint32_t flags) {
    std::vector<FXQBrowser*> browsers;
    {
        Registry& live = registry();
        const std::lock_guard<std::mutex> hold(live.lock);
        browsers.assign(live.browsers.begin(), live.browsers.end());
    }
    for (FXQBrowser* browser : browsers) {
        browser->scheduleUpdate(flags);
    }
}

bool FXQBrowser::isRegistered(const FXQBrowser* browser) {
    Registry& live = registry();
    const std::lock_guard<std::mutex> hold(live.lock);
    return live.browsers.count(const_cast<FXQBrowser*>(browser)) != 0;
}

void FXQBrowser::setTarget(FXObject* target, uint32_t message) {
    target_ = target;
    message_ = message;
}

void FXQBrowser::setPropertiesHandler(FXObject* handler) {
    if (handler == propertiesHandler_) {
        return;
    }
    delete propertiesHandler_;
    propertiesHandler_ = handler;
}

bool FXQBrowser::propertiesHandlerAccepts(uint32_t id) const {
    return propertiesHandler_ != nullptr &&
           propertiesHandler_->getMetaClass()->search(FXSEL(SEL_COMMAND, id)) != nullptr;
}

// Notifications.

void FXQBrowser::recordChange(const FXQBrowserItem* item, int32_t set, int32_t kind) {
    lastChange_.item.reset(item != nullptr ? item->clone() : nullptr);
    lastChange_.set = set;
    lastChange_.kind = kind;
}

void FXQBrowser::tellTarget(void* data) {
    if (target_ != nullptr) {
        (void)target_->handle(this, FXSEL(SEL_CHANGED, message_ & 0xFFFF), data);
    }
}

void FXQBrowser::notifySetChange(const FXQBrowserItem* item, int32_t set, int32_t kind) {
    recordChange(item, set, kind);
    void* data = const_cast<FXQBrowserItem*>(item);
    tellTarget(data);
    notifyViews(kind == 1 ? SEL_SELECTED : SEL_DESELECTED, data);
}

// Deferred refresh.

void FXQBrowser::scheduleUpdate(uint32_t flags) {
    // The flags go in first, so that a chore that runs at once on the GUI thread sees them.
    pendingFlags_.fetch_or(flags);
    if (app_ != nullptr) {
        app_->postChore(this, ID_UPDATE_CHORE, nullptr, nullptr, true);
    }
}

int32_t FXQBrowser::onUpdateChore(FXObject*, FXSelector, void* argument) {
    // Taken and cleared before the update runs: flags raised by the views while they handle
    // it belong to the next chore, which their scheduleUpdate has posted.
    pendingFlags_.fetch_or(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument)));
    const uint32_t flags = pendingFlags_.exchange(0);
    onUpdate(flags);
    return 1;
}

void FXQBrowser::onUpdate(uint32_t flags) {
    if ((flags & REFRESH_ROOT) != 0) {
        sets_[SET_CHILDLESS]->clear(false);
    }
    if (static_cast<int32_t>(flags) >= 0 && (flags & REFRESH_RESYNC) != 0) {
        resynchronise();
    }
    notifyViews(SEL_CHANGED, flagsData(flags));
    if (app_ != nullptr) {
        app_->core()->refresh();
    }
}

void FXQBrowser::refreshNow() {
    notifyViews(SEL_CHANGED, flagsData(REFRESH_FORCED));
    if (app_ != nullptr) {
        app_->core()->forceRefresh();
    }
}

// Current item and folder.

FXQBrowserItem* FXQBrowser::setCurrentItemNow(const FXQBrowserItem* item, bool notify,
                                              uint32_t flags) {
    replaceWithClone(currentItem_, item);
    if (notify) {
        recordChange(currentItem_, 6, 3);
        tellTarget(currentItem_);
        scheduleUpdate(flags);
    }
    return currentItem_;
}

void FXQBrowser::setCurrentFolderNow(const FXQBrowserItem* item, bool notify) {
    replaceWithClone(currentFolder_, item);
    if (notify) {
        recordChange(currentItem_, 6, 4);
        tellTarget(currentFolder_);
        scheduleUpdate(REFRESH_CURRENT);
    }
}

FXQBrowserItem* FXQBrowser::setCurrentItem(const FXQBrowserItem* item, bool notify) {
    if (same(item, currentItem_)) {
        return currentItem_;
    }
    return setCurrentItemNow(item, notify, REFRESH_CURRENT);
}

void FXQBrowser::touchCurrentItem(const FXQBrowserItem* item, bool notify) {
    if (item != nullptr && currentItem_ != nullptr && item->isEqual(currentItem_)) {
        recordChange(currentItem_, 6, 3);
        tellTarget(currentItem_);
        scheduleUpdate(REFRESH_TOUCHED);
        return;
    }
    (void)setCurrentItemNow(item, notify, REFRESH_CURRENT);
}

void FXQBrowser::setCurrentFolder(const FXQBrowserItem* item, bool notify) {
    if (same(item, currentFolder_)) {
        return;
    }
    setCurrentFolderNow(item, notify);
}

void FXQBrowser::deleteCurrentItem() {
    delete currentItem_;
    currentItem_ = nullptr;
}

FXQBrowserItem* FXQBrowser::setRoot(const FXQBrowserItem* item) {
    FXQBrowserItem* oldRoot = root_;
    root_ = item != nullptr ? item->clone() : nullptr;
    auto unrelated = [this](const FXQBrowserItem* node) {
        return root_ == nullptr || root_->compare(node) == FXQBrowserItem::COMPARE_UNRELATED;
    };
    if (currentFolder_ != nullptr) {
        if (oldRoot != nullptr && currentFolder_->isEqual(oldRoot)) {
            setCurrentFolderNow(root_, true);
        } else if (unrelated(currentFolder_)) {
            setCurrentFolderNow(nullptr, true);
        }
    }
    if (currentItem_ != nullptr) {
        if (oldRoot != nullptr && currentItem_->isEqual(oldRoot)) {
            (void)setCurrentItemNow(root_, true, REFRESH_CURRENT);
        } else if (unrelated(currentItem_)) {
            (void)setCurrentItemNow(nullptr, true, REFRESH_CURRENT);
        }
    }
    delete oldRoot;
    scheduleUpdate(REFRESH_ROOT);
    return root_;
}

FXQBrowserItem* FXQBrowser::getRoot() {
    return root_;
}

// Sets.

bool FXQBrowser::isSetEmpty(int32_t index) const {
    return index < 0 || index >= SET_COUNT || sets_[index]->isEmpty();
}

FXQBrowserItem* FXQBrowser::getFirstInSet(int32_t index) const {
    if (index < 0 || index >= SET_COUNT) {
        return nullptr;
    }
    return sets_[index]->first().release();
}

bool FXQBrowser::copySet(int32_t index, ItemList& list) const {
    return index >= 0 && index < SET_COUNT && sets_[index]->copyTo(list);
}

void FXQBrowser::clearSet(int32_t index, bool notify) {
    if (index >= 0 && index < SET_COUNT) {
        sets_[index]->clear(notify);
    }
}

void FXQBrowser::replaceSet(int32_t index, const ItemList& list, bool notify) {
    if (index >= 0 && index < SET_COUNT) {
        sets_[index]->replace(list, notify);
    }
}

void FXQBrowser::setItemInSet(int32_t index, const FXQBrowserItem* item, bool add, bool notify) {
    if (index >= 0 && index < SET_COUNT) {
        changeSet(*sets_[index], item, add, notify);
    }
}

void FXQBrowser::changeSet(ItemSet& set, const FXQBrowserItem* item, bool add, bool notify) {
    if (add) {
        (void)set.add(item, notify);
    } else {
        (void)set.remove(item, notify);
    }
    scheduleUpdate(REFRESH_SETS);
}

int32_t FXQBrowser::isInSet(int32_t index, const FXQBrowserItem* item) {
    if (index == SET_CHECKED) {
        return getItemCheck(item);
    }
    if (index < 0 || index >= SET_COUNT) {
        return 0;
    }
    return sets_[index]->contains(item) ? 1 : 0;
}

void FXQBrowser::setItemChecked(const FXQBrowserItem* item, bool checked, bool notify) {
    setItemInSet(SET_CHECKED, item, checked, notify);
}

// Selection, enabling, removal.

bool FXQBrowser::isItemSelected(const FXQBrowserItem* item) {
    return isInSet(SET_SELECTED, item) != 0;
}

bool FXQBrowser::isItemEnabled(const FXQBrowserItem* item) {
    return isInSet(SET_DISABLED, item) == 0;
}

bool FXQBrowser::isItemAvailable(const FXQBrowserItem* item) {
    return isInSet(SET_UNAVAILABLE, item) == 0;
}

bool FXQBrowser::acceptsItem(const FXQBrowserItem*) {
    return true;
}

bool FXQBrowser::hasFixedItems() {
    return false;
}

FXQBrowserItem* FXQBrowser::getSelectedItem() {
    if ((options_ & OPTION_SINGLE) == 0 ||
        (currentItem_ != nullptr && isItemSelected(currentItem_))) {
        return currentItem_;
    }
    ItemSet& selected = *sets_[SET_SELECTED];
    selected.lock();
    FXQBrowserItem* first = selected.items().empty() ? nullptr : selected.items().front();
    selected.unlock();
    if (first != nullptr) {
        return first;
    }
    return (options_ & OPTION_SELECT) != 0 ? nullptr : currentItem_;
}

bool FXQBrowser::selectItem(const FXQBrowserItem* item, uint32_t reason, uint32_t modifiers,
                            bool notify) {
    if (!isItemEnabled(item)) {
        return false;
    }
    if (setCurrentItem(item, notify) == nullptr) {
        return false;
    }
    // The item may be the current item itself, which a later change could replace: work on
    // a copy.
    const std::unique_ptr<FXQBrowserItem> chosen(item->clone());
    ItemSet& selected = *sets_[SET_SELECTED];
    if ((options_ & OPTION_TOGGLE) != 0) {
        if (reason != 0 && reason != 32) {
            return true;
        }
        if (selected.contains(chosen.get())) {
            (void)selected.remove(chosen.get(), notify);
        } else {
            (void)selected.add(chosen.get(), notify);
        }
        return true;
    }
    if ((options_ & OPTION_EXTENDED) == 0) {
        if ((options_ & (OPTION_SINGLE | OPTION_SELECT)) != 0) {
            selected.removeAllExcept(chosen.get(), notify);
        }
    } else if ((modifiers & (MODIFIER_SHIFT | MODIFIER_CONTROL)) == 0) {
        selected.removeAllExcept(chosen.get(), notify);
    }
    if ((options_ & OPTION_SELECT) != 0) {
        (void)selected.add(chosen.get(), notify);
    }
    return true;
}

bool FXQBrowser::activateItem(const FXQBrowserItem* item, uint32_t reason, uint32_t modifiers,
                              bool notify) {
    if (mode_ == 1) {
        return setItemCheck(item, modifiers, notify, 2);
    }
    return selectItem(item, reason, modifiers, notify);
}

void FXQBrowser::setOptions(uint32_t options) {
    if (options == options_) {
        return;
    }
    options_ = options;
    sets_[SET_SELECTED]->clear(false);
    if (currentItem_ != nullptr) {
        const std::unique_ptr<FXQBrowserItem> current(currentItem_->clone());
        (void)selectItem(current.get(), 0, 0, true);
    }
}

void FXQBrowser::setItemEnabled(const FXQBrowserItem* item, bool enabled, bool notify) {
    ItemSet& disabled = *sets_[SET_DISABLED];
    if (enabled) {
        (void)disabled.remove(item, notify);
    } else {
        if (disabled.contains(item)) {
            return;
        }
        if (isItemSelected(item)) {
            (void)sets_[SET_SELECTED]->remove(item, notify);
            (void)disabled.add(item, false);
        } else {
            (void)disabled.add(item, notify);
        }
    }
    if (notify) {
        scheduleUpdate(REFRESH_ENABLED);
    }
}

FXQBrowserItem* FXQBrowser::removeItem(const FXQBrowserItem* item, bool notify) {
    if (item == nullptr) {
        return nullptr;
    }
    FXQBrowserItem* removed = item->clone();
    if (notify) {
        notifyViews(SEL_DELETED, removed);
    }
    if (currentItem_ != nullptr && currentItem_->isEqual(removed)) {
        (void)setCurrentItem(nullptr, notify);
    }
    if (currentFolder_ != nullptr && currentFolder_->isEqual(removed)) {
        setCurrentFolder(nullptr, notify);
    }
    for (int32_t index = 0; index < SET_COUNT; ++index) {
        setItemInSet(index, removed, false, notify);
    }
    onItemRemoved(removed);
    return removed;
}

void FXQBrowser::onItemRemoved(FXQBrowserItem*) {}

void FXQBrowser::release(FXObject* object) {
    delete object;
}

// Messages.

int32_t FXQBrowser::onSelected(FXObject*, FXSelector, void* argument) {
    auto* item = static_cast<FXQBrowserItem*>(argument);
    if (setCurrentItem(item, false) != nullptr) {
        if ((options_ & (OPTION_SELECT | OPTION_EXTENDED)) != 0) {
            // A copy: the target told of the addition may replace the current item.
            const std::unique_ptr<FXQBrowserItem> current(currentItem_->clone());
            (void)sets_[SET_SELECTED]->add(current.get(), true);
        }
        scheduleUpdate(REFRESH_CURRENT);
    }
    return 0;
}

int32_t FXQBrowser::onDeselected(FXObject*, FXSelector, void* argument) {
    const auto* item = static_cast<const FXQBrowserItem*>(argument);
    if (currentItem_ != nullptr && !currentItem_->isEqual(item)) {
        deleteCurrentItem();
        scheduleUpdate(REFRESH_CURRENT);
    }
    return 0;
}

int32_t FXQBrowser::onCmdSelect(FXObject*, FXSelector, void* argument) {
    auto* item = static_cast<FXQBrowserItem*>(argument);
    if (isItemEnabled(item)) {
        (void)sets_[SET_SELECTED]->add(item, false);
        notifyViews(SEL_SELECTED, item);
    }
    return 1;
}

int32_t FXQBrowser::onCmdDeselect(FXObject*, FXSelector, void* argument) {
    auto* item = static_cast<FXQBrowserItem*>(argument);
    (void)sets_[SET_SELECTED]->remove(item, false);
    notifyViews(SEL_DESELECTED, item);
    return 1;
}

namespace {

// Answers a help or tip query for the current item with its text.
int32_t answerText(FXQBrowser* browser, FXObject* sender,
                   FXString (FXQBrowser::*text)(const FXQBrowserItem*)) {
    FXQBrowserItem* current = browser->getCurrentItem();
    if (current == nullptr) {
        return 0;
    }
    FXString answer = (browser->*text)(current);
    if (sender != nullptr) {
        (void)sender->handle(browser, FXSEL(SEL_COMMAND, ID_SETSTRINGVALUE), &answer);
    }
    return 1;
}

}  // namespace

int32_t FXQBrowser::onUpdItemHelp(FXObject* sender, FXSelector, void*) {
    return answerText(this, sender, &FXQBrowser::getItemHelp);
}

int32_t FXQBrowser::onUpdItemTip(FXObject* sender, FXSelector, void*) {
    return answerText(this, sender, &FXQBrowser::getItemTip);
}

int32_t FXQBrowser::onSubChanged(FXObject*, FXSelector, void* argument) {
    scheduleUpdate(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument)));
    return 1;
}

int32_t FXQBrowser::onSubInsertedDeleted(FXObject*, FXSelector selector, void* argument) {
    notifyViews(FXSELTYPE(selector), argument);
    return 1;
}
