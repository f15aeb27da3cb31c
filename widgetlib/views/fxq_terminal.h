// FXQTerminal: one light item of an item view. It is no toolkit window: a rectangle placed in
// its parent container, a flag word, and the operations every item answers (size wishes,
// layout, coordinate conversion, drawing, hit testing and directional navigation). Containers
// (fxq_container.h) list terminals; a container window (fxq_container_window.h) owns the root
// container and paints the tree.
#pragma once

#include <cstdint>

#include "toolkit/core/fx_object.h"
#include "toolkit/paint/fx_rectangle.h"

class FXDC;
class FXQContainer;
class FXQContainerWindow;
class FXRegion;

// A rectangle and a point of terminal coordinates. A long list's content is far taller than the
// toolkit's 16-bit rectangles reach, so places within the tree are 32-bit; only what is handed to
// the device (already clipped to the window) goes through the toolkit's 16-bit types.
struct FXQRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;

    bool empty() const { return w <= 0 || h <= 0; }
    // The overlap; all fields 0 when nothing is left.
    FXQRect intersection(const FXQRect& other) const;
    // The toolkit's rectangle of the same place; the caller has clipped it to the window.
    FXRectangle narrow() const;
};

struct FXQPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The terminal rectangle of a toolkit rectangle.
inline FXQRect Widen(const FXRectangle& r) {
    return FXQRect{r.x, r.y, r.w, r.h};
}

// Flag bits of a terminal; the other bits belong to the subclasses.
inline constexpr uint32_t TERMINAL_LAYOUT = 0x2;
inline constexpr uint32_t TERMINAL_CREATED = 0x20;
inline constexpr uint32_t TERMINAL_COLLAPSED = 0x80;

// Navigation directions of getDirectionalRect and probeDirection.
inline constexpr int32_t DIRECTION_LEFT = 0;
inline constexpr int32_t DIRECTION_RIGHT = 1;
inline constexpr int32_t DIRECTION_UP = 2;
inline constexpr int32_t DIRECTION_DOWN = 3;

// The state of one directional search: the reference item's edges in the direction frame, the
// nearest neighbours found on the reference's own row (lo, hi), the best distance so far and the
// best candidate's left edge.
struct FXQDirectionSearch {
    int32_t refL = 0;
    int32_t refR = 0;
    int32_t refT = 0;
    int32_t refB = 0;
    int32_t lo = INT32_MIN;
    int32_t hi = INT32_MAX;
    int32_t bestDistance = INT32_MAX;
    int32_t bestLeft = INT32_MAX;
};

class FXQTerminal : public FXObject {
    FXDECLARE(FXQTerminal)
public:
    // Detached.
    FXQTerminal();
    // Appended to the parent's children when the parent is not null.
    explicit FXQTerminal(FXQContainer* parent);
    // Appended to the window's root container.
    explicit FXQTerminal(FXQContainerWindow* window);
    // Unlinks itself from its parent (its area is repainted, the parent asks for a layout).
    ~FXQTerminal() override;
    FXQTerminal(const FXQTerminal&) = delete;
    FXQTerminal& operator=(const FXQTerminal&) = delete;

    // The item under the point of own coordinates; a leaf answers null.
    virtual FXQTerminal* findItemAt(int32_t x, int32_t y);
    virtual void create();
    virtual void destroy();
    virtual int32_t getDefaultWidth();
    virtual int32_t getDefaultHeight();
    // Places the terminal in its parent: repaints the old and new areas when the rectangle
    // changes, lays out on a size change or a pending layout.
    virtual void position(int32_t x, int32_t y, int32_t w, int32_t h);
    // Repaints the old area, moves by (dx, dy), repaints the new area; never lays out.
    virtual void move(int32_t dx, int32_t dy);
    // Asks for a layout pass up the tree to the window.
    virtual void markLayout();
    virtual void layout();
    virtual bool isLeaf() const;
    // Own coordinates to window coordinates (the rectangle, or the point in its first fields).
    virtual void rectToView(FXQRect& rect) const;
    // Window coordinates to own coordinates.
    virtual void pointFromView(FXQPoint& point) const;
    // rectToView, then into the frame in which the direction points to smaller y.
    virtual void getDirectionalRect(FXQRect& rect, int32_t direction) const;
    // One step of a directional search with this terminal as the candidate.
    virtual bool probeDirection(FXQDirectionSearch& search, int32_t direction, int32_t mode) const;
    // An arbitrary but stable total order of terminals: their addresses.
    virtual bool lessThan(const FXQTerminal* other) const;
    virtual bool greaterThan(const FXQTerminal* other) const;
    // Paints the part r (own coordinates); the placeholder fills red and outlines green.
    virtual void draw(FXDC* dc, const FXQRect& r, FXRegion& pending);
    // The window's background image under r, when the window has one.
    virtual void drawWindowBackground(FXDC* dc, const FXQRect& r);

    // Marks the whole terminal, or the rectangle r of own coordinates, for repaint.
    void update();
    void update(const FXQRect& r);
    void update(const FXRectangle& r) { update(Widen(r)); }
    // The point of parent coordinates lies inside.
    bool contains(int32_t px, int32_t py) const;
    // Moves an attached terminal to another container (null detaches it).
    void reparent(FXQContainer* newParent);
    // The window that owns the tree, or null.
    FXQContainerWindow* getWindow() const;

    FXQContainer* getParent() const { return parent; }
    int32_t getX() const { return x; }
    int32_t getY() const { return y; }
    int32_t getWidth() const { return w; }
    int32_t getHeight() const { return h; }
    uint32_t getFlags() const { return flags; }
    void setFlags(uint32_t bits) { flags |= bits; }
    void clearFlags(uint32_t bits) { flags &= ~bits; }

protected:
    friend class FXQContainer;
    friend class FXQContainerWindow;

    FXQContainer* parent = nullptr;
    // The rectangle changes only through position and move, which tell the parent (it keeps
    // an index of its children's places for painting).
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    uint32_t flags = TERMINAL_LAYOUT;
};
