// A browser over a real directory of the machine for the tree list's tests, which lists each
// folder through the file layer's posix_dir when its iterator starts. A test may hold the listing
// of one folder: the worker that starts its iterator then waits (inside the listing) until the
// test lets it go, so that a test can act while the worker is busy. Items are SandboxItems
// (paths). It counts the listings per folder and can add one context-menu command per item.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browser/fxq_browser_iterators.h"
#include "widgetlib/browser/testing/sandbox_browser.h"

namespace TreeListTesting {

class DirBrowser : public FXQBrowser {
public:
    DirBrowser(FXQuelmarApp* app, const std::string& rootPath);

    iterator* createChildIterator(const FXQBrowserItem* parent, const MountTable& mounts,
                                  uint32_t flags) override;
    // The item's name.
    FXString getItemTitle(const FXQBrowserItem* item) override;
    // A command captioned "open <path>" for the item.
    bool fillContextMenu(FXMenuPane* menuPane, void* data) override;

    // The folder whose listing waits; empty: none.
    void hold(const std::string& path);
    // Waits until a worker is inside the held listing.
    void waitUntilHeld();
    // Lets the held listing go on (and holds nothing more).
    void release();
    // How many listings of the folder started.
    int32_t listings(const std::string& path);
    int32_t totalListings();

    // Called by the iterators when they start: blocks while the folder is held.
    void enterListing(const std::string& path);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string held_;
    bool inside_ = false;
    std::map<std::string, int32_t> listings_;
};

// Lists the folder through posix_dir when it starts, in name order.
class DirIterator : public FXQBrowserIterator {
public:
    DirIterator(DirBrowser* browser, const FXQBrowserItem* parent,
                const FXQBrowser::MountTable& mounts, std::string path);

    void reset() override;
    void next() override;
    bool start() override;

protected:
    FXQBrowserItem* fetch() override;
    bool ownValid() const override;

private:
    DirBrowser* browser_;
    std::string path_;
    std::vector<std::string> paths_;
    size_t position_ = 0;
};

}  // namespace TreeListTesting
