/*
 * Two checks that gather the faults they meet into one string, so a single run reports them
 * together and an empty string means success. The page check first walks the block tree and
 * remembers the address of each block it meets; ids and primitives are then compared with that
 * set, so the walk has to come first. The geometry check lays the page out repeatedly and compares
 * text dumps of the results, which leaves the page laid out at the unbounded width.
 */
#include "widgetlib/FXQTextLayout/testing/page_invariants.h"

#include <set>
#include <sstream>

#include "widgetlib/FXQTextLayout/testing/fixed_font_page.h"

namespace {

struct Checker {
    const FXQTextLayout& layout;
    int32_t length;
    std::set<const FXQTextLayout::Block*> blocks;
    std::ostringstream fault;

    // Depth counts from 0 at the root, and a block exactly kMaxDepth deep still passes. The walk
    // carries on after a fault.
    void block(const FXQTextLayout::Block& b, int depth) {
        blocks.insert(&b);
        if (depth > FXQTextLayout::kMaxDepth) {
            fault << "block " << b.id << " nested " << depth << " deep; ";
        }
        if (b.start < 0 || b.end < b.start || b.end > length) {
            fault << "block " << b.id << " at [" << b.start << "," << b.end << "); ";
        }
        // Siblings may leave gaps but not overlap: after a first child [0,4) the next may start at
        // 4 or 6, while a start of 3 is reported. Beginning at b.start holds the first child to
        // its parent's start as well.
        int32_t previous = b.start;
        for (const auto& child : b.children) {
            // Placeholders join the set so that ids and primitives may name them, but their range
            // is not compared and does not move `previous`.
            if (child.flags & FXQTextLayout::kPlaceholder) {
                blocks.insert(&child);
                if (blocks.count(child.parent) == 0 && child.parent == nullptr) {
                    fault << "placeholder " << child.id << " without its cell; ";
                }
                continue;
            }
            if (child.parent != &b) {
                fault << "block " << child.id << " has another parent; ";
            }
            if (child.start < previous || child.end > b.end) {
                fault << "block " << child.id << " [" << child.start << "," << child.end
                      << ") outside or before its place in " << b.id << "; ";
            }
            previous = child.end;
            block(child, depth + 1);
        }
    }
};

}  // namespace

std::string checkPage(const FXQTextLayout& layout) {
    Checker check{layout, layout.flatText().length(), {}, {}};
    check.block(layout.root(), 0);
    if (layout.root().start != 0 || layout.root().end != check.length) {
        check.fault << "root does not cover the text; ";
    }
    for (const auto& [id, block] : layout.ids()) {
        // Only the address is looked up; the block is not read, so a stale pointer can be reported
        // without following it.
        if (check.blocks.count(block) == 0) {
            check.fault << "id names a removed block; ";
        }
    }
    for (const auto& [position, state] : layout.snapshots()) {
        if (position < 0 || position > check.length) {
            check.fault << "snapshot at " << position << "; ";
        }
    }
    int32_t previous = 0;
    for (const auto& run : layout.runs()) {
        // Runs may touch: 0-4 then 4-9 passes, 0-4 then 3-9 is reported.
        if (run.start < previous || run.end < run.start || run.end > check.length) {
            check.fault << "run " << run.start << "-" << run.end << " after " << previous << "; ";
        }
        previous = run.end;
    }
    const FXString& text = layout.flatText();
    for (int32_t i = 0; i < check.length; ++i) {
        const bool marker = text.at(i) == kPagePrimitive;
        if (marker != (layout.primitives().count(i) != 0)) {
            check.fault << (marker ? "marker without primitive at "
                                   : "primitive without marker at ")
                        << i << "; ";
        }
    }
    // The loop above visits only positions inside the text, so keys outside it are caught here. A
    // primitive stands on a character and, unlike a snapshot, cannot sit at the text's end.
    for (const auto& [position, item] : layout.primitives()) {
        if (position < 0 || position >= check.length) {
            check.fault << "primitive at " << position << "; ";
        }
        if (item->block != nullptr && check.blocks.count(item->block) == 0) {
            check.fault << "primitive in a removed block; ";
        }
    }
    for (const auto& link : layout.links()) {
        if (link.start < 0 || link.start > check.length || link.end > check.length) {
            check.fault << "link " << link.start << "-" << link.end << "; ";
        }
    }
    for (const auto& anchor : layout.anchors()) {
        if (anchor.start < 0 || anchor.start > check.length || anchor.end > check.length) {
            check.fault << "anchor " << anchor.start << "-" << anchor.end << "; ";
        }
    }
    return check.fault.str();
}

namespace {

// Compares the visible rows directly under a visible table. A row at y 10 with height 20 lets the
// next start at 30 or lower down the page; gaps pass. The descent continues through every block,
// so nested tables are reached too.
void checkRows(const FXQTextLayout::Block& block, std::ostringstream& fault) {
    using Layout = FXQTextLayout;
    if ((block.flags & Layout::kTable) && !(block.flags & Layout::kHidden)) {
        const Layout::Block* previous = nullptr;
        for (const auto& row : block.children) {
            if (!(row.flags & Layout::kRow) || (row.flags & Layout::kHidden)) {
                continue;
            }
            if (row.x != block.x || row.w != block.w) {
                fault << "row " << row.id << " off its table " << block.id << "; ";
            }
            if (previous != nullptr && row.y < previous->y + previous->h) {
                fault << "row " << row.id << " overlaps row " << previous->id << "; ";
            }
            previous = &row;
        }
    }
    for (const auto& child : block.children) {
        checkRows(child, fault);
    }
}

std::string geometry(const FXQTextLayout& layout) {
    const auto& root = layout.root();
    return dumpRects(layout) + "\n" + dumpLines(layout) + "\n" + std::to_string(root.x) + "," +
           std::to_string(root.y) + "," + std::to_string(root.w) + "," + std::to_string(root.h) +
           " " + std::to_string(layout.getContentWidth()) + "x" +
           std::to_string(layout.getContentHeight());
}

}  // namespace

std::string checkGeometry(FXQTextLayout& layout) {
    std::ostringstream fault;
    for (const int32_t width : {0, 137, FXQTextLayout::kUnbounded}) {
        layout.layout(width, 0);
        const std::string laid = geometry(layout);
        if (layout.getNarrowestWidth() > layout.getContentWidth()) {
            fault << "narrowest " << layout.getNarrowestWidth() << " past the content width "
                  << layout.getContentWidth() << " at " << width << "; ";
        }
        if (layout.getNarrowestWidth() < 0 || layout.getContentHeight() < 0) {
            fault << "negative size at " << width << "; ";
        }
        checkRows(layout.root(), fault);
        // The width asked for always differs from the one laid out, so an answer that left its
        // trial layout behind would show in the dump.
        layout.getHeightForWidth(width == 137 ? 300 : 137);
        if (geometry(layout) != laid) {
            fault << "the height for a width changed the page at " << width << "; ";
        }
        layout.layout(width, 0);
        if (geometry(layout) != laid) {
            fault << "a second layout at " << width << " differs; ";
        }
    }
    return fault.str();
}
