// The text editor's message map: keys turned into the editing commands the text sends itself,
// the mouse modes, the commands themselves and their update messages.
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/uchriter.h>

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/core/fx_utils.h"
#include "toolkit/layout/fx_input_steps.h"
#include "toolkit/text/fx_number.h"
#include "toolkit/widgets/fx_text.h"
#include "toolkit/widgets/fx_widget_steps.h"

namespace {

// The text's own command ids (selector type 33; the update messages of the same ids, type 32,
// ask the sender to show the command's state). The bracket commands come in fours, one per
// bracket kind: braces, square brackets, parentheses, and a fourth kind past the three pairs that
// matches nothing in ordinary text.
enum : uint32_t {
    // The values must stay in this order. onCommand sorts them into four groups by range, and the
    // bracket commands use the distance from the first id of their run as the bracket kind:
    // TX_SELECT_PAREN, 98, minus TX_SELECT_BRACE, 96, is kind 2, the parentheses.
    TX_CURSOR_TOP = 62,
    TX_CURSOR_BOTTOM = 63,
    TX_CURSOR_HOME = 64,
    TX_CURSOR_END = 65,
    TX_CURSOR_RIGHT = 66,
    TX_CURSOR_LEFT = 67,
    TX_CURSOR_UP = 68,
    TX_CURSOR_DOWN = 69,
    TX_CURSOR_WORD_LEFT = 70,
    TX_CURSOR_WORD_RIGHT = 71,
    TX_CURSOR_PAGEDOWN = 72,
    TX_CURSOR_PAGEUP = 73,
    TX_SCROLL_TOP = 74,
    TX_SCROLL_BOTTOM = 75,
    TX_SCROLL_CENTER = 76,
    TX_CURSOR_LINE_END = 77,
    TX_CURSOR_LINE_START = 78,
    TX_SCROLL_UP = 79,
    TX_SCROLL_DOWN = 80,
    TX_MARK = 81,
    TX_EXTEND = 82,
    TX_OVERST_STRING = 83,
    TX_INSERT_STRING = 84,
    TX_INSERT_NEWLINE = 85,
    TX_INSERT_TAB = 86,
    TX_CUT_SEL = 87,
    TX_COPY_SEL = 88,
    TX_PASTE_SEL = 89,
    TX_DELETE_SEL = 90,
    TX_SELECT_CHAR = 91,
    TX_SELECT_WORD = 92,
    TX_SELECT_ROW = 93,
    TX_SELECT_ALL = 94,
    TX_SELECT_MATCHING = 95,
    TX_SELECT_BRACE = 96,
    TX_SELECT_BRACKET = 97,
    TX_SELECT_PAREN = 98,
    TX_SELECT_BEYOND_PAIRS = 99,
    TX_DESELECT_ALL = 100,
    TX_BACKSPACE = 101,
    TX_BACKSPACE_WORD = 102,
    TX_BACKSPACE_BOL = 103,
    TX_DELETE = 104,
    TX_DELETE_WORD = 105,
    TX_DELETE_EOL = 106,
    TX_DELETE_ROW = 107,
    TX_TOGGLE_EDITABLE = 108,
    TX_TOGGLE_OVERSTRIKE = 109,
    TX_GOTO_ROW = 110,
    TX_GOTO_COLUMN = 111,
    TX_WRAP_COLUMNS = 112,
    TX_TAB_COLUMNS = 113,
    TX_TEXT_COLOR = 114,
    TX_BACK_COLOR = 115,
    TX_SELTEXT_COLOR = 116,
    TX_SELBACK_COLOR = 117,
    TX_CURSOR_COLOR = 118,
    TX_TOGGLE_NO_TABS = 119,
    TX_TOGGLE_AUTOINDENT = 120,
    // The five shift ids index the table of amounts in lineCommand, so a new id put between them
    // needs a new entry there at the same place.
    TX_SHIFT_CLEAN = 121,
    TX_SHIFT_LEFT = 122,
    TX_SHIFT_RIGHT = 123,
    TX_SHIFT_TAB_LEFT = 124,
    TX_SHIFT_TAB_RIGHT = 125,
    TX_UPPER_CASE = 126,
    TX_LOWER_CASE = 127,
    TX_GOTO_MATCHING = 128,
    TX_GOTO_SELECTED_LINE = 129,
    // The message map takes the whole range up to 142, so the three no-action ids arrive in
    // lineCommand too; its default case answers them as handled without doing anything.
    TX_NO_ACTION_130 = 130,
    TX_SEARCH_NEXT = 131,
    TX_SEARCH_PREVIOUS = 132,
    TX_NO_ACTION_133 = 133,
    TX_NO_ACTION_134 = 134,
    TX_LEFT_BRACE = 135,
    TX_LEFT_BRACKET = 136,
    TX_LEFT_PAREN = 137,
    TX_LEFT_BEYOND_PAIRS = 138,
    TX_RIGHT_BRACE = 139,
    TX_RIGHT_BRACKET = 140,
    TX_RIGHT_PAREN = 141,
    TX_RIGHT_BEYOND_PAIRS = 142,
};

// The type used with the selection and the clipboard. Drags use the registered textDragType_
// instead, which is 0 until create.
constexpr uint32_t kStringType = 1;
constexpr uint32_t kModifiedFlag = 0x8000;
// Drag actions and the stock cursors of a drag.
constexpr uint32_t kDragCopy = 2;
constexpr uint32_t kDragMove = 3;
constexpr uint32_t kCursorArrow = 2;
// Shown from the start of a drag and again whenever didAccept gives 0.
constexpr uint32_t kCursorDragRefused = 12;
constexpr uint32_t kCursorDragCopy = 13;
constexpr uint32_t kCursorDragMove = 14;

// The cursor keys: Control takes Home and End to the ends of the text and Left and Right by
// words; with Control, Up and Down scroll the text instead of moving the cursor.
constexpr FXCursorKey kCursorKeys[] = {
    {KEY_Home, KEY_KP_Home, TX_CURSOR_HOME, TX_CURSOR_TOP, false},
    {KEY_Left, KEY_KP_Left, TX_CURSOR_LEFT, TX_CURSOR_WORD_LEFT, false},
    {KEY_Up, KEY_KP_Up, TX_CURSOR_UP, TX_SCROLL_UP, true},
    {KEY_Right, KEY_KP_Right, TX_CURSOR_RIGHT, TX_CURSOR_WORD_RIGHT, false},
    {KEY_Down, KEY_KP_Down, TX_CURSOR_DOWN, TX_SCROLL_DOWN, true},
    {KEY_Page_Up, KEY_KP_Page_Up, TX_CURSOR_PAGEUP, TX_CURSOR_PAGEUP, false},
    {KEY_Page_Down, KEY_KP_Page_Down, TX_CURSOR_PAGEDOWN, TX_CURSOR_PAGEDOWN, false},
    {KEY_End, KEY_KP_End, TX_CURSOR_END, TX_CURSOR_BOTTOM, false},
};
// The commands handed to fxmovebykey beside the key table: one drops the selection, one extends it
// to the cursor, one puts the anchor at the cursor.
constexpr FXCursorMarks kCursorMarks = {TX_DESELECT_ALL, TX_EXTEND, TX_MARK};

// Indexed by bracket kind, in step with kClosers. Index 3 is the terminating 0 of the literal, not
// a bracket, so users of the tables test the kind before indexing.
const char16_t kOpeners[] = u"{[(";
const char16_t kClosers[] = u"}])";

// The colour commands carry the colour in the pointer value itself; the argument is not an address
// and must not be dereferenced. Arg does the reverse for the colour answers in onUpdCommand.
intptr_t Int(void* argument) {
    return reinterpret_cast<intptr_t>(argument);
}

void* Arg(intptr_t value) {
    return reinterpret_cast<void*>(value);
}

// The editing commands come in through one range entry. An id added after TX_RIGHT_BEYOND_PAIRS
// reaches onCommand once the end of that range is moved as well.
const FXMapEntry FXTextMap[] = {
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXText::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXText::onKeyRelease),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXText::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXText::onLeftBtnRelease),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_PRESS, 0, FXText::onMiddleBtnPress),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_RELEASE, 0, FXText::onMiddleBtnRelease),
    FXMAPFUNC(SEL_RIGHT_BUTTON_PRESS, 0, FXText::onRightBtnPress),
    FXMAPFUNC(SEL_RIGHT_BUTTON_RELEASE, 0, FXText::onRightBtnRelease),
    FXMAPFUNC(SEL_MOTION, 0, FXText::onMotion),
    FXMAPFUNC(SEL_UNGRABBED, 0, FXText::onUngrabbed),
    FXMAPFUNC(SEL_UPDATE, 0, FXText::onUpdate),
    FXMAPFUNC(SEL_SELECTION_LOST, 0, FXText::onSelectionLost),
    FXMAPFUNC(SEL_SELECTION_REQUEST, 0, FXText::onSelectionRequest),
    FXMAPFUNC(SEL_BEGIN_DRAG, 0, FXText::onBeginDrag),
    FXMAPFUNC(SEL_DRAGGED, 0, FXText::onDragged),
    FXMAPFUNC(SEL_END_DRAG, 0, FXText::onEndDrag),
    FXMAPFUNC(SEL_DRAG_AND_DROP_ENTER, 0, FXText::onDNDEnter),
    FXMAPFUNC(SEL_DRAG_AND_DROP_LEAVE, 0, FXText::onDNDLeave),
    FXMAPFUNC(SEL_DRAG_AND_DROP_MOTION, 0, FXText::onDNDMotion),
    FXMAPFUNC(SEL_DRAG_AND_DROP_DROP, 0, FXText::onDNDDrop),
    FXMAPFUNC(SEL_DRAG_AND_DROP_REQUEST, 0, FXText::onDNDRequest),
    FXMAPFUNC(SEL_CLIPBOARD_LOST, 0, FXText::onClipboardLost),
    FXMAPFUNC(SEL_CLIPBOARD_REQUEST, 0, FXText::onClipboardRequest),
    FXMAPFUNC(SEL_COMMAND, 22, FXText::onCmdSetStringValue),
    FXMAPFUNC(SEL_COMMAND, 27, FXText::onCmdGetStringValue),
    FXMAPFUNCS(SEL_COMMAND, TX_CURSOR_TOP, TX_RIGHT_BEYOND_PAIRS, FXText::onCommand),
    FXMAPFUNCS(SEL_UPDATE, TX_CUT_SEL, TX_TOGGLE_AUTOINDENT, FXText::onUpdCommand),
    FXMAPFUNC(SEL_TIMEOUT, ID_AUTOSCROLL, FXText::onAutoScrollText),
    FXMAPFUNC(SEL_UPDATE, 30, FXText::onQueryTip),
    FXMAPFUNC(SEL_UPDATE, 31, FXText::onQueryHelp),
    FXMAPFUNC(SEL_FOCUS_IN, 0, FXText::onFocusIn),
    FXMAPFUNC(SEL_FOCUS_OUT, 0, FXText::onFocusOut),
    FXMAPFUNC(SEL_TIMEOUT, 16, FXText::onBlink),
};

}  // namespace

