#include "widgetlib/shell/fxq_shell_browser.h"

#include "widgetlib/app/fxq_app.h"
#include "widgetlib/shell/fxq_shell_browser_item.h"
#include "widgetlib/shell/fxq_shell_window.h"

namespace {

const FXMapEntry FXQShellBrowserMap[] = {
    FXMAPFUNC(SEL_UPDATE, FXQBrowser::ID_ITEM_HELP, FXQBrowser::onUpdItemHelp),
};

const FXQShellBrowserItem* AsCategory(const FXQBrowserItem* item) {
    return dynamic_cast<const FXQShellBrowserItem*>(item);
}

}  // namespace

FXIMPLEMENT(FXQShellBrowser, FXQBrowser, FXQShellBrowserMap, ARRAYNUMBER(FXQShellBrowserMap))

// The class factory's browser has no window: every answer is the base browser's.
FXQShellBrowser::FXQShellBrowser() : FXQBrowser(nullptr) {}

FXQShellBrowser::FXQShellBrowser(FXQShellWindow* window)
    : FXQBrowser(window != nullptr ? static_cast<FXQuelmarApp*>(window->getApp()) : nullptr),
      shellWindow(window) {}

int32_t FXQShellBrowser::sizeIndex(int32_t size) {
    if (size == ICON_MEDIUM) {
        return 2;
    }
    if (size == ICON_LARGE) {
        return 3;
    }
    return 0;
}

FXQBrowserItem* FXQShellBrowser::boundItem(const FXQBrowserItem* item) {
    const FXQShellBrowserItem* category = AsCategory(item);
    if (category == nullptr || shellWindow == nullptr ||
        shellWindow->getContentBrowser() == nullptr) {
        return nullptr;
    }
    const FXQCategoryRecord* record =
        shellWindow->findCategoryRecord(category->name, category->number);
    if (record == nullptr) {
        return nullptr;
    }
    return shellWindow->getCategoryItem(record);
}

void FXQShellBrowser::scheduleUpdate(uint32_t flags) {
    if ((flags & REFRESH_TOUCHED) != 0 && shellWindow != nullptr) {
        if (FXQBrowser* content = shellWindow->getContentBrowser()) {
            content->scheduleUpdate(REFRESH_TOUCHED);
        }
    }
    FXQBrowser::scheduleUpdate(flags);
}

FXIcon* FXQShellBrowser::getItemIcon(const FXQBrowserItem* item, int32_t size) {
    if (const FXQBrowserItem* bound = boundItem(item)) {
        return shellWindow->getContentBrowser()->getItemIcon(bound, size);
    }
    const FXQShellBrowserItem* category = AsCategory(item);
    if (category == nullptr || shellWindow == nullptr) {
        return FXQBrowser::getItemIcon(item, size);
    }
    return shellWindow->getCategoryIcon(category->name, category->number, sizeIndex(size));
}

FXIcon* FXQShellBrowser::getItemOpenIcon(const FXQBrowserItem* item, int32_t size) {
    if (const FXQBrowserItem* bound = boundItem(item)) {
        return shellWindow->getContentBrowser()->getItemOpenIcon(bound, size);
    }
    const FXQShellBrowserItem* category = AsCategory(item);
    if (category == nullptr || shellWindow == nullptr) {
        return FXQBrowser::getItemOpenIcon(item, size);
    }
    return shellWindow->getCategoryOpenIcon(category->name, category->number, sizeIndex(size));
}

int32_t FXQShellBrowser::getItemKind(const FXQBrowserItem* item) {
    if (const FXQBrowserItem* bound = boundItem(item)) {
        return shellWindow->getContentBrowser()->getItemKind(bound);
    }
    return 1;
}

FXIcon* FXQShellBrowser::getOverlayIcon(const FXQBrowserItem* item, int32_t state, int32_t size) {
    if (const FXQBrowserItem* bound = boundItem(item)) {
        return shellWindow->getContentBrowser()->getOverlayIcon(bound, state, size);
    }
    const FXQShellBrowserItem* category = AsCategory(item);
    if (category == nullptr || shellWindow == nullptr) {
        return FXQBrowser::getOverlayIcon(item, state, size);
    }
    return shellWindow->getCategoryOverlayIcon(category->name, category->number, sizeIndex(size));
}

FXString FXQShellBrowser::getItemTitle(const FXQBrowserItem* item) {
    if (const FXQBrowserItem* bound = boundItem(item)) {
        return shellWindow->getContentBrowser()->getItemTitle(bound);
    }
    const FXQShellBrowserItem* category = AsCategory(item);
    if (category == nullptr || shellWindow == nullptr) {
        return FXQBrowser::getItemTitle(item);
    }
    return shellWindow->getCategoryTitle(category->name, category->number);
}

FXString FXQShellBrowser::getItemHelp(const FXQBrowserItem* item) {
    if (const FXQBrowserItem* bound = boundItem(item)) {
        return shellWindow->getContentBrowser()->getItemHelp(bound);
    }
    const FXQShellBrowserItem* category = AsCategory(item);
    if (category == nullptr || shellWindow == nullptr) {
        return FXQBrowser::getItemHelp(item);
    }
    return shellWindow->getCategoryHelp(category->name, category->number);
}

FXString FXQShellBrowser::getItemDescription(const FXQBrowserItem* item) {
    if (const FXQBrowserItem* bound = boundItem(item)) {
        return shellWindow->getContentBrowser()->getItemDescription(bound);
    }
    const FXQShellBrowserItem* category = AsCategory(item);
    if (category == nullptr || shellWindow == nullptr) {
        return FXQBrowser::getItemDescription(item);
    }
    return shellWindow->getCategoryDescription(category->name, category->number);
}

FXString FXQShellBrowser::getItemTip(const FXQBrowserItem* item) {
    if (const FXQBrowserItem* bound = boundItem(item)) {
        return shellWindow->getContentBrowser()->getItemTip(bound);
    }
    const FXQShellBrowserItem* category = AsCategory(item);
    if (category == nullptr || shellWindow == nullptr) {
        return FXQBrowser::getItemTip(item);
    }
    return shellWindow->getCategoryHelp(category->name, category->number);
}

FXQBrowserItem* FXQShellBrowser::setCurrentItemNow(const FXQBrowserItem* item, bool notify,
                                                   uint32_t flags) {
    FXQBrowserItem* current = FXQBrowser::setCurrentItemNow(item, notify, flags);
    if (shellWindow == nullptr || shellWindow->getContentBrowser() == nullptr) {
        return current;
    }
    if (const FXQBrowserItem* bound = boundItem(getCurrentItem())) {
        (void)shellWindow->getContentBrowser()->setCurrentItem(bound, notify);
    }
    return current;
}

void FXQShellBrowser::setItemInSet(int32_t index, const FXQBrowserItem* item, bool add,
                                   bool notify) {
    if (const FXQBrowserItem* bound = boundItem(item)) {
        shellWindow->getContentBrowser()->setItemInSet(index, bound, add, notify);
    }
    FXQBrowser::setItemInSet(index, item, add, notify);
}
