// Questions a view asks about a laid-out page at a point (which block, character, link, tool
// tip, anchor), the page's interactive state (the active link, keyboard focus between links,
// the selection) and the selection's plain text.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "toolkit/app/fx_window.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

namespace {

using Layout = FXQTextLayout;

// Edges are half-open: a block at x 10 with width 5 holds 10 to 14 but not 15, so blocks that
// touch never both claim a point. The sums are taken in 64 bits so that a far edge past the
// int32_t range does not wrap.
bool holds(const Layout::Block& block, int32_t x, int32_t y) {
    return x >= block.x && y >= block.y && int64_t{x} < int64_t{block.x} + block.w &&
           int64_t{y} < int64_t{block.y} + block.h;
}

// Tests against this mask ask for either bit: a block pinned on one axis alone already counts as
// fixed.
constexpr uint32_t kFixed = Layout::kConstantX | Layout::kConstantY;

// An empty operand adds nothing, not even its corner, so a union can start from an empty
// rectangle. For {0,0,10,10} and {20,5,10,10} the result is {0,0,30,15}, the gap between them
// included.
Layout::PageRect unite(const Layout::PageRect& a, const Layout::PageRect& b) {
    if (a.empty()) {
        return b;
    }
    if (b.empty()) {
        return a;
    }
    const int64_t x1 = std::min(a.x, b.x);
    const int64_t y1 = std::min(a.y, b.y);
    const int64_t x2 = std::max<int64_t>(int64_t{a.x} + a.w, int64_t{b.x} + b.w);
    const int64_t y2 = std::max<int64_t>(int64_t{a.y} + a.h, int64_t{b.y} + b.h);
    return {static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x2 - x1),
            static_cast<int32_t>(y2 - y1)};
}

// How two spans [a1, a2) and [b1, b2) meet: 3 equal, 2 one holds the other, 1 partly, 0 not.
int overlapClass(int64_t a1, int64_t a2, int64_t b1, int64_t b2) {
    // The order of the tests matters, since equal spans would also pass the containment test and
    // contained ones the overlap test. Against [0,10), the span [2,8) gives 2, [5,15) gives 1 and
    // [10,20) gives 0, as touching ends do not overlap.
    if (a1 == b1 && a2 == b2) {
        return 3;
    }
    if ((a1 <= b1 && b2 <= a2) || (b1 <= a1 && a2 <= b2)) {
        return 2;
    }
    if (a1 < b2 && b1 < a2) {
        return 1;
    }
    return 0;
}

bool isBreak(char16_t c) {
    return c == u'\n' || c == kPageSoftBreak;
}

// Characters the plain text leaves out: markers, primitives and the breaks (which the walk
// writes itself).
bool leftOut(char16_t c) {
    return c < 0x20 || c == kPageSoftBreak || (c >= 0xF800 && c <= 0xF8FF);
}

}  // namespace

// --- Creation -----------------------------------------------------------------------------

void FXQTextLayout::destroy() {
    // The container is emptied before any item is torn down, so code reached from an item's
    // destroy() finds no half-deleted entries in primitives_. The clear() is needed because a
    // moved-from container has no guaranteed content.
    auto items = std::move(primitives_);
    primitives_.clear();
    for (auto& [position, item] : items) {
        item->destroy();
        // The back pointer is cleared before the delete, so the item's destructor cannot reach the
        // layout through it.
        item->layout = nullptr;
        delete item;
    }
    stateFlags_ &= ~1u;
}

// --- Blocks by id ---------------------------------------------------------------------------

const FXQTextLayout::Block* FXQTextLayout::blockById(int32_t id) const {
    // Walks the tree depth first with its own stack instead of recursion. If an id occurs twice,
    // the first block in document order wins. A placeholder is passed over as a result, but its
    // children are still searched.
    std::vector<const Block*> stack{&root_};
    while (!stack.empty()) {
        const Block* block = stack.back();
        stack.pop_back();
        if (block->id == id && !(block->flags & kPlaceholder)) {
            return block;
        }
        // Children are pushed last to first so that the first child is popped next, which keeps
        // the walk in document order.
        for (auto it = block->children.rbegin(); it != block->children.rend(); ++it) {
            stack.push_back(&*it);
        }
    }
    return nullptr;
}

FXQTextLayout::Block* FXQTextLayout::blockById(int32_t id) {
    // The cast only gives back the write access that this non-const call already had to its own
    // tree.
    return const_cast<Block*>(static_cast<const FXQTextLayout*>(this)->blockById(id));
}