FXIMPLEMENT(FXText, FXScrollArea, FXTextMap, ARRAYNUMBER(FXTextMap))

int32_t FXText::send(uint32_t id, void* argument) {
    // Keys thus take the same message path as a menu or button that sends the command, and the
    // command's own checks, such as the read-only test, apply to both.
    return handle(this, FXSEL(SEL_COMMAND, id), argument);
}

// Called after the replacement is made. SEL_CHANGED goes out last, so a handler that asks
// isModified or for the cursor already finds the state after the edit.
void FXText::editDone() {
    setCursorPos(cursorPos, true);
    makePositionVisible(cursorPos);
    setFlags(kModifiedFlag);
    modified = 1;
    handle(this, FXSEL(SEL_CHANGED, 0), buffer);
}

// The scrolling comes first because flashMatching looks for the partner in the visible rows alone.
void FXText::motionDone() {
    makePositionVisible(cursorPos);
    flashMatching();
}

// Shows the partner of the bracket just before the cursor by moving the cursor there and back. The
// call blocks for matchTime microseconds, and a matchTime of 0 turns the flash off. In "(a)" with
// the cursor at 3, the unit at 2 is the closer, its partner is at 0, and the cursor shows at 1
// before it returns to 3.
void FXText::flashMatching() {
    if (matchTime == 0 || cursorPos <= 0 || visibleRows == nullptr) {
        return;
    }
    const char16_t ch = getChar(cursorPos - 1);
    // The table holds one entry more than there are visible rows: entry nvisrows is where the last
    // visible row ends, so the two entries bound the text on the screen. A partner scrolled out of
    // view counts as none.
    const int32_t partner =
        findMatching(cursorPos - 1, visibleRows[0], visibleRows[nvisrows], ch, 1);
    if (partner < 0) {
        return;
    }
    // Both cursor moves leave out the notification, as this is a display effect and not a motion
    // of the user's.
    const int32_t kept = cursorPos;
    update();
    setCursorPos(partner + 1);
    // Without the flush the drawing requests could still be queued during the sleep, and the
    // cursor would not be seen at the partner.
    getApp()->core()->flush();
    fxsleep(matchTime);
    setCursorPos(kept);
    getApp()->core()->flush();
}

// ---------------------------------------------------------------------------------------------
// Selection helpers and cursor rows.

void FXText::setSelection(int32_t pos, int32_t n, bool notify) {
    // The anchor must be in place before the extension. The extension runs to cursorPos rather
    // than to pos + n, so the selection ends where setCursorPos really put the cursor.
    setAnchorPos(pos);
    setCursorPos(pos + n, false);
    extendSelection(cursorPos, 0, notify);
}

// The anchor goes to 0 and the cursor to the end of the text, as setSelection leaves the cursor at
// the far end.
void FXText::selectAll(bool notify) {
    setSelection(0, length, notify);
}

void FXText::setCursorRow(int32_t row, bool notify) {
    // Rows count from 0. The inner max keeps the upper bound from falling below the lower one,
    // which std::clamp does not allow.
    row = std::clamp(row, 0, std::max(nrows - 1, 0));
    if (row == cursorRow) {
        return;
    }
    // A wished column from an earlier vertical move wins over the present one, so passing through
    // a short row does not lose it.
    const int32_t col = prefCol >= 0 ? prefCol : cursorCol;
    // The walk starts at the cursor and covers just the rows between the old and the new place,
    // not the text from its start.
    const int32_t start =
        row > cursorRow ? nextRow(cursorPos, row - cursorRow) : prevRow(cursorPos, cursorRow - row);
    // Limits the cursor to the row. With a row from 100 to 105 and column 20 it stops at 105,
    // while prefCol keeps 20 for the next row that is long enough. prefCol is stored after
    // setCursorPos so that the wish stands when the method returns.
    setCursorPos(std::min(rowEnd(start), start + col), notify);
    prefCol = col;
}

void FXText::setCursorColumn(int32_t col, bool notify) {
    if (col == cursorCol) {
        return;
    }
    const int32_t start = rowStart(cursorPos);
    // A negative column means the row's start and one past the end means the row's end, so the
    // cursor stays in its row whatever the caller passes.
    setCursorPos(col < 0 ? start : std::min(start + col, rowEnd(cursorPos)), notify);
}

void FXText::setTopLine(int32_t pos) {
    // The content position gets negative as the text scrolls up. With a top margin of 4, rows 15
    // high and row 3, this is 4 - (4 + 45) = -45, which puts the row's top at window y 4, just
    // below the margin.
    setPosition(pos_x, marginTop - (marginTop + rowOfPos(pos) * fontHeight()));
}

void FXText::setBottomLine(int32_t pos) {
    // Puts the bottom of the row on the bottom margin. With a viewport of 200, rows of 15, both
    // margins 4 and row 20 the position is 200 - 15 - 4 - (4 + 300) = -123; the row then covers
    // window y 181 to 196.
    setPosition(pos_x, getViewportHeight() - fontHeight() - marginBottom -
                           (marginTop + rowOfPos(pos) * fontHeight()));
}

void FXText::setCenterLine(int32_t pos) {
    setPosition(pos_x, getViewportHeight() / 2 + fontHeight() / 2 -
                           (marginTop + rowOfPos(pos) * fontHeight()));
}

// Word motions stop at the word iterator's boundaries next to letters and digits.
int32_t FXText::wordLeft(int32_t pos) {
    icu::BreakIterator* words = getApp()->getWordBreakIterator();
    // Without a word iterator the motion falls back to one unit, and at the start of the text it
    // stays at 0.
    if (words == nullptr || pos <= 0) {
        return std::max(pos - 1, 0);
    }
    // The iterator and the tests below read the buffer as one run of units, so the gap must be out
    // of the way first; getChar is the one to use on a buffer with a gap in the middle.
    flattenBuffer();
    // The break iterator takes ownership of the character iterator, which refers to the buffer
    // without copying it. The text therefore has to be set again for each motion, since an edit in
    // between may have changed or moved the buffer.
    words->adoptText(new icu::UCharCharacterIterator(buffer, length));
    // The walk goes back over boundaries until the unit before one is a letter or digit. In "one,
    // two" from 8 the boundaries 5 and 4 follow a space and a comma, so the cursor stops at 3,
    // after "one"; from there the next motion gives 0.
    int32_t p = words->preceding(pos);
    // BreakIterator::DONE is negative: p > 0 excludes it.
    while (p > 0 && !u_isalpha(buffer[p - 1]) && !u_isdigit(buffer[p - 1])) {
        p = words->previous();
    }
    return p == icu::BreakIterator::DONE ? 0 : p;
}

