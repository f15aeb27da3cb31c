/*
 * Lists real folders as browser items and lets a test stop a listing midway. createChildIterator
 * hands each non-empty path a DirIterator, whose start first passes through enterListing on the
 * browser, then reads the folder into a sorted vector that position_ walks. The hold, the inside
 * mark and the counts are shared between the test's thread and the listing one, so mutex_ guards
 * them and changed_ signals both directions. A test calls hold, triggers the listing, calls
 * waitUntilHeld, acts, and then calls release.
 */
#include "widgetlib/treelist/testing/dir_browser.h"

#include <algorithm>
#include <memory>

#include "common/file/posix_dir.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"

namespace TreeListTesting {

using WidgetlibTesting::PathOf;
using WidgetlibTesting::SandboxItem;

DirBrowser::DirBrowser(FXQuelmarApp* app, const std::string& rootPath) : FXQBrowser(app) {
    const SandboxItem root(rootPath);
    (void)setRoot(&root);
}

FXQBrowser::iterator* DirBrowser::createChildIterator(const FXQBrowserItem* parent,
                                                      const MountTable& mounts, uint32_t) {
    const std::string path = PathOf(parent);
    if (path.empty()) {
        return nullptr;
    }
    return new DirIterator(this, parent, mounts, path);
}

FXString DirBrowser::getItemTitle(const FXQBrowserItem* item) {
    return item != nullptr ? item->getName() : FXString();
}

bool DirBrowser::fillContextMenu(FXMenuPane* menuPane, void* data) {
    const std::string path = PathOf(static_cast<const FXQBrowserItem*>(data));
    if (menuPane == nullptr || path.empty()) {
        return false;
    }
    new FXMenuCommand(menuPane, FXString(("open " + path).c_str(), "UTF-8"));
    return true;
}

void DirBrowser::hold(const std::string& path) {
    const std::lock_guard<std::mutex> guard(mutex_);
    held_ = path;
    // Cleared so that a worker caught by an earlier hold does not make the next waitUntilHeld
    // return at once.
    inside_ = false;
}

void DirBrowser::waitUntilHeld() {
    std::unique_lock<std::mutex> guard(mutex_);
    changed_.wait(guard, [&] { return inside_; });
}

void DirBrowser::release() {
    const std::lock_guard<std::mutex> guard(mutex_);
    held_.clear();
    changed_.notify_all();
}

int32_t DirBrowser::listings(const std::string& path) {
    const std::lock_guard<std::mutex> guard(mutex_);
    // A lookup with find leaves the map alone, so asking about a folder that was never listed
    // gives 0 and adds no entry.
    auto found = listings_.find(path);
    return found != listings_.end() ? found->second : 0;
}

int32_t DirBrowser::totalListings() {
    const std::lock_guard<std::mutex> guard(mutex_);
    int32_t total = 0;
    for (const auto& [path, count] : listings_) {
        total += count;
    }
    return total;
}

void DirBrowser::enterListing(const std::string& path) {
    std::unique_lock<std::mutex> guard(mutex_);
    // Counted before the wait, so once waitUntilHeld returns, listings already includes the held
    // one.
    ++listings_[path];
    if (!held_.empty() && held_ == path) {
        inside_ = true;
        changed_.notify_all();
        // The wait gives up the mutex while it sleeps; otherwise release could not lock it to
        // clear held_. The condition is tested again after each wake-up, so the notification meant
        // for waitUntilHeld does not let a worker through.
        changed_.wait(guard, [&] { return held_ != path; });
    }
}

DirIterator::DirIterator(DirBrowser* browser, const FXQBrowserItem* parent,
                         const FXQBrowser::MountTable& mounts, std::string path)
    : FXQBrowserIterator(parent, mounts), browser_(browser), path_(std::move(path)) {}

void DirIterator::reset() {
    position_ = 0;
    FXQBrowserIterator::reset();
}

bool DirIterator::start() {
    // The hold comes before the folder is read, so files a test creates or deletes during the hold
    // are reflected in the listing.
    browser_->enterListing(path_);
    // Without this, a second start would append the same entries again.
    paths_.clear();
    posix_dir dir(path_);
    std::unique_ptr<i_dir::iterator> entries(dir.list());
    if (entries) {
        auto* stat = dynamic_cast<posix_dir::stat_iterator*>(entries.get());
        for (; entries->ok(); entries->next()) {
            const char* name = stat != nullptr ? stat->narrow_name() : nullptr;
            if (name != nullptr) {
                paths_.push_back(dir.join_narrow(name));
            }
        }
    }
    // The paths share the folder as prefix, so sorting them compares the names, byte by byte: "B"
    // comes before "a".
    std::sort(paths_.begin(), paths_.end());
    position_ = 0;
    return FXQBrowserIterator::start();
}

void DirIterator::next() {
    if (position_ < paths_.size()) {
        ++position_;
    }
    FXQBrowserIterator::next();
}

bool DirIterator::ownValid() const {
    return position_ < paths_.size();
}

FXQBrowserItem* DirIterator::fetch() {
    // Own entries come first: with two paths, positions 0 and 1 give items from here, and from
    // position 2 on the base class answers.
    if (position_ < paths_.size()) {
        return new SandboxItem(paths_[position_]);
    }
    return FXQBrowserIterator::fetch();
}

}  // namespace TreeListTesting
