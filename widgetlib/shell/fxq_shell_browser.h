// FXQShellBrowser: the browser model behind the shell window's category view. Its items
// (FXQShellBrowserItem) name category records of the window, and its texts and icons come from
// the records' attributes. A record may be bound to an item of the window's content browser
// (a disk, say): for such an item the content browser answers instead, and current-item and
// set changes pass on to it first, so that the category view and the content views follow each
// other. The browser has no tree of its own: the category view adds its items itself.
#pragma once

#include <cstdint>

#include "widgetlib/browser/fxq_browser.h"

class FXQShellWindow;
class FXQShellBrowserItem;

class FXQShellBrowser : public FXQBrowser {
    FXDECLARE(FXQShellBrowser)
public:
    explicit FXQShellBrowser(FXQShellWindow* window);

    void scheduleUpdate(uint32_t flags) override;
    FXIcon* getItemIcon(const FXQBrowserItem* item, int32_t size) override;
    FXIcon* getItemOpenIcon(const FXQBrowserItem* item, int32_t size) override;
    int32_t getItemKind(const FXQBrowserItem* item) override;
    FXIcon* getOverlayIcon(const FXQBrowserItem* item, int32_t state, int32_t size) override;
    FXString getItemTitle(const FXQBrowserItem* item) override;
    FXString getItemHelp(const FXQBrowserItem* item) override;
    FXString getItemDescription(const FXQBrowserItem* item) override;
    FXString getItemTip(const FXQBrowserItem* item) override;
    FXQBrowserItem* setCurrentItemNow(const FXQBrowserItem* item, bool notify,
                                      uint32_t flags) override;
    void setItemInSet(int32_t index, const FXQBrowserItem* item, bool add, bool notify) override;

    FXQShellWindow* getShellWindow() const { return shellWindow; }
    // The content-browser item bound to the item's record, or null (no window, no content
    // browser, no record, no binding, or not a category item).
    FXQBrowserItem* boundItem(const FXQBrowserItem* item);
    // The window's record size index for a browser icon size: 32 pixels "icon_large", 48
    // pixels "icon_extra", any other size "icon_small".
    static int32_t sizeIndex(int32_t size);

protected:
    FXQShellBrowser();

private:
    FXQShellWindow* shellWindow = nullptr;
};