int32_t FXText::wordRight(int32_t pos) {
    icu::BreakIterator* words = getApp()->getWordBreakIterator();
    // As in wordLeft, without an iterator the step is one unit, here limited to the end of the
    // text.
    if (words == nullptr || pos >= length) {
        return std::min(pos + 1, length);
    }
    flattenBuffer();
    words->adoptText(new icu::UCharCharacterIterator(buffer, length));
    int32_t p = words->following(pos);
    // Here the unit after the boundary decides. In "one, two" from 0 the boundaries 3 and 4 stand
    // before a comma and a space, so the walk ends at 5, before "two". The test against length
    // comes before the reads, as the last boundary is the end of the text, where there is no unit.
    while (p != icu::BreakIterator::DONE && p < length && !u_isalpha(buffer[p]) &&
           !u_isdigit(buffer[p])) {
        p = words->next();
    }
    return p == icu::BreakIterator::DONE ? length : p;
}

// The screen column after the unit `c` standing at column `col`: a tab goes on to the next
// stop, any other unit one column.
int32_t FXText::columnAfter(char16_t c, int32_t col) const {
    // With tab stops every 8 columns a tab at column 10 leads to 10 + 8 - 2 = 16, and one at
    // column 8, already on a stop, also leads to 16. tabColumns must not be 0, as it is the
    // divisor.
    return c == u'\t' ? col + tabColumns - col % tabColumns : col + 1;
}

// The screen column of a position in its line: tabs to their stops, other units one column.
int32_t FXText::columnOf(int32_t pos) const {
    // Counting starts at the line's start and not at the row's, so with word wrapping the column
    // runs on over all the rows of the line. The cost grows with the distance from the line's
    // start.
    int32_t col = 0;
    for (int32_t p = lineStart(pos); p < pos; ++p) {
        col = columnAfter(getChar(p), col);
    }
    return col;
}

// ---------------------------------------------------------------------------------------------
// Editing commands.

void FXText::overstrike(const FXString& text) {
    // The new text replaces as many screen columns as it covers, not as many units. The first loop
    // finds the column where it will end; the second finds how much old text fits before that
    // column.
    int32_t col = columnOf(cursorPos);
    int32_t target = col;
    for (int32_t i = 0; i < text.length(); ++i) {
        target = columnAfter(text[i], target);
    }
    int32_t p = cursorPos;
    // The newline ends the loop, so overstriking at the end of a line lengthens it instead of
    // joining it with the next one.
    while (p < length && getChar(p) != u'\n' && col < target) {
        const int32_t next = columnAfter(getChar(p), col);
        // A unit that would reach past the target stays. Typing "a" at column 0 in front of a tab
        // has the target 1, but the tab ends at 8, so the letter is inserted, the tab is kept, and
        // the text after it remains at column 8.
        if (next > target) {
            break;
        }
        col = next;
        ++p;
    }
    // Removal and insertion are one replacement, so a listener is told of one change and does not
    // see the text with the old part already gone.
    replaceText(cursorPos, p - cursorPos, text, true);
    editDone();
    flashMatching();
}

// Rebuilds the leading white space of whole lines at a new width; the rest of each line is copied
// as it is. An amount of 0 keeps the width and just rewrites the white space in the form the tab
// setting asks for.
void FXText::shiftLines(int32_t amount) {
    int32_t start = 0;
    int32_t end = 0;
    if (selStartPos < selEndPos) {
        start = lineStart(selStartPos);
        end = selEndPos;
        // A selection that ends right after a newline does not touch the next line, so that line
        // stays out. In "ab\ncd\n" with 1 to 3 selected, the unit at 2 is a newline and the first
        // line alone is shifted; with 1 to 4 selected the second line is taken in full.
        if (end > 0 && getChar(end - 1) != u'\n') {
            end = std::min(lineAfter(end), length);
        }
    } else {
        start = lineStart(cursorPos);
        // The last line may have no newline, so the end is held to the length of the text.
        end = std::min(lineAfter(cursorPos), length);
    }
    FXString lines;
    extractText(lines, start, end - start);
    FXString out;
    int32_t i = 0;
    const int32_t n = lines.length();
    while (i < n) {
        // The indentation is measured in columns with its tabs expanded, so mixed tabs and spaces
        // shift by the same visible amount.
        int32_t col = 0;
        int32_t j = i;
        while (j < n && (lines[j] == u' ' || lines[j] == u'\t')) {
            col = columnAfter(lines[j], col);
            ++j;
        }
        // A line of nothing but white space gets no indentation back, so shifting also strips the
        // blanks from empty lines.
        const bool blank = j >= n || lines[j] == u'\n';
        if (!blank) {
            // With tab stops of 8, an indentation of a tab and two spaces is 10 columns. Shifted
            // by -1 it becomes 9, written as one tab and one space; shifted by -8 it becomes 2,
            // two spaces. An indentation smaller than the shift ends at 0 and takes no text with
            // it.
            col = std::max(col + amount, 0);
            if ((getOptions() & TEXT_NO_TABS) == 0) {
                out.appendCopies(u'\t', col / tabColumns);
                col %= tabColumns;
            }
            out.appendCopies(u' ', col);
        }
        while (j < n && lines[j] != u'\n') {
            out.append(lines[j++]);
        }
        // The newline is copied only when there was one, so a last line without it stays that way.
        if (j < n) {
            out.append(u'\n');
            ++j;
        }
        i = j;
    }
    replaceText(start, end - start, out, true);
    // Selects the rewritten lines and then puts the cursor at their start. As the selection now
    // spans these whole lines, the same command given again works on the same lines.
    setAnchorPos(start);
    setCursorPos(start + out.length(), true);
    extendSelection(start + out.length(), 0, true);
    setCursorPos(start, true);
    editDone();
}

void FXText::changeCase(bool upper) {
    if (selStartPos >= selEndPos) {
        return;
    }
    FXString text;
    extractText(text, selStartPos, selEndPos - selStartPos);
    if (upper) {
        text.upper();
    } else {
        text.lower();
    }
    // The start is saved first because the replacement may move selStartPos, while the selection
    // is built again from it afterwards.
    const int32_t start = selStartPos;
    replaceText(start, selEndPos - start, text, true);
    setAnchorPos(start);
    // The end is counted from the converted text and not from the old end, so it holds even when
    // the conversion changes the number of units.
    extendSelection(start + text.length(), 0, true);
    setCursorPos(start + text.length(), true);
    editDone();
}

// The opener of the kind that encloses the cursor, searched backward; -1 when none. Kind 3 has
// no pair of its own and matches nothing.
int32_t FXText::enclosingOpener(int32_t kind, int32_t level, int32_t from) {
    // Positions lie between units: the search backward begins with the unit before the position,
    // the search forward with the unit at it, so the two share the text without overlapping. At
    // position 0 the start is -1 and the walk ends at once with -1.
    return enclosingBracket(kind, level, (from < 0 ? cursorPos : from) - 1, -1);
}

int32_t FXText::enclosingCloser(int32_t kind, int32_t level, int32_t from) {
    return enclosingBracket(kind, level, from < 0 ? cursorPos : from, 1);
}

// Backward a bracket of the other side nests one level deeper, forward the same: the walk ends
// at the bracket that takes the level to 0.
int32_t FXText::enclosingBracket(int32_t kind, int32_t level, int32_t start, int32_t step) {
    // Must come before the table lookups below, which have no bracket for other kinds.
    if (kind < 0 || kind > 2) {
        return -1;
    }
    const char16_t deeper = step < 0 ? kClosers[kind] : kOpeners[kind];
    const char16_t wanted = step < 0 ? kOpeners[kind] : kClosers[kind];
    // In "(a(b)c)" from position 5 backward, the closer at 4 raises the level to 2, the opener at
    // 2 lowers it to 1 and the opener at 0 lowers it to 0, so 0 is the answer. A starting level of
    // 2 would ask for the pair around that one. Brackets of the other kinds are passed over
    // without being matched.
    for (int32_t p = start; p >= 0 && p < length; p += step) {
        const char16_t c = getChar(p);
        if (c == deeper) {
            ++level;
        } else if (c == wanted && --level == 0) {
            return p;
        }
    }
    return -1;
}

void FXText::selectBrackets(int32_t kind) {
    if (kind < 0 || kind > 2) {
        // Only three bracket pairs exist: a fourth kind matches nothing.
        getApp()->beep();
        return;
    }
    // Widen the level while both ends found lie inside the present selection.
    int32_t level = 1;
    int32_t open = enclosingOpener(kind, level);
    int32_t close = enclosingCloser(kind, level);
    // In "((x))" with the cursor at 2 the first call selects 1 to 4. On the next call the pair at
    // 1 and 3 lies inside that selection, so level 2 finds 0 and 4 and the selection grows to 0 to
    // 5. The loop ends at the latest when a search runs out of brackets and gives -1.
    while (open >= 0 && close >= 0 && selStartPos < selEndPos && open >= selStartPos &&
           close < selEndPos) {
        ++level;
        open = enclosingOpener(kind, level);
        close = enclosingCloser(kind, level);
    }
    if (open < 0 || close < 0 || close < open) {
        getApp()->beep();
        return;
    }
    setAnchorPos(open);
    // Selections end after their last unit, so the closer is included by adding 1.
    extendSelection(close + 1, 0, true);
}

