// The sub-browser that answers for an item of a browser, and the item as that browser sees it:
// the ownerId of an item counts in the mount table of the browser it came through, so the
// sub-browser gets a copy with ownerId 0 (its own tree).
#pragma once

#include <memory>

#include "widgetlib/browser/fxq_browser.h"

struct FXQOwnerCall {
    FXQBrowser* browser = nullptr;  // null: no mounted sub-browser owns the item
    const FXQBrowserItem* item = nullptr;
    std::unique_ptr<FXQBrowserItem> local;
};

FXQOwnerCall fxqOwnerOf(const FXQBrowser& browser, const FXQBrowserItem* item);

// The innermost browser that owns the item, following the owners down from browser.
FXQOwnerCall fxqInnermostOwnerOf(FXQBrowser& browser, const FXQBrowserItem* item);
