#include "widgetlib/FXQTextLayout/testing/fixed_font_page.h"

#include <functional>

#include "widgetlib/FXQTextLayout/testing/page_dump.h"

std::string dumpLines(const FXQTextLayout& layout) {
    std::string out;
    const FXString& text = layout.flatText();
    for (const auto& line : layout.lines()) {
        if (!out.empty()) {
            out += " | ";
        }
        out += std::to_string(line.bottom) + "/" + std::to_string(line.height) + ":";
        for (int32_t r = line.firstRun; r <= line.lastRun; ++r) {
            const auto& run = layout.runs()[r];
            FXString piece;
            for (int32_t i = run.start; i < run.end; ++i) {
                piece.append(text.at(i) == kPagePrimitive ? u'#' : text.at(i));
            }
            if (run.flags & FXQTextLayout::Run::kObject) {
                piece = FXString(u"#");
            }
            if (piece.empty()) {
                continue;
            }
            out += " " + utf8(piece) + "@" + std::to_string(run.x);
        }
    }
    return out;
}

namespace {

void walkRects(const FXQTextLayout::Block& block, std::string& out) {
    for (const auto& child : block.children) {
        if (!out.empty()) {
            out += " ";
        }
        out += (child.flags & FXQTextLayout::kPlaceholder) ? "~" : "";
        out += std::to_string(child.id) + ":" + std::to_string(child.x) + "," +
               std::to_string(child.y) + "," + std::to_string(child.w) + "," +
               std::to_string(child.h);
        walkRects(child, out);
    }
}

const FXQTextLayout::Block* find(const FXQTextLayout::Block& block, int32_t id) {
    if (block.id == id && !(block.flags & FXQTextLayout::kPlaceholder)) {
        return &block;
    }
    for (const auto& child : block.children) {
        if (const auto* found = find(child, id)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

std::string dumpRects(const FXQTextLayout& layout) {
    std::string out;
    walkRects(layout.root(), out);
    return out;
}

const FXQTextLayout::Block* blockById(const FXQTextLayout& layout, int32_t id) {
    return find(layout.root(), id);
}