void FXText::search(bool previous) {
    FXString pattern;
    // The pattern is the text of the current selection, asked for through the window system, so it
    // may come from this text or from another window. Origin 0 is the selection, 1 the clipboard
    // and 2 a drag throughout these methods.
    if (!getDNDString(0, kStringType, pattern) || pattern.empty()) {
        getApp()->beep();
        return;
    }
    // When the cursor touches the selection, the search starts beyond it on the side it is heading
    // for, so the selected text is not found again straight away.
    const bool inside = cursorInSelection();
    int32_t start = 0;
    uint32_t flags = 0;
    if (previous) {
        start = inside ? selStartPos - 1 : cursorPos;
        flags = 3;
    } else {
        start = inside ? selEndPos : cursorPos;
        flags = 2;
    }
    const int32_t found = findText(pattern, start, flags);
    // A match inside the selection means the search came back to where it began and there is no
    // other one, so it counts as not found.
    if (found < 0 || (selStartPos < selEndPos && found >= selStartPos && found < selEndPos)) {
        getApp()->beep();
        return;
    }
    // The match becomes the selection, with the cursor at its start. The cursor then counts as
    // inside the selection, and so a repeated search goes on from there to the next match.
    setAnchorPos(found);
    extendSelection(found + pattern.length(), 0, true);
    setCursorPos(found, true);
    makePositionVisible(found);
}

int32_t FXText::onQueryTip(FXObject* sender, FXSelector, void*) {
    return sender != nullptr ? fxanswerquery(this, sender, tip, FLAG_TIP) : 0;
}

int32_t FXText::onQueryHelp(FXObject* sender, FXSelector, void*) {
    return sender != nullptr ? fxanswerquery(this, sender, help, FLAG_HELP) : 0;
}

int32_t FXText::onCmdSetStringValue(FXObject*, FXSelector, void* argument) {
    if (argument == nullptr) {
        fxerror("%s::onCmdSetStringValue: NULL pointer.\n", getClassName());
    }
    setText(*static_cast<FXString*>(argument));
    return 1;
}

// The answer is written into the caller's string, so the argument must point to an FXString that
// exists already.
int32_t FXText::onCmdGetStringValue(FXObject*, FXSelector, void* argument) {
    if (argument == nullptr) {
        fxerror("%s::onCmdGetStringValue: NULL pointer.\n", getClassName());
    }
    *static_cast<FXString*>(argument) = getText();
    return 1;
}

// The groups follow each other without holes from 62 to 142, which is also the range the message
// map sends here. The 0 at the end thus concerns a call with some other id.
int32_t FXText::onCommand(FXObject* sender, FXSelector selector, void* argument) {
    const uint32_t id = FXSELID(selector);
    if (id >= TX_CURSOR_TOP && id <= TX_EXTEND) {
        return cursorCommand(id);
    }
    if (id >= TX_OVERST_STRING && id <= TX_DELETE_ROW) {
        return editCommand(id, argument);
    }
    if (id >= TX_TOGGLE_EDITABLE && id <= TX_TOGGLE_AUTOINDENT) {
        return settingCommand(id, sender, argument);
    }
    if (id >= TX_SHIFT_CLEAN && id <= TX_RIGHT_BEYOND_PAIRS) {
        return lineCommand(id);
    }
    return 0;
}

int32_t FXText::moveCursorTo(int32_t pos) {
    setCursorPos(pos, true);
    motionDone();
    return 1;
}

// At either end of the text the cursor stays, but motionDone still runs, so the key at least
// brings the cursor back into view.
int32_t FXText::stepCursor(int32_t delta) {
    const int32_t to = cursorPos + delta;
    if (to >= 0 && to <= length) {
        setCursorPos(to, true);
    }
    motionDone();
    return 1;
}

int32_t FXText::moveCursorRows(int32_t rows) {
    const int32_t col = prefCol >= 0 ? prefCol : cursorCol;
    setCursorRow(cursorRow + rows, true);
    // Stored before motionDone and again after it, because the bracket flash in motionDone moves
    // the cursor with setCursorPos. The wished column has to outlast that for the next Up or Down.
    prefCol = col;
    motionDone();
    prefCol = col;
    return 1;
}

int32_t FXText::movePage(bool down) {
    // Counts whole rows: a viewport of 100 with rows of 15 gives 6. At least one row is moved,
    // even when the viewport is lower than a row.
    const int32_t n = std::max(getViewportHeight() / fontHeight(), 1);
    const int32_t col = prefCol >= 0 ? prefCol : cursorCol;
    // The view and the cursor move by the same number of rows, so the cursor keeps its place on
    // the screen except near the ends of the text.
    setTopLine(down ? nextRow(topPos, n) : prevRow(topPos, n));
    setCursorRow(cursorRow + (down ? n : -n), true);
    prefCol = col;
    makePositionVisible(cursorPos);
    return 1;
}

// Unlike moveCursorTo this does not flash the matching bracket, so it returns without the pause.
int32_t FXText::showCursorAt(int32_t pos) {
    setCursorPos(pos, true);
    makePositionVisible(cursorPos);
    return 1;
}

int32_t FXText::cursorCommand(uint32_t id) {
    switch (id) {
        case TX_CURSOR_TOP:
            return moveCursorTo(0);
        case TX_CURSOR_BOTTOM:
            return moveCursorTo(length);
        case TX_CURSOR_HOME:
            return moveCursorTo(rowStart(cursorPos));
        case TX_CURSOR_END:
            return moveCursorTo(rowEnd(cursorPos));
        case TX_CURSOR_RIGHT:
            return stepCursor(1);
        case TX_CURSOR_LEFT:
            return stepCursor(-1);
        case TX_CURSOR_UP:
            return moveCursorRows(-1);
        case TX_CURSOR_DOWN:
            return moveCursorRows(1);
        case TX_CURSOR_WORD_LEFT:
            return moveCursorTo(wordLeft(cursorPos));
        case TX_CURSOR_WORD_RIGHT:
            return moveCursorTo(wordRight(cursorPos));
        case TX_CURSOR_PAGEDOWN:
            return movePage(true);
        case TX_CURSOR_PAGEUP:
            return movePage(false);
        case TX_SCROLL_TOP:
            setTopLine(cursorPos);
            return 1;
        case TX_SCROLL_BOTTOM:
            setBottomLine(cursorPos);
            return 1;
        case TX_SCROLL_CENTER:
            setCenterLine(cursorPos);
            return 1;
        case TX_CURSOR_LINE_END:
            return showCursorAt(lineEnd(cursorPos));
        case TX_CURSOR_LINE_START:
            return showCursorAt(lineStart(cursorPos));
        case TX_SCROLL_UP:
            // The scroll commands go by topPos and leave the cursor where it is, even if it goes
            // out of view.
            setTopLine(prevRow(topPos, 1));
            return 1;
        case TX_SCROLL_DOWN:
            setTopLine(nextRow(topPos, 1));
            return 1;
        case TX_MARK:
            setAnchorPos(cursorPos);
            return 1;
        default:  // TX_EXTEND
            extendSelection(cursorPos, 0, true);
            return 1;
    }
}

// The argument is UTF-16 text ended by a 0 unit. A read-only text ignores the command but still
// answers it as handled.
int32_t FXText::insertArgument(void* argument) {
    if (isEditable() && argument != nullptr) {
        replaceText(cursorPos, 0, FXString(static_cast<const char16_t*>(argument)), true);
        editDone();
        flashMatching();
    }
    return 1;
}

int32_t FXText::insertNewline() {
    if (!isEditable()) {
        return 1;
    }
    FXString text(u"\n");
    if ((getOptions() & TEXT_AUTOINDENT) != 0) {
        // Copies the white space at the start of the line, but not past the cursor: with four
        // leading spaces and the cursor after the second, the new line gets two. It goes by the
        // line and not the row, so a wrapped line still gives the indentation of its beginning.
        for (int32_t p = lineStart(cursorPos); p < cursorPos && u_isspace(getChar(p)); ++p) {
            text.append(getChar(p));
        }
    }
    replaceText(cursorPos, 0, text, true);
    editDone();
    return 1;
}

int32_t FXText::insertTab() {
    if (!isEditable()) {
        return 1;
    }
    FXString text(u"\t");
    if ((getOptions() & TEXT_NO_TABS) != 0) {
        // Fills up to the next stop and not by a fixed number: at column 10 with stops of 8 it
        // inserts 6 spaces, on a stop a full 8.
        const int32_t col = columnOf(cursorPos);
        text.clear();
        text.appendCopies(u' ', tabColumns - col % tabColumns);
    }
    replaceText(cursorPos, 0, text, true);
    editDone();
    return 1;
}

