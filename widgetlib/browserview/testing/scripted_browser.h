// A browser over a scripted tree of numbered nodes, and a browser view that lays its items out
// in a grid, for the tests and the benchmark of the browser view. Node 0 is the root folder; a
// node knows its ancestors, so that items compare as the model's items do (the same node, or
// the other below this one). Each node carries a group number (the item's data word) and a
// sort key.
//
//     auto browser = ViewsTesting::MakeScriptedBrowser(&app);
//     const int folder = browser->add(0, true);
//     browser->add(folder, false, /*group=*/2, /*sortKey=*/7);
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browserview/fxq_browser_view.h"

namespace ViewsTesting {

class ScriptItem : public FXQBrowserItem {
public:
    // path: the node's ancestors from the root, then the node.
    ScriptItem(std::vector<int> path, bool folder, int sortKey);

    int id() const { return path_.back(); }
    int sortKey() const { return sortKey_; }
    const std::vector<int>& path() const { return path_; }

    int32_t compare(const FXQBrowserItem* other) const override;
    FXQBrowserItem* clone() const override;
    bool isFolder() const override;
    FXQBrowserItem* getParent() const override;

private:
    std::vector<int> path_;
    bool folder_;
    int sortKey_;
};

// The node id of an item of the scripted browser; -1 for any other item or null.
int IdOf(const FXQBrowserItem* item);

class ScriptedBrowser : public FXQBrowser {
public:
    explicit ScriptedBrowser(FXQuelmarApp* app);

    // A new node at the end of the parent's children; answers its id.
    int add(int parent, bool folder, uint32_t group = 0, int sortKey = 0);
    // Takes the node and its descendants out of the tree (no notification).
    void erase(int id);
    bool exists(int id) const { return nodes_.count(id) != 0; }
    // A new item of the node (the caller owns it).
    ScriptItem* make(int id) const;
    std::vector<int> childrenOf(int id) const;

    iterator* createChildIterator(const FXQBrowserItem* parent, const MountTable& mounts,
                                  uint32_t flags) override;

    int enumerations = 0;

private:
    struct Node {
        int parent;
        bool folder;
        uint32_t group;
        int sortKey;
        std::vector<int> children;
    };
    std::map<int, Node> nodes_;
    int next_ = 1;
};

Processor::ObjectRef<ScriptedBrowser> MakeScriptedBrowser(FXQuelmarApp* app);

// A browser view whose items are cells of w x h in rows of perRow, each group starting a new
// row; groups by the items' data word unless single, sorts by the items' sort keys.
class GridView : public FXQBrowserView {
public:
    GridView(FXComposite* parent, const Processor::ObjectRef<FXQBrowser>& browser, uint32_t options,
             int perRow, int cellW, int cellH);

    void layout() override;
    int32_t getContentWidth() override { return contentW; }
    int32_t getContentHeight() override { return contentH; }
    bool isRecursive() override { return recursive; }
    bool groupsByKey() override { return byKey; }
    bool isAutoSort() override { return autoSort; }
    int32_t groupIdOf(const FXQBrowserItem* item) override;
    // By key: the item's parent node stands for its group.
    FXQBrowserItem* groupKeyOf(const FXQBrowserItem* item) override;
    bool acceptItem(const FXQBrowserItem* item) override;
    bool onNoItems(const FXQBrowserItem* parent) override;
    int32_t compareItems(FXQTerminal* a, FXQTerminal* b, int32_t column) override;

    // The node ids of every group's items, by group number, non-empty groups only.
    std::map<int32_t, std::vector<int>> groups() const;

    int perRow;
    int cellW;
    int cellH;
    int32_t contentW = 1;
    int32_t contentH = 1;
    bool recursive = false;
    bool byKey = false;
    bool autoSort = false;
    bool acceptFolders = true;
    // Groups by the data word; otherwise the base view's single group number.
    bool byData = true;
    // Comparison by sort key, or as told by this function when it is set.
    int32_t (*compare)(const ScriptItem* a, const ScriptItem* b) = nullptr;
    // The parents onNoItems was called with (-1 for null).
    std::vector<int> noItems;
};

}  // namespace ViewsTesting
