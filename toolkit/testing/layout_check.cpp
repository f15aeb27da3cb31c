/*
 * Walks a tree of shown windows depth first and gathers one line of text for each geometry fault.
 * LayoutFaults starts Walk at the top window. Walk compares a window's children as boxes in that
 * window's coordinates, passes labels to CheckLabel, then calls itself for each shown child. They
 * append to one vector, so the faults come out in the order of the walk.
 */
#include "toolkit/testing/layout_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_mdi_client.h"
#include "toolkit/layout/fx_scroll_area.h"

namespace ToolkitTesting {
namespace {

struct Box {
    int32_t x, y, w, h;
    bool empty() const { return w <= 0 || h <= 0; }
    bool meets(const Box& o) const {
        // The edges are compared strictly, so boxes that only touch do not meet: one at x 0 with
        // width 10 and one at x 10 stay apart.
        return !empty() && !o.empty() && x < o.x + o.w && o.x < x + w && y < o.y + o.h &&
               o.y < y + h;
    }
    bool inside(const Box& o) const {
        // A box of no size counts as inside wherever it lies, so a part without extent raises no
        // fault.
        return empty() || (x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h);
    }
    std::string text() const {
        // A box 80 wide and 20 high at x 5, y 10 reads 80x20+5+10; an x of -3 gives +-3.
        return std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
               std::to_string(y);
    }
};

Box BoxOf(FXWindow* w) {
    return {w->getX(), w->getY(), w->getWidth(), w->getHeight()};
}

std::string Narrow(const FXString& text) {
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t unit = text[i];
        // Each UTF-16 unit from 0x80 up becomes one question mark, so the report stays ASCII and a
        // surrogate pair shows as two.
        out += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return out;
}

void CheckLabel(FXLabel* label, std::vector<std::string>& faults) {
    const Box own{0, 0, label->getWidth(), label->getHeight()};
    const Box text{label->textX(), label->textY(), label->textWidth(), label->textHeight()};
    const Box icon{label->iconX(), label->iconY(), label->getIconWidth(), label->getIconHeight()};
    const bool hasText = !label->getText().empty();
    if (hasText && !text.inside(own)) {
        faults.push_back("text " + text.text() + " clipped by its own " + Describe(label));
    }
    if (!icon.inside(own)) {
        faults.push_back("icon " + icon.text() + " cut by " + Describe(label));
    }
    // The program's stacked pictures hold three square state frames: a picture of another
    // shape taken as three frames shows only its top third.
    if (FXIcon* image = label->getIcon(); image != nullptr &&
                                          (image->getOptions() & IMAGE_THREE_FRAMES) != 0 &&
                                          image->getHeight() != image->getWidth()) {
        faults.push_back("icon " + std::to_string(image->getWidth()) + " wide cut to a frame " +
                         std::to_string(image->getHeight()) + " high as three stacked frames in " +
                         Describe(label));
    }
    if (hasText && text.meets(icon)) {
        faults.push_back("text " + text.text() + " over icon " + icon.text() + " in " +
                         Describe(label));
    }
}

void Walk(FXWindow* window, std::vector<std::string>& faults) {
    if (auto* label = dynamic_cast<FXLabel*>(window)) {
        CheckLabel(label, faults);
    }
    const Box own{0, 0, window->getWidth(), window->getHeight()};
    const bool scrolled = dynamic_cast<FXScrollArea*>(window) != nullptr;
    const bool stacked = dynamic_cast<FXMDIClient*>(window) != nullptr;
    std::vector<FXWindow*> children;
    for (FXWindow* child = window->getFirst(); child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            continue;
        }
        // A shell is walked while its siblings are still being gathered, so its faults come before
        // theirs.
        if (child->isShell()) {
            Walk(child, faults);
            continue;
        }
        children.push_back(child);
    }
    for (size_t i = 0; i < children.size(); ++i) {
        const Box box = BoxOf(children[i]);
        if (!scrolled && !box.inside(own)) {
            faults.push_back(Describe(children[i]) + " reaches out of " + Describe(window));
        }
        // Starting at i + 1 takes each pair once: three children give 0-1, 0-2 and 1-2. An MDI
        // client skips only this test; a scroll area skips the one above too.
        for (size_t j = i + 1; j < children.size() && !scrolled && !stacked; ++j) {
            if (box.meets(BoxOf(children[j]))) {
                faults.push_back(Describe(children[i]) + " overlaps " + Describe(children[j]));
            }
        }
        Walk(children[i], faults);
    }
}

}  // namespace

std::string Describe(FXWindow* window) {
    std::string out = window->getClassName();
    if (auto* label = dynamic_cast<FXLabel*>(window)) {
        out += " \"" + Narrow(label->getText()) + "\"";
    }
    return out + " " + BoxOf(window).text();
}

std::vector<std::string> LayoutFaults(FXWindow* top) {
    std::vector<std::string> faults;
    // A null or hidden top gives an empty list, the same answer as a tree without faults.
    if (top != nullptr && top->shown()) {
        Walk(top, faults);
    }
    return faults;
}

}  // namespace ToolkitTesting