int32_t FXText::copySelection(bool cut) {
    if (cut && !isEditable()) {
        getApp()->beep();
        return 1;
    }
    if (selStartPos < selEndPos) {
        const uint32_t types[1] = {kStringType};
        // The text is copied after the clipboard is acquired. If that fails, clipped keeps its old
        // content and a cut deletes nothing. The copy is needed because clipboard requests come
        // later, when the text may have been edited.
        if (acquireClipboard(types, 1) != 0) {
            extractText(clipped, selStartPos, selEndPos - selStartPos);
            if (cut) {
                send(TX_DELETE_SEL);
            }
        }
    }
    return 1;
}

int32_t FXText::pasteClipboard() {
    if (!isEditable()) {
        getApp()->beep();
        return 1;
    }
    // The range alone is not enough: onSelectionLost leaves it in place when another window takes
    // the selection. hasSelection keeps such a stale range from being deleted by a paste.
    if (selStartPos < selEndPos && hasSelection()) {
        send(TX_DELETE_SEL);
    }
    // The pasted text comes back to this object as TX_INSERT_STRING, so it goes through the same
    // insertion and read-only check as typed text.
    fxpastetext(this, 1, kStringType, TX_INSERT_STRING);
    return 1;
}

// An empty selection or a read-only text is passed over in silence; the cut command and the Delete
// and Backspace keys beep for a read-only text before they get here.
int32_t FXText::deleteSelection() {
    if (selStartPos < selEndPos && isEditable()) {
        removeText(selStartPos, selEndPos - selStartPos, true);
        killSelection(true);
        editDone();
    }
    return 1;
}

// The unit is 0 for single units, 1 for words and 2 for rows. Words and rows pass the cursor
// itself as the end and leave it to extendSelection to widen the range.
int32_t FXText::selectAtCursor(int32_t to, int32_t unit) {
    setAnchorPos(cursorPos);
    extendSelection(to, unit, true);
    return 1;
}

int32_t FXText::selectMatching() {
    if (cursorPos <= 0) {
        getApp()->beep();
        return 1;
    }
    // The bracket before the cursor may be either half of the pair, hence min and max below. In
    // "(a)" the cursor at 3 gives 2 and 0, the cursor at 1 gives 0 and 2, and both select 0 to 3.
    const int32_t at = cursorPos - 1;
    const int32_t partner = findMatching(at, 0, length, getChar(at), 1);
    if (partner < 0) {
        getApp()->beep();
        return 1;
    }
    setAnchorPos(std::min(at, partner));
    extendSelection(std::max(at, partner) + 1, 0, true);
    return 1;
}

int32_t FXText::removeBeforeCursor(int32_t from) {
    if (!isEditable()) {
        return 1;
    }
    // Covers a backspace at the start of the text, where from is -1 or 0, and one back to the
    // row's start when the cursor is already there: nothing would be removed, so it beeps.
    if (from < 0 || from >= cursorPos) {
        getApp()->beep();
        return 1;
    }
    removeText(from, cursorPos - from, true);
    setCursorPos(from, true);
    editDone();
    return 1;
}

int32_t FXText::removeRange(uint32_t id) {
    if (!isEditable()) {
        return 1;
    }
    int32_t from = cursorPos;
    // The end for TX_DELETE_EOL is the end of the row, so with word wrapping it stops at the wrap.
    // At the row's end nothing is left to remove and the command beeps.
    int32_t to = id == TX_DELETE
                     ? cursorPos + 1
                     : (id == TX_DELETE_WORD ? wordRight(cursorPos) : rowEnd(cursorPos));
    // Taking the range up to the next row's start includes the newline, so the row disappears
    // instead of being left empty.
    if (id == TX_DELETE_ROW) {
        from = rowStart(cursorPos);
        to = nextRow(from, 1);
    }
    // Turns a delete at the end of the text into an empty range: with length 10 and the cursor at
    // 10, the end 11 becomes 10 and the command beeps.
    to = std::min(to, length);
    if (to <= from) {
        getApp()->beep();
        return 1;
    }
    removeText(from, to - from, true);
    setCursorPos(from, true);
    editDone();
    return 1;
}

int32_t FXText::editCommand(uint32_t id, void* argument) {
    switch (id) {
        case TX_OVERST_STRING:
            if (isEditable() && argument != nullptr) {
                overstrike(FXString(static_cast<const char16_t*>(argument)));
            }
            return 1;
        case TX_INSERT_STRING:
            return insertArgument(argument);
        case TX_INSERT_NEWLINE:
            return insertNewline();
        case TX_INSERT_TAB:
            return insertTab();
        case TX_CUT_SEL:
            return copySelection(true);
        case TX_COPY_SEL:
            return copySelection(false);
        case TX_PASTE_SEL:
            return pasteClipboard();
        case TX_DELETE_SEL:
            return deleteSelection();
        case TX_SELECT_CHAR:
            return selectAtCursor(cursorPos + 1, 0);
        case TX_SELECT_WORD:
            return selectAtCursor(cursorPos, 1);
        case TX_SELECT_ROW:
            return selectAtCursor(cursorPos, 2);
        case TX_SELECT_ALL:
            selectAll(true);
            return 1;
        case TX_SELECT_MATCHING:
            return selectMatching();
        case TX_SELECT_BRACE:
        case TX_SELECT_BRACKET:
        case TX_SELECT_PAREN:
        case TX_SELECT_BEYOND_PAIRS:
            selectBrackets(static_cast<int32_t>(id - TX_SELECT_BRACE));
            return 1;
        case TX_DESELECT_ALL:
            killSelection(true);
            return 1;
        case TX_BACKSPACE:
            return removeBeforeCursor(cursorPos - 1);
        case TX_BACKSPACE_WORD:
            return removeBeforeCursor(wordLeft(cursorPos));
        case TX_BACKSPACE_BOL:
            return removeBeforeCursor(rowStart(cursorPos));
        default:  // TX_DELETE to TX_DELETE_ROW
            return removeRange(id);
    }
}

// The value goes out filled with the present setting and the sender may overwrite it. No sender,
// or one that does not answer, leaves it alone, so the setting is then applied again unchanged.
int32_t FXText::askSender(FXObject* sender, int32_t value) {
    if (sender != nullptr) {
        sender->handle(this, FXSEL(SEL_COMMAND, 25), &value);
    }
    return value;
}

int32_t FXText::settingCommand(uint32_t id, FXObject* sender, void* argument) {
    switch (id) {
        case TX_TOGGLE_EDITABLE:
            setEditable(!isEditable());
            return 1;
        case TX_TOGGLE_OVERSTRIKE:
            // getTextStyle returns just the text's own bits, so the exclusive or flips one style
            // and hands no other window options to setTextStyle.
            setTextStyle(getTextStyle() ^ TEXT_OVERSTRIKE);
            return 1;
        case TX_GOTO_ROW:
            // Rows are shown counting from 1 and kept counting from 0: the cursor in row 4 offers
            // 5, and an answer of 5 leads back to row 4. Columns are exchanged as they are kept.
            setCursorRow(askSender(sender, cursorRow + 1) - 1, true);
            makePositionVisible(cursorPos);
            return 1;
        case TX_GOTO_COLUMN:
            setCursorColumn(askSender(sender, cursorCol), true);
            makePositionVisible(cursorPos);
            return 1;
        case TX_WRAP_COLUMNS:
            setWrapColumns(askSender(sender, wrapColumns));
            return 1;
        case TX_TAB_COLUMNS:
            setTabColumns(askSender(sender, tabColumns));
            return 1;
        case TX_TEXT_COLOR:
            textColor.setValue(static_cast<FXColor>(Int(argument)));
            update();
            return 1;
        case TX_BACK_COLOR:
            setBackColor(static_cast<FXColor>(Int(argument)));
            update();
            return 1;
        case TX_SELTEXT_COLOR:
            seltextColor.setValue(static_cast<FXColor>(Int(argument)));
            update();
            return 1;
        case TX_SELBACK_COLOR:
            selbackColor.setValue(static_cast<FXColor>(Int(argument)));
            update();
            return 1;
        case TX_CURSOR_COLOR:
            setCursorColor(static_cast<FXColor>(Int(argument)));
            return 1;
        case TX_TOGGLE_NO_TABS:
            setTextStyle(getTextStyle() ^ TEXT_NO_TABS);
            return 1;
        default:  // TX_TOGGLE_AUTOINDENT
            setTextStyle(getTextStyle() ^ TEXT_AUTOINDENT);
            return 1;
    }
}

