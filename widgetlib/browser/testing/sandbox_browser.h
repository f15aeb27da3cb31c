// A small browser over a directory of the machine, for tests of the browser model and of the
// views above it. Its items are paths: a node contains another when the other's path continues
// its own after a "/", a node is a folder when lstat says it is a directory, and the children of
// a folder are its directory entries (without "." and ".."), in name order. Texts carry the
// browser's label so that a test can tell which browser answered; icons are loaded by the
// names "folder" and "file" through getItemIconBySize. Items of a mounted sub-browser are
// answered by it. Like every browser it is held by counted references (its iterators of
// checked items hold one), so make it with Processor::MakeObject.
//
//     auto browser = Processor::MakeObject<WidgetlibTesting::SandboxBrowser>(&app, "/tmp/x");
//     std::set<std::string> paths = WidgetlibTesting::ListChildren(*browser, nullptr);
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browser/fxq_browser_iterators.h"

namespace WidgetlibTesting {

class SandboxItem : public FXQBrowserItem {
public:
    explicit SandboxItem(std::string path) : path_(std::move(path)) {}
    SandboxItem(const SandboxItem&) = default;

    const std::string& path() const { return path_; }

    FXString getFullName() const override;
    FXString getName() const override;
    // Same path: 1; the other's path continues this one after "/": 2; else 0.
    int32_t compare(const FXQBrowserItem* other) const override;
    FXQBrowserItem* clone() const override;
    bool isFolder() const override;
    // The item of the path's directory; null for "/".
    FXQBrowserItem* getParent() const override;

private:
    std::string path_;
};

// The path of a browser item made by a sandbox browser (empty for any other item).
std::string PathOf(const FXQBrowserItem* item);

class SandboxBrowser : public FXQBrowser {
public:
    // The root is the directory at rootPath (no root for an empty path).
    SandboxBrowser(FXQuelmarApp* app, const std::string& rootPath, std::string label = "");

    const std::string& label() const { return label_; }
    // How many directory enumerations ran.
    int32_t enumerations() const { return enumerations_.load(); }

    iterator* createChildIterator(const FXQBrowserItem* parent, const MountTable& mounts,
                                  uint32_t flags) override;
    FXQBrowserItem* findItemByPath(const FXQBrowserItem* parent, const FXString& text) override;
    FXQBrowserItem* findItemByName(const FXQBrowserItem* parent, const FXString& name) override;
    FXQBrowserItem* makeChildItem(const FXQBrowserItem* parent, const FXString& name,
                                  bool existingOnly) override;
    // label + name, label + "help " + path, label + "description " + path.
    FXString getItemTitle(const FXQBrowserItem* item) override;
    FXString getItemHelp(const FXQBrowserItem* item) override;
    FXString getItemDescription(const FXQBrowserItem* item) override;
    FXIcon* getItemIcon(const FXQBrowserItem* item, int32_t size) override;
    // Folders 1, files 2.
    int32_t getItemKind(const FXQBrowserItem* item) override;

private:
    std::string label_;
    std::atomic<int32_t> enumerations_{0};
};

// The entries of a directory in name order, then the mount contributions.
class SandboxIterator : public FXQBrowserIterator {
public:
    SandboxIterator(const FXQBrowserItem* parent, const FXQBrowser::MountTable& mounts,
                    std::vector<std::string> paths);

    void reset() override;
    void next() override;
    bool start() override;

protected:
    FXQBrowserItem* fetch() override;
    bool ownValid() const override;

private:
    std::vector<std::string> paths_;
    size_t position_ = 0;
};

// The paths the browser lists under parent (null: the root), one enumeration.
std::multiset<std::string> ListChildren(FXQBrowser& browser, const FXQBrowserItem* parent);
// The paths of a recursive walkTree from parent.
std::multiset<std::string> WalkPaths(FXQBrowser& browser, const FXQBrowserItem* parent);
// The output lines of a command run through the shell (for the oracles ls, find), sorted.
std::multiset<std::string> CommandLines(const std::string& command);

}  // namespace WidgetlibTesting