// --- Hit tests ------------------------------------------------------------------------------

FXQTextLayout::Block* FXQTextLayout::findBlockAt(Block* start, int32_t x, int32_t y, bool shallow) {
    // Goes down from start one level per round and returns the deepest block reached. start itself
    // is not tested against the point, so a point outside all children yields start, and null
    // comes back only for a null start.
    for (Block* block = start; block != nullptr;) {
        Block* next = nullptr;
        // Fixed children stay in place in the window: the point is moved back by the scroll.
        for (Block& child : block->children) {
            if ((child.flags & kFixed) && !(child.flags & kHidden)) {
                // With a child pinned on y at 20 and a scroll of 300, page point 325 becomes 25
                // and can hit it. The recursion hands on the moved point, so the child's
                // descendants are tested in the same coordinates. Fixed children come first and so
                // win over ordinary ones under them.
                const int32_t px = (child.flags & kConstantX) ? x - scrollX_ : x;
                const int32_t py = (child.flags & kConstantY) ? y - scrollY_ : y;
                if (holds(child, px, py)) {
                    return findBlockAt(&child, px, py, shallow);
                }
            }
        }
        for (Block& child : block->children) {
            if (child.flags & (kHidden | kFixed)) {
                continue;
            }
            bool hit = holds(child, x, y);
            // Content may stick out of its parent's box. Unless shallow is set, a child is
            // therefore also entered when one of its direct children holds the point; deeper
            // levels are not looked at.
            if (!hit && !shallow) {
                for (const Block& grandchild : child.children) {
                    if (holds(grandchild, x, y)) {
                        hit = true;
                        break;
                    }
                }
            }
            if (hit) {
                next = &child;
                break;
            }
        }
        if (next == nullptr) {
            return block;
        }
        block = next;
    }
    return nullptr;
}

// Narrows the point step by step: block, line, run, then character. It returns 0 when the block
// has no lines or the line has no runs, so callers cannot tell that case from a hit on position 0.
int32_t FXQTextLayout::textIndexAt(int32_t x, int32_t y) {
    const Block* block = findBlockAt(&root_, x, y, false);
    if (block == nullptr) {
        return 0;
    }
    const int32_t first = std::max(block->firstLine, 0);
    const int32_t end = std::min<int32_t>(block->endLine, static_cast<int32_t>(lines_.size()));
    if (first >= end) {
        return 0;
    }
    // The line whose span holds y; above the first or below the last, the nearest.
    int32_t index = end - 1;
    // Only the bottoms are compared, so a y above the first line stops at that line, and a y below
    // the last leaves the preset index.
    for (int32_t i = first; i < end; ++i) {
        if (y < lines_[i].bottom) {
            index = i;
            break;
        }
    }
    const Line& line = lines_[index];
    // lastRun is inclusive, unlike endLine, hence the clamp to size minus one. With no runs at all
    // it becomes -1 and the next test returns.
    const int32_t lastRun = std::min<int32_t>(line.lastRun, static_cast<int32_t>(runs_.size()) - 1);
    if (line.firstRun < 0 || line.firstRun > lastRun) {
        return 0;
    }
    // An x left of the first run picks the first, an x in a gap picks the run after it, and an x
    // past the end keeps the last.
    int32_t r = lastRun;
    for (int32_t i = line.firstRun; i <= lastRun; ++i) {
        if (x < int64_t{runs_[i].x} + runs_[i].advance) {
            r = i;
            break;
        }
    }
    const Run& run = runs_[r];
    // An object run is hit as a whole, wherever in its width x falls.
    if (run.flags & Run::kObject) {
        return run.start;
    }
    // The first character whose text from its piece's start through it reaches past x.
    int32_t position = run.start;
    int32_t left = run.x;
    while (position < run.end) {
        // Cuts the run wherever snapshots_ has an entry inside it, so that no single measurement
        // spans one. A run [10,20) with an entry at 14 is measured as [10,14) and then [14,20),
        // with left carrying the width of the finished pieces.
        auto next = snapshots_.upper_bound(position);
        const int32_t pieceEnd =
            next != snapshots_.end() ? std::min(next->first, run.end) : run.end;
        for (int32_t i = position; i < pieceEnd; ++i) {
            // The width runs from the piece's start, so left plus it is the right edge of
            // character i. The character under x is returned, without rounding to the nearer side:
            // with characters 8 wide from 100, x 107 gives the first and 108 the second.
            if (left + textWidth(position, i + 1) > x) {
                return i;
            }
        }
        left += textWidth(position, pieceEnd);
        position = pieceEnd;
    }
    // Past the run: the position after its text, before a break that ends it.
    int32_t after = run.end;
    // A run [5,8) whose last character is a break gives 7, so the caret stays on the line that was
    // clicked and does not move behind the break.
    while (after > run.start && isBreak(text_.at(after - 1))) {
        --after;
    }
    return after;
}