int32_t FXText::gotoMatching() {
    if (cursorPos <= 0) {
        getApp()->beep();
        return 1;
    }
    // Searches the whole text, where flashMatching stops at the visible rows.
    const int32_t partner = findMatching(cursorPos - 1, 0, length, getChar(cursorPos - 1), 1);
    if (partner < 0) {
        getApp()->beep();
        return 1;
    }
    // The cursor lands after the partner, which makes the command its own reverse: in "(a)" it
    // goes from 3 to 1 and from 1 back to 3.
    return showCursorAt(partner + 1);
}

int32_t FXText::gotoSelectedLine() {
    FXString text;
    if (!getDNDString(0, kStringType, text) || text.empty()) {
        getApp()->beep();
        return 1;
    }
    // The selected number counts rows from 1. setCursorRow limits the result, so a number beyond
    // the last row leads to the last row.
    setCursorRow(FXIntVal(text, 10) - 1, true);
    makePositionVisible(cursorPos);
    return 1;
}

int32_t FXText::gotoOpener(int32_t kind) {
    // An opener right before the cursor is the one the cursor already stands after.
    const bool after = kind < 3 && cursorPos > 0 && getChar(cursorPos - 1) == kOpeners[kind];
    // Starting one unit further back lets repeated commands climb outward: in "((x" the cursor at
    // 2 stands after the inner opener, so the search starts at 0, finds the outer one and puts the
    // cursor at 1.
    const int32_t p = cursorPos > 1 ? enclosingOpener(kind, 1, cursorPos - (after ? 1 : 0)) : -1;
    if (p < 0) {
        getApp()->beep();
        return 1;
    }
    return showCursorAt(p + 1);
}

int32_t FXText::gotoCloser(int32_t kind) {
    // A closer at the cursor is the one the cursor already stands on.
    const bool on = kind < 3 && cursorPos < length && getChar(cursorPos) == kClosers[kind];
    // The forward counterpart: in "x))" with the cursor at 1 the closer there is skipped and the
    // one at 2 is found. The cursor stops on the closer, not after it, which is what the test
    // above recognises on the next call.
    const int32_t p = enclosingCloser(kind, 1, cursorPos + (on ? 1 : 0));
    if (p < 0) {
        getApp()->beep();
        return 1;
    }
    return showCursorAt(p);
}

int32_t FXText::lineCommand(uint32_t id) {
    switch (id) {
        case TX_SHIFT_CLEAN:
        case TX_SHIFT_LEFT:
        case TX_SHIFT_RIGHT:
        case TX_SHIFT_TAB_LEFT:
        case TX_SHIFT_TAB_RIGHT: {
            if (!isEditable()) {
                return 1;
            }
            // In the order of the ids from TX_SHIFT_CLEAN on. The table is built for each command
            // since tabColumns can change.
            const int32_t amounts[] = {0, -1, 1, -tabColumns, tabColumns};
            shiftLines(amounts[id - TX_SHIFT_CLEAN]);
            return 1;
        }
        case TX_UPPER_CASE:
        case TX_LOWER_CASE:
            if (isEditable()) {
                changeCase(id == TX_UPPER_CASE);
            }
            return 1;
        case TX_GOTO_MATCHING:
            return gotoMatching();
        case TX_GOTO_SELECTED_LINE:
            return gotoSelectedLine();
        case TX_SEARCH_NEXT:
            search(false);
            return 1;
        case TX_SEARCH_PREVIOUS:
            search(true);
            return 1;
        case TX_LEFT_BRACE:
        case TX_LEFT_BRACKET:
        case TX_LEFT_PAREN:
        case TX_LEFT_BEYOND_PAIRS:
            return gotoOpener(static_cast<int32_t>(id - TX_LEFT_BRACE));
        case TX_RIGHT_BRACE:
        case TX_RIGHT_BRACKET:
        case TX_RIGHT_PAREN:
        case TX_RIGHT_BEYOND_PAIRS:
            return gotoCloser(static_cast<int32_t>(id - TX_RIGHT_BRACE));
        default:  // TX_NO_ACTION_130, TX_NO_ACTION_133, TX_NO_ACTION_134
            return 1;
    }
}

