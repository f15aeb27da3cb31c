// The text editor's drawing: rows split into runs of one style (plain, selected, background
// fill for tabs and the space right of a row's end, control characters shown as a caret and a
// letter), the margins, and the blinking I-beam cursor.
#include <unicode/uchar.h>

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/widgets/fx_text.h"
#include "toolkit/widgets/fx_widget_steps.h"
#include "toolkit/window/fx_paint_device.h"

namespace {

// The first four are style bits for a run of text. kCursorDrawn is a bit of the widget's own flags
// and doubles as the "on" state handed to drawCursor; kBlinkId is the id the blink timer reports
// with.
constexpr uint32_t kFill = 0x200;
constexpr uint32_t kSelected = 0x400;
constexpr uint32_t kControl = 0x800;
constexpr uint32_t kUnderline = 0x100;
constexpr uint32_t kCursorDrawn = 0x4000;
constexpr uint32_t kBlinkId = 16;

}  // namespace

// Gives the style of one column of a row that starts at start and has n drawn units. Columns past
// n all take the state of the unit at start + n, so the space right of a row looks selected only
// if the row's end is. With start 0 and n 3, a selection of 0 to 3 leaves it plain, one of 0 to 4
// colours it.
uint32_t FXText::styleOf(int32_t start, int32_t n, int32_t col) const {
    uint32_t style = col >= n ? kFill : 0;
    const int32_t p = start + std::min(col, n);
    if (selStartPos < selEndPos && selStartPos <= p && p < selEndPos && hasSelection()) {
        style |= kSelected;
    }
    if (col < n) {
        const char16_t c = getChar(p);
        // A tab is a control character for u_iscntrl too, so it has to be tested first to become a
        // fill and not a caret and a letter.
        if (c == u'\t') {
            style |= kFill;
        } else if (u_iscntrl(c)) {
            style |= kControl;
        }
    }
    return style;
}

// Draws one run whose units share a style; y is the top of the row, w and h the area it covers.
void FXText::drawTextFragment(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h, int32_t pos,
                              int32_t n, uint32_t style) {
    const bool selected = (style & kSelected) != 0;
    // Returns before any unit is read, so a run right of the row's end may come with an n of 0.
    if ((style & kFill) != 0) {
        dc->setForeground(selected ? selbackColor.color() : getBackColor());
        dc->fillRectangle(x, y, w, h);
        return;
    }
    dc->setForeground(selected ? seltextColor.color() : textColor.color());
    dc->setBackground(selected ? selbackColor.color() : getBackColor());
    const int32_t baseline = y + font->getFontAscent();
    if ((style & kControl) != 0) {
        if (!isDisplayable(getChar(pos))) {
            return;
        }
        int32_t at = x;
        for (int32_t i = 0; i < n; ++i) {
            // Setting bit 0x40 turns a control code into its letter: 0x01 gives ^A, 0x1B gives ^[.
            const char16_t shown[2] = {u'^', static_cast<char16_t>(getChar(pos + i) | 0x40)};
            dc->drawImageText(at, baseline, shown, 2);
            at += font->getTextWidth(shown, 2);
        }
        return;
    }
    // The text has a gap at gapstart, so a run across it lies in two pieces of memory and takes
    // two calls. With pos 2, n 5 and gapstart 4, two units come from before the gap and three from
    // gapend on, placed after the width of the first two.
    if (pos < gapstart && pos + n > gapstart) {
        const int32_t first = gapstart - pos;
        dc->drawImageText(x, baseline, buffer + pos, static_cast<uint32_t>(first));
        dc->drawImageText(x + font->getTextWidth(buffer + pos, static_cast<uint32_t>(first)),
                          baseline, buffer + gapend, static_cast<uint32_t>(n - first));
    } else {
        // A run starting exactly at gapstart already belongs to the part behind the gap.
        const char16_t* units = buffer + (pos < gapstart ? pos : pos + gapend - gapstart);
        dc->drawImageText(x, baseline, units, static_cast<uint32_t>(n));
    }
    if ((style & kUnderline) != 0) {
        dc->fillRectangle(x, baseline + 1, w, 1);
    }
}