// Finds a format from lines and runs alone, without the block tree. The comparisons are strict on
// both sides, so a point exactly on a run's left edge or a line's top misses that run or line.
const FXQTextLayout::FormatState* FXQTextLayout::styleAt(int32_t x, int32_t y) {
    if (y <= 0) {
        return nullptr;
    }
    for (const Line& line : lines_) {
        if (!(line.bottom - line.height < y && y < line.bottom)) {
            continue;
        }
        const int32_t lastRun =
            std::min<int32_t>(line.lastRun, static_cast<int32_t>(runs_.size()) - 1);
        for (int32_t i = std::max(line.firstRun, 0); i <= lastRun; ++i) {
            const Run& run = runs_[i];
            if (run.x < x && x < int64_t{run.x} + run.advance) {
                // The state at the run's start stands for the whole run.
                return &stateAt(run.start);
            }
        }
    }
    return nullptr;
}

// Tries the format of the block under the point first, then that of the run there. kind must be
// set in either case, and target also asks for a non-empty verb. required is checked on the block
// alone, not on the run's style.
const FXQTextLayout::FormatState* FXQTextLayout::findAt(int32_t x, int32_t y, uint32_t required,
                                                        uint32_t kind, bool target) {
    Block* block = findBlockAt(&root_, x, y, false);
    // A disabled block ends the search at once; the run style under it is not consulted.
    if (block != nullptr && (block->flags & kDisabled)) {
        return nullptr;
    }
    const FormatState* format = block != nullptr ? effectiveFormat(block) : nullptr;
    if (block == nullptr || block == &root_ || format == nullptr || !(format->flags & kind) ||
        (format->flags & required) != required || (target && format->verb.empty())) {
        const FormatState* style = styleAt(x, y);
        return style != nullptr && (style->flags & kind) && !(target && style->verb.empty())
                   ? style
                   : nullptr;
    }
    // Climbs while the parent carries the same kind, verb and tooltip, so that every nested block
    // of one link yields the format of its outermost block. The climb stops below root_.
    while (block->parent != nullptr && block->parent != &root_) {
        const FormatState* up = effectiveFormat(block->parent);
        if (up == nullptr || !(up->flags & kind) || !(up->verb == format->verb) ||
            up->tooltip != format->tooltip) {
            break;
        }
        block = block->parent;
    }
    return effectiveFormat(block);
}

const FXQTextLayout::FormatState* FXQTextLayout::findLinkAt(int32_t x, int32_t y) {
    return findAt(x, y, 0, kActive, true);
}

FXQTextLayout::Tooltip* FXQTextLayout::findTipAt(int32_t x, int32_t y) {
    const FormatState* state = findAt(x, y, kHasTooltip, kHasTooltip, false);
    return state != nullptr ? state->tooltip : nullptr;
}

FXQTextLayout::Block* FXQTextLayout::findAnchorBlockAt(int32_t x, int32_t y) {
    Block* block = findBlockAt(&root_, x, y, false);
    const FormatState* format = block != nullptr ? effectiveFormat(block) : nullptr;
    // Returns the outermost block of an unbroken chain of ancestors that are in the region. When
    // only the run style says so, the hit block itself is returned, which may then be root_.
    if (block != nullptr && block != &root_ && format != nullptr && (format->flags & kInRegion)) {
        while (block->parent != nullptr && block->parent != &root_) {
            const FormatState* up = effectiveFormat(block->parent);
            if (up == nullptr || !(up->flags & kInRegion)) {
                break;
            }
            block = block->parent;
        }
        return block;
    }
    const FormatState* style = styleAt(x, y);
    return style != nullptr && (style->flags & kInRegion) ? block : nullptr;
}

