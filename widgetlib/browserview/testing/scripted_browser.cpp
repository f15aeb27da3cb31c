/*
 * Keeps a tree of numbered nodes in a map, builds fresh items from it on request, and lays such
 * items out in a grid. Each item carries its whole path from the root, so comparing, cloning and
 * finding a parent work without the tree, even after the node was erased. The view gets its items
 * through createChildIterator(), which builds one for each child at the time of the call. The
 * group number and sort key that make() copies into an item later decide its place in the grid.
 */
#include "widgetlib/browserview/testing/scripted_browser.h"

#include <algorithm>

namespace ViewsTesting {

namespace {

// Owns the items it walks over, so a pointer from current() dies with the iterator. next() checks
// no bound: past the end isValid() is false and current() gives null.
class ScriptIterator : public FXQBrowser::iterator {
public:
    explicit ScriptIterator(std::vector<std::unique_ptr<FXQBrowserItem>> items)
        : items_(std::move(items)) {}
    void reset() override { position_ = 0; }
    void next() override { ++position_; }
    bool isValid() const override { return position_ < items_.size(); }
    bool start() override {
        position_ = 0;
        return isValid();
    }
    FXQBrowserItem* current() override { return isValid() ? items_[position_].get() : nullptr; }
    const FXQBrowserItem* currentConst() const override {
        return isValid() ? items_[position_].get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<FXQBrowserItem>> items_;
    size_t position_ = 0;
};

}  // namespace

ScriptItem::ScriptItem(std::vector<int> path, bool folder, int sortKey)
    : path_(std::move(path)), folder_(folder), sortKey_(sortKey) {}

int32_t ScriptItem::compare(const FXQBrowserItem* other) const {
    const auto* o = dynamic_cast<const ScriptItem*>(other);
    if (o == nullptr) {
        return COMPARE_UNRELATED;
    }
    if (o->id() == id()) {
        return COMPARE_SAME;
    }
    const auto& p = o->path();
    // The search leaves out the last path element, the other's own id, which was compared above.
    // Item 3 against path {0, 3, 7} finds 3 among 0 and 3, so it contains 7; item 7 against path
    // {0, 3} looks at 0 alone and is unrelated.
    if (std::find(p.begin(), p.end() - 1, id()) != p.end() - 1) {
        return COMPARE_CONTAINS;
    }
    return COMPARE_UNRELATED;
}

FXQBrowserItem* ScriptItem::clone() const {
    return new ScriptItem(*this);
}

bool ScriptItem::isFolder() const {
    return folder_;
}

// The root, whose path has one element, has no parent. Any other parent is a new item made from
// the path alone: it compares by id like the node's own item, but its sort key is 0 and the node's
// group number is not filled in.
FXQBrowserItem* ScriptItem::getParent() const {
    if (path_.size() < 2) {
        return nullptr;
    }
    auto* parent = new ScriptItem(std::vector<int>(path_.begin(), path_.end() - 1), true, 0);
    return parent;
}

int IdOf(const FXQBrowserItem* item) {
    const auto* script = dynamic_cast<const ScriptItem*>(item);
    return script != nullptr ? script->id() : -1;
}

ScriptedBrowser::ScriptedBrowser(FXQuelmarApp* app) : FXQBrowser(app) {
    // The parent -1 marks the root and ends the upward walk in make(), so the node must be in the
    // map before make(0) runs.
    nodes_[0] = Node{-1, true, 0, 0, {}};
    const std::unique_ptr<ScriptItem> root(make(0));
    (void)setRoot(root.get());
}

// The parent must already be in the tree. Ids count up from 1 and are not given out again after an
// erase.
int ScriptedBrowser::add(int parent, bool folder, uint32_t group, int sortKey) {
    const int id = next_++;
    nodes_[id] = Node{parent, folder, group, sortKey, {}};
    nodes_[parent].children.push_back(id);
    return id;
}

void ScriptedBrowser::erase(int id) {
    const auto found = nodes_.find(id);
    if (found == nodes_.end()) {
        return;
    }
    // Runs over a copy, because each recursive call removes its child from this very list. The
    // iterator `found` survives, as erasing from a map invalidates only the erased entry.
    for (const int child : std::vector<int>(found->second.children)) {
        erase(child);
    }
    auto& siblings = nodes_[found->second.parent].children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
    nodes_.erase(id);
}

ScriptItem* ScriptedBrowser::make(int id) const {
    std::vector<int> path;
    // Climbs to the root, putting each id in front: for 7 below 3 below 0 the path grows from {7}
    // to {3, 7} to {0, 3, 7}. An unknown id makes at() throw.
    for (int at = id; at >= 0; at = nodes_.at(at).parent) {
        path.insert(path.begin(), at);
    }
    const Node& node = nodes_.at(id);
    auto* item = new ScriptItem(std::move(path), node.folder, node.sortKey);
    item->data = node.group;
    return item;
}

std::vector<int> ScriptedBrowser::childrenOf(int id) const {
    const auto found = nodes_.find(id);
    return found == nodes_.end() ? std::vector<int>() : found->second.children;
}

FXQBrowser::iterator* ScriptedBrowser::createChildIterator(const FXQBrowserItem* parent,
                                                           const MountTable&, uint32_t) {
    // Counts calls, including those answered with null for a foreign item, an erased node or a
    // node without children.
    ++enumerations;
    const int id = IdOf(parent);
    if (!exists(id) || nodes_.at(id).children.empty()) {
        return nullptr;
    }
    std::vector<std::unique_ptr<FXQBrowserItem>> items;
    for (const int child : nodes_.at(id).children) {
        items.emplace_back(make(child));
    }
    return new ScriptIterator(std::move(items));
}

Processor::ObjectRef<ScriptedBrowser> MakeScriptedBrowser(FXQuelmarApp* app) {
    return Processor::MakeObject<ScriptedBrowser>(app);
}

GridView::GridView(FXComposite* parent, const Processor::ObjectRef<FXQBrowser>& browser,
                   uint32_t options, int columns, int w, int h)
    : FXQBrowserView(parent, browser, options), perRow(columns), cellW(w), cellH(h) {}

void GridView::layout() {
    FXQBrowserView::layout();
    int y = 0;
    int widest = 0;
    for (size_t g = 0; g < numGroups(); ++g) {
        FXQBrowserViewGroup* group = groupAt(g);
        const int n = static_cast<int>(group->numChildren());
        // Rounds up: with 4 per row, 5 children take (5 + 3) / 4 = 2 rows, and an empty group
        // takes none and no height.
        const int rows = (n + perRow - 1) / perRow;
        group->position(0, y, perRow * cellW, rows * cellH);
        for (int i = 0; i < n; ++i) {
            // Positions are relative to the group: with 4 per row and 20 x 20 cells, child 5 goes
            // to column 1, row 1, at (20, 20).
            group->childAt(static_cast<size_t>(i))
                ->position(i % perRow * cellW, i / perRow * cellH, cellW, cellH);
        }
        group->clearFlags(TERMINAL_LAYOUT);
        y += rows * cellH;
        widest = std::max(widest, perRow * cellW);
    }
    // Keeps both content sizes at least 1, even without groups or items.
    contentW = std::max(widest, 1);
    contentH = std::max(y, 1);
}

int32_t GridView::groupIdOf(const FXQBrowserItem* item) {
    return byData ? static_cast<int32_t>(item->data) : FXQBrowserView::groupIdOf(item);
}

// By key, the answer is the new item from getParent(), or null for the root.
FXQBrowserItem* GridView::groupKeyOf(const FXQBrowserItem* item) {
    return byKey ? item->getParent() : nullptr;
}

bool GridView::acceptItem(const FXQBrowserItem* item) {
    if (!acceptFolders && item->isFolder()) {
        return false;
    }
    return FXQBrowserView::acceptItem(item);
}

bool GridView::onNoItems(const FXQBrowserItem* parent) {
    noItems.push_back(parent != nullptr ? IdOf(parent) : -1);
    return false;
}

// Both items must be ScriptItems, as the casts are unchecked. A set compare function replaces the
// sort keys altogether; keys are compared rather than subtracted, so extreme values cannot
// overflow.
int32_t GridView::compareItems(FXQTerminal* a, FXQTerminal* b, int32_t) {
    const auto* x = static_cast<const ScriptItem*>(static_cast<FXQBrowserViewItem*>(a)->getItem());
    const auto* y = static_cast<const ScriptItem*>(static_cast<FXQBrowserViewItem*>(b)->getItem());
    if (compare != nullptr) {
        return compare(x, y);
    }
    return x->sortKey() < y->sortKey() ? -1 : x->sortKey() > y->sortKey() ? 1 : 0;
}

std::map<int32_t, std::vector<int>> GridView::groups() const {
    std::map<int32_t, std::vector<int>> out;
    for (size_t g = 0; g < numGroups(); ++g) {
        FXQBrowserViewGroup* group = groupAt(g);
        // Skipped before out[] is used, which would otherwise create an empty entry. Groups that
        // share a number are joined in view order.
        if (group->numChildren() == 0) {
            continue;
        }
        auto& ids = out[group->getGroupId()];
        for (size_t i = 0; i < group->numChildren(); ++i) {
            ids.push_back(IdOf(group->itemAt(i)->getItem()));
        }
    }
    return out;
}

}  // namespace ViewsTesting