// row counts from the first visible row, and visibleRows[row + 1] must be valid. left and right
// are pixels, firstCol and lastCol are columns, both included. The caller has set the text font.
void FXText::drawTextRow(FXDC* dc, int32_t row, int32_t left, int32_t right, int32_t firstCol,
                         int32_t lastCol) {
    const int32_t fh = fontHeight();
    const int32_t s = visibleRows[row];
    int32_t n = visibleRows[row + 1] - s;
    // The newline or space that ends a row is not drawn as text; its column joins the fill to the
    // right.
    if (n > 0 && u_isspace(getChar(s + n - 1))) {
        --n;
    }
    const int32_t y = pos_y + marginTop + (topRow + row) * fh;
    const int32_t sw = spaceWidth();
    const int32_t x0 = pos_x + marginLeft;
    int32_t offset = 0;  // pixel offset of column c from the row's start
    int32_t c = 0;
    // The width depends on the offset reached, as a tab's does. Past the row's end, columns
    // advance by one space each.
    const auto widthOf = [&](int32_t col, int32_t at) {
        return col < n ? charWidth(getChar(s + col), at) : sw;
    };
    // The first column drawn: at or after firstCol, with its right edge reaching left.
    while (c < lastCol && (c < firstCol || x0 + offset + widthOf(c, offset) <= left)) {
        offset += widthOf(c, offset);
        ++c;
        // Past the row's end and the right edge nothing is left to draw. Without this, a far
        // firstCol would be approached one blank column at a time.
        if (c >= n && x0 + offset >= right) {
            return;
        }
    }
    while (c <= lastCol && x0 + offset < right) {
        const uint32_t style = styleOf(s, n, c);
        const int32_t start = c;
        const int32_t startOffset = offset;
        // Extends the run while the style stays the same. A lastCol of 2147483647 never ends it,
        // so the right edge does.
        while (c <= lastCol && x0 + offset < right && styleOf(s, n, c) == style) {
            offset += widthOf(c, offset);
            ++c;
        }
        // A fill may reach beyond the row, so the count is cut to the units that exist: start 3, c
        // 20 and n 5 give 2.
        drawTextFragment(dc, x0 + startOffset, y, offset - startOffset, fh, s + start,
                         std::max(0, std::min(c, n) - start), style);
        if (c == start) {
            break;
        }
    }
}

void FXText::drawContents(FXDC* dc, const FXRectangle& rectangle) {
    const int32_t fh = fontHeight();
    const int32_t top = pos_y + marginTop + topRow * fh;
    // Turns the rectangle to repaint into row indices: with top 2 and rows of 10, y 25 and height
    // 10 give rows 2 to 3. Both ends are then held within the visible rows.
    int32_t first = (rectangle.y - top) / fh;
    int32_t last = (rectangle.y + rectangle.h - top) / fh;
    first = std::max(first, 0);
    last = std::min(last, nvisrows - 1);
    for (int32_t row = first; row <= last; ++row) {
        drawTextRow(dc, row, rectangle.x, rectangle.x + rectangle.w, 0, 2147483647);
    }
}

// Redraws the text between two positions, given in either order; to is not included.
void FXText::drawTextRange(FXDC* dc, int32_t from, int32_t to) {
    if (visibleRows == nullptr || font == nullptr || nvisrows < 1) {
        return;
    }
    if (from > to) {
        std::swap(from, to);
    }
    from = std::max(from, visibleRows[0]);
    to = std::min(to, visibleRows[nvisrows]);
    // After clamping, a range wholly above or below the visible rows comes out reversed.
    if (from > to) {
        return;
    }
    dc->setTextFont(font);
    const int32_t right = getViewportWidth();
    for (int32_t row = 0; row < nvisrows; ++row) {
        const int32_t s = visibleRows[row];
        const int32_t e = visibleRows[row + 1];
        if (s >= to) {
            break;
        }
        if (e <= from) {
            continue;
        }
        const int32_t firstCol = from > s ? from - s : 0;
        // A range ending inside the row stops at its last unit: s 0 and to 5 give column 4. One
        // that reaches the next row also repaints the space right of the text, whose colour
        // depends on the row's end.
        const int32_t lastCol = to < e ? to - s - 1 : 2147483647;
        drawTextRow(dc, row, 0, right, firstCol, lastCol);
    }
}

void FXText::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    if (visibleRows == nullptr || font == nullptr) {
        return;
    }
    const int32_t vw = getViewportWidth();
    const int32_t vh = getViewportHeight();
    dc->setTextFont(font);
    // Keeps rows that are scrolled partly out of view from painting into the margins.
    dc->setClipRectangle(marginLeft, marginTop, vw - marginLeft - marginRight,
                         vh - marginTop - marginBottom);
    drawContents(dc, rectangle);
    dc->clearClipRegion();
    dc->setForeground(getBackColor());
    dc->fillRectangle(0, 0, vw, marginTop);
    dc->fillRectangle(0, vh - marginBottom, vw, marginBottom);
    dc->fillRectangle(0, 0, marginLeft, vh);
    dc->fillRectangle(vw - marginRight, 0, marginRight, vh);
    // Comes last because the I-beam reaches three pixels left of its position and so into the
    // margin, which would otherwise be painted over it.
    if ((flags() & kCursorDrawn) != 0) {
        drawCursor(dc, kCursorDrawn);
    }
}