int32_t FXText::onUpdCommand(FXObject* sender, FXSelector selector, void*) {
    if (sender == nullptr) {
        return 0;
    }
    const uint32_t id = FXSELID(selector);
    // The state goes back to the sender as commands of its own, which is how a menu entry or
    // button learns what to show.
    const auto tell = [&](uint32_t command, void* value = nullptr) {
        sender->handle(this, FXSEL(SEL_COMMAND, command), value);
    };
    switch (id) {
        case TX_CUT_SEL:
        case TX_COPY_SEL:
        case TX_DELETE_SEL:
        case TX_UPPER_CASE:
        case TX_LOWER_CASE:
            tell(selStartPos < selEndPos ? 8 : 7);
            return 1;
        case TX_PASTE_SEL:
            tell(8);
            tell(2);
            return 1;
        case TX_TOGGLE_EDITABLE:
            tell(2);
            tell(8);
            tell(isEditable() ? 10 : 9);
            return 1;
        case TX_TOGGLE_OVERSTRIKE:
            tell(2);
            tell(8);
            tell((getOptions() & TEXT_OVERSTRIKE) != 0 ? 10 : 9);
            return 1;
        case TX_GOTO_ROW:
        case TX_GOTO_COLUMN:
        case TX_WRAP_COLUMNS:
        case TX_TAB_COLUMNS: {
            // The sender gets the address of this local, valid just for the call, so it has to
            // read the value before it returns. The colour answers below put the value into the
            // pointer instead.
            int32_t value =
                id == TX_GOTO_ROW
                    ? cursorRow + 1
                    : (id == TX_GOTO_COLUMN ? cursorCol
                                            : (id == TX_WRAP_COLUMNS ? wrapColumns : tabColumns));
            tell(20, &value);
            return 1;
        }
        case TX_TEXT_COLOR:
            tell(19, Arg(textColor.color()));
            return 1;
        case TX_BACK_COLOR:
            tell(19, Arg(getBackColor()));
            return 1;
        case TX_SELTEXT_COLOR:
            tell(19, Arg(seltextColor.color()));
            return 1;
        case TX_SELBACK_COLOR:
            tell(19, Arg(selbackColor.color()));
            return 1;
        case TX_CURSOR_COLOR:
            tell(19, Arg(cursorColor.color()));
            return 1;
        case TX_TOGGLE_NO_TABS:
            // The test is turned round against the other toggles: the option forbids tabs, so the
            // sender is told 10 while tabs are allowed.
            tell((getOptions() & TEXT_NO_TABS) == 0 ? 10 : 9);
            return 1;
        case TX_TOGGLE_AUTOINDENT:
            tell((getOptions() & TEXT_AUTOINDENT) != 0 ? 10 : 9);
            return 1;
        default:
            // The mapped range also holds ids without a state to show, such as TX_SELECT_CHAR; for
            // those the message counts as not handled.
            return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Keys and buttons.

int32_t FXText::onKeyPress(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (!fxkeybegins(this)) {
        return 0;
    }
    // The target gets the key first, and a key it takes does nothing here.
    if (fxtargettakes(this, SEL_KEY_PRESS, argument)) {
        return 1;
    }
    const bool shift = (event->state & KEY_SHIFT_MASK) != 0;
    const bool control = (event->state & KEY_CONTROL_MASK) != 0;
    const bool readOnly = !isEditable();
    // Tried before any read-only test, so a text that cannot be edited can still be walked through
    // and selected with the keys.
    if (const FXCursorKey* key = fxcursorkey(kCursorKeys, event->code)) {
        return fxmovebykey(this, *key, kCursorMarks, shift, control);
    }
    switch (event->code) {
        case 0xFF09:
        case 0x7F89:
            if (readOnly) {
                getApp()->beep();
                return 1;
            }
            clearBeforeTyping();
            // With Control a real tab goes in even when TEXT_NO_TABS is set, because the string
            // command bypasses insertTab and its spaces.
            if (control) {
                send(TX_INSERT_STRING, const_cast<char16_t*>(u"\t"));
            } else {
                send(TX_INSERT_TAB);
            }
            return 1;
        case 0xFF0D:
        case 0x7F8D:
            if (readOnly) {
                getApp()->beep();
                return 1;
            }
            clearBeforeTyping();
            send(TX_INSERT_NEWLINE);
            return 1;
        case 0xFF63:
        case 0x7F9E:
            return insertKey(shift, control);
        case 0xFF1C:
        case 0x7F9F:
        case 0xFF08:
            return deleteKey(event->code == 0xFF08, shift, control);
        case 0xFFE1:
        case 0xFFE2:
        case 0xFFE3:
        case 0xFFE4:
            // The modifiers choose between copy and move in onDragged, so during a drag these keys
            // have it evaluated again without waiting for the pointer to move.
            if (mode == 5) {
                handle(this, FXSEL(SEL_DRAGGED, 0), argument);
            }
            return 1;
        default:
            break;
    }
    // Control with other codes falls through to typeText, which returns 0 for it and so leaves the
    // key to others.
    if (control && (event->code == 0x61 || event->code == 0x63 || event->code == 0x76 ||
                    event->code == 0x78)) {
        return controlShortcut(event->code);
    }
    return typeText(*event);
}

void FXText::clearBeforeTyping() {
    // Typing replaces a selection that the cursor lies in or touches at either end. A selection
    // elsewhere is dropped but its text is kept.
    send(cursorInSelection() ? TX_DELETE_SEL : TX_DESELECT_ALL);
}

// Control is tested first and wins when both modifiers are down. Copying needs no read-only test,
// as it leaves the text alone.
int32_t FXText::insertKey(bool shift, bool control) {
    if (control) {
        send(TX_COPY_SEL);
    } else if (shift) {
        if (!isEditable()) {
            getApp()->beep();
        } else {
            send(TX_PASTE_SEL);
        }
    } else {
        send(TX_TOGGLE_OVERSTRIKE);
    }
    return 1;
}

int32_t FXText::deleteKey(bool back, bool shift, bool control) {
    if (!isEditable()) {
        getApp()->beep();
        return 1;
    }
    if (cursorInSelection()) {
        send(TX_DELETE_SEL);
        return 1;
    }
    // The cursor lies outside any selection here, so the highlight is dropped and the deletion
    // goes by the cursor. Control picks words and wins over Shift, which picks the part of the row
    // before or after the cursor.
    send(TX_DESELECT_ALL);
    send(control ? (back ? TX_BACKSPACE_WORD : TX_DELETE_WORD)
                 : (shift ? (back ? TX_BACKSPACE_BOL : TX_DELETE_EOL)
                          : (back ? TX_BACKSPACE : TX_DELETE)));
    return 1;
}

int32_t FXText::controlShortcut(uint32_t code) {
    const bool readOnly = !isEditable();
    switch (code) {
        case 0x61:
            send(TX_SELECT_ALL);
            return 1;
        case 0x63:
            send(TX_COPY_SEL);
            return 1;
        case 0x76:
            if (readOnly) {
                getApp()->beep();
            } else {
                send(TX_PASTE_SEL);
            }
            return 1;
        // onKeyPress passes four codes, so this is the cut. A code added to the test there needs a
        // case here, or it would cut too.
        default:
            if (readOnly) {
                getApp()->beep();
            } else {
                send(TX_CUT_SEL);
            }
            return 1;
    }
}

int32_t FXText::typeText(const FXEvent& event) {
    // These keys are not text. The 0 reports them as not handled, and it comes before the
    // read-only beep so that shortcuts make no sound.
    if ((event.state & (KEY_CONTROL_MASK | KEY_ALT_MASK)) != 0 || (event.code & 0x8000) != 0) {
        return 0;
    }
    if (!event.text.empty() && event.text[0] < 32) {
        return 0;
    }
    if (!isEditable()) {
        getApp()->beep();
        return 1;
    }
    // Must come before clearBeforeTyping: a key that yields no text would otherwise delete the
    // selection and put nothing in its place.
    if (event.text.empty()) {
        return 1;
    }
    clearBeforeTyping();
    // The command receives a bare pointer, so this string has to live until send returns.
    const FXString typed = event.text;
    send((getOptions() & TEXT_OVERSTRIKE) != 0 ? TX_OVERST_STRING : TX_INSERT_STRING,
         const_cast<char16_t*>(typed.text()));
    return 1;
}

int32_t FXText::onKeyRelease(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (!isEnabled()) {
        return 0;
    }
    if (fxtargettakes(this, SEL_KEY_RELEASE, argument)) {
        return 1;
    }
    if (event->code >= 0xFFE1 && event->code <= 0xFFE4 && mode == 5) {
        handle(this, FXSEL(SEL_DRAGGED, 0), argument);
    }
    return 1;
}

int32_t FXText::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (!fxpressbegins(this, argument)) {
        return 0;
    }
    if (fxtargettakes(this, SEL_LEFT_BUTTON_PRESS, argument)) {
        return 1;
    }
    // Off while the button is held; the release sets it again, and so does onUngrabbed when the
    // grab is lost without a release.
    clearFlags(FLAG_UPDATE);
    if (event->click_count <= 1) {
        const int32_t p = posFromPoint(event->win_x, event->win_y);
        setCursorPos(p, true);
        makePositionVisible(p);
        // With Shift the old anchor stays and the selection reaches to the click. Without it the
        // old selection goes and the click becomes the new anchor for the motion that may follow.
        if ((event->state & KEY_SHIFT_MASK) != 0) {
            extendSelection(p, 0, true);
        } else {
            killSelection(true);
            setAnchorPos(p);
            flashMatching();
        }
        mode = 1;
    } else {
        setAnchorPos(cursorPos);
        // A double click selects by words, a third and further clicks by rows. The mode is the
        // unit plus 1, so modes 1 to 3 mean units, words and rows, and onMotion gets the unit back
        // as mode - 1.
        const int32_t unit = event->click_count == 2 ? 1 : 2;
        extendSelection(cursorPos, unit, true);
        mode = unit + 1;
    }
    grabX = event->win_x;
    grabY = event->win_y;
    return 1;
}

int32_t FXText::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    ungrab();
    setFlags(FLAG_UPDATE);
    // The mode and the scrolling are reset before the target hears of the release, so its handler
    // finds the gesture already over.
    mode = 0;
    stopAutoScroll();
    fxtargettakes(this, SEL_LEFT_BUTTON_RELEASE, argument);
    return 1;
}

int32_t FXText::onMiddleBtnPress(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (!fxpressbegins(this, argument)) {
        return 0;
    }
    if (fxtargettakes(this, SEL_MIDDLE_BUTTON_PRESS, argument)) {
        return 1;
    }
    const int32_t p = posFromPoint(event->win_x, event->win_y);
    setCursorPos(p, true);
    makePositionVisible(p);
    // A press on selected text may start a drag and waits in mode 7. Elsewhere mode 6 waits for
    // the release to paste, and until then motion moves the place of insertion.
    if (isPosSelected(p)) {
        mode = 7;
    } else if (!isEditable()) {
        getApp()->beep();
    } else {
        mode = 6;
    }
    grabX = event->win_x;
    grabY = event->win_y;
    clearFlags(FLAG_UPDATE);
    return 1;
}

int32_t FXText::onMiddleBtnRelease(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    ungrab();
    setFlags(FLAG_UPDATE);
    stopAutoScroll();
    if (fxtargettakes(this, SEL_MIDDLE_BUTTON_RELEASE, argument)) {
        return 1;
    }
    if (mode == 5) {
        handle(this, FXSEL(SEL_END_DRAG, 0), argument);
    } else if (mode == 6) {
        // Origin 0 is the selection, not the clipboard, so this inserts what is selected now, in
        // whichever window that is.
        fxpastetext(this, 0, kStringType, TX_INSERT_STRING);
    }
    mode = 0;
    return 1;
}

int32_t FXText::onRightBtnPress(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (!fxpressbegins(this, argument)) {
        return 0;
    }
    if (fxtargettakes(this, SEL_RIGHT_BUTTON_PRESS, argument)) {
        return 1;
    }
    mode = 4;
    // Keeps the distance from the content position to the pointer, not the pointer itself. Pressed
    // at 100 with the content at -30 this is 130; moving to 110 then gives 110 - 130 = -20, so the
    // text follows the pointer by the same 10 pixels.
    grabX = event->win_x - pos_x;
    grabY = event->win_y - pos_y;
    clearFlags(FLAG_UPDATE);
    return 1;
}

int32_t FXText::onRightBtnRelease(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    ungrab();
    setFlags(FLAG_UPDATE);
    mode = 0;
    fxtargettakes(this, SEL_RIGHT_BUTTON_RELEASE, argument);
    return 1;
}

int32_t FXText::onMotion(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    const int32_t delta = getApp()->getDragDelta();
    // Small movements around the place of the press do not count, so an unsteady click does not
    // select or move the cursor.
    const bool still =
        std::abs(event->win_x - grabX) <= delta && std::abs(event->win_y - grabY) <= delta;
    switch (mode) {
        case 1:
        case 2:
        case 3: {
            // While the area scrolls by itself the selection is extended in onAutoScrollText
            // instead, so motion has nothing more to do.
            if (startAutoScroll(event->win_x, event->win_y, false)) {
                return 1;
            }
            if (still) {
                return 1;
            }
            const int32_t p = posFromPoint(event->win_x, event->win_y);
            extendSelection(p, mode - 1, true);
            setCursorPos(p, true);
            return 1;
        }
        case 4:
            setPosition(event->win_x - grabX, event->win_y - grabY);
            return 1;
        case 5:
            handle(this, FXSEL(SEL_DRAGGED, 0), argument);
            return 1;
        case 6:
            if (startAutoScroll(event->win_x, event->win_y, false) || still) {
                return 1;
            }
            setCursorPos(posFromPoint(event->win_x, event->win_y), true);
            return 1;
        case 7:
            if (event->moved) {
                // Cleared first so that a refused drag is not tried again with each motion; mode 5
                // is set once onBeginDrag has agreed.
                mode = 0;
                if (handle(this, FXSEL(SEL_BEGIN_DRAG, 0), argument) != 0) {
                    mode = 5;
                }
            }
            return 1;
        default:
            return 0;
    }
}