// Gives the edge of the run that covers the index, not the place of the character inside it. Bit 1
// of mode picks the right end of the ink instead of the left edge, bit 2 the line's bottom instead
// of its top. With runs starting at 0, 12 and 30, index 20 uses the run at 12. x and y are left
// untouched on false.
bool FXQTextLayout::getPositionOfIndex(int32_t index, int32_t& x, int32_t& y, uint32_t mode) {
    // The last run starting at or before the position; a position before the first run, or a
    // page without runs, has no place.
    auto it = std::upper_bound(runs_.begin(), runs_.end(), index,
                               [](int32_t value, const Run& run) { return value < run.start; });
    // The binary search relies on runs_ being sorted by start.
    if (it == runs_.begin()) {
        return false;
    }
    const int32_t r = static_cast<int32_t>(std::prev(it) - runs_.begin());
    for (const Line& line : lines_) {
        if (line.firstRun <= r && r <= line.lastRun) {
            const Run& run = runs_[r];
            x = (mode & 1) ? run.x + run.inkWidth : run.x;
            y = (mode & 2) ? line.bottom : line.bottom - line.height;
            return true;
        }
    }
    return false;
}

// The first of several anchors with the same name wins. The result points into anchors_, so it
// must not be kept across a change to that container.
const FXQTextLayout::AnchorRegion* FXQTextLayout::findAnchor(const FXString& name) const {
    for (const AnchorRegion& anchor : anchors_) {
        if (anchor.name == name) {
            return &anchor;
        }
    }
    return nullptr;
}

// --- Hover and the active link --------------------------------------------------------------

bool FXQTextLayout::hover(int32_t x, int32_t y) {
    // An x of -1 stands for no position: it drops the active link without a hit test.
    if (x == -1) {
        setActive(nullptr);
        return false;
    }
    Block* block = findBlockAt(&root_, x, y, false);
    if (block != nullptr && (block->flags & kDisabled)) {
        setActive(nullptr);
        return false;
    }
    if (block != nullptr && block != &root_) {
        const FormatState* format = effectiveFormat(block);
        if (format != nullptr && (format->flags & kActive) && !format->verb.empty()) {
            // Climbs to the outermost block with the same verb, so that moving between nested
            // parts of one link passes the same block to setActive, which then does nothing.
            while (block->parent != nullptr && block->parent != &root_) {
                const FormatState* up = effectiveFormat(block->parent);
                if (up == nullptr || !(up->flags & kActive) || !(up->verb == format->verb)) {
                    break;
                }
                block = block->parent;
            }
            setActive(block);
            return true;
        }
    }
    // A link known only from its run style has no block to activate. The result can thus be true
    // while active_ is null.
    setActive(nullptr);
    const FormatState* style = styleAt(x, y);
    return style != nullptr && (style->flags & kActive) != 0;
}

void FXQTextLayout::repaintBlock(const Block* block) {
    if (block == nullptr) {
        return;
    }
    PageRect rect{block->x, block->y, block->w, block->h};
    // Fixed blocks keep window coordinates, so the scroll is added to get the page area, the
    // reverse of the step in findBlockAt: y 20 with a scroll of 300 repaints at 320.
    if (block->flags & kFixed) {
        rect.x += (block->flags & kConstantX) ? scrollX_ : 0;
        rect.y += (block->flags & kConstantY) ? scrollY_ : 0;
        update(rect);
        return;
    }
    update(rect);
    // A block inside a fixed one is drawn shifted along with it, and its own rectangle does not
    // show that. Repainting the nearest fixed ancestor covers the place where it really appears.
    for (const Block* up = block->parent; up != nullptr; up = up->parent) {
        if (up->flags & kFixed) {
            repaintBlock(up);
            break;
        }
    }
}

void FXQTextLayout::setActive(Block* block) {
    // Repeated hover calls over the same link end here, without marking or repainting.
    if (block == active_) {
        return;
    }
    if (active_ != nullptr) {
        // Switching marks off does not follow link records as switching them on does. Starting
        // from the parent reaches the sibling pieces as well.
        Block* holder = active_->parent != nullptr ? active_->parent : active_;
        mark(holder, false);
        repaintBlock(active_);
    }
    if (block == nullptr) {
        active_ = nullptr;
    } else if (!(block->flags & kPlaceholder)) {
        active_ = block;
    }
    // active_ must be set before this call to mark, which reads it to find the link's other
    // pieces. A placeholder does not replace active_, so in that case the previous block is marked
    // again.
    if (active_ != nullptr) {
        hover_ = block;
        mark(active_, true);
        repaintBlock(active_);
    }
}

