// FXQContainer: a terminal that owns an ordered list of child terminals (groups, rows, lines).
// The list order is both the painting and the hit-test priority: an earlier child lies on top
// of a later one. Painting goes front to back by regions: what a child was given is taken out
// of the region still to paint, so nothing later paints over it, and the walk ends as soon as
// nothing is left.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "widgetlib/views/fxq_terminal.h"

class FXQContainer : public FXQTerminal {
    FXDECLARE(FXQContainer)
public:
    // Detached, no window link.
    FXQContainer();
    // Appended to the window's root; the window link is that window.
    explicit FXQContainer(FXQContainerWindow* window);
    // Appended to the parent when it is not null; no window link.
    explicit FXQContainer(FXQContainer* parent);
    // Deletes the children, then unlinks itself.
    ~FXQContainer() override;

    FXQTerminal* findItemAt(int32_t x, int32_t y) override;
    void create() override;
    void destroy() override;
    void markLayout() override;
    bool isLeaf() const override;
    void rectToView(FXQRect& rect) const override;
    void pointFromView(FXQPoint& point) const override;
    // Paints the part r (own coordinates) of the children and the background; pending is in the
    // parent's coordinates and loses what was painted.
    void draw(FXDC* dc, const FXQRect& r, FXRegion& pending) override;
    // The window's background colour (or its background image) under r.
    virtual void drawBackground(FXDC* dc, const FXQRect& r);
    // Moves every child by (dx, dy) and repaints the whole container.
    virtual void moveChildren(int32_t dx, int32_t dy);

    // Appends the terminal and asks for a layout.
    void addChild(FXQTerminal* child);
    // Unlinks a child (its area repainted, not deleted) and asks for a layout; nothing for a
    // terminal that is not a child.
    void removeChild(FXQTerminal* child);

    using Children = std::deque<FXQTerminal*>;
    const Children& getChildren() const { return children; }
    size_t numChildren() const { return children.size(); }
    FXQTerminal* childAt(size_t index) const { return children[index]; }
    FXQContainerWindow* windowLink() const { return window; }
    // For sorting: the list may be put in a new order of the same terminals, nothing else.
    Children& childList() {
        childrenChanged();
        return children;
    }
    // A child was placed anew, or the list changed: the painting index is stale.
    void childrenChanged() { ++generation; }

protected:
    friend class FXQContainerWindow;
    friend class FXQTerminal;

    Children children;
    FXQContainerWindow* window = nullptr;

private:
    // The first child that reaches below y: every child before it ends at or above y, so a
    // repaint of a rectangle that starts at y has nothing to paint there. Kept for large
    // containers only, as the running maximum of the children's bottom edges.
    size_t firstReaching(int32_t y) const;

    uint64_t generation = 0;
    mutable uint64_t indexed = UINT64_MAX;
    mutable std::vector<int32_t> bottoms;
};