// While selecting, the selection follows the pointer as the area scrolls by itself.
int32_t FXText::onAutoScrollText(FXObject* sender, FXSelector selector, void* argument) {
    // The area scrolls first, so that posFromPoint below works with the new content position.
    FXScrollArea::onAutoScroll(sender, selector, argument);
    if (mode >= 1 && mode <= 3) {
        int32_t x = 0;
        int32_t y = 0;
        uint32_t buttons = 0;
        // The pointer may rest while the timer scrolls, so its place is asked for here instead of
        // being taken from an event.
        getCursorPosition(x, y, buttons);
        const int32_t delta = getApp()->getDragDelta();
        if (std::abs(x - grabX) <= delta && std::abs(y - grabY) <= delta) {
            return 1;
        }
        const int32_t p = posFromPoint(x, y);
        extendSelection(p, mode - 1, true);
        setCursorPos(p, true);
    }
    return 1;
}

int32_t FXText::onUngrabbed(FXObject* sender, FXSelector selector, void* argument) {
    FXWindow::onUngrabbed(sender, selector, argument);
    setFlags(FLAG_UPDATE);
    // Without this reset, later motion with no button held would go on selecting or scrolling.
    mode = 0;
    stopAutoScroll();
    return 1;
}

// The text is taken when it is asked for, so the requester gets the selection as it is at that
// moment. The clipboard answers from its stored copy instead.
int32_t FXText::onSelectionRequest(FXObject*, FXSelector, void* argument) {
    return fxanswerrequest(this, SEL_SELECTION_REQUEST, argument, 0, kStringType, [this] {
        FXString text;
        extractText(text, selStartPos, selEndPos - selStartPos);
        return text;
    });
}

int32_t FXText::onClipboardLost(FXObject*, FXSelector, void*) {
    clipped.clear();
    return 1;
}

int32_t FXText::onClipboardRequest(FXObject*, FXSelector, void* argument) {
    return fxanswerrequest(this, SEL_CLIPBOARD_REQUEST, argument, 1, kStringType,
                           [this] { return clipped; });
}

// ---------------------------------------------------------------------------------------------
// The GUI update, the selection lost, and drag and drop.

int32_t FXText::onUpdate(FXObject* sender, FXSelector selector, void* argument) {
    FXScrollArea::onUpdate(sender, selector, argument);
    return 1;
}

// The highlight goes with the selection: the former range is drawn again.
int32_t FXText::onSelectionLost(FXObject* sender, FXSelector selector, void* argument) {
    // The base class handles the loss before the range is drawn again. The range itself stays in
    // selStartPos and selEndPos, which is why other methods also ask hasSelection.
    FXScrollArea::onForwardAnswered(sender, selector, argument);
    if (selStartPos < selEndPos) {
        updateRange(selStartPos, selEndPos);
    }
    return 1;
}

bool FXText::dropTargetIsSelf() const {
    return isCreated() && getApp()->core()->drag().target == surface();
}

int32_t FXText::onBeginDrag(FXObject*, FXSelector, void* argument) {
    if (forward(FXSEL(SEL_BEGIN_DRAG, 0), argument) != 0) {
        return 1;
    }
    // Without a registered type, or when the drag cannot begin, the 0 tells onMotion to leave the
    // mode at 0.
    if (textDragType_ == 0 || !beginDrag(&textDragType_, 1)) {
        return 0;
    }
    setDragCursor(getApp()->getDefaultCursor(kCursorDragRefused));
    return 1;
}

int32_t FXText::onDragged(FXObject*, FXSelector, void* argument) {
    if (forward(FXSEL(SEL_DRAGGED, 0), argument) != 0) {
        return 1;
    }
    auto* event = static_cast<FXEvent*>(argument);
    // A drag within this text moves by default and one to another window copies. Shift is tested
    // after Control and wins when both are down. A read-only text always offers a copy, since a
    // move would have to delete from it.
    uint32_t action = kDragCopy;
    if (isEditable()) {
        action = dropTargetIsSelf() ? kDragMove : kDragCopy;
        if ((event->state & KEY_CONTROL_MASK) != 0) {
            action = kDragCopy;
        }
        if ((event->state & KEY_SHIFT_MASK) != 0) {
            action = kDragMove;
        }
    }
    handleDrag(event->root_x, event->root_y, action);
    const uint32_t accepted = didAccept();
    if (accepted == 0) {
        setDragCursor(getApp()->getDefaultCursor(kCursorDragRefused));
    } else if (accepted == kDragMove) {
        setDragCursor(getApp()->getDefaultCursor(kCursorDragMove));
    } else {
        setDragCursor(getApp()->getDefaultCursor(kCursorDragCopy));
    }
    return 1;
}

int32_t FXText::onEndDrag(FXObject*, FXSelector, void* argument) {
    if (forward(FXSEL(SEL_END_DRAG, 0), argument) != 0) {
        return 1;
    }
    endDrag(didAccept() != 0);
    setDragCursor(getApp()->getDefaultCursor(kCursorArrow));
    return 1;
}

int32_t FXText::onDNDEnter(FXObject* sender, FXSelector selector, void* argument) {
    FXScrollArea::onForward(sender, selector, argument);
    return 1;
}

int32_t FXText::onDNDLeave(FXObject* sender, FXSelector selector, void* argument) {
    // Ends the scrolling that onDNDMotion may have started, which would otherwise go on after the
    // pointer has left.
    stopAutoScroll();
    FXScrollArea::onForward(sender, selector, argument);
    return 1;
}

int32_t FXText::onDNDMotion(FXObject* sender, FXSelector selector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (startAutoScroll(event->win_x, event->win_y, true)) {
        return 1;
    }
    if (FXScrollArea::onForward(sender, selector, argument) != 0) {
        return 1;
    }
    if (textDragType_ == 0 || !offeredDNDType(2, textDragType_)) {
        return 0;
    }
    const uint32_t action = inquireDNDAction();
    // Returning without acceptDrop leaves the offer unaccepted here, for a read-only text as well
    // as for any action but copy or move.
    if (!isEditable() || (action != kDragCopy && action != kDragMove)) {
        return 1;
    }
    const int32_t p = posFromPoint(event->win_x, event->win_y);
    // The cursor follows the drag because onDNDDrop inserts at the cursor and works out no
    // position of its own.
    setCursorPos(p, true);
    makePositionVisible(p);
    // Dropping the selection into itself is refused. hasSelection matters because the range can
    // outlive the selection, and a stale range should not block a drop.
    acceptDrop(isPosSelected(p) && hasSelection() ? 0 : 1);
    return 1;
}

int32_t FXText::onDNDDrop(FXObject* sender, FXSelector selector, void* argument) {
    stopAutoScroll();
    if (FXScrollArea::onForward(sender, selector, argument) != 0) {
        return 1;
    }
    if (!isEditable() || textDragType_ == 0) {
        return 0;
    }
    FXString text;
    // The text must be fetched before the deletion is asked for: afterwards the source no longer
    // has it, and the source may be this very text.
    if (!getDNDString(2, textDragType_, text)) {
        return 1;
    }
    if (inquireDNDAction() == kDragMove) {
        // The source deletes its selection when asked for this type; nothing comes back.
        uint8_t* data = nullptr;
        uint32_t size = 0;
        // On success the array belongs to this method and is released at once, as the request is
        // made for its effect in the source and not for the data.
        if (getDNDData(2, deleteDragType_, data, size)) {
            delete[] data;
        }
    }
    send(TX_INSERT_STRING, const_cast<char16_t*>(text.text()));
    return 1;
}

int32_t FXText::onDNDRequest(FXObject* sender, FXSelector selector, void* argument) {
    if (FXScrollArea::onForward(sender, selector, argument) != 0) {
        return 1;
    }
    auto* event = static_cast<FXEvent*>(argument);
    if (event == nullptr || textDragType_ == 0) {
        return 0;
    }
    if (event->target == textDragType_) {
        FXString text;
        extractText(text, selStartPos, selEndPos - selStartPos);
        setDNDString(2, textDragType_, text);
        return 1;
    }
    // The other side of the move in onDNDDrop: the receiver has the text already and now asks for
    // the original to go. A read-only text keeps it but still answers the request as handled.
    if (event->target == deleteDragType_) {
        if (isEditable()) {
            send(TX_DELETE_SEL);
        }
        return 1;
    }
    return 0;
}
