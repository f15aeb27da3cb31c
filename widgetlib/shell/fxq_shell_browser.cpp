/*
 * Answers questions about category items by choosing a source on each call: the content browser
 * when the item's record is bound, the shell window's record when it is not, or the base browser
 * for other items. The binding is looked up afresh every time and not stored here, so a changed
 * binding counts from the next call. Current-item changes, set changes and touched refreshes go to
 * the content browser as well as to the base class. The window pointer may be null and is tested
 * before use.
 */
#include "widgetlib/shell/fxq_shell_browser.h"

#include "widgetlib/app/fxq_app.h"
#include "widgetlib/shell/fxq_shell_browser_item.h"
#include "widgetlib/shell/fxq_shell_window.h"

namespace {

const FXMapEntry FXQShellBrowserMap[] = {
    FXMAPFUNC(SEL_UPDATE, FXQBrowser::ID_ITEM_HELP, FXQBrowser::onUpdItemHelp),
};

// Null for a null item as well as for an item of another class, so one test covers both.
const FXQShellBrowserItem* AsCategory(const FXQBrowserItem* item) {
    return dynamic_cast<const FXQShellBrowserItem*>(item);
}

// The answer for a bound category from the content browser, for another category from the
// window's record, and for any other item (or without a window) the base browser's.
template <typename Bound, typename Record, typename Fallback>
auto Answer(FXQShellBrowser& browser, const FXQBrowserItem* item, Bound bound, Record record,
            Fallback fallback) {
    // A non-null result proves that the window and its content browser exist, because boundItem
    // tests both; the dereferences below rely on that.
    if (const FXQBrowserItem* boundItem = browser.boundItem(item)) {
        return bound(*browser.getShellWindow()->getContentBrowser(), boundItem);
    }
    // A category whose record is not found also gets this far, and the window is still asked by
    // name and number.
    const FXQShellBrowserItem* category = AsCategory(item);
    if (category == nullptr || browser.getShellWindow() == nullptr) {
        return fallback();
    }
    // The three callables must return exactly the same type, such as FXIcon* or FXString, because
    // the auto return type is deduced from every return statement.
    return record(*browser.getShellWindow(), *category);
}

}  // namespace

FXIMPLEMENT(FXQShellBrowser, FXQBrowser, FXQShellBrowserMap, ARRAYNUMBER(FXQShellBrowserMap))

// The class factory's browser has no window: every answer is the base browser's.
FXQShellBrowser::FXQShellBrowser() : FXQBrowser(nullptr) {}

// The base is initialized before shellWindow, so the application is read from the parameter. The
// cast is unchecked: the window's application must be an FXQuelmarApp.
FXQShellBrowser::FXQShellBrowser(FXQShellWindow* window)
    : FXQBrowser(window != nullptr ? static_cast<FXQuelmarApp*>(window->getApp()) : nullptr),
      shellWindow(window) {}

// The names are one step apart on the two sides: ICON_MEDIUM gives 2, which is ICONSIZE_LARGE, and
// ICON_LARGE gives 3, which is ICONSIZE_EXTRA. ICONSIZE_MEDIUM, 1, is not returned for any size.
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
    // The item carries only the key, not a pointer to the record, so a record that has gone is
    // simply not found here.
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
            // Only this one bit is passed on. Other bits in flags reach the base class of this
            // browser alone.
            content->scheduleUpdate(REFRESH_TOUCHED);
        }
    }
    FXQBrowser::scheduleUpdate(flags);
}

// The content browser gets the browser size unchanged, while the window gets a record index:
// ICON_MEDIUM goes to the first as it is and to the second as 2.
FXIcon* FXQShellBrowser::getItemIcon(const FXQBrowserItem* item, int32_t size) {
    return Answer(
        *this, item,
        [&](FXQBrowser& content, auto* bound) { return content.getItemIcon(bound, size); },
        [&](FXQShellWindow& window, const FXQShellBrowserItem& category) {
            return window.getCategoryIcon(category.name, category.number, sizeIndex(size));
        },
        [&] { return FXQBrowser::getItemIcon(item, size); });
}

