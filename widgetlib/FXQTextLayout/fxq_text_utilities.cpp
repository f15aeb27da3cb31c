// The small operations that line breaking, the plain-text export, focus drawing and link
// navigation share: which code units allow a break after them, the line feeds and blanks
// around elements, the focus fill, where one rectangle lies from another, the verb id of a
// control, and the window embedded in a page.
#include <unicode/unistr.h>

#include <string>

#include "toolkit/app/fx_window.h"
#include "toolkit/paint/fx_dc.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/FXQTextLayout/fxq_text_primitives.h"

namespace {

// The fill style of the focus area.
constexpr uint32_t kFocusFillStyle = 10;

// The texts the export appends, made once.
const FXString& LineFeed() {
    static const FXString text(u"\n");
    return text;
}

const FXString& Blank() {
    static const FXString text(u" ");
    return text;
}

}  // namespace

bool FXQTextLayout::isBreakAllowed(char16_t unit) const {
    return unit != u'\n' && unit != kPageSoftBreak && unit != 0x200B &&
           !(unit >= 0xF801 && unit <= 0xF808);
}

bool FXQTextLayout::endsWithNewline(const FXString& text) {
    return text.empty() || text.at(text.length() - 1) == u'\n';
}

FXString& FXQTextLayout::openBlock(FXString& text, const Block& element) {
    if ((element.flags & (kTable | kTableLike)) != 0 && !endsWithNewline(text)) {
        text.append(LineFeed());
    }
    return text;
}

void FXQTextLayout::closeBlock(FXString& text, const Block& element) {
    if ((element.flags & kCell) != 0) {
        text.append(Blank());
    }
    if ((element.flags & (kParagraph | kRow | kTableLike)) != 0) {
        text.append(LineFeed());
    }
}

void FXQTextLayout::drawFocusArea(const FXRectangle& rectangle, FXDC& dc) const {
    const uint32_t saved = dc.getFillStyle();
    dc.setFillStyle(kFocusFillStyle);
    dc.fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
    dc.setFillStyle(saved);
}

uint32_t FXQTextLayout::relativePosition(const PageRect& a, const PageRect& b) const {
    const int32_t acx = a.x + a.w / 2;
    const int32_t acy = a.y + a.h / 2;
    const int32_t bcx = b.x + b.w / 2;
    const int32_t bcy = b.y + b.h / 2;
    const bool overlap = a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    if ((acx == bcx && acy == bcy) || overlap) {
        return 16;
    }
    uint32_t bits = 0;
    if (acx > bcx && a.x > b.x) {
        bits = 2;
    } else if (acx < bcx && a.x + a.w < b.x + b.w) {
        bits = 4;
    }
    if (acy > bcy && a.y > b.y) {
        bits |= 1;
    } else if (acy < bcy && a.y + a.h < b.y + b.h) {
        bits |= 8;
    }
    return bits;
}

uint32_t FXQTextLayout::relativePositionOf(const Block* a, const Block* b) const {
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    return relativePosition(PageRect{a->x, a->y, a->w, a->h}, PageRect{b->x, b->y, b->w, b->h});
}

void FXQTextLayout::setEmbeddedWindow(FXWindow* window) {
    if (window == embeddedWindow_) {
        return;
    }
    embeddedWindow_ = window;
    if (window != nullptr && isCreated()) {
        window->create();
    }
}

int32_t controlVerbId(const Control*, FXQTextLayout& layout, const FXString& verb) {
    std::string name;
    verb.unicodeString().toUTF8String(name);
    return layout.getVerbId(name);
}
