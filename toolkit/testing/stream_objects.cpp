/*
 * Keeps two sets of raw pointers: the test objects alive, which enter and leave in their
 * constructors and destructors, and the objects of other classes handed over for freeing. After a
 * load, KeepLoadedChildren fills the second set from the children of the nodes in the first, and
 * FreeStreamObjects then empties both.
 */
#include "toolkit/testing/stream_objects.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "toolkit/app/fx_window.h"

namespace {

std::unordered_set<FXObject*>& Made() {
    static std::unordered_set<FXObject*> made;
    return made;
}

std::unordered_set<FXObject*>& Others() {
    static std::unordered_set<FXObject*> others;
    return others;
}

}  // namespace

namespace ToolkitTesting {

void KeepForFreeing(FXObject* object) {
    // Test objects are refused, as they are in the other set already and would be deleted twice. A
    // repeated object is stored once.
    if (object != nullptr && Made().count(object) == 0) {
        Others().insert(object);
    }
}

void KeepLoadedChildren(const FXObject* container) {
    // KeepForFreeing inserts into Others() only, so the set walked here does not change.
    for (FXObject* object : Made()) {
        auto* node = dynamic_cast<FXTestNode*>(object);
        if (node == nullptr) {
            continue;
        }
        for (FXObject* child : {node->first, node->second}) {
            if (child != container) {
                KeepForFreeing(child);
            }
        }
    }
}

size_t FreeStreamObjects() {
    std::unordered_set<FXObject*> others;
    others.swap(Others());
    // Windows go first, children before their parents: a window deletes its children, and
    // leaving its parent it tells the parent's tree (and its application, maybe loaded too).
    std::vector<std::pair<int, FXWindow*>> windows;
    for (FXObject* object : others) {
        if (auto* window = dynamic_cast<FXWindow*>(object)) {
            int depth = 0;
            // Depths are counted before any window is deleted, while the parent links still hold:
            // a top window gets 0, its child 1, a grandchild 2, and they go in the order 2, 1, 0.
            for (const FXWindow* up = window->getParent(); up != nullptr; up = up->getParent()) {
                ++depth;
            }
            windows.emplace_back(depth, window);
        }
    }
    std::sort(windows.begin(), windows.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, window] : windows) {
        // Taken out so that the loop below does not delete it again.
        others.erase(window);
        delete window;
    }
    for (FXObject* object : others) {
        delete object;
    }
    std::unordered_set<FXObject*> all;
    // Each destructor erases itself from Made(), which is now the empty set, so the set being
    // walked stays intact and its size is still the full count at the end.
    all.swap(Made());
    for (FXObject* object : all) {
        delete object;
    }
    return all.size();
}

}  // namespace ToolkitTesting

FXIMPLEMENT(FXTestNode, FXObject, nullptr, 0)

FXTestNode::FXTestNode() {
    Made().insert(this);
}

FXTestNode::~FXTestNode() {
    Made().erase(this);
}

void FXTestNode::save(FXStream& store) const {
    FXObject::save(store);
    store << number << flags << name;
    store.saveObject(first);
    store.saveObject(second);
}

void FXTestNode::load(FXStream& store) {
    FXObject::load(store);
    // Reads in the order in which save wrote; a change to one needs the same change in the other.
    store >> number >> flags >> name;
    store.loadObject(first);
    store.loadObject(second);
}

FXIMPLEMENT(FXTestLeaf, FXObject, nullptr, 0)

FXTestLeaf::FXTestLeaf() {
    Made().insert(this);
}

FXTestLeaf::~FXTestLeaf() {
    Made().erase(this);
}

void FXTestLeaf::save(FXStream& store) const {
    FXObject::save(store);
    store << value << label << tip;
    store.save(units, 3);
    store.save(bytes, 2);
}

void FXTestLeaf::load(FXStream& store) {
    FXObject::load(store);
    store >> value >> label >> tip;
    store.load(units, 3);
    store.load(bytes, 2);
}

FXIMPLEMENT_ABSTRACT(FXTestAbstract, FXObject, nullptr, 0)