FXIcon* FXQShellBrowser::getItemOpenIcon(const FXQBrowserItem* item, int32_t size) {
    return Answer(
        *this, item,
        [&](FXQBrowser& content, auto* bound) { return content.getItemOpenIcon(bound, size); },
        [&](FXQShellWindow& window, const FXQShellBrowserItem& category) {
            return window.getCategoryOpenIcon(category.name, category.number, sizeIndex(size));
        },
        [&] { return FXQBrowser::getItemOpenIcon(item, size); });
}

// Does not go through Answer, because unbound categories and foreign items share the fixed answer
// 1 and the base browser is not asked.
int32_t FXQShellBrowser::getItemKind(const FXQBrowserItem* item) {
    if (const FXQBrowserItem* bound = boundItem(item)) {
        return shellWindow->getContentBrowser()->getItemKind(bound);
    }
    return 1;
}

// The state matters only to the content browser and the base browser; a record's overlay is chosen
// by name, number and size.
FXIcon* FXQShellBrowser::getOverlayIcon(const FXQBrowserItem* item, int32_t state, int32_t size) {
    return Answer(
        *this, item,
        [&](FXQBrowser& content, auto* bound) {
            return content.getOverlayIcon(bound, state, size);
        },
        [&](FXQShellWindow& window, const FXQShellBrowserItem& category) {
            return window.getCategoryOverlayIcon(category.name, category.number, sizeIndex(size));
        },
        [&] { return FXQBrowser::getOverlayIcon(item, state, size); });
}

FXString FXQShellBrowser::getItemTitle(const FXQBrowserItem* item) {
    return Answer(
        *this, item, [](FXQBrowser& content, auto* bound) { return content.getItemTitle(bound); },
        [](FXQShellWindow& window, const FXQShellBrowserItem& category) {
            return window.getCategoryTitle(category.name, category.number);
        },
        [&] { return FXQBrowser::getItemTitle(item); });
}

FXString FXQShellBrowser::getItemHelp(const FXQBrowserItem* item) {
    return Answer(
        *this, item, [](FXQBrowser& content, auto* bound) { return content.getItemHelp(bound); },
        [](FXQShellWindow& window, const FXQShellBrowserItem& category) {
            return window.getCategoryHelp(category.name, category.number);
        },
        [&] { return FXQBrowser::getItemHelp(item); });
}

FXString FXQShellBrowser::getItemDescription(const FXQBrowserItem* item) {
    return Answer(
        *this, item,
        [](FXQBrowser& content, auto* bound) { return content.getItemDescription(bound); },
        [](FXQShellWindow& window, const FXQShellBrowserItem& category) {
            return window.getCategoryDescription(category.name, category.number);
        },
        [&] { return FXQBrowser::getItemDescription(item); });
}

// A category's tip is its help text.
FXString FXQShellBrowser::getItemTip(const FXQBrowserItem* item) {
    return Answer(
        *this, item, [](FXQBrowser& content, auto* bound) { return content.getItemTip(bound); },
        [](FXQShellWindow& window, const FXQShellBrowserItem& category) {
            return window.getCategoryHelp(category.name, category.number);
        },
        [&] { return FXQBrowser::getItemTip(item); });
}

FXQBrowserItem* FXQShellBrowser::setCurrentItemNow(const FXQBrowserItem* item, bool notify,
                                                   uint32_t flags) {
    // The base class goes first, because the lines below forward whatever getCurrentItem reports
    // afterwards, not the argument. Forwarding earlier would pass on the previous item's binding.
    FXQBrowserItem* current = FXQBrowser::setCurrentItemNow(item, notify, flags);
    if (shellWindow == nullptr || shellWindow->getContentBrowser() == nullptr) {
        return current;
    }
    // When the current item is null or unbound, the content browser keeps its own current item.
    if (const FXQBrowserItem* bound = boundItem(getCurrentItem())) {
        (void)shellWindow->getContentBrowser()->setCurrentItem(bound, notify);
    }
    // This is the base class's result for the category view, not the content browser's item.
    return current;
}

void FXQShellBrowser::setItemInSet(int32_t index, const FXQBrowserItem* item, bool add,
                                   bool notify) {
    // Here the content browser is told first, the reverse of setCurrentItemNow, so its set has
    // been changed by the time the base class acts. Both get the same index, add and notify; an
    // unbound item changes only this browser's set.
    if (const FXQBrowserItem* bound = boundItem(item)) {
        shellWindow->getContentBrowser()->setItemInSet(index, bound, add, notify);
    }
    FXQBrowser::setItemInSet(index, item, add, notify);
}
