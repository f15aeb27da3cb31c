#include "widgetlib/FXQTextLayout/testing/page_dump.h"

#include <unicode/unistr.h>

#include <cstdio>
#include <sstream>

FXApp* testApp() {
    static FXApp* app = new FXApp(FXString(u"LayoutTest"), FXString(u"Check"));
    return app;
}

std::string utf8(const FXString& text) {
    std::string out;
    text.unicodeString().toUTF8String(out);
    return out;
}

FXString utf16(const std::string& text) {
    return FXString(icu::UnicodeString::fromUTF8(text));
}

std::string dumpText(const FXQTextLayout& layout) {
    const FXString& text = layout.flatText();
    FXString shown;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.at(i);
        if (c == u'\n') {
            shown.append(u"\\n");
        } else if (c == kPageSoftBreak) {
            shown.append(u'|');
        } else if (c == kPagePrimitive) {
            shown.append(u'#');
        } else {
            shown.append(c);
        }
    }
    return utf8(shown);
}

namespace {

void blocks(const FXQTextLayout::Block& block, std::ostringstream& out) {
    char head[64];
    std::snprintf(head, sizeof head, "%s%d:%x[%d,%d)",
                  (block.flags & FXQTextLayout::kPlaceholder) ? "~" : "", block.id,
                  block.flags & 0x1000FF, block.start, block.end);
    out << head;
    if (!block.children.empty()) {
        out << "{";
        bool first = true;
        for (const auto& child : block.children) {
            out << (first ? "" : " ");
            first = false;
            blocks(child, out);
        }
        out << "}";
    }
}

void kinds(const FXQTextLayout::Block& block, std::ostringstream& out) {
    char head[64];
    std::snprintf(head, sizeof head, "%d:%x[%d,%d)", block.id, block.flags & 0x10008F, block.start,
                  block.end);
    out << head;
    bool first = true;
    for (const auto& child : block.children) {
        if (child.flags & FXQTextLayout::kPlaceholder) {
            continue;
        }
        out << (first ? "{" : " ");
        first = false;
        kinds(child, out);
    }
    if (!first) {
        out << "}";
    }
}

}  // namespace

std::string dumpKinds(const FXQTextLayout& layout) {
    std::ostringstream out;
    kinds(layout.root(), out);
    return out.str();
}

std::string dumpBlocks(const FXQTextLayout& layout) {
    std::ostringstream out;
    blocks(layout.root(), out);
    return out.str();
}

std::string dumpSnapshots(const FXQTextLayout& layout) {
    std::ostringstream out;
    bool first = true;
    for (const auto& [position, state] : layout.snapshots()) {
        out << (first ? "" : ",") << position << ":" << std::hex << state.flags << std::dec;
        first = false;
    }
    return out.str();
}

std::string dumpRuns(const FXQTextLayout& layout) {
    std::ostringstream out;
    bool first = true;
    for (const auto& run : layout.runs()) {
        out << (first ? "" : " ") << run.start << "-" << run.end << "/" << std::hex << run.flags
            << std::dec;
        first = false;
    }
    return out.str();
}

std::string dumpRegions(const FXQTextLayout& layout) {
    std::ostringstream out;
    out << "links";
    for (const auto& link : layout.links()) {
        out << " " << link.start << "-" << link.end << "#" << link.firstBlock << "-"
            << link.endBlock;
    }
    out << "; anchors";
    for (const auto& anchor : layout.anchors()) {
        out << " " << utf8(anchor.name) << "@" << anchor.start << "-" << anchor.end;
    }
    out << "; tips";
    for (const auto& [key, tip] : layout.tooltips()) {
        out << " " << utf8(key) << "=" << (tip->flags & 1 ? "<tree>" : utf8(tip->text));
    }
    out << "; classes";
    for (const auto& [key, style] : layout.styleClasses()) {
        out << " " << utf8(key);
    }
    out << "; ids";
    for (const auto& [key, block] : layout.ids()) {
        out << " " << utf8(key) << "=" << block->id;
    }
    return out.str();
}
