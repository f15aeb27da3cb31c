// FXQBrowserItem: a small value-like handle of one node of a browser's tree. Items are passed by
// pointer and copied with clone; every container of the browser model owns its own clones.
// Derived items name real nodes (a path, a disk, a partition) and answer how two nodes relate.
#pragma once

#include <cstdint>

#include "toolkit/core/fx_object.h"
#include "toolkit/text/fx_string.h"

class FXQBrowserItem : public FXObject {
    FXDECLARE_ABSTRACT(FXQBrowserItem)
public:
    // Answers of compare.
    enum { COMPARE_UNRELATED = 0, COMPARE_SAME = 1, COMPARE_CONTAINS = 2 };

    FXQBrowserItem() = default;
    FXQBrowserItem(const FXQBrowserItem& other) = default;
    FXQBrowserItem& operator=(const FXQBrowserItem& other) = default;
    ~FXQBrowserItem() override = default;

    virtual FXString getFullName() const;
    virtual FXString getName() const;
    virtual void* getHandle() const;
    // 0 unrelated, 1 the same node, 2 this node contains other (is an ancestor of it). The base
    // item knows only itself: 1 for this very object, else 0.
    virtual int32_t compare(const FXQBrowserItem* other) const;
    // compare (other) is 1.
    virtual bool isEqual(const FXQBrowserItem* other) const;
    // Both items exist and stand for the same node.
    static bool same(const FXQBrowserItem* a, const FXQBrowserItem* b) {
        return a != nullptr && b != nullptr && a->isEqual(b);
    }
    // A new item of the same class with the same fields; the caller owns it.
    virtual FXQBrowserItem* clone() const;
    // Whether the node can hold children.
    virtual bool isFolder() const;
    virtual bool hasAttribute(int32_t attribute) const;
    virtual int32_t getChildState() const;
    // Fetches the data the item's texts need; the base item has none.
    virtual void loadDetails();
    // Drops cached data.
    virtual void invalidate();
    // A new item for the parent node, or null; the caller owns it.
    virtual FXQBrowserItem* getParent() const;

    // 0 for a node of the browser's own tree; n >= 1 for one of its n-th mounted sub-browser.
    int32_t ownerId = 0;
    // A free word for derived items (the views sort by it); copied by clone.
    uint32_t data = 0;
};