// Record 0 is skipped, so a result is at least 1 and -1 means no link. The id range is half-open:
// firstBlock 7 and endBlock 10 cover 7, 8 and 9.
int32_t FXQTextLayout::linkRecordOf(int32_t id) const {
    for (size_t i = 1; i < links_.size(); ++i) {
        const LinkRegion& link = links_[i];
        if (link.firstBlock >= 0 && link.firstBlock <= id && id < link.endBlock) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Sets or removes the highlight on a whole subtree, stopping at placeholders. Removing repaints
// each block that changes, while setting leaves the repaint to the caller.
void FXQTextLayout::mark(Block* block, bool on) {
    if (block == nullptr || (block->flags & kPlaceholder)) {
        return;
    }
    if (on) {
        if (block->flags & kMarked) {
            return;
        }
        // The flag has to be set before the loop over the pieces. Each piece comes back through
        // here and calls mark on the others, and the test above is what ends that recursion.
        block->flags |= kMarked;
        // Every piece of the active link lights up with it.
        const int32_t record = active_ != nullptr ? linkRecordOf(active_->id) : -1;
        if (record > 0) {
            for (int32_t id = links_[record].firstBlock; id < links_[record].endBlock; ++id) {
                if (Block* piece = blockById(id); piece != nullptr && piece != block) {
                    mark(piece, true);
                }
            }
        }
    } else if (block->flags & kMarked) {
        block->flags &= ~kMarked;
        repaintBlock(block);
    }
    // When switching off, the walk goes on below blocks that were not marked themselves, since a
    // descendant may still be.
    for (Block& child : block->children) {
        mark(&child, on);
    }
}

// Takes the highlight off the whole tree; active_ keeps its value.
void FXQTextLayout::clearActive() {
    mark(&root_, false);
    repaintBlock(&root_);
}

// --- Keyboard focus -------------------------------------------------------------------------

namespace {

// A value of -1 at either end means that the record has no blocks to focus.
bool usable(const Layout::LinkRegion& link) {
    return link.firstBlock != -1 && link.endBlock != -1;
}

}  // namespace

// record must be a valid index into links_, as it is not checked here. If its first block cannot
// be found, nothing new is activated.
void FXQTextLayout::activateRecord(int32_t record) {
    if (active_ != nullptr) {
        Block* holder = active_->parent != nullptr ? active_->parent : active_;
        mark(holder, false);
        repaintBlock(holder);
    }
    Block* block = blockById(links_[record].firstBlock);
    if (block == nullptr) {
        return;
    }
    setActive(block);
    Block* holder = block->parent != nullptr ? block->parent : block;
    // setActive repaints just the active block, so the link's other pieces under the same parent
    // are repainted here. Marking one that is already marked does nothing.
    for (Block& child : holder->children) {
        if (!(child.flags & kPlaceholder) && child.id >= links_[record].firstBlock &&
            child.id < links_[record].endBlock) {
            mark(&child, true);
            repaintBlock(&child);
        }
    }
}

// Steps through the link records in order and returns the newly active block, or null when there
// is none to go to. Since record 0 is not a link, fewer than two records means no links, and the
// current state is kept.
FXQTextLayout::Block* FXQTextLayout::focusNext(bool backward) {
    const int32_t count = static_cast<int32_t>(links_.size());
    if (count < 2) {
        return active_;
    }
    int32_t reference = 0;
    if (active_ != nullptr) {
        reference = active_->id;
    } else {
        const LinkRegion& link = backward ? links_.back() : links_[1];
        reference = blockById(link.firstBlock) != nullptr ? link.firstBlock : 0;
    }
    int32_t current = -1;
    // Takes the last record that starts at or before the reference. With first blocks 4, 9 and 15
    // in records 1 to 3 and active id 10, current is 2, so forward tries 3 and backward tries 1.
    for (int32_t i = 1; i < count; ++i) {
        if (links_[i].firstBlock <= reference) {
            current = i;
        }
    }
    if (current < 0) {
        return nullptr;
    }
    int32_t chosen = -1;
    if (!backward) {
        // With nothing active the search starts at record 1 itself, whatever current is.
        for (int32_t i = (active_ != nullptr ? current : 0) + 1; i < count; ++i) {
            if (usable(links_[i])) {
                chosen = i;
                break;
            }
        }
    } else if (active_ == nullptr) {
        for (int32_t i = count - 1; i >= 1; --i) {
            if (usable(links_[i])) {
                chosen = i;
                break;
            }
        }
    } else {
        for (int32_t i = current - 1; i >= 1; --i) {
            if (usable(links_[i])) {
                chosen = i;
                break;
            }
        }
    }
    // The search does not wrap round at either end of the list.
    if (chosen < 0) {
        // The focus leaves the page.
        setActive(nullptr);
        return nullptr;
    }
    activateRecord(chosen);
    return active_;
}

// Returns the nearest link record in the given direction, or -1. mode is the lowest overlap class
// accepted at first: starting from 2, links level with the start are preferred, then partly level
// ones, then any in that direction. A negative from means the active link.
int32_t FXQTextLayout::findFocusable(int32_t from, uint32_t direction, int32_t mode) {
    int32_t record = from;
    if (record < 0) {
        // With nothing active there is no link to start from.
        record = active_ != nullptr ? linkRecordOf(active_->id) : -1;
    }
    PageRect r;
    if (record < 1 || !getLinkRect(record, r)) {
        return -1;
    }
    // Doubled coordinates keep the centres whole.
    const int64_t rl = 2 * int64_t{r.x}, rt = 2 * int64_t{r.y};
    const int64_t rr = 2 * (int64_t{r.x} + r.w), rb = 2 * (int64_t{r.y} + r.h);
    // A link at x 3 with width 5 has edges 6 and 16 and centre 11, which stands for 5.5 without a
    // fraction.
    const int64_t rcx = (rl + rr) / 2, rcy = (rt + rb) / 2;
    int64_t px = 0, py = 0;
    // Distances start from the middle of the edge that faces the direction of travel. An unknown
    // direction finds nothing.
    switch (direction) {
        case kFocusUp:
            px = rcx, py = rt;
            break;
        case kFocusLeft:
            px = rl, py = rcy;
            break;
        case kFocusRight:
            px = rr, py = rcy;
            break;
        case kFocusDown:
            px = rcx, py = rb;
            break;
        default:
            return -1;
    }
    for (; mode >= 0; --mode) {
        int32_t best = -1;
        int64_t bestT = 0, bestU = 0;
        int bestA = 0;
        for (int32_t i = 1; i < static_cast<int32_t>(links_.size()); ++i) {
            PageRect c;
            // Besides the starting link, this also skips any other link with exactly the same
            // rectangle.
            if (!getLinkRect(i, c) || c == r) {
                continue;
            }
            const int64_t cl = 2 * int64_t{c.x}, ct = 2 * int64_t{c.y};
            const int64_t cr = 2 * (int64_t{c.x} + c.w), cb = 2 * (int64_t{c.y} + c.h);
            const int64_t ccx = (cl + cr) / 2, ccy = (ct + cb) / 2;
            if (ccx == rcx && ccy == rcy) {
                continue;
            }
            bool inDirection = false;
            int64_t qx = 0, qy = 0;
            int a = 0;
            // A candidate must lie further along by its centre and by its far edge, so one that
            // merely sticks out that way does not count. (qx, qy) is the middle of its edge facing
            // the start, and a compares the two spans across the direction.
            switch (direction) {
                case kFocusUp:
                    inDirection = ccy < rcy && ct < rt;
                    qx = ccx, qy = cb;
                    a = overlapClass(rl, rr, cl, cr);
                    break;
                case kFocusLeft:
                    inDirection = ccx < rcx && cl < rl;
                    qx = cr, qy = ccy;
                    a = overlapClass(rt, rb, ct, cb);
                    break;
                case kFocusRight:
                    inDirection = ccx > rcx && cr > rr;
                    qx = cl, qy = ccy;
                    a = overlapClass(rt, rb, ct, cb);
                    break;
                default:
                    inDirection = ccy > rcy && cb > rb;
                    qx = ccx, qy = ct;
                    a = overlapClass(rl, rr, cl, cr);
                    break;
            }
            if (!inDirection || a < mode) {
                continue;
            }
            const bool vertical = direction == kFocusUp || direction == kFocusDown;
            // t is the distance along the direction and decides first. u is the squared straight
            // distance between the two edge middles. Both are in doubled units, which does not
            // change the comparisons.
            const int64_t t = vertical ? std::abs(qy - py) : std::abs(qx - px);
            const int64_t u = (qx - px) * (qx - px) + (qy - py) * (qy - py);
            bool take = best < 0 || t < bestT;
            if (!take && t == bestT) {
                // On equal distance a link with exactly the same cross span replaces one without
                // it, and in the loosest pass the smaller straight distance also wins. Otherwise
                // the earlier record stays.
                take = (a == 3 && bestA != 3) || (mode == 0 && u < bestU);
            }
            if (take) {
                best = i, bestT = t, bestU = u, bestA = a;
            }
        }
        // A hit in a stricter pass ends the search, even if a less aligned link lies closer.
        if (best >= 0) {
            return best;
        }
    }
    return -1;
}

void FXQTextLayout::setFocusDirection(uint32_t direction, int32_t count) {
    int32_t record = active_ != nullptr ? linkRecordOf(active_->id) : -1;
    int32_t found = -1;
    // Takes up to count steps and keeps the last link reached if the way ends early. Only that
    // link is activated, so the ones passed over are not highlighted. Without an active link
    // nothing happens.
    for (int32_t i = 0; i < count && record > 0; ++i) {
        const int32_t next = findFocusable(record, direction, 2);
        if (next < 0) {
            break;
        }
        found = record = next;
    }
    if (found > 0) {
        activateRecord(found);
    }
}

// Unites the boxes of all blocks of the link, which may lie in different branches of the tree.
// rect is written only on success, and a record of -1 is refused, so the result of linkRecordOf
// can be passed in directly.
bool FXQTextLayout::getLinkRect(int32_t record, PageRect& rect) const {
    if (record < 0 || record >= static_cast<int32_t>(links_.size()) ||
        links_[record].firstBlock < 0) {
        return false;
    }
    const LinkRegion& link = links_[record];
    PageRect out;
    bool any = false;
    std::vector<const Block*> stack{&root_};
    while (!stack.empty()) {
        const Block* block = stack.back();
        stack.pop_back();
        if (block->id >= link.firstBlock && block->id < link.endBlock &&
            !(block->flags & kPlaceholder)) {
            out = unite(out, PageRect{block->x, block->y, block->w, block->h});
            any = true;
        }
        for (const Block& child : block->children) {
            stack.push_back(&child);
        }
    }
    if (!any) {
        return false;
    }
    rect = out;
    return true;
}

bool FXQTextLayout::getFocusRect(PageRect& rect) const {
    if (active_ == nullptr) {
        return false;
    }
    // The block's own box is the fallback when it belongs to no link record.
    PageRect out{active_->x, active_->y, active_->w, active_->h};
    PageRect link;
    if (getLinkRect(linkRecordOf(active_->id), link)) {
        out = unite(out, link);
    }
    rect = out;
    return true;
}

// --- Selection ------------------------------------------------------------------------------

void FXQTextLayout::repaintSelection() {
    if (owner_ != nullptr) {
        owner_->update();
    }
}

// The anchor keeps the from end even if the range is given backwards: setSelection(9, 4) selects 4
// to 9, and a later extendSelectionTo pivots on 9.
void FXQTextLayout::setSelection(int32_t from, int32_t to) {
    selAnchor_ = from;
    selStart_ = std::min(from, to);
    selEnd_ = std::max(from, to);
    repaintSelection();
}

void FXQTextLayout::selectAll() {
    selStart_ = selAnchor_ = root_.start;
    selEnd_ = root_.end;
    repaintSelection();
}

void FXQTextLayout::deselect() {
    selStart_ = selEnd_ = selAnchor_ = 0;
    repaintSelection();
}

// Leaves an empty selection at the point and sets the anchor from which extendSelectionTo
// continues.
void FXQTextLayout::clickAt(int32_t x, int32_t y) {
    selStart_ = selEnd_ = selAnchor_ = textIndexAt(x, y);
    repaintSelection();
}

void FXQTextLayout::extendSelectionTo(int32_t x, int32_t y) {
    const int32_t p = textIndexAt(x, y);
    // The anchor stays put, so the selection can flip over it: with anchor 10, a point at 4
    // selects 4 to 10 and a point at 15 then selects 10 to 15.
    selStart_ = std::min(selAnchor_, p);
    selEnd_ = std::max(selAnchor_, p);
    repaintSelection();
}

void FXQTextLayout::selectWordAt(int32_t x, int32_t y) {
    const Block* block = findBlockAt(&root_, x, y, false);
    if (block == nullptr) {
        return;
    }
    const int32_t first = std::max(block->firstLine, 0);
    const int32_t end = std::min<int32_t>(block->endLine, static_cast<int32_t>(lines_.size()));
    const Line* line = nullptr;
    for (int32_t i = first; i < end; ++i) {
        // Unlike textIndexAt, this does not fall back to the nearest line: a y between or outside
        // the lines leaves the selection as it was.
        if (lines_[i].bottom - lines_[i].height <= y && y < lines_[i].bottom) {
            line = &lines_[i];
            break;
        }
    }
    const int32_t lastRun =
        line != nullptr ? std::min<int32_t>(line->lastRun, static_cast<int32_t>(runs_.size()) - 1)
                        : -1;
    if (line == nullptr || line->firstRun < 0 || line->firstRun > lastRun) {
        return;
    }
    int32_t r = lastRun;
    for (int32_t i = line->firstRun; i <= lastRun; ++i) {
        if (x < int64_t{runs_[i].x} + runs_[i].advance) {
            r = i;
            break;
        }
    }
    // The selection is one whole run, so its extent depends on how the text was split into runs.
    selStart_ = selAnchor_ = runs_[r].start;
    selEnd_ = runs_[r].end;
    repaintSelection();
}

void FXQTextLayout::selectElementAt(int32_t x, int32_t y) {
    const Block* block = findBlockAt(&root_, x, y, false);
    if (block == nullptr) {
        return;
    }
    // Where no other block is hit, findBlockAt gives root_ and the whole page is selected.
    selStart_ = selAnchor_ = block->start;
    selEnd_ = block->end;
    repaintSelection();
}

// --- Plain text -----------------------------------------------------------------------------

void FXQTextLayout::appendRunText(const Block& owner, int32_t r, int32_t from, int32_t to,
                                  FXString& out) const {
    const Run& run = runs_[r];
    if ((owner.flags & kRow) || (run.flags & Run::kObject)) {
        return;
    }
    const int32_t a = std::max(run.start, from);
    const int32_t b = std::min(run.end, to);
    // An empty run that starts inside the range is let through, because it may still owe a tab or
    // a line break.
    if (a >= b && !(run.start >= from && run.start < to)) {
        return;
    }
    // A run that stands at a tab stop follows the tab; a run that ends at a forced break is
    // followed by it (neither character belongs to a run).
    if ((run.flags & Run::kAtTab) && run.start > from && run.start <= to) {
        // The tab sits one position before the run, hence the strict test against from. For a run
        // at 8, a range from 7 includes the tab and a range from 8 does not.
        out.append(u'\t');
    }
    for (int32_t i = a; i < b; ++i) {
        const char16_t c = text_.at(i);
        if (!leftOut(c)) {
            out.append(c);
        }
    }
    // The break stands at run.end itself: for a run [3,8), the range 3 to 8 leaves it out and 3 to
    // 9 includes it.
    if ((run.flags & Run::kLineEnd) && run.end >= from && run.end < to) {
        out.append(u'\n');
    }
}

// Writes a block's own runs and its children's text in document order, with r as the cursor over
// the runs. A hidden block or a placeholder drops its whole subtree.
void FXQTextLayout::collectText(const Block& block, int32_t from, int32_t to, FXString& out) const {
    if (block.flags & (kPlaceholder | kHidden)) {
        return;
    }
    openBlock(out, block);
    const int32_t runCount = static_cast<int32_t>(runs_.size());
    int32_t r = std::max(block.firstRun, 0);
    const int32_t endRun = block.firstRun < 0 ? 0 : std::min(block.endRun, runCount);
    const auto ownRuns = [&](int32_t limitRun, int32_t limitPosition) {
        // The cursor only moves forward, so no run is written twice by this block. It stops at
        // whichever limit comes first, the run index or the text position.
        for (; r < endRun && r < limitRun && runs_[r].start < limitPosition; ++r) {
            appendRunText(block, r, from, to, out);
        }
    };
    for (const Block& child : block.children) {
        if (child.flags & kPlaceholder) {
            continue;
        }
        // A child without runs gives no index to stop at, so its start position alone decides
        // which of the parent's runs come before it.
        ownRuns(child.firstRun >= 0 ? child.firstRun : runCount, child.start);
        collectText(child, from, to, out);
        // The child's runs are skipped because the call above has dealt with them. This holds for
        // a hidden child too, whose text would otherwise come out as the parent's.
        if (child.firstRun >= 0) {
            r = std::max(r, child.endRun);
        }
    }
    ownRuns(runCount, kUnbounded);
    closeBlock(out, block);
}

FXString FXQTextLayout::getTextRange(int32_t from, int32_t to) {
    FXString out;
    collectText(root_, from, to, out);
    int32_t a = 0;
    int32_t b = out.length();
    // Cuts newlines and spaces at both ends, but not tabs. Two newlines, a space, "ab", a space
    // and a newline give a = 3 and b = 5, so "ab" remains; text of nothing but blanks becomes
    // empty.
    while (a < b && (out.at(a) == u'\n' || out.at(a) == u' ')) {
        ++a;
    }
    while (b > a && (out.at(b - 1) == u'\n' || out.at(b - 1) == u' ')) {
        --b;
    }
    return FXString(out.text() + a, b - a);
}

FXString FXQTextLayout::getText() {
    return getTextRange(root_.start, root_.end);
}

FXString FXQTextLayout::getSelectedText() {
    return getTextRange(selStart_, selEnd_);
}
