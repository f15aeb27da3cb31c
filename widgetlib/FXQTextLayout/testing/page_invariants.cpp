#include "widgetlib/FXQTextLayout/testing/page_invariants.h"

#include <set>
#include <sstream>

namespace {

struct Checker {
    const FXQTextLayout& layout;
    int32_t length;
    std::set<const FXQTextLayout::Block*> blocks;
    std::ostringstream fault;

    void block(const FXQTextLayout::Block& b, int depth) {
        blocks.insert(&b);
        if (depth > FXQTextLayout::kMaxDepth) {
            fault << "block " << b.id << " nested " << depth << " deep; ";
        }
        if (b.start < 0 || b.end < b.start || b.end > length) {
            fault << "block " << b.id << " at [" << b.start << "," << b.end << "); ";
        }
        int32_t previous = b.start;
        for (const auto& child : b.children) {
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
    Checker check{layout, layout.getText().length(), {}, {}};
    check.block(layout.root(), 0);
    if (layout.root().start != 0 || layout.root().end != check.length) {
        check.fault << "root does not cover the text; ";
    }
    for (const auto& [id, block] : layout.ids()) {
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
        if (run.start < previous || run.end < run.start || run.end > check.length) {
            check.fault << "run " << run.start << "-" << run.end << " after " << previous << "; ";
        }
        previous = run.end;
    }
    const FXString& text = layout.getText();
    for (int32_t i = 0; i < check.length; ++i) {
        const bool marker = text.at(i) == kPagePrimitive;
        if (marker != (layout.primitives().count(i) != 0)) {
            check.fault << (marker ? "marker without primitive at "
                                   : "primitive without marker at ")
                        << i << "; ";
        }
    }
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