// Measured from the start of the cursor's row, so tabs before the cursor count at their real
// width.
int32_t FXText::cursorX() {
    const int32_t start = rowStart(cursorPos);
    return marginLeft + pos_x + textWidthOf(start, cursorPos - start);
}

// A state of 0 erases: the same lines are drawn in the background colour and the text beneath is
// restored. cursorRow counts from the top of the text, hence the shift by topRow before
// drawTextRow.
void FXText::drawCursor(FXDC* dc, uint32_t state) {
    if (!isCreated() || cursorRow < topRow || cursorRow >= topRow + nvisrows) {
        return;
    }
    const int32_t fh = fontHeight();
    const int32_t x = cursorX();
    if (x + 2 < 0 || x - 3 >= getViewportWidth()) {
        return;
    }
    const int32_t top = pos_y + marginTop + cursorRow * fh;
    const int32_t bottom = top + fh - 1;
    dc->setForeground(state != 0 ? cursorColor.color() : getBackColor());
    dc->drawLine(x - 1, top, x - 1, bottom);
    dc->drawLine(x, top, x, bottom);
    dc->drawLine(x - 3, top, x + 2, top);
    dc->drawLine(x - 3, bottom, x + 2, bottom);
    if (state == 0) {
        // The lines are painted over: the text of the row under them is drawn again.
        dc->setTextFont(font);
        dc->setClipRectangle(marginLeft, marginTop, getViewportWidth() - marginLeft - marginRight,
                             getViewportHeight() - marginTop - marginBottom);
        drawTextRow(dc, cursorRow - topRow, x - 4, x + 2, 0, 2147483647);
        dc->clearClipRegion();
    }
}

// Keeps kCursorDrawn in step with the screen and paints only on a change. If TEXT_SCROLLFOCUS is
// set and no scroll bar is shown, the flag stays off.
void FXText::showCursor(uint32_t state) {
    if (((flags() & kCursorDrawn) != 0) == (state != 0)) {
        return;
    }
    if (state != 0) {
        setFlags(kCursorDrawn);
    } else {
        clearFlags(kCursorDrawn);
    }
    if ((getOptions() & TEXT_SCROLLFOCUS) != 0 && !scrollBarShown()) {
        clearFlags(kCursorDrawn);
        return;
    }
    // A dirty widget is not painted here; drawDefault consults the flag when it draws the
    // contents.
    if (shown() && isCreated() && (flags() & FLAG_DIRTY) == 0) {
        FXPaintDevice* dc = FXPaintDevice::beginWindow(this);
        drawCursor(dc, flags() & kCursorDrawn);
        FXPaintDevice::endAndDelete(dc);
    }
}

bool FXText::scrollBarShown() const {
    return (horizontal != nullptr && horizontal->shown()) ||
           (vertical != nullptr && vertical->shown());
}

bool FXText::canFocus() const {
    return (getOptions() & TEXT_SCROLLFOCUS) == 0 || scrollBarShown();
}

void FXText::setFocus() {
    FXScrollArea::setFocus();
    setDefault(1);
}

void FXText::killFocus() {
    FXScrollArea::killFocus();
    setDefault(2);
}

int32_t FXText::onFocusIn(FXObject* sender, FXSelector selector, void* argument) {
    FXScrollArea::onFocusIn(sender, selector, argument);
    // The cursor is shown at once below, not after the first interval.
    fxstarttimer(getApp(), blinkTimer, getApp()->getBlinkSpeed(), this, kBlinkId);
    showCursor(kCursorDrawn);
    return 1;
}

int32_t FXText::onFocusOut(FXObject* sender, FXSelector selector, void* argument) {
    FXScrollArea::onFocusOut(sender, selector, argument);
    // The timer is stopped first, so no blink can bring the cursor back once it is hidden.
    fxstoptimer(getApp(), blinkTimer);
    showCursor(0);
    setFlags(FLAG_UPDATE);
    return 1;
}

int32_t FXText::onBlink(FXObject*, FXSelector, void*) {
    // The timeout has fired, so its handle is dropped before the cursor is toggled; each blink
    // then arms the next one.
    blinkTimer = FXTimer{};
    showCursor((flags() & kCursorDrawn) ^ kCursorDrawn);
    blinkTimer = getApp()->addTimeout(getApp()->getBlinkSpeed(), this, kBlinkId);
    return 0;
}
