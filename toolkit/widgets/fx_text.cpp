/*
 * Holds, edits, wraps and searches UTF-16 text kept in a gap buffer, and tracks which rows the
 * window shows. Positions count text units without the gap and run from 0 to length, the end
 * included. replaceText() leads to doReplace(), which measures the touched rows before and after
 * the splice, and adjustRows() then patches the visibleRows table and repaints what moved. Changes
 * of font, width or style set FLAG_RECALC instead, and recount() later measures the whole text
 * around keepPos. Wrapping, word breaks and search move the gap to the end first, because ICU
 * reads one unbroken run of text.
 */
#include "toolkit/widgets/fx_text.h"

#include <unicode/brkiter.h>
#include <unicode/coleitr.h>
#include <unicode/coll.h>
#include <unicode/tblcoll.h>
#include <unicode/uchar.h>
#include <unicode/uchriter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/layout/fx_input_steps.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/widgets/fx_widget_steps.h"
#include "toolkit/window/fx_paint_device.h"

namespace {

// Room the gap grows by beyond what an edit needs.
constexpr int32_t kGapSlack = 80;

const char16_t kDelimiters[] = u"~.,/\\`'!@#$%^&*()-=+{}|[]\":;<>?";

int32_t Clamp(int32_t v, int32_t low, int32_t high) {
    return v < low ? low : (v > high ? high : v);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Delimiter sets.

void FXDelimiterSet::clear() {
    std::memset(words_, 0, sizeof words_);
}

void FXDelimiterSet::make(const char16_t* units) {
    clear();
    add(units);
}

void FXDelimiterSet::add(const char16_t* units) {
    // A null pointer counts as an empty list, so make(nullptr) simply clears the set.
    for (; units != nullptr && *units != 0; ++units) {
        add(*units);
    }
}

void FXDelimiterSet::remove(const char16_t* units) {
    for (; units != nullptr && *units != 0; ++units) {
        remove(*units);
    }
}

FXString FXDelimiterSet::list() const {
    FXString out;
    // Zero is skipped because it ends the strings that make() and add() read.
    for (char16_t c = 1; c < 256; ++c) {
        if (has(c)) {
            out.append(c);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Construction.

FXText::FXText() {
    setFlags(0x10000A);
}

FXText::FXText(FXWindow* parent, FXObject* target, uint32_t message, uint32_t options, int32_t x,
               int32_t y, int32_t w, int32_t h)
    : FXScrollArea(parent, options, x, y, w, h) {
    delimiters.make(kDelimiters);
    setFlags(0x10000A);
    setTarget(target);
    setSelector(message);
    buffer = static_cast<char16_t*>(std::malloc(sizeof(char16_t) * kGapSlack));
    // The empty text is all gap. An insertion of up to 79 units fits before sizegap(), which wants
    // the gap larger than the request, reallocates.
    gapstart = 0;
    gapend = kGapSlack;
    nvisrows = 20;
    // One entry more than there are rows: row i runs from entry i to entry i + 1, so the last row
    // needs an end too.
    visibleRows = static_cast<int32_t*>(std::calloc(nvisrows + 1, sizeof(int32_t)));
    marginTop = 2;
    marginBottom = 2;
    marginLeft = 3;
    marginRight = 3;
    font = fxnormalfont(getApp());
    if ((options & TEXT_READONLY) == 0) {
        setOptions(getOptions() & ~TEXT_SCROLLFOCUS);
    }
    textColor.setValue(getApp()->getForeColor());
    selbackColor.setValue(getApp()->getSelbackColor());
    seltextColor.setValue(getApp()->getSelforeColor());
    cursorColor.setValue(0xFF0000C0);
}

FXText::~FXText() {
    // The timer goes first, so that it cannot fire for an object whose buffers are freed.
    fxstoptimer(getApp(), blinkTimer);
    std::free(buffer);
    std::free(visibleRows);
    delete[] searchElements;
    delete[] searchShift;
    buffer = nullptr;
    visibleRows = nullptr;
}

void FXText::create() {
    FXScrollArea::create();
    if (font != nullptr) {
        font->create();
        latinFont_ = nullptr;  // measured again with the created font
        // Tab stops are kept in pixels and so follow the font: 8 columns of a 7-pixel space put
        // them 56 pixels apart.
        tabWidth = tabColumns * spaceWidth();
        if ((getOptions() & TEXT_FIXEDWRAP) != 0) {
            wrapWidth = wrapColumns * spaceWidth();
        }
    }
    FXAppCore* core = getApp()->core();
    textDragType_ = core->registerDragType(FXWindow::textType());
    deleteDragType_ = core->registerDragType(FXWindow::deleteType());
    // Rows measured before the font was created may no longer hold, so they are counted again.
    recalc();
}

void FXText::detach() {
    FXScrollArea::detach();
    if (font != nullptr) {
        font->detach();
    }
    textDragType_ = 0;
    deleteDragType_ = 0;
}

// ---------------------------------------------------------------------------------------------
// The gap buffer.

void FXText::movegap(int32_t pos) {
    const int32_t gap = gapend - gapstart;
    if (pos < gapstart) {
        std::memmove(buffer + pos + gap, buffer + pos, sizeof(char16_t) * (gapstart - pos));
    } else if (pos > gapstart) {
        std::memmove(buffer + gapstart, buffer + gapend, sizeof(char16_t) * (pos - gapstart));
    }
    gapend = pos + gap;
    gapstart = pos;
}

// Makes the gap larger than n, keeping its place. An edit that removes more than it inserts passes
// a negative n and returns at once.
void FXText::sizegap(int32_t n) {
    const int32_t gap = gapend - gapstart;
    if (n < gap) {
        return;
    }
    // Summed in 64 bits, so that a long text plus a long insertion cannot wrap before the limit is
    // tested.
    const int64_t size = static_cast<int64_t>(length) + n + kGapSlack;
    if (size > INT32_MAX / 2) {
        fxerror("%s::sizegap: out of memory.\n", getClassName());
    }
    auto* grown = static_cast<char16_t*>(std::realloc(buffer, sizeof(char16_t) * size));
    if (grown == nullptr) {
        fxerror("%s::sizegap: out of memory.\n", getClassName());
    }
    buffer = grown;
    const int32_t after = length - gapstart;
    // The units behind the gap move to the end of the larger block. For length 100, a gap of 10 at
    // 40 and n 30, the block has 210 units and the last 60 move to 150..209, leaving a gap of 110.
    const int32_t newEnd = gapstart + n + kGapSlack;
    std::memmove(buffer + newEnd, buffer + gapend, sizeof(char16_t) * after);
    gapend = newEnd;
}

// Leaves the text unbroken in buffer[0] to buffer[length - 1]. Pointers into the buffer taken
// afterwards hold until the next edit moves or reallocates it.
void FXText::flattenBuffer() {
    movegap(length);
}

void FXText::extractText(FXString& text, int32_t pos, int32_t n) const {
    text.clear();
    if (n <= 0) {
        return;
    }
    pos = Clamp(pos, 0, length);
    // The count is cut after the position is clamped: pos -3 with n 5 yields the first five units,
    // not the first two.
    n = std::min(n, length - pos);
    if (pos + n <= gapstart) {
        text.append(buffer + pos, n);
    } else if (pos >= gapstart) {
        text.append(buffer + pos + gapend - gapstart, n);
    } else {
        // The range straddles the gap and is joined from two pieces. With gapstart 4, pos 2 and n
        // 5, two units come from before the gap and three from gapend on.
        text.append(buffer + pos, gapstart - pos);
        text.append(buffer + gapend, n - (gapstart - pos));
    }
}

FXString FXText::getText() const {
    FXString text;
    extractText(text, 0, length);
    return text;
}

// Replaces everything without going through doReplace(): the buffer is refilled, all rows are
// marked for recounting and the target gets no message. A text over the limit is cut to maxLength
// units.
void FXText::setText(const FXString& text) {
    int32_t n = text.length();
    if (n < 0) {
        fxerror("%s::setText: bad argument range.\n", getClassName());
    }
    if (limitLength != 0 && n > maxLength) {
        n = std::max(0, maxLength);
    }
    auto* grown = static_cast<char16_t*>(
        std::realloc(buffer, sizeof(char16_t) * (static_cast<size_t>(n) + kGapSlack)));
    if (grown == nullptr) {
        fxerror("%s::setText: out of memory.\n", getClassName());
    }
    buffer = grown;
    if (n > 0) {
        std::memcpy(buffer, text.data(), sizeof(char16_t) * n);
    }
    gapstart = n;
    gapend = n + kGapSlack;
    length = n;
    // All positions return to 0 before the cursor goes to the end. setCursorPos() counts rows from
    // the old cursor, which might lie beyond a shorter new text.
    topPos = keepPos = topRow = 0;
    selStartPos = selEndPos = anchorPos = cursorPos = cursorRow = cursorCol = 0;
    prefCol = -1;
    pos_x = pos_y = 0;
    recalc();
    update();
    setCursorPos(length, false);
}

int32_t FXText::replaceText(int32_t pos, int32_t m, const FXString& text, bool notify) {
    // m > length - pos rather than pos + m > length: the sum wraps for a large m.
    if (text.length() < 0 || m < 0 || pos < 0 || pos > length || m > length - pos) {
        fxerror("%s::replaceText: bad argument range.\n", getClassName());
    }
    if (notify) {
        // SEL_REPLACED goes out before the edit and names the full length offered. doReplace() may
        // cut that to the limit, so the returned count can be smaller.
        int32_t what[3] = {pos, m, text.length()};
        fxtargettakes(this, SEL_REPLACED, what);
    }
    const int32_t n = doReplace(pos, m, text);
    if (notify) {
        fxtargettakes(this, SEL_CHANGED, reinterpret_cast<void*>(static_cast<intptr_t>(cursorPos)));
    }
    return n;
}

int32_t FXText::doReplace(int32_t pos, int32_t m, const FXString& text) {
    int32_t n = text.length();
    // The cursor is taken off while text and rows move, and put back at the end only if this flag
    // was set.
    const uint32_t drawn = flags() & 0x4000;
    showCursor(0);
    // Measuring starts one row early within the line, because shortening the first word of a row
    // can let it move up to the row before.
    const int32_t a = rowStartBefore(pos);
    // A line feed ends the effect of wrapping, so rows behind this line keep their breaks. On the
    // last line the end is length + 1, which makes measureRows() count the final row.
    const int32_t e = lineAfter(pos + m);
    int32_t oldWidth = 0;
    int32_t oldHeight = 0;
    // The old rows must be measured before the splice, while the old text is still there.
    const int32_t oldRows = measureRows(a, e, oldWidth, oldHeight, 0);
    if (limitLength != 0 && static_cast<int64_t>(length) - m + n > maxLength) {
        // The insertion is cut to what the limit leaves. With maxLength 10, length 8, m 1 and n 5,
        // seven units remain and three go in.
        n = std::max(0, maxLength - (length - m));
    }
    // Room for n - m units is enough: once the gap stands at pos, the m removed units lie directly
    // behind it and join it, so the n new units may run over them.
    sizegap(n - m);
    movegap(pos);
    if (n > 0) {
        std::memcpy(buffer + gapstart, text.data(), sizeof(char16_t) * n);
    }
    gapend += m;
    gapstart += n;
    length += n - m;

    const int32_t d = n - m;
    int32_t newWidth = 0;
    int32_t newHeight = 0;
    const int32_t newRows = measureRows(a, e + d, newWidth, newHeight, 0);
    adjustRows(a, e + d - a, e - a, newRows, oldRows);
    textHeight += newHeight - oldHeight;
    // The width can grow here but not shrink, since a wider row elsewhere was not measured; a full
    // recount() finds the true maximum.
    textWidth = std::max(textWidth, newWidth);

    // Carries a position across the edit. With pos 5, m 3 and n 1, position 9 becomes 7, position
    // 6 inside the removed part becomes 6, the end of the insertion, and 3 stays. For a pure
    // insertion a position equal to pos moves behind the new text.
    auto follow = [&](int32_t& p) {
        if (p >= pos + m) {
            p += d;
        } else if (p >= pos) {
            p = pos + n;
        }
    };
    follow(selEndPos);
    follow(selStartPos);
    follow(anchorPos);
    // Behind the changed lines the cursor keeps its column and moves by units and rows. Inside
    // them its row start is looked up again, counting from topPos, which adjustRows() has already
    // brought up to date.
    if (cursorPos >= e) {
        cursorPos += d;
        cursorRow += newRows - oldRows;
    } else if (cursorPos >= a) {
        follow(cursorPos);
        const int32_t start = rowStart(cursorPos);
        cursorCol = cursorPos - start;
        cursorRow =
            start < topPos ? topRow - countRows(start, topPos) : topRow + countRows(topPos, start);
    }
    if (getWidth() > 1 && getHeight() > 0) {
        editLayout_ = true;
        layout();
        editLayout_ = false;
    }
    showCursor(drawn);
    prefCol = -1;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Lines and rows.

int32_t FXText::lineStart(int32_t pos) const {
    pos = Clamp(pos, 0, length);
    while (pos > 0 && getChar(pos - 1) != u'\n') {
        --pos;
    }
    return pos;
}

int32_t FXText::lineEnd(int32_t pos) const {
    pos = Clamp(pos, 0, length);
    while (pos < length && getChar(pos) != u'\n') {
        ++pos;
    }
    return pos;
}

// Start of the following line, or length + 1 on the last one, so that a range ending there
// includes the last line. In "ab\ncd", position 1 gives 3 and position 4 gives 6.
int32_t FXText::lineAfter(int32_t pos) const {
    const int32_t end = lineEnd(pos);
    return end < length ? end + 1 : length + 1;
}

int32_t FXText::nextLine(int32_t pos, int32_t n) const {
    pos = Clamp(pos, 0, length);
    for (; n > 0 && pos < length; --n) {
        pos = std::min(lineAfter(pos), length);
    }
    return pos;
}

// With n 0 the position comes back clamped but not moved to its line's start. Otherwise the walk
// starts at the line start, so n 1 from mid-line gives the start of the previous line.
int32_t FXText::prevLine(int32_t pos, int32_t n) const {
    if (n <= 0) {
        return Clamp(pos, 0, length);
    }
    pos = lineStart(pos);
    for (; n > 0 && pos > 0; --n) {
        pos = lineStart(pos - 1);
    }
    return pos;
}

int32_t FXText::countNewlines(int32_t a, int32_t b) const {
    int32_t count = 0;
    a = std::max(a, 0);
    for (int32_t p = a; p < b; ++p) {
        // A range that reaches past the end counts the last line, which has no line feed. For
        // "ab\ncd", b = 5 gives 1 and b = 6 gives 2.
        if (p >= length) {
            return count + 1;
        }
        if (getChar(p) == u'\n') {
            ++count;
        }
    }
    return count;
}

// Returns where the row after the one at start begins, or length when the text ends first. Whole
// pieces between ICU line breaks are added while they fit; a width of 0 stands for wrapWidth.
int32_t FXText::wrapRow(int32_t start, int32_t width) {
    if (width == 0) {
        width = wrapWidth;
    }
    if (start >= length) {
        return length;
    }
    icu::BreakIterator* breaks = getApp()->getLineBreakIterator();
    if (breaks == nullptr) {
        // Without a line-break iterator every line is one row, ended by its line feed.
        return std::min(lineAfter(start), length);
    }
    flattenBuffer();
    // The break iterator takes ownership of the character iterator, which reads the buffer in
    // place. It is made anew on every call, because an edit may have moved or reallocated the
    // buffer.
    breaks->adoptText(new icu::UCharCharacterIterator(buffer, length));
    const int32_t sw = spaceWidth();
    int32_t p = start;
    int32_t sum = 0;
    while (p < length) {
        const int32_t q = breaks->following(p);
        if (q == icu::BreakIterator::DONE || q <= p) {
            return length;
        }
        if (buffer[q - 1] != u'\n') {
            sum += textWidthOf(p, q - p);
            // A trailing space may hang over the edge. With width 50 and a 5-pixel space, pieces
            // of 35 and 20 make 55, count as 50 and still share a row.
            const int32_t counted = buffer[q - 1] == u' ' ? sum - sw : sum;
            // The first piece is taken even when it is too wide; otherwise the row would end where
            // it began and callers that step row by row would not advance.
            if (p == start || width >= counted) {
                p = q;
                continue;
            }
            return p;
        }
        // This piece ends with a line feed, which is left out of the width. If the piece fits, the
        // row ends behind the feed.
        if (p == start || width >= sum + textWidthOf(p, q - 1 - p)) {
            return q;
        }
        return p;
    }
    return length;
}

// Wrapping restarts behind a line feed, so the rows are walked from the line's start up to the one
// holding pos. The cost grows with the length of the line.
int32_t FXText::rowStart(int32_t pos) {
    pos = Clamp(pos, 0, length);
    const int32_t start = lineStart(pos);
    if (!wrapping()) {
        return start;
    }
    int32_t row = start;
    while (true) {
        const int32_t next = wrapRow(row);
        // A next row at length means there is none: position length belongs to the last row found.
        // The test next <= row stops the walk when wrapRow() cannot advance.
        if (next > pos || next <= row || next >= length) {
            return row;
        }
        row = next;
    }
}

int32_t FXText::rowEnd(int32_t pos) {
    if (!wrapping()) {
        return lineEnd(pos);
    }
    const int32_t start = rowStart(pos);
    int32_t next = wrapRow(start);
    // The space or line feed that ended the row is left out. With "ab cd" wrapped after the space,
    // position 1 gives 2 and position 4 gives 5, where no white space follows.
    if (next > start && next <= length && u_isspace(getChar(next - 1))) {
        --next;
    }
    return next;
}

int32_t FXText::nextRow(int32_t pos, int32_t n) {
    if (!wrapping()) {
        return nextLine(pos, n);
    }
    pos = rowStart(pos);
    for (; n > 0 && pos < length; --n) {
        pos = wrapRow(pos);
    }
    return pos;
}

// As in prevLine(), n 0 leaves the position where it is, while nextRow() with wrapping on moves it
// to its row's start even then.
int32_t FXText::prevRow(int32_t pos, int32_t n) {
    if (!wrapping()) {
        return prevLine(pos, n);
    }
    if (n <= 0) {
        return Clamp(pos, 0, length);
    }
    pos = rowStart(pos);
    for (; n > 0 && pos > 0; --n) {
        pos = rowStart(pos - 1);
    }
    return pos;
}

// Stays one row behind while walking the line. With rows at 0, 20 and 40, position 45 gives 20,
// and position 5 gives 0, as the walk does not go above the line's start.
int32_t FXText::rowStartBefore(int32_t pos) {
    const int32_t start = lineStart(pos);
    if (!wrapping()) {
        return start;
    }
    int32_t previous = start;
    int32_t row = start;
    while (true) {
        const int32_t next = wrapRow(row);
        if (next > pos || next <= row || next >= length) {
            return previous;
        }
        previous = row;
        row = next;
    }
}

// Both ends should be row starts. With wrapping on, the empty row behind a final line feed is not
// counted; measureRows() counts it when b is length + 1.
int32_t FXText::countRows(int32_t a, int32_t b) {
    if (!wrapping()) {
        return countNewlines(a, b);
    }
    int32_t rows = 0;
    int32_t p = a;
    while (p < b && p < length) {
        p = wrapRow(p);
        ++rows;
    }
    return rows;
}

// Counts the rows from a to b and gives the widest one's width and the total height. Callers pass
// b as length + 1 to include the last row: "ab\n" has length 3, and b = 4 gives two rows, the
// second empty. A wrap of 0 uses wrapWidth.
int32_t FXText::measureRows(int32_t a, int32_t b, int32_t& width, int32_t& height, int32_t wrap) {
    int32_t rows = 0;
    width = 0;
    if (wrapping()) {
        int32_t p = a;
        while (p < b) {
            if (p >= length) {
                // The empty row after a final line feed (or of an empty text).
                if (length == 0 || getChar(length - 1) == u'\n') {
                    ++rows;
                }
                break;
            }
            const int32_t next = wrapRow(p, wrap);
            width = std::max(width, textWidthOf(p, next - p));
            ++rows;
            p = next;
        }
    } else {
        int32_t x = 0;
        for (int32_t p = a; p < b; ++p) {
            if (p >= length) {
                ++rows;
                break;
            }
            const char16_t c = getChar(p);
            if (c == u'\n') {
                ++rows;
                width = std::max(width, x);
                x = 0;
            } else {
                // The width so far goes along because a tab's width depends on where it starts.
                x += charWidth(c, x);
            }
        }
        width = std::max(width, x);
    }
    height = rows * fontHeight();
    return rows;
}

int32_t FXText::countColumns(int32_t a, int32_t b) const {
    int32_t columns = 0;
    for (int32_t p = std::max(a, 0); p < std::min(b, length); ++p) {
        const char16_t c = getChar(p);
        if (c == u'\t') {
            // A tab fills up to the next stop: at column 3 with 8 tab columns it adds 5.
            columns += tabColumns - columns % tabColumns;
        } else if ((c & 0xFF) >= 32) {
            ++columns;
        } else {
            columns += 2;
        }
    }
    return columns;
}

// Finds the partner of the bracket ch, searching forward from an opening bracket and backward from
// a closing one. The level says how many are open: in "(a(b)c)" from position 0 with level 1, the
// inner pair goes to 2 and back to 1, and the bracket at 6 brings 0. No partner in the range, or
// another character, gives -1.
int32_t FXText::findMatching(int32_t pos, int32_t begin, int32_t end, char16_t ch,
                             int32_t level) const {
    static const char16_t kOpen[] = u"([{";
    static const char16_t kClose[] = u")]}";
    begin = std::max(begin, 0);
    end = std::min(end, length);
    for (int32_t k = 0; k < 3; ++k) {
        if (ch == kOpen[k]) {
            for (int32_t p = pos + 1; p < end; ++p) {
                const char16_t c = getChar(p);
                if (c == ch) {
                    ++level;
                } else if (c == kClose[k] && --level == 0) {
                    return p;
                }
            }
            return -1;
        }
        if (ch == kClose[k]) {
            for (int32_t p = pos - 1; p >= begin; --p) {
                const char16_t c = getChar(p);
                if (c == ch) {
                    ++level;
                } else if (c == kOpen[k] && --level == 0) {
                    return p;
                }
            }
            return -1;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Search.

int32_t FXText::findText(const FXString& pattern, int32_t start, uint32_t flags) {
    start = Clamp(start, 0, length);
    if (pattern.empty()) {
        return -1;
    }
    icu::Collator* collator = getApp()->getCollator();
    if (collator == nullptr) {
        return -1;
    }
    // The collator belongs to the application and keeps its last strength, so it is set for every
    // search. Primary strength ignores accents as well as case.
    collator->setStrength((flags & SEARCH_IGNORECASE) != 0 ? icu::Collator::PRIMARY
                                                           : icu::Collator::IDENTICAL);
    if ((flags & SEARCH_BACKWARD) == 0) {
        return findForward(pattern, start);
    }
    // Backward: the last of the forward matches from the text's start that begins at or before
    // the start. Each forward search resumes one unit after the match before.
    int32_t last = -1;
    for (int32_t p = findForward(pattern, 0); p >= 0 && p <= start;
         p = p + 1 <= length ? findForward(pattern, p + 1) : -1) {
        last = p;
    }
    return last;
}

// Searches in the manner of Boyer and Moore, but over collation elements instead of characters, so
// that equal-sorting spellings match. The pattern's elements are compared from the last to the
// first, and the shift table tells how far to jump after a mismatch.
int32_t FXText::findForward(const FXString& pattern, int32_t start) {
    auto* collator = dynamic_cast<icu::RuleBasedCollator*>(getApp()->getCollator());
    if (collator == nullptr) {
        return -1;
    }
    UErrorCode status = U_ZERO_ERROR;
    const int32_t plen = pattern.length();
    std::unique_ptr<icu::CollationElementIterator> elements(
        collator->createCollationElementIterator(pattern.unicodeString()));
    if (elements == nullptr) {
        return -1;
    }
    std::vector<int32_t> order;
    std::vector<int32_t> offsets;
    delete[] searchShift;
    searchShift = new int32_t[256];
    std::fill(searchShift, searchShift + 256, plen);
    while (true) {
        const int32_t offset = elements->getOffset();
        const int32_t e = elements->next(status);
        if (e == icu::CollationElementIterator::NULLORDER || U_FAILURE(status)) {
            break;
        }
        // Masking drops the parts of an element that the collator's strength ignores. An element
        // masked to zero is skipped here and again in the text, so that both sides line up.
        const int32_t masked = elements->strengthOrder(e);
        if (masked == 0) {
            continue;
        }
        order.push_back(masked);
        offsets.push_back(offset);
        // Holds the distance from an element to the pattern's end, the smallest for repeats:
        // "abca" gives a 1, b 3, c 2, and other slots 4. Elements that share a slot also keep the
        // smaller value, which can shorten a jump but does not skip a match.
        int32_t& shift = searchShift[static_cast<uint32_t>(masked) % 256];
        shift = std::min(shift, plen - offset);
    }
    searchCount = static_cast<int32_t>(order.size());
    delete[] searchElements;
    searchElements = new int32_t[std::max(searchCount, 1)];
    std::copy(order.begin(), order.end(), searchElements);

    int32_t result = -1;
    if (searchCount > 0) {
        flattenBuffer();
        const int32_t n = length - start;
        // The string refers to the buffer without copying it, so the text must stay unchanged
        // during the walk. Its offsets count from start, which is added back to the result.
        icu::UnicodeString text(false, buffer + start, n);
        std::unique_ptr<icu::CollationElementIterator> walk(
            collator->createCollationElementIterator(text));
        // End of the text window being compared, relative to start. The first window covers the
        // first plen units.
        int32_t b = plen;
        while (walk != nullptr && b <= n) {
            status = U_ZERO_ERROR;
            walk->setOffset(b, status);
            int32_t j = searchCount - 1;
            int32_t mismatch = 0;
            bool matched = false;
            while (true) {
                int32_t e = 0;
                do {
                    e = walk->previous(status);
                } while (e != icu::CollationElementIterator::NULLORDER &&
                         walk->strengthOrder(e) == 0);
                if (e == icu::CollationElementIterator::NULLORDER) {
                    // The text's beginning was reached before the pattern was used up, so the
                    // window moves on by one unit.
                    mismatch = -1;
                    break;
                }
                const int32_t masked = walk->strengthOrder(e);
                if (masked != searchElements[j]) {
                    mismatch = masked;
                    break;
                }
                if (j-- == 0) {
                    matched = true;
                    break;
                }
            }
            if (matched) {
                result = start + walk->getOffset();
                break;
            }
            const int32_t skip =
                mismatch == -1
                    ? b + 1
                    : walk->getOffset() + searchShift[static_cast<uint32_t>(mismatch) % 256];
            // The jump can point backward when the element also occurs later in the pattern, so at
            // least one unit of progress is forced and the loop ends.
            b = std::max(b + 1, skip);
        }
    }
    delete[] searchElements;
    searchElements = nullptr;
    delete[] searchShift;
    searchShift = nullptr;
    searchCount = 0;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Widths.

int32_t FXText::fontHeight() const {
    // At least 1, since the row calculations divide by this value.
    return font != nullptr ? std::max(font->getFontHeight(), 1) : 1;
}

int32_t FXText::spaceWidth() const {
    return font != nullptr ? font->getTextWidth(u" ", 1) : 1;
}

// Width of a unit that starts x pixels into its row. Just a tab uses x: with stops every 56
// pixels, a tab at 70 is 56 - 14 = 42 wide.
int32_t FXText::charWidth(char16_t ch, int32_t x) const {
    if (ch == u'\t') {
        // A tab advances to its stop whether or not control characters are shown.
        return tabWidth - x % std::max(tabWidth, 1);
    }
    if (ch >= 32 && ch < 256 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0)) {
        // The widths of the first 256 units are kept until another font is set. create() clears
        // latinFont_, because the same font object can measure differently once created.
        if (latinFont_ != font) {
            for (char16_t c = 0; c < 256; ++c) {
                latinWidths_[c] = font->getTextWidth(&c, 1);
            }
            latinFont_ = font;
        }
        return latinWidths_[ch];
    }
    if (!isDisplayable(ch)) {
        return 0;
    }
    if (!u_iscntrl(ch)) {
        return font->getTextWidth(&ch, 1);
    }
    // A control character that is shown takes the width of a caret and a letter: unit 1 becomes
    // "^A".
    const char16_t shown[2] = {u'^', static_cast<char16_t>(ch | 0x40)};
    return font->getTextWidth(shown, 2);
}

int32_t FXText::textWidthOf(int32_t pos, int32_t n) const {
    int32_t x = 0;
    for (int32_t p = pos; p < pos + n && p < length; ++p) {
        x += charWidth(getChar(p), x);
    }
    return x;
}

bool FXText::isDisplayable(char16_t ch) const {
    return (getOptions() & TEXT_SHOWCONTROL) != 0 || !u_iscntrl(ch);
}

// ---------------------------------------------------------------------------------------------
// Rows on the screen.

int32_t FXText::visibleRowsFor(int32_t h) const {
    const int32_t fh = fontHeight();
    // Rows that fit, rounded up, plus one, because a scrolled window can cut a row at the top and
    // another at the bottom. With h 100, margins of 2 and rows of 16 this is 127 / 16 = 7.
    return std::max(1, (h + 2 * fh - marginTop - marginBottom - 1) / fh);
}

void FXText::resize(int32_t w, int32_t h) {
    // Compared before the base call, while getWidth() still gives the old width. With a fixed wrap
    // the window's width does not change the rows.
    if (wrapping() && (getOptions() & TEXT_FIXEDWRAP) == 0 && w != getWidth()) {
        setFlags(FLAG_DIRTY | FLAG_RECALC);
    }
    if (visibleRowsFor(h) != nvisrows) {
        setFlags(FLAG_DIRTY);
    }
    FXScrollArea::resize(w, h);
}

void FXText::position(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (wrapping() && (getOptions() & TEXT_FIXEDWRAP) == 0 && w != getWidth()) {
        setFlags(FLAG_DIRTY | FLAG_RECALC);
    }
    if (visibleRowsFor(h) != nvisrows) {
        setFlags(FLAG_DIRTY);
    }
    FXScrollArea::position(x, y, w, h);
}

void FXText::recalc() {
    FXScrollArea::recalc();
    setFlags(FLAG_RECALC);
}

// Brings the row data up to date in two grades. FLAG_RECALC measures the whole text again; without
// it only the table of visible rows is rebuilt for the present height.
void FXText::recount() {
    const int32_t fh = fontHeight();
    if ((flags() & FLAG_RECALC) != 0) {
        keepPos = Clamp(keepPos, 0, length);
        // After a new wrap keepPos may fall in the middle of a row, so the top becomes the start
        // of the row that holds it.
        topPos = rowStart(keepPos);
        const int32_t d = rowStart(cursorPos);
        cursorCol = cursorPos - d;
        int32_t w1 = 0;
        int32_t w2 = 0;
        int32_t w3 = 0;
        int32_t h1 = 0;
        int32_t h2 = 0;
        int32_t h3 = 0;
        int32_t later = 0;
        int32_t last = 0;
        // The text is measured in three stretches, cut at the top row and at the cursor's row. One
        // pass thus yields topRow, cursorRow, the row total and the size, whichever of the two
        // rows comes first.
        if (d < topPos) {
            cursorRow = measureRows(0, d, w1, h1, 0);
            last = measureRows(d, topPos, w2, h2, 0);
            topRow = cursorRow + last;
            later = topPos;
            last = topRow;
        } else {
            topRow = measureRows(0, topPos, w1, h1, 0);
            cursorRow = topRow + measureRows(topPos, d, w2, h2, 0);
            later = d;
            last = cursorRow;
        }
        nrows = last + measureRows(later, length + 1, w3, h3, 0);
        textWidth = std::max({w1, w2, w3});
        textHeight = h1 + h2 + h3;
        // Puts the new top row where the old one was, including the part scrolled out of sight.
        // With rows of 16, pos_y -37 and topRow 5 this gives -(80 + 5) = -85.
        pos_y = -(topRow * fh + ((-pos_y) % fh));
    }
    nvisrows = visibleRowsFor(getHeight());
    std::free(visibleRows);
    visibleRows = static_cast<int32_t*>(std::calloc(nvisrows + 1, sizeof(int32_t)));
    fillVisibleRows(0, nvisrows);
    clearFlags(FLAG_DIRTY | FLAG_RECALC);
}

// Entries are derived from the one before, so entry a - 1 must already be right unless a is 0,
// which starts from topPos. Entries behind the text's end repeat length.
void FXText::fillVisibleRows(int32_t a, int32_t b) {
    a = Clamp(a, 0, nvisrows);
    b = Clamp(b, 0, nvisrows);
    if (b < a) {
        return;
    }
    if (a == 0) {
        visibleRows[0] = topPos;
        a = 1;
    }
    for (int32_t i = a; i <= b; ++i) {
        const int32_t previous = visibleRows[i - 1];
        if (previous < length) {
            visibleRows[i] = wrapping() ? wrapRow(previous) : nextLine(previous, 1);
        } else {
            visibleRows[i] = length;
        }
    }
}

int32_t FXText::getContentWidth() {
    if ((flags() & FLAG_DIRTY) != 0) {
        recount();
    }
    return marginLeft + marginRight + textWidth;
}

int32_t FXText::getContentHeight() {
    if ((flags() & FLAG_DIRTY) != 0) {
        recount();
    }
    return marginTop + marginBottom + textHeight;
}

void FXText::layout() {
    if ((getOptions() & TEXT_FIXEDWRAP) != 0) {
        wrapWidth = wrapColumns * spaceWidth();
    } else {
        wrapWidth = getWidth() - marginLeft - marginRight;
        // The scroll bar's width is taken off whether the bar shows or not, so its coming and
        // going does not change the wrapping. The wrap width must be set before the base layout,
        // which may ask for the content's size.
        if ((getOptions() & VSCROLLER_NEVER) == 0 && vertical != nullptr) {
            wrapWidth -= vertical->getDefaultWidth();
        }
    }
    if ((flags() & FLAG_RECALC) != 0 || visibleRowsFor(getHeight()) != nvisrows) {
        // The content size functions test FLAG_DIRTY alone, so a pending recalculation has to set
        // it too.
        setFlags(FLAG_DIRTY);
    }
    const int32_t oldW = getViewportWidth();
    const int32_t oldH = getViewportHeight();
    // The flag is read on both sides of the base layout, because asking for the content's size can
    // recount and clear it in between.
    const bool counted = (flags() & FLAG_DIRTY) != 0;
    FXScrollArea::layout();
    const bool recounting = (flags() & FLAG_DIRTY) != 0;
    if (recounting) {
        recount();
    }
    // After an edit only a recount or a new viewport (a scroll bar came or went) needs the
    // whole window: adjustRows has repainted the rows the edit changed.
    if (!editLayout_ || counted || recounting || oldW != getViewportWidth() ||
        oldH != getViewportHeight()) {
        update();
    }
    clearFlags(FLAG_DIRTY);
}

// Patches the row data after an edit. pos is the row start where measuring began; the spans and
// row counts cover the measured stretch, new and old. Four cases follow: the change lies below the
// table, wholly above it, reaches in from above, or starts inside.
void FXText::adjustRows(int32_t pos, int32_t newSpan, int32_t oldSpan, int32_t newRows,
                        int32_t oldRows) {
    const int32_t dr = newRows - oldRows;
    const int32_t dc = newSpan - oldSpan;
    if (visibleRows == nullptr) {
        nrows += dr;
        return;
    }
    const int32_t first = visibleRows[0];
    const int32_t last = visibleRows[nvisrows];
    const int32_t fh = fontHeight();
    const int32_t width = getWidth();
    if (last < pos) {
        nrows += dr;
        return;
    }
    if (pos + oldSpan <= first && pos < first) {
        // Wholly above the visible rows: the visible text stays where it is on the screen.
        nrows += dr;
        topRow += dr;
        topPos += dc;
        keepPos += dc;
        for (int32_t i = 0; i <= nvisrows; ++i) {
            visibleRows[i] += dc;
        }
        // Two rows more above the window at 16 pixels lower pos_y by 32, which cancels the larger
        // topRow, so nothing needs painting.
        pos_y -= dr * fh;
        return;
    }
    nrows += dr;
    if (pos < first) {
        // Reaching into the visible rows from above. The rows below the change's old end keep
        // their place on the screen when there are rows enough above them; only the rows
        // down to there are painted again.
        const int32_t end = pos + oldSpan;
        if (nvisrows >= 1 && end < visibleRows[nvisrows - 1]) {
            int32_t i = 0;
            while (i + 1 < nvisrows && visibleRows[i + 1] <= end) {
                ++i;
            }
            if (i + 1 < topRow + dr) {
                topRow += dr;
                // Row i + 1 is the first that survives. Walking i + 1 rows up from its new
                // position gives a top that leaves it at its place on the screen.
                topPos = keepPos = prevRow(visibleRows[i + 1] + dc, i + 1);
                pos_y -= dr * fh;
                fillVisibleRows(0, nvisrows);
                update(0, 0, width, marginTop + pos_y + (i + 1 + topRow) * fh);
                return;
            }
        } else if (topRow < nrows) {
            // No visible row survives, so the same row number is looked up from the text's start.
            // If the text now has fewer rows, the view goes back to the top below.
            topPos = keepPos = nextRow(0, topRow);
            fillVisibleRows(0, nvisrows);
            update();
            return;
        }
        topRow = topPos = keepPos = 0;
        pos_y = 0;
        fillVisibleRows(0, nvisrows);
        update();
        return;
    }
    // Starting inside the visible rows, at table row i; entries past the text's end repeat the
    // old length.
    int32_t i = 0;
    // Finds the last row starting at or before pos. The second comparison stops at the repeated
    // end entries, which do not stand for rows.
    while (i + 1 < nvisrows && visibleRows[i + 1] <= pos && visibleRows[i + 1] > visibleRows[i]) {
        ++i;
    }
    const int32_t rowTop = marginTop + pos_y + (topRow + i) * fh;
    if (dr == 0) {
        // With the row count unchanged, the entries below shift by dc alone. Those inside the
        // measured stretch are then looked up again, since words may have moved between its rows.
        for (int32_t j = i + 1; j <= nvisrows; ++j) {
            visibleRows[j] += dc;
        }
        fillVisibleRows(i + 1, i + newRows);
        if (newRows >= 1) {
            update(0, rowTop, width, newRows * fh);
        } else {
            const int32_t x =
                marginLeft + pos_x + textWidthOf(visibleRows[i], pos - visibleRows[i]);
            update(x, rowTop, width - x, fh);
        }
        return;
    }
    // The rows below the change move up or down by dr table places.
    if (dr > 0) {
        // Runs from the end down, as entries move toward the end and a source must be read before
        // it is overwritten. With dr 2, entry 9 takes entry 7.
        for (int32_t j = nvisrows; j >= i + 1 + newRows; --j) {
            visibleRows[j] = visibleRows[j - dr] + dc;
        }
        fillVisibleRows(i + 1, i + newRows);
    } else {
        for (int32_t j = i + 1 + newRows; j <= nvisrows + dr; ++j) {
            visibleRows[j] = visibleRows[j - dr] + dc;
        }
        fillVisibleRows(i + 1, i + newRows);
        // Rows moved up leave the last -dr entries without a source, so they are found from the
        // text.
        fillVisibleRows(std::max(i + newRows, nvisrows + dr) + 1, nvisrows);
    }
    update(0, rowTop, width, getHeight() - rowTop);
}

void FXText::moveContents(int32_t x, int32_t y) {
    const int32_t fh = fontHeight();
    if ((flags() & 0x4000) != 0 && isCreated() && shown()) {
        // The parts of the I-beam in the margins do not scroll with the text area: they are
        // painted over first.
        const int32_t vw = getViewportWidth();
        const int32_t vh = getViewportHeight();
        // Taken from pos_y before the scroll, because the cursor is still on the screen at its old
        // place.
        const int32_t top = pos_y + marginTop + cursorRow * fh;
        const int32_t cx = cursorX();
        FXPaintDevice* dc = FXPaintDevice::beginWindow(this);
        dc->setForeground(getBackColor());
        dc->fillRectangle(0, top, marginLeft, fh);
        dc->fillRectangle(vw - marginRight, top, marginRight, fh);
        dc->fillRectangle(cx - 3, 0, 6, marginTop);
        dc->fillRectangle(cx - 3, vh - marginBottom, 6, marginBottom);
        FXPaintDevice::endAndDelete(dc);
    }
    // The row that the new offset puts at the top: y -85 with rows of 16 gives row 5.
    const int32_t t = -y / fh;
    const int32_t d = t - topRow;
    const int32_t oldTop = topRow;
    if (d < 0) {
        if (t > 0) {
            topPos = prevRow(topPos, -d);
            topRow += d;
        } else {
            topPos = 0;
            topRow = 0;
        }
    } else if (d > 0) {
        if (t < nrows - 1) {
            topPos = nextRow(topPos, d);
            topRow += d;
        } else {
            // Scrolling to the last row or past it stops with that row at the top.
            topPos = rowStart(length);
            topRow = nrows - 1;
        }
    }
    // The rows still visible move in the table; only those that came into view are found.
    const int32_t moved = topRow - oldTop;
    if (visibleRows != nullptr && moved < 0 && -moved < nvisrows) {
        for (int32_t j = nvisrows; j >= -moved; --j) {
            visibleRows[j] = visibleRows[j + moved];
        }
        fillVisibleRows(0, -moved);
    } else if (visibleRows != nullptr && moved > 0 && moved < nvisrows) {
        for (int32_t j = 0; j + moved <= nvisrows; ++j) {
            visibleRows[j] = visibleRows[j + moved];
        }
        fillVisibleRows(nvisrows - moved, nvisrows);
    } else if (moved != 0) {
        fillVisibleRows(0, nvisrows);
    }
    // A later recount starts from keepPos, so what is at the top now stays there after a new wrap.
    keepPos = topPos;
    FXScrollArea::moveContents(x, y);
}

int32_t FXText::posFromPoint(int32_t x, int32_t y) {
    const int32_t fh = fontHeight();
    const int32_t r = (y - pos_y - marginTop) / fh;
    // The difference is tested rather than r, as integer division turns -5 / 16 into 0 and would
    // pick the first row.
    if (y - pos_y - marginTop < 0) {
        return 0;
    }
    if (r >= nrows) {
        return length;
    }
    int32_t start = 0;
    int32_t end = 0;
    if (r >= topRow && r < topRow + nvisrows) {
        start = visibleRows[r - topRow];
        end = visibleRows[r - topRow + 1];
    } else if (r < topRow) {
        start = prevRow(topPos, topRow - r);
        end = nextRow(start, 1);
    } else {
        start = nextRow(topPos, r - topRow);
        end = nextRow(start, 1);
    }
    x -= pos_x + marginLeft;
    if (x < 0) {
        return start;
    }
    // The space or line feed that ends the row is left out, so a point to the right of the text
    // gives a position on this row and not the start of the next.
    if (end > start && end <= length && u_isspace(getChar(end - 1))) {
        --end;
    }
    int32_t sum = 0;
    for (int32_t p = start; p < end; ++p) {
        const int32_t w = charWidth(getChar(p), sum);
        // The left half of a character gives the position before it, the right half the one
        // behind. With 8-pixel characters x 3 gives the first position and x 6 the second.
        if (sum + w / 2 >= x) {
            return p;
        }
        sum += w;
    }
    return end;
}

// Counts from the top row instead of the text's start, which keeps it short for positions near the
// window.
int32_t FXText::rowOfPos(int32_t pos) {
    const int32_t start = rowStart(pos);
    return start < topPos ? topRow - countRows(start, topPos) : topRow + countRows(topPos, start);
}

void FXText::makePositionVisible(int32_t pos) {
    if (!isCreated() && getWidth() <= 1) {
        return;
    }
    pos = Clamp(pos, 0, length);
    const int32_t fh = fontHeight();
    const int32_t start = rowStart(pos);
    const int32_t x = marginLeft + textWidthOf(start, pos - start);
    const int32_t y = marginTop + rowOfPos(pos) * fh;
    int32_t nx = pos_x;
    int32_t ny = pos_y;
    const int32_t vw = getViewportWidth();
    const int32_t vh = getViewportHeight();
    if (pos_y + y < marginTop) {
        ny = marginTop - y;
        // A vertical move also returns to the left edge; the test below then scrolls sideways just
        // as far as the position needs.
        nx = 0;
    } else if (pos_y + y + fh > vh - marginBottom) {
        // Sets the row on the bottom edge. With a view of 100, margin 2, rows of 16 and y 162, ny
        // is -80, and the row covers 82 to 98.
        ny = vh - marginBottom - fh - y;
        nx = 0;
    }
    if (nx + x < marginLeft) {
        nx = marginLeft - x;
    } else if (nx + x > vw - marginRight) {
        nx = vw - marginRight - x;
    }
    if (nx != pos_x || ny != pos_y) {
        setPosition(nx, ny);
    }
}

void FXText::updateRange(int32_t a, int32_t b) {
    if (a > b) {
        std::swap(a, b);
    }
    if (visibleRows == nullptr || nvisrows < 1 || a >= visibleRows[nvisrows] ||
        b <= visibleRows[0]) {
        return;
    }
    a = std::max(a, visibleRows[0]);
    b = std::min(b, visibleRows[nvisrows]);
    // The table rows holding each end (rows past the text's end repeat its length).
    const auto rowOf = [&](int32_t p) {
        int32_t r = 0;
        while (r + 1 < nvisrows && visibleRows[r + 1] <= p && visibleRows[r + 1] > visibleRows[r]) {
            ++r;
        }
        return r;
    };
    const int32_t ra = rowOf(a);
    const int32_t rb = rowOf(b);
    const int32_t fh = fontHeight();
    const int32_t top = marginTop + pos_y + topRow * fh;
    if (ra == rb) {
        const int32_t s = visibleRows[ra];
        const int32_t x0 = marginLeft + pos_x;
        const int32_t xa = x0 + textWidthOf(s, a - s);
        // When the range reaches the unit that ends the row, the strip is painted to the window's
        // right edge rather than to that unit.
        const int32_t xb = b >= visibleRows[ra + 1] - 1 ? getWidth() : x0 + textWidthOf(s, b - s);
        update(xa, top + ra * fh, xb - xa, fh);
    } else {
        update(0, top + ra * fh, getWidth(), (rb - ra + 1) * fh);
    }
}

// ---------------------------------------------------------------------------------------------
// Cursor and selection.

int32_t FXText::setCursorPos(int32_t pos, bool notify) {
    pos = Clamp(pos, 0, length);
    if (pos == cursorPos) {
        return 0;
    }
    const uint32_t drawn = flags() & 0x4000;
    showCursor(0);
    const int32_t oldStart = rowStart(cursorPos);
    const int32_t newStart = rowStart(pos);
    if (newStart >= oldStart) {
        cursorRow += countRows(oldStart, newStart);
    } else {
        cursorRow -= countRows(newStart, oldStart);
    }
    cursorCol = pos - newStart;
    cursorPos = pos;
    showCursor(drawn);
    prefCol = -1;
    if (notify) {
        fxtargettakes(this, SEL_CHANGED, reinterpret_cast<void*>(static_cast<intptr_t>(cursorPos)));
    }
    return 1;
}

void FXText::setAnchorPos(int32_t pos) {
    anchorPos = Clamp(pos, 0, length);
}

// Both ends count: with a selection from 3 to 6, position 6 gives true. An empty selection
// contains nothing.
bool FXText::isPosSelected(int32_t pos) const {
    return selStartPos < selEndPos && selStartPos <= pos && pos <= selEndPos;
}

int32_t FXText::wordStart(int32_t pos) {
    if (pos <= 0) {
        return 0;
    }
    icu::BreakIterator* words = getApp()->getWordBreakIterator();
    if (words == nullptr) {
        return pos;
    }
    flattenBuffer();
    words->adoptText(new icu::UCharCharacterIterator(buffer, length));
    // One is added because preceding() looks strictly before its argument; a position already at a
    // word's start then returns itself. In "one two" both 4 and 5 give 4.
    const int32_t p = words->preceding(std::min(pos + 1, length));
    return p == icu::BreakIterator::DONE ? length : p;
}

int32_t FXText::wordEnd(int32_t pos) {
    if (pos >= length) {
        return length;
    }
    icu::BreakIterator* words = getApp()->getWordBreakIterator();
    if (words == nullptr) {
        return pos + 1;
    }
    flattenBuffer();
    words->adoptText(new icu::UCharCharacterIterator(buffer, length));
    const int32_t p = words->following(std::max(pos, 0));
    return p == icu::BreakIterator::DONE ? length : p;
}

// Selects from the anchor to pos, widened to whole words for unit 1 and whole rows for unit 2. The
// result is 1 when either end moved.
int32_t FXText::extendSelection(int32_t pos, int32_t unit, bool notify) {
    if ((getOptions() & TEXT_NOSELECT) != 0) {
        return 0;
    }
    pos = Clamp(pos, 0, length);
    const int32_t low = std::min(anchorPos, pos);
    const int32_t high = std::max(anchorPos, pos);
    int32_t start = low;
    int32_t end = high;
    if (unit == 1) {
        start = wordStart(low);
        end = wordEnd(high);
    } else if (unit == 2) {
        start = rowStart(low);
        // The start of the next row is used as the end, so the line feed is selected with its row.
        end = nextRow(high, 1);
    }
    const int32_t oldStart = selStartPos;
    const int32_t oldEnd = selEndPos;
    if (start >= end) {
        if (notify && oldStart < oldEnd) {
            int32_t what[2] = {oldStart, oldEnd - oldStart};
            fxtargettakes(this, SEL_DESELECTED, what);
        }
        if (hasSelection()) {
            releaseSelection();
        }
    }
    selStartPos = start;
    selEndPos = end;
    bool moved = false;
    // Only the strips between the old and new ends change their look, so only these are painted
    // again.
    if (start != oldStart) {
        updateRange(start, oldStart);
        moved = true;
    }
    if (end != oldEnd) {
        updateRange(end, oldEnd);
        moved = true;
    }
    if (start < end) {
        if (!hasSelection()) {
            const uint32_t types[1] = {1};
            acquireSelection(types, 1);
        }
        if (notify) {
            int32_t what[2] = {start, end - start};
            fxtargettakes(this, SEL_SELECTED, what);
        }
    }
    return moved ? 1 : 0;
}

int32_t FXText::killSelection(bool notify) {
    if (selStartPos >= selEndPos) {
        return 0;
    }
    // The target hears of it while the old selection still stands, so it can read the range it is
    // told about.
    if (notify) {
        int32_t what[2] = {selStartPos, selEndPos - selStartPos};
        fxtargettakes(this, SEL_DESELECTED, what);
    }
    if (hasSelection()) {
        releaseSelection();
    }
    // The range is marked for painting before both ends collapse onto the anchor and its extent is
    // lost.
    updateRange(selStartPos, selEndPos);
    selStartPos = selEndPos = anchorPos;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Settings.

void FXText::setFont(FXFont* newFont) {
    if (!storeFont(font, newFont)) {
        return;
    }
    recalc();
    // Tab stops and a fixed wrap width are columns turned into pixels by the font's space, so a
    // new font changes both.
    tabWidth = tabColumns * spaceWidth();
    if ((getOptions() & TEXT_FIXEDWRAP) != 0) {
        wrapWidth = wrapColumns * spaceWidth();
    }
    recalc();
    update();
}

void FXText::setTabColumns(int32_t n) {
    // At least one column, because countColumns() divides by this value.
    if (fxsetlayoutvalue(this, tabColumns, std::max(n, 1))) {
        tabWidth = tabColumns * spaceWidth();
        update();
    }
}

void FXText::setWrapColumns(int32_t n) {
    if (fxsetlayoutvalue(this, wrapColumns, std::max(n, 1))) {
        // Without a fixed wrap the number is just stored, as layout() takes the wrap width from
        // the window.
        if ((getOptions() & TEXT_FIXEDWRAP) != 0) {
            wrapWidth = wrapColumns * spaceWidth();
        }
        update();
    }
}

void FXText::setTextStyle(uint32_t style) {
    if (changeOptions(TEXT_MASK, style)) {
        recalc();
        update();
    }
}

int32_t FXText::getDefaultWidth() {
    const int32_t margins = marginLeft + marginRight;
    if (visibleColumnsWanted >= 1) {
        const int32_t w = std::max(font->getTextWidth(u"W", 1), font->getTextWidth(u"M", 1));
        return margins + visibleColumnsWanted * w;
    }
    if (wrapping()) {
        int32_t width = 0;
        int32_t height = 0;
        // An unlimited width leaves line feeds as the places where rows end, so the default is the
        // width of the longest line.
        measureRows(0, length + 1, width, height, INT32_MAX);
        return margins + width;
    }
    return FXScrollArea::getDefaultWidth();
}

int32_t FXText::getDefaultHeight(int32_t width) {
    const int32_t margins = marginTop + marginBottom;
    const int32_t fh = fontHeight();
    if (visibleRowsWanted >= 1) {
        return margins + visibleRowsWanted * fh;
    }
    if (width <= 1) {
        return margins + countNewlines(0, length) * fh;
    }
    if (wrapping()) {
        int32_t w = 0;
        int32_t h = 0;
        const int32_t rows =
            measureRows(0, length + 1, w, h, std::max(width - marginLeft - marginRight, 1));
        nrows = rows;
        return rows > 0 ? margins + rows * fh : margins + fh;
    }
    return FXScrollArea::getDefaultHeight(width);
}

void FXText::enable() {
    if ((flags() & FLAG_ENABLED) == 0) {
        FXScrollArea::enable();
        setFlags(0x100000);
        update();
    }
}

void FXText::disable() {
    if ((flags() & FLAG_ENABLED) != 0) {
        FXScrollArea::disable();
        clearFlags(0x100000);
        update();
    }
}

// Zero, which also replaces a negative number, stands for no fixed wish: getDefaultHeight() then
// goes by the text.
void FXText::setVisibleRows(int32_t rows) {
    fxsetlayoutvalue(this, visibleRowsWanted, std::max(rows, 0));
}

void FXText::setVisibleColumns(int32_t columns) {
    fxsetlayoutvalue(this, visibleColumnsWanted, std::max(columns, 0));
}

void FXText::setCursorColor(FXColor color) {
    if (color != cursorColor.color()) {
        // The cursor is removed while the old colour is still set and drawn again in the new one,
        // if it was drawn at all.
        const uint32_t drawn = flags() & 0x4000;
        showCursor(0);
        cursorColor.setValue(color);
        showCursor(drawn);
    }
}

void FXText::setTextColor(FXColor color) {
    fxrecolor(this, textColor, color);
}

void FXText::setSelBackColor(FXColor color) {
    fxrecolor(this, selbackColor, color);
}

void FXText::setSelTextColor(FXColor color) {
    fxrecolor(this, seltextColor, color);
}

void FXText::setEditable(bool editable) {
    setOptions(editable ? getOptions() & ~TEXT_READONLY : getOptions() | TEXT_READONLY);
}

void FXText::setMarginTop(int32_t m) {
    if (fxsetlayoutvalue(this, marginTop, m)) {
        update();
    }
}

void FXText::setMarginBottom(int32_t m) {
    if (fxsetlayoutvalue(this, marginBottom, m)) {
        update();
    }
}

void FXText::setMarginLeft(int32_t m) {
    if (fxsetlayoutvalue(this, marginLeft, m)) {
        update();
    }
}

void FXText::setMarginRight(int32_t m) {
    if (fxsetlayoutvalue(this, marginRight, m)) {
        update();
    }
}

// ---------------------------------------------------------------------------------------------
// Serialisation.

void FXText::save(FXStream& store) const {
    FXScrollArea::save(store);
    store << length;
    // The text is written in two pieces around the gap, so the stream holds length units without a
    // hole.
    store.save(buffer, static_cast<uint32_t>(gapstart));
    store.save(buffer + gapend, static_cast<uint32_t>(length - gapstart));
    store << nvisrows;
    store.save(reinterpret_cast<const uint32_t*>(visibleRows), static_cast<uint32_t>(nvisrows + 1));
    store << wrapColumns << tabColumns << marginTop << marginBottom << marginLeft << marginRight;
    for (int32_t i = 0; i < 8; ++i) {
        store << delimiters.word(i);
    }
    store.saveObject(font);
    store << textColor << selbackColor << seltextColor << cursorColor << help << tip << matchTime;
}

namespace {

// Reads n units in pieces, so that a count larger than the stream holds fails at the stream's
// end instead of allocating for it first.
template <class Unit>
bool LoadPieces(FXStream& store, int32_t n, std::vector<Unit>& out) {
    constexpr int32_t kPiece = 4096;
    out.clear();
    for (int32_t done = 0; done < n;) {
        const int32_t piece = std::min(kPiece, n - done);
        // Memory grows by one piece ahead of the data read. For n 10000 the pieces are 4096, 4096
        // and 1808; a count of 0 reads nothing and succeeds.
        out.resize(static_cast<size_t>(done) + static_cast<size_t>(piece));
        store.load(out.data() + done, static_cast<uint32_t>(piece));
        if (store.status() != FXStreamOK) {
            return false;
        }
        done += piece;
    }
    return true;
}

}  // namespace

// Text and row table are read into temporaries and replace the old ones only after both have been
// read and allocated. A failure before that point leaves the buffer, length and table as they
// were.
void FXText::load(FXStream& store) {
    FXScrollArea::load(store);
    int32_t n = 0;
    store >> n;
    if (store.status() != FXStreamOK) {
        return;
    }
    // The upper bound keeps the later sum with kGapSlack within 32 bits.
    if (n < 0 || n > INT32_MAX / 4 - kGapSlack) {
        store.setError(FXStreamFormat);
        return;
    }
    std::vector<char16_t> text;
    if (!LoadPieces(store, n, text)) {
        return;
    }
    int32_t rows = 0;
    store >> rows;
    if (store.status() != FXStreamOK) {
        return;
    }
    if (rows < 0 || rows > INT32_MAX / 8) {
        store.setError(FXStreamFormat);
        return;
    }
    std::vector<uint32_t> starts;
    // The table has an end entry behind its last row, hence one more than the row count.
    if (!LoadPieces(store, rows + 1, starts)) {
        return;
    }
    auto* fresh = static_cast<char16_t*>(std::malloc(sizeof(char16_t) * (n + kGapSlack)));
    auto* table = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (rows + 1)));
    if (fresh == nullptr || table == nullptr) {
        // One of the two allocations may have succeeded; free() accepts the null of the other.
        std::free(fresh);
        std::free(table);
        store.setError(FXStreamAlloc);
        return;
    }
    std::copy(text.begin(), text.end(), fresh);
    for (int32_t i = 0; i <= rows; ++i) {
        // Row starts are kept inside the text whatever the stream says.
        table[i] = Clamp(static_cast<int32_t>(starts[static_cast<size_t>(i)]), 0, n);
    }
    std::free(buffer);
    std::free(visibleRows);
    buffer = fresh;
    visibleRows = table;
    length = n;
    // The text was copied in one run, so the gap starts at its end.
    gapstart = n;
    gapend = n + kGapSlack;
    nvisrows = rows;
    store >> wrapColumns >> tabColumns >> marginTop >> marginBottom >> marginLeft >> marginRight;
    for (int32_t i = 0; i < 8; ++i) {
        uint32_t word = 0;
        store >> word;
        delimiters.setWord(i, word);
    }
    font = fxloadfont(store, getApp());
    store >> textColor >> selbackColor >> seltextColor >> cursorColor >> help >> tip >> matchTime;
    // A stream may hold zero or less, while the column calculations need at least 1. create()
    // turns these columns into pixel widths.
    wrapColumns = std::max(wrapColumns, 1);
    tabColumns = std::max(tabColumns, 1);
}
