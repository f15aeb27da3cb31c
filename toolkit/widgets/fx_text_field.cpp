/*
 * Keeps one line of UTF-16 text in contents and turns keys, mouse events and commands into edits
 * of it, while drawing it scrolled sideways by shift. Key presses become SEL_COMMAND messages the
 * field sends to itself; the editing ones end in commitEdit, which asks SEL_VERIFY first, then
 * stores the text and announces SEL_CHANGED. A program's own setText skips both messages. The
 * cursor and the anchor bound the selection, which counts only while the window also owns the
 * system selection. Two timers run beside this, one blinking the caret and one scrolling during a
 * drag, and kChanged remembers an edit that the target has not yet been told of.
 */
#include "toolkit/widgets/fx_text_field.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_part_steps.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/layout/fx_input_steps.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/text/fx_number.h"
#include "toolkit/widgets/fx_widget_steps.h"
#include "toolkit/window/fx_composite.h"

namespace {

// The cursor keys of the single line; Control changes none of them.
constexpr FXCursorKey kCursorKeys[] = {
    {KEY_Home, KEY_KP_Home, ID_TEXTFIELD_CURSOR_HOME, ID_TEXTFIELD_CURSOR_HOME, false},
    {KEY_Left, KEY_KP_Left, ID_TEXTFIELD_CURSOR_LEFT, ID_TEXTFIELD_CURSOR_LEFT, false},
    {KEY_Right, KEY_KP_Right, ID_TEXTFIELD_CURSOR_RIGHT, ID_TEXTFIELD_CURSOR_RIGHT, false},
    {KEY_End, KEY_KP_End, ID_TEXTFIELD_CURSOR_END, ID_TEXTFIELD_CURSOR_END, false},
};
// Handed to fxmovebykey with the key's own command, so that a cursor key can drop, start or extend
// a selection through the same commands a menu would send.
constexpr FXCursorMarks kCursorMarks = {ID_TEXTFIELD_DESELECT_ALL, ID_TEXTFIELD_EXTEND,
                                        ID_TEXTFIELD_MARK};

// The two timeout ids must match the ones passed when the timers are started: 15 for the drag
// scroll and ID_TEXTFIELD_BLINK for the caret. SEL_VERIFY and SEL_CHANGED are mapped at id 0
// because commitEdit sends them to the field itself before the target hears of them.
const FXMapEntry FXTextFieldMap[] = {
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXTextField::onKeyPress),
    FXMAPFUNC(SEL_KEY_RELEASE, 0, FXTextField::onKeyRelease),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXTextField::onLeftBtnPress),
    FXMAPFUNC(SEL_LEFT_BUTTON_RELEASE, 0, FXTextField::onLeftBtnRelease),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_PRESS, 0, FXTextField::onMiddleBtnPress),
    FXMAPFUNC(SEL_MIDDLE_BUTTON_RELEASE, 0, FXTextField::onMiddleBtnRelease),
    FXMAPFUNC(SEL_MOTION, 0, FXTextField::onMotion),
    FXMAPFUNC(SEL_FOCUS_IN, 0, FXTextField::onFocusIn),
    FXMAPFUNC(SEL_FOCUS_OUT, 0, FXTextField::onFocusOut),
    FXMAPFUNC(SEL_FOCUS_SELF, 0, FXTextField::onFocusSelf),
    FXMAPFUNC(SEL_TIMEOUT, 15, FXTextField::onAutoScroll),
    FXMAPFUNC(SEL_TIMEOUT, ID_TEXTFIELD_BLINK, FXTextField::onBlink),
    FXMAPFUNC(SEL_SELECTION_LOST, 0, FXTextField::onSelectionLost),
    FXMAPFUNC(SEL_SELECTION_GAINED, 0, FXTextField::onSelectionGained),
    FXMAPFUNC(SEL_SELECTION_REQUEST, 0, FXTextField::onSelectionRequest),
    FXMAPFUNC(SEL_CLIPBOARD_LOST, 0, FXTextField::onClipboardLost),
    FXMAPFUNC(SEL_CLIPBOARD_GAINED, 0, FXTextField::onClipboardGained),
    FXMAPFUNC(SEL_CLIPBOARD_REQUEST, 0, FXTextField::onClipboardRequest),
    FXMAPFUNC(SEL_CHANGED, 0, FXTextField::onChanged),
    FXMAPFUNC(SEL_VERIFY, 0, FXTextField::onVerify),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_TIP, FXTextField::onQueryTip),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_HELP, FXTextField::onQueryHelp),
    FXMAPFUNC(SEL_COMMAND, ID_SETVALUE, FXTextField::onCmdSetValue),
    FXMAPFUNC(SEL_COMMAND, ID_SETINTVALUE, FXTextField::onCmdSetIntValue),
    FXMAPFUNC(SEL_COMMAND, 21, FXTextField::onCmdSetRealValue),
    FXMAPFUNC(SEL_COMMAND, ID_SETSTRINGVALUE, FXTextField::onCmdSetStringValue),
    FXMAPFUNC(SEL_COMMAND, ID_GETINTVALUE, FXTextField::onCmdGetIntValue),
    FXMAPFUNC(SEL_COMMAND, 26, FXTextField::onCmdGetRealValue),
    FXMAPFUNC(SEL_COMMAND, 27, FXTextField::onCmdGetStringValue),
    FXMAPFUNC(SEL_COMMAND, ID_TEXTFIELD_CURSOR_HOME, FXTextField::onCmdCursor),
    FXMAPFUNC(SEL_COMMAND, ID_TEXTFIELD_CURSOR_END, FXTextField::onCmdCursor),
    FXMAPFUNC(SEL_COMMAND, ID_TEXTFIELD_CURSOR_RIGHT, FXTextField::onCmdCursor),
    FXMAPFUNC(SEL_COMMAND, ID_TEXTFIELD_CURSOR_LEFT, FXTextField::onCmdCursor),
    FXMAPFUNC(SEL_COMMAND, ID_TEXTFIELD_MARK, FXTextField::onCmdMark),
    FXMAPFUNC(SEL_COMMAND, ID_TEXTFIELD_EXTEND, FXTextField::onCmdExtend),
    FXMAPFUNC(SEL_COMMAND, ID_TEXTFIELD_SELECT_ALL, FXTextField::onCmdSelectAll),
    FXMAPFUNC(SEL_COMMAND, ID_TEXTFIELD_DESELECT_ALL, FXTextField::onCmdDeselectAll),
    FXMAPFUNC(SEL_COMMAND, ID_TEXTFIELD_CUT_SEL, FXTextField::onCmdCutSel),
    FXMAPFUNC(SEL_COMMAND, ID_TEXTFIELD_COPY_SEL, FXTextField::onCmdCopySel),
    FXMAPFUNC(SEL_COMMAND, ID_TEXTFIELD_PASTE_SEL, FXTextField::onCmdPasteSel),
    FXMAPFUNC(SEL_COMMAND, ID_TEXTFIELD_DELETE_SEL, FXTextField::onCmdDeleteSel),
    FXMAPFUNC(SEL_COMMAND, ID_TEXTFIELD_OVERST_STRING, FXTextField::onCmdOverstString),
    FXMAPFUNC(SEL_COMMAND, ID_TEXTFIELD_INSERT_STRING, FXTextField::onCmdInsertString),
    FXMAPFUNC(SEL_COMMAND, ID_TEXTFIELD_BACKSPACE, FXTextField::onCmdBackspace),
    FXMAPFUNC(SEL_COMMAND, ID_TEXTFIELD_DELETE, FXTextField::onCmdDelete),
    FXMAPFUNC(SEL_COMMAND, ID_TEXTFIELD_TOGGLE_EDITABLE, FXTextField::onCmdToggleEditable),
    FXMAPFUNC(SEL_COMMAND, ID_TEXTFIELD_TOGGLE_OVERSTRIKE, FXTextField::onCmdToggleOverstrike),
    FXMAPFUNC(SEL_UPDATE, ID_TEXTFIELD_TOGGLE_EDITABLE, FXTextField::onUpdToggleEditable),
    FXMAPFUNC(SEL_UPDATE, ID_TEXTFIELD_TOGGLE_OVERSTRIKE, FXTextField::onUpdToggleOverstrike),
};

// Window flags of the field.
constexpr uint32_t kSelecting = 0x2000;
// Set while the caret is in its visible phase; showCursor changes it and drawDefault reads it, so
// the caret survives a repaint that comes from elsewhere.
constexpr uint32_t kCaret = 0x4000;
// Set by commitEdit and cleared when the edit is reported or when setText brings a different text.
// Several edits in a row therefore lead to one SEL_COMMAND, not one for each.
constexpr uint32_t kChanged = 0x8000;

// This bit and the two below are tested against getOptions(), not against flags() as the ones
// above are.
constexpr uint32_t kJustifyRight = 0x10000;
constexpr uint32_t kJustifyTop = 0x20000;
constexpr uint32_t kJustifyBottom = 0x40000;

// White space and digits are judged on the whole code unit: a unit whose low byte happens to
// be a digit or a space (U+2030 has 0x30) is neither.
bool IsSpace(char16_t unit) {
    // The range from tab to carriage return is 9 to 13, so line feed, vertical tab and form feed
    // count too. A no-break space does not.
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

bool IsDigit(char16_t unit) {
    // ICU accepts the decimal digits of any script here, so U+0663 (Arabic-Indic three) passes for
    // integers while IsAsciiDigit refuses it for reals.
    return u_isdigit(unit) != 0;
}

// Reals are read back by the C library, which knows only the ASCII digits.
bool IsAsciiDigit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

// The grammar of the two number forms over the whole text: white space, a sign, digits (for
// integers any decimal digit, which the locale's parse reads, and the locale's grouping
// separator between two digits, as the field itself writes it; for reals only the ASCII digits,
// since the C library reads them back), for reals a point, digits and an exponent, white space. An
// empty text and a lone sign pass, so that a number can be typed from the start.
bool NumberForm(const FXString& text, bool real, char16_t grouping) {
    // One loop serves both forms, since only the digit test and the separator rule differ.
    const auto digit = real ? IsAsciiDigit : IsDigit;
    const char16_t* s = text.text();
    const int32_t n = text.length();
    int32_t i = 0;
    while (i < n && IsSpace(s[i])) {
        ++i;
    }
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        ++i;
    }
    // The index tests come before the neighbours are read, so s[i - 1] and s[i + 1] stay inside
    // the text. With a comma as separator "1,234" passes: at i = 1 both neighbours are digits.
    // "1,,2" and "1," stop at the first comma and fail the final test. Group sizes are not
    // checked, so "1,2" passes as well.
    while (i < n && (digit(s[i]) || (!real && grouping != 0 && s[i] == grouping && i > 0 &&
                                     digit(s[i - 1]) && i + 1 < n && digit(s[i + 1])))) {
        ++i;
    }
    // Each part may be missing, because the check runs after every keystroke and must let
    // half-typed numbers through. On the way to "-1.5e-3" the texts "-", "-1." and "-1.5e" are all
    // accepted.
    if (real) {
        if (i < n && s[i] == u'.') {
            ++i;
        }
        while (i < n && digit(s[i])) {
            ++i;
        }
        if (i < n && (s[i] == u'E' || s[i] == u'e')) {
            ++i;
            if (i < n && (s[i] == u'+' || s[i] == u'-')) {
                ++i;
            }
            while (i < n && digit(s[i])) {
                ++i;
            }
        }
    }
    while (i < n && IsSpace(s[i])) {
        ++i;
    }
    // Any unit left over means the text broke the grammar. "12 3" reads two digits and a space,
    // stops at i = 3 with n = 4, and is refused.
    return i == n;
}

// The grouping separator of the default locale's number format (0 when it has none).
char16_t GroupingSeparator() {
    const icu::NumberFormat* format = fxnumberformat();
    if (format == nullptr || !format->isGroupingUsed()) {
        return 0;
    }
    // Only a DecimalFormat has symbols to ask for, so another kind of number format is treated as
    // having no separator.
    const auto* decimal = dynamic_cast<const icu::DecimalFormat*>(format);
    if (decimal == nullptr) {
        return 0;
    }
    const icu::UnicodeString& symbol = decimal->getDecimalFormatSymbols()->getConstSymbol(
        icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
    // NumberForm compares single code units, so a separator of any other length cannot be matched
    // and is reported as 0, which switches the grouping rule off.
    return symbol.length() == 1 ? symbol.charAt(0) : 0;
}

}  // namespace

FXIMPLEMENT(FXTextField, FXFrame, FXTextFieldMap, ARRAYNUMBER(FXTextFieldMap))

const FXString& FXTextField::bullet() {
    // U+25CF is a single UTF-16 unit, so the bullets have the same length as the text they stand
    // for and indexes agree between the two.
    static const FXString kBullet(u"\u25CF");
    return kBullet;
}

// Colours start at 0 and no font is set; load() reads both from the stream.
FXTextField::FXTextField()
    : textColor(static_cast<FXResourceRef::Value>(0)),
      selbackColor(static_cast<FXResourceRef::Value>(0)),
      seltextColor(static_cast<FXResourceRef::Value>(0)) {
    setFlags(FLAG_ENABLED);
}

FXTextField::FXTextField(FXComposite* parent, int32_t ncols, FXObject* target, uint32_t selector,
                         uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                         int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom)
    : FXFrame(parent, options & ~0x4000u, x, y, w, h, padleft, padright, padtop, padbottom),
      font(fxnormalfont(getApp())),
      textColor(getApp()->getColor(FX_COLOR_FORE)),
      selbackColor(getApp()->getColor(FX_COLOR_SELBACK)),
      seltextColor(getApp()->getColor(FX_COLOR_SELFORE)),
      columns(std::max(ncols, 0)) {
    setFlags(FLAG_ENABLED);
    setTarget(target);
    setSelector(selector);
    if ((options & (TEXTFIELD_NOSELECT | TEXTFIELD_NOFOCUS)) == 0) {
        setDefaultCursor(getApp()->getDefaultCursor(2));
        setDragCursor(getApp()->getDefaultCursor(2));
    }
    FXWindow::setBackColor(getApp()->getBackColor());
}

// Both timers name this object as their receiver, so they must be stopped before it goes, or a
// later timeout would reach a destroyed field.
FXTextField::~FXTextField() {
    fxstoptimer(getApp(), blinkTimer);
    fxstoptimer(getApp(), scrollTimer);
}

// The order here is the stream's format and load() must read it back in the same order. The
// cursor, the anchor, the scroll offset and the pending-edit flag are not written.
void FXTextField::save(FXStream& store) const {
    FXFrame::save(store);
    store << contents;
    store.saveObject(font);
    store << textColor << selbackColor << seltextColor << columns << help << tip;
}

void FXTextField::load(FXStream& store) {
    FXFrame::load(store);
    contents.clear();
    store >> contents;
    font = fxloadfont(store, getApp());
    help.clear();
    tip.clear();
    store >> textColor >> selbackColor >> seltextColor >> columns >> help >> tip;
    // The stream's value gets the same lower bound as the constructor's, so columns is never
    // negative.
    columns = std::max(columns, 0);
    // The cursor and the anchor are not in the stream. They still hold their values from before,
    // which may lie beyond the end of the text just read.
    cursor = std::clamp(cursor, 0, contents.length());
    anchor = std::clamp(anchor, 0, contents.length());
}

void FXTextField::create() {
    FXFrame::create();
    if (font != nullptr) {
        font->create();
    }
}

// ---- Geometry ----

FXString FXTextField::selectedText() const {
    // The cursor may stand on either side of the anchor, so the ends are sorted first: anchor 5
    // and cursor 2 give units 2, 3 and 4.
    const int32_t st = std::min(anchor, cursor);
    const int32_t en = std::max(anchor, cursor);
    FXString text;
    // One bullet per selected unit. Both the selection and the clipboard take their text from
    // here, so a password field hands out bullets to each.
    if ((getOptions() & TEXTFIELD_PASSWD) != 0) {
        for (int32_t i = st; i < en; ++i) {
            text.append(bullet());
        }
    } else {
        text.append(contents.text(), st, en - st);
    }
    return text;
}

FXString FXTextField::shown() const {
    if ((getOptions() & TEXTFIELD_PASSWD) == 0) {
        return contents;
    }
    FXString bullets;
    for (int32_t i = 0; i < contents.length(); ++i) {
        bullets.append(bullet());
    }
    return bullets;
}

// Pixel width of the units from start up to but not including end. An empty or reversed range and
// a missing font give 0, so callers need not test for them. In a password field the bullets are
// measured, as they are what is drawn.
int32_t FXTextField::textWidth(int32_t start, int32_t end) const {
    if (end <= start || font == nullptr) {
        return 0;
    }
    if ((getOptions() & TEXTFIELD_PASSWD) != 0) {
        return (end - start) * font->getTextWidth(bullet());
    }
    return font->getTextWidth(contents.text() + start, static_cast<uint32_t>(end - start));
}

// May be zero or negative in a very narrow window; layout() tests for that before using it as a
// limit.
int32_t FXTextField::innerWidth() const {
    return getWidth() - padleft_ - padright_ - 2 * border_;
}

bool FXTextField::rightJustified() const {
    return (getOptions() & kJustifyMask) == kJustifyRight;
}

// The top of the text line. With neither or both of the vertical bits set the line is centred:
// height 24, border 2, padding 2 and font height 14 leave ih = 16, so the text starts at 4 + 1 =
// 5.
int32_t FXTextField::textY() const {
    const int32_t fh = font->getFontHeight();
    const uint32_t vertical = getOptions() & (kJustifyTop | kJustifyBottom);
    if (vertical == kJustifyTop) {
        return border_ + padtop_;
    }
    if (vertical == kJustifyBottom) {
        return getHeight() - padbottom_ - border_ - fh;
    }
    const int32_t ih = getHeight() - padtop_ - padbottom_ - 2 * border_;
    return border_ + padtop_ + (ih - fh) / 2;
}

// Window x of the gap before a unit; index equal to the length is the gap after the last one.
// Left-justified text adds the width before the gap: border 2, padding 2, shift -10 and 30 pixels
// before it give 24. Right-justified text subtracts the width after the gap from the right edge:
// in a window 100 wide with 20 pixels after it, 100 - 2 - 2 + 0 - 20 = 76.
int32_t FXTextField::coordOf(int32_t index) const {
    index = std::clamp(index, 0, contents.length());
    if (rightJustified()) {
        return getWidth() - border_ - padright_ + shift - textWidth(index, contents.length());
    }
    return border_ + padleft_ + shift + textWidth(0, index);
}

// The reverse of coordOf: finds the gap nearest to a window x. Positions beyond either end of the
// text give 0 or the length, so the result is a valid cursor position for any x.
int32_t FXTextField::indexAt(int32_t x) const {
    const int32_t n = contents.length();
    const bool password = (getOptions() & TEXTFIELD_PASSWD) != 0;
    const int32_t bw = password ? font->getTextWidth(bullet()) : 0;
    if (!rightJustified()) {
        x -= shift + border_ + padleft_;
        if (x <= 0) {
            return 0;
        }
        // Bullets share one width, so a rounded division replaces the walk. With bw = 8, x = 11
        // gives 15 / 8 = 1 and x = 12 gives 16 / 8 = 2. A bullet without width would divide by
        // zero and yields 0 instead.
        if (password) {
            return bw > 0 ? std::min((x + bw / 2) / bw, n) : 0;
        }
        int32_t sum = 0;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t cw = font->getTextWidth(contents.text() + i, 1);
            // A click on the left half of a unit lands before it, one on the right half goes on to
            // the next. With two units 8 wide, x = 11 fails 11 < 4, then passes 11 < 8 + 4 and
            // returns 1.
            if (x < sum + cw / 2) {
                return i;
            }
            sum += cw;
        }
        return n;
    }
    // Right-justified: measured leftwards from the text's right edge.
    const int32_t edge = getWidth() - border_ - padright_ + shift;
    // Distance from the text's right end back to x, so that the walk below runs from the last unit
    // to the first. Here the right half of a unit leads to the gap after it, hence i + 1.
    const int32_t from = edge - x;
    if (from <= 0) {
        return n;
    }
    if (password) {
        return bw > 0 ? std::max(n - (from + bw / 2) / bw, 0) : n;
    }
    int32_t sum = 0;
    for (int32_t i = n - 1; i >= 0; --i) {
        const int32_t cw = font->getTextWidth(contents.text() + i, 1);
        if (from < sum + cw / 2) {
            return i + 1;
        }
        sum += cw;
    }
    return 0;
}

// Brings shift back into the range that the text and the window allow. It must run after either
// changes and before makePositionVisible, which moves on from the shift it finds.
void FXTextField::layout() {
    if (isCreated()) {
        const int32_t tw = textWidth(0, contents.length());
        const int32_t iw = innerWidth();
        if (iw <= 0) {  // NOLINT(bugprone-branch-clone): the cases are tested in order
            shift = 0;
        } else if (rightJustified()) {
            // Right-justified text is pushed to the right to show its beginning, so its shift runs
            // from 0 to tw - iw, the opposite sign of the left-justified case.
            shift = tw <= iw ? 0 : std::clamp(shift, 0, tw - iw);
        } else if (tw <= iw) {
            shift = 0;
        } else {
            // Left-justified text moves left, so shift lies between iw - tw and 0. With tw = 150,
            // iw = 100 and shift = -80 only 70 pixels would be filled, and shift becomes -50 to
            // leave no gap at the right.
            shift = std::min(shift, 0);
            if (tw + shift < iw) {
                shift = iw - tw;
            }
        }
    }
    update();
    clearFlags(FLAG_DIRTY);
}

// Moves the text by the least amount that brings the gap at pos into view, and leaves shift alone
// when it is in view already. Does nothing before create(), as layout() also leaves shift alone
// until then.
void FXTextField::makePositionVisible(int32_t pos) {
    if (!isCreated()) {
        return;
    }
    pos = std::clamp(pos, 0, contents.length());
    const int32_t iw = innerWidth();
    const int32_t old = shift;
    if (rightJustified()) {
        const int32_t l = textWidth(pos, contents.length());
        // Here l is the width after pos. A shift larger than l would put the gap past the right
        // edge. One smaller than l - iw would put it past the left: with l = 130, iw = 100 and
        // shift 0, shift becomes 30.
        if (shift > l) {
            shift = l;
        }
        if (shift - l < -iw) {
            shift = l - iw;
        }
    } else {
        const int32_t h = textWidth(0, pos);
        // With iw = 100 and 130 pixels before pos, shift goes from 0 to -30 and the gap sits at
        // the right edge. Moving back to 20 pixels then gives 20 - 30 < 0, and shift becomes -20
        // to put it at the left edge.
        if (h + shift < 0) {
            shift = -h;
        }
        if (h + shift >= iw) {
            shift = iw - h;
        }
    }
    if (shift != old) {
        update(border_, border_, getWidth() - 2 * border_, getHeight() - 2 * border_);
    }
}

// The position after the last unit is valid, and both inner edges count as visible, matching where
// makePositionVisible may leave the cursor.
bool FXTextField::isPosVisible(int32_t pos) const {
    if (pos < 0 || pos > contents.length()) {
        return false;
    }
    const int32_t x = coordOf(pos);
    return border_ + padleft_ <= x && x <= getWidth() - border_ - padright_;
}

// Columns are counted in the wider of W and M, so the width is an estimate for a proportional
// font. Ten columns of 12 pixels with padding 2 and border 2 on both sides ask for 4 + 4 + 120 =
// 128.
int32_t FXTextField::getDefaultWidth() {
    const int32_t cw =
        std::max(font->getTextWidth(FXString(u"W")), font->getTextWidth(FXString(u"M")));
    return padleft_ + padright_ + 2 * border_ + columns * cw;
}

int32_t FXTextField::getDefaultHeight(int32_t) {
    return padtop_ + padbottom_ + 2 * border_ + font->getFontHeight();
}

// ---- Text, cursor and selection ----

void FXTextField::setText(const FXString& text) {
    // Setting the text it already has changes nothing at all, so the scroll position and an edit
    // still waiting to be reported are both kept.
    if (compare(text, contents) == 0) {
        return;
    }
    // The new text comes from the program, so there is no user edit left to report; neither
    // SEL_VERIFY nor SEL_CHANGED is sent.
    clearFlags(kChanged);
    contents = text;
    anchor = std::min(anchor, contents.length());
    cursor = std::min(cursor, contents.length());
    // Shorter text may pull both ends of a selection to the same place. An empty range must not go
    // on owning the selection.
    if (anchor == cursor && hasSelection()) {
        releaseSelection();
    }
    if (isCreated()) {
        layout();
    }
    makePositionVisible(cursor);
    update();
}

// Leaves the anchor and the scroll offset alone: callers that want the cursor in view call
// makePositionVisible afterwards. The caret is shown again at once rather than at the next blink,
// but only in an editable field that has the focus.
void FXTextField::setCursorPos(int32_t pos) {
    pos = std::clamp(pos, 0, contents.length());
    if (pos == cursor) {
        return;
    }
    showCursor(false);
    cursor = pos;
    if (isEditable() && hasFocus()) {
        showCursor(true);
    }
}

// Neither repaints nor takes the selection; a new anchor shows only once extendSelection has run.
void FXTextField::setAnchorPos(int32_t pos) {
    anchor = std::clamp(pos, 0, contents.length());
}

// Owning the selection is not enough, since the two ends may coincide after a click or an edit.
// Commands that act on selected text test this one.
bool FXTextField::hasSelectionRange() const {
    return hasSelection() && anchor != cursor;
}

// Moves the cursor end of the selection and keeps the anchor. Ownership follows the range: it is
// given up when the range becomes empty and taken when a range appears, so other programs see a
// selection only when there is text in it. Without a created window no ownership can be taken.
bool FXTextField::extendSelection(int32_t pos) {
    pos = std::clamp(pos, 0, contents.length());
    if (pos == anchor) {
        if (hasSelection()) {
            releaseSelection();
        }
    } else if (!hasSelection() && isCreated()) {
        const uint32_t type = textDragType();
        acquireSelection(&type, 1);
    }
    cursor = pos;
    update(border_, border_, getWidth() - 2 * border_, getHeight() - 2 * border_);
    return true;
}

// Gives up ownership but leaves the anchor and the cursor where they are; hasSelection() is what
// stops the old range from being drawn or copied. The result tells whether there was a selection
// to drop.
bool FXTextField::killSelection() {
    if (hasSelection()) {
        releaseSelection();
        update(border_, border_, getWidth() - 2 * border_, getHeight() - 2 * border_);
        return true;
    }
    return false;
}

// In an empty field both ends become 0, so extendSelection releases the selection instead of
// taking it.
bool FXTextField::selectAll() {
    setAnchorPos(0);
    setCursorPos(contents.length());
    extendSelection(cursor);
    return true;
}

// Each end is clamped on its own: in a text of 5 units, pos 3 and n 10 select from 3 to 5. A
// negative n puts the cursor before the anchor.
bool FXTextField::setSelection(int32_t pos, int32_t n) {
    setAnchorPos(pos);
    setCursorPos(pos + n);
    extendSelection(cursor);
    return true;
}

// A position is a gap between units, so both ends count: a selection from 2 to 4 answers true for
// 2, 3 and 4.
bool FXTextField::isPosSelected(int32_t pos) const {
    return hasSelection() && std::min(anchor, cursor) <= pos && pos <= std::max(anchor, cursor);
}

// The count also serves as the length limit under TEXTFIELD_LIMITED. The present text is not
// tested against a new limit; the next edit is.
void FXTextField::setNumColumns(int32_t n) {
    n = std::max(n, 0);
    if (n != columns) {
        shift = 0;
        columns = n;
        layout();
        recalc();
        update();
    }
}

void FXTextField::setFont(FXFont* value) {
    replaceFont(font, value);
}

void FXTextField::setTextColor(FXColor color) {
    fxsetcolor(this, textColor, color);
}

void FXTextField::setSelBackColor(FXColor color) {
    fxsetcolor(this, selbackColor, color);
}

void FXTextField::setSelTextColor(FXColor color) {
    fxsetcolor(this, seltextColor, color);
}

// The cursors follow the constructor's rule: the text cursor unless the field never selects or
// never takes the focus, when it keeps the window's own.
void FXTextField::setEditable(bool editable) {
    setOptions(editable ? getOptions() & ~TEXTFIELD_READONLY : getOptions() | TEXTFIELD_READONLY);
    if ((getOptions() & (TEXTFIELD_NOSELECT | TEXTFIELD_NOFOCUS)) == 0) {
        setDefaultCursor(getApp()->getDefaultCursor(2));
        setDragCursor(getApp()->getDefaultCursor(2));
    }
}

void FXTextField::setTextStyle(uint32_t style) {
    changeStyle(kStyleMask, style);
}

void FXTextField::setJustify(uint32_t mode) {
    changeStyle(kJustifyMask, mode);
}

// The offset is reset because its sign depends on the justification: a value that is in range for
// left-justified text is out of range for right-justified text.
void FXTextField::changeStyle(uint32_t mask, uint32_t value) {
    if (changeOptions(mask, value)) {
        shift = 0;
        recalc();
        update();
    }
}

bool FXTextField::canFocus() const {
    return (getOptions() & TEXTFIELD_NOFOCUS) == 0;
}

void FXTextField::setFocus() {
    FXFrame::setFocus();
    clearFlags(FLAG_UPDATE);
}

// An edit that was not closed with Return is reported when the focus leaves. Under
// TEXTFIELD_ENTER_ONLY the mark is dropped without a message. The flag is cleared before the
// target is called, so a handler that leads back here does not report the same edit twice.
void FXTextField::killFocus() {
    FXFrame::killFocus();
    setFlags(FLAG_UPDATE);
    if ((flags() & kChanged) != 0) {
        clearFlags(kChanged);
        if ((getOptions() & TEXTFIELD_ENTER_ONLY) == 0 && getTarget() != nullptr) {
            getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()),
                                const_cast<char16_t*>(contents.text()));
        }
    }
}

bool FXTextField::hasPendingEdit() const {
    return (flags() & kChanged) != 0;
}

// Reports a waiting edit without a change of focus. Unlike killFocus it does so under
// TEXTFIELD_ENTER_ONLY too.
void FXTextField::commitPending() {
    if ((flags() & kChanged) == 0) {
        return;
    }
    clearFlags(kChanged);
    fxtargettakes(this, SEL_COMMAND, const_cast<char16_t*>(contents.text()));
}

void FXTextField::enable() {
    fxrepaintenabled<FXFrame>(this, true);
}

void FXTextField::disable() {
    fxrepaintenabled<FXFrame>(this, false);
}

// ---- Drawing ----

void FXTextField::drawDefault(FXDC* dc, const FXRectangle&) {
    const FXRectangle whole{0, 0, static_cast<int16_t>(getWidth()),
                            static_cast<int16_t>(getHeight())};
    // The plain frame is the fallback for each way the theme can be out of play: the option bit is
    // off, there is no theme, or the theme declines by returning false.
    if ((getOptions() & 0x1000) == 0 || getApp()->getTheme() == nullptr ||
        !getApp()->getTheme()->drawTextField(dc, whole)) {
        drawFrame(dc, 0, 0, getWidth(), getHeight());
    }
    dc->setForeground(isEnabled() ? getBackColor() : getBaseColor());
    dc->fillRectangle(border_, border_, getWidth() - 2 * border_, getHeight() - 2 * border_);
    // Scrolled text runs past both edges and the caret's short lines reach up to 3 pixels left of
    // its position, so drawing is held inside the border. The clip is lifted again at the end so
    // that it does not limit whoever draws next.
    dc->setClipRectangle(border_, border_, getWidth() - 2 * border_, getHeight() - 2 * border_);
    drawTextRange(dc, 0, contents.length());
    if ((flags() & kCaret) != 0) {
        drawCursor(dc, true);
    }
    dc->clearClipRegion();
}

void FXTextField::drawTextRange(FXDC* dc, int32_t start, int32_t end) {
    if (font == nullptr || end <= start) {
        return;
    }
    const FXString text = shown();
    const int32_t y = textY();
    const int32_t baseline = y + font->getFontAscent();
    const int32_t ih = getHeight() - padtop_ - padbottom_ - 2 * border_;
    // Without a selection both ends stay 0, so the first run is empty, the middle one is skipped
    // and the last one draws the whole range.
    int32_t sa = 0;
    int32_t sb = 0;
    if (hasSelection()) {
        sa = std::min(anchor, cursor);
        sb = std::max(anchor, cursor);
    }
    dc->setTextFont(font);
    const bool windowless = isWindowless();
    // Draws the part of a..b that lies within start..end, so the three calls below need not care
    // which part was asked for. For ten units with 3 to 6 selected the runs are 0 to 3, 3 to 6 and
    // 6 to 10; asked for 5 to 7 only, they shrink to nothing, 5 to 6 and 6 to 7.
    const auto run = [&](int32_t a, int32_t b, FXColor fore, FXColor back, bool fill) {
        a = std::max(a, start);
        b = std::min(b, end);
        if (b <= a) {
            return;
        }
        const int32_t x = coordOf(a);
        if (fill) {
            dc->setForeground(back);
            dc->fillRectangle(x, border_ + padtop_, coordOf(b) - x, ih);
        }
        dc->setForeground(fore);
        dc->setBackground(back);
        const int32_t offset = (getOptions() & TEXTFIELD_PASSWD) != 0 ? a * bullet().length() : a;
        const int32_t count =
            (getOptions() & TEXTFIELD_PASSWD) != 0 ? (b - a) * bullet().length() : b - a;
        // drawImageText paints the background behind the glyphs in the back colour. Where the fill
        // has already done that, or the field is windowless, only the glyphs are drawn.
        if (windowless || fill) {
            dc->drawText(x, baseline, text.text() + offset, static_cast<uint32_t>(count));
        } else {
            dc->drawImageText(x, baseline, text.text() + offset, static_cast<uint32_t>(count));
        }
    };
    run(start, sa, textColor.color(), getBackColor(), false);
    if (sb > sa) {
        if (hasFocus()) {
            run(sa, sb, seltextColor.color(), selbackColor.color(), true);
        } else {
            // Without the focus the selection stays visible but swaps roles: the selection's
            // background colour becomes the text colour on the base colour.
            run(sa, sb, selbackColor.color(), getBaseColor(), true);
        }
    }
    run(std::max(sb, start), end, textColor.color(), getBackColor(), false);
    (void)y;
}

void FXTextField::drawCursor(FXDC* dc, bool on) {
    const int32_t x = coordOf(cursor);
    const int32_t top = border_ + padtop_;
    const int32_t bottom = getHeight() - border_ - padbottom_ - 1;
    dc->setForeground(on ? textColor.color() : getBackColor());
    dc->drawLine(x - 1, top, x - 1, bottom);
    dc->drawLine(x - 3, top, x + 1, top);
    dc->drawLine(x - 3, bottom, x + 1, bottom);
    // Painting the caret in the background colour also wipes parts of the glyphs beside it, so the
    // units on both sides are drawn again: for cursor 4 that is 3 to 5, cut at the ends of the
    // text.
    if (!on) {
        drawTextRange(dc, std::max(cursor - 1, 0), std::min(cursor + 1, contents.length()));
    }
}

// Only records the state and asks for a repaint; drawDefault does the drawing. A call that would
// change nothing returns early, so it can be repeated without causing repaints.
void FXTextField::showCursor(bool on) {
    if (on == ((flags() & kCaret) != 0) || !isCreated()) {
        return;
    }
    if (on) {
        setFlags(kCaret);
    } else {
        clearFlags(kCaret);
    }
    update(border_, border_, getWidth() - 2 * border_, getHeight() - 2 * border_);
}

// ---- Editing ----

bool fxtextfieldaccepts(const FXString& text, uint32_t options, int32_t columns) {
    // Length is counted in UTF-16 units and the limit itself is allowed: with 5 columns, 5 units
    // pass and 6 do not.
    if ((options & TEXTFIELD_LIMITED) != 0 && text.length() > columns) {
        return false;
    }
    // The tests add up: with both number options set a text must satisfy both forms, so "1.5"
    // would fail as an integer.
    if ((options & TEXTFIELD_INTEGER) != 0 && !NumberForm(text, false, GroupingSeparator())) {
        return false;
    }
    if ((options & TEXTFIELD_REAL) != 0 && !NumberForm(text, true, 0)) {
        return false;
    }
    return true;
}

bool FXTextField::acceptsText(const FXString& text) const {
    return fxtextfieldaccepts(text, getOptions(), columns);
}

// A result other than 0 refuses the text. The field's own rules come first, so the target is asked
// only about texts that already satisfy them, and it can refuse more but not allow more.
int32_t FXTextField::onVerify(FXObject*, FXSelector, void* argument) {
    const FXString text(static_cast<const char16_t*>(argument));
    if (!acceptsText(text)) {
        return 1;
    }
    if (fxtargettakes(this, SEL_VERIFY, argument)) {
        return 1;
    }
    return 0;
}

// Returns true when the edit must not go on, after the beep, so callers just return.
bool FXTextField::refuseReadOnly() {
    if (!isEditable()) {
        getApp()->beep();
        return true;
    }
    return false;
}

uint32_t FXTextField::textDragType() {
    return getApp()->core()->registerDragType(FXWindow::textType());
}

// Every change made by the editing commands passes through here. A refusal leaves text, cursor and
// anchor untouched and returns false. After acceptance the order matters: the text is stored
// before the positions are clamped to its length, and layout() settles the offset before
// makePositionVisible adjusts it.
bool FXTextField::commitEdit(const FXString& text, int32_t newCursor, int32_t newAnchor) {
    if (handle(this, FXSEL(SEL_VERIFY, 0), const_cast<char16_t*>(text.text())) != 0) {
        getApp()->beep();
        return false;
    }
    contents = text;
    cursor = std::clamp(newCursor, 0, contents.length());
    anchor = std::clamp(newAnchor, 0, contents.length());
    layout();
    makePositionVisible(cursor);
    update(border_, border_, getWidth() - 2 * border_, getHeight() - 2 * border_);
    // Marked before SEL_CHANGED goes out, so a handler that asks hasPendingEdit() gets true, and
    // one that calls setText with another text leaves the mark cleared.
    setFlags(kChanged | FLAG_UPDATE);
    handle(this, FXSEL(SEL_CHANGED, 0), const_cast<char16_t*>(contents.text()));
    return true;
}

// Replaces the units from start up to end with piece: "abcdef" with 2, 4 and "X" becomes "abXef".
// Callers must pass start and end in order and within the text, as they are not clamped here. The
// anchor goes to the caret as well, so no range is left behind.
bool FXTextField::replaceContents(int32_t start, int32_t end, const FXString& piece,
                                  int32_t caret) {
    FXString text;
    text.append(contents.text(), 0, start);
    text.append(piece);
    text.append(contents.text(), end, contents.length() - end);
    return commitEdit(text, caret, caret);
}

int32_t FXTextField::onCmdDeleteSel(FXObject*, FXSelector, void*) {
    if (!hasSelectionRange()) {
        return 1;
    }
    const int32_t st = std::min(anchor, cursor);
    const int32_t en = std::max(anchor, cursor);
    // The selection is dropped only if the deletion was accepted; after a refusal the user still
    // has the same text selected.
    if (replaceContents(st, en, FXString(), st)) {
        killSelection();
    }
    return 1;
}

int32_t FXTextField::onCmdOverstString(FXObject*, FXSelector, void* argument) {
    const FXString piece(static_cast<const char16_t*>(argument));
    // Overstriking stops at the end of the text and the rest is appended: in "abcdef" with the
    // cursor at 4, "XYZ" gives end = min(7, 6) = 6, the text "abcdXYZ" and the cursor at 7.
    const int32_t end = std::min(cursor + piece.length(), contents.length());
    replaceContents(cursor, end, piece, cursor + piece.length());
    return 1;
}

int32_t FXTextField::onCmdInsertString(FXObject*, FXSelector, void* argument) {
    const FXString piece(static_cast<const char16_t*>(argument));
    // Insertion is a replacement of the empty range at the cursor, so it goes through the same
    // verification as the other edits.
    replaceContents(cursor, cursor, piece, cursor + piece.length());
    return 1;
}

int32_t FXTextField::onCmdBackspace(FXObject*, FXSelector, void*) {
    if (cursor <= 0) {
        getApp()->beep();
        return 1;
    }
    replaceContents(cursor - 1, cursor, FXString(), cursor - 1);
    return 1;
}

int32_t FXTextField::onCmdDelete(FXObject*, FXSelector, void*) {
    if (cursor >= contents.length()) {
        getApp()->beep();
        return 1;
    }
    replaceContents(cursor, cursor + 1, FXString(), cursor);
    return 1;
}

int32_t FXTextField::onCmdCursor(FXObject*, FXSelector selector, void*) {
    switch (FXSELID(selector)) {
        case ID_TEXTFIELD_CURSOR_HOME:
            setCursorPos(0);
            break;
        case ID_TEXTFIELD_CURSOR_END:
            setCursorPos(contents.length());
            break;
        case ID_TEXTFIELD_CURSOR_RIGHT:
            setCursorPos(cursor + 1);
            break;
        // Of the ids mapped to this method only the left one remains. Stepping past either end
        // needs no test here, since setCursorPos clamps 0 - 1 back to 0 and length + 1 back to the
        // length.
        default:
            setCursorPos(cursor - 1);
            break;
    }
    makePositionVisible(cursor);
    return 1;
}

// Selecting by commands takes three steps: mark, move the cursor, extend. Marking at 2, moving to
// 5 and extending selects 2 to 5.
int32_t FXTextField::onCmdMark(FXObject*, FXSelector, void*) {
    setAnchorPos(cursor);
    return 1;
}

int32_t FXTextField::onCmdExtend(FXObject*, FXSelector, void*) {
    extendSelection(cursor);
    return 1;
}

int32_t FXTextField::onCmdSelectAll(FXObject*, FXSelector, void*) {
    selectAll();
    makePositionVisible(cursor);
    return 1;
}

int32_t FXTextField::onCmdDeselectAll(FXObject*, FXSelector, void*) {
    killSelection();
    return 1;
}

// A password field puts only bullets on the clipboard, and keeps only bullets itself.
int32_t FXTextField::onCmdCopySel(FXObject*, FXSelector, void*) {
    if (hasSelectionRange()) {
        const uint32_t type = textDragType();
        acquireClipboard(&type, 1);
        // A copy is kept, so later edits or a new selection do not change what the clipboard
        // delivers. It is stored after the clipboard is acquired because onClipboardLost clears
        // it, and a loss arriving during the acquire would otherwise wipe the new text.
        clipped = selectedText();
    }
    return 1;
}

int32_t FXTextField::onCmdCutSel(FXObject* sender, FXSelector selector, void* argument) {
    // Tested before the read-only check, so cutting with nothing selected stays silent.
    if (!hasSelectionRange()) {
        return 1;
    }
    if (refuseReadOnly()) {
        return 1;
    }
    // Copying must come first, as the deletion empties the range it reads. If the deletion is then
    // refused, the text is still on the clipboard.
    onCmdCopySel(sender, selector, argument);
    handle(this, FXSEL(SEL_COMMAND, ID_TEXTFIELD_DELETE_SEL), nullptr);
    return 1;
}

int32_t FXTextField::onCmdPasteSel(FXObject*, FXSelector, void*) {
    if (refuseReadOnly()) {
        return 1;
    }
    if (hasSelectionRange()) {
        // Removing the old selection and inserting the new text are two separate edits, each
        // verified and announced by itself.
        handle(this, FXSEL(SEL_COMMAND, ID_TEXTFIELD_DELETE_SEL), nullptr);
    }
    // The text comes back as an ID_TEXTFIELD_INSERT_STRING command. The 1 stands for the clipboard
    // here and in onClipboardRequest; the middle button and onSelectionRequest use 0 for the
    // selection.
    fxpastetext(this, 1, textDragType(), ID_TEXTFIELD_INSERT_STRING);
    return 1;
}

int32_t FXTextField::onCmdToggleEditable(FXObject*, FXSelector, void*) {
    setOptions(getOptions() ^ TEXTFIELD_READONLY);
    return 1;
}

int32_t FXTextField::onCmdToggleOverstrike(FXObject*, FXSelector, void*) {
    setOptions(getOptions() ^ TEXTFIELD_OVERSTRIKE);
    return 1;
}

int32_t FXTextField::onUpdToggleEditable(FXObject* sender, FXSelector, void*) {
    // The sender is shown as checked when the field is editable, that is when the read-only option
    // is off.
    sender->handle(this, FXSEL(SEL_COMMAND, isEditable() ? ID_CHECK : ID_UNCHECK), nullptr);
    sender->handle(this, FXSEL(SEL_COMMAND, ID_SHOW), nullptr);
    sender->handle(this, FXSEL(SEL_COMMAND, ID_ENABLE), nullptr);
    return 1;
}

int32_t FXTextField::onUpdToggleOverstrike(FXObject* sender, FXSelector, void*) {
    const bool over = (getOptions() & TEXTFIELD_OVERSTRIKE) != 0;
    sender->handle(this, FXSEL(SEL_COMMAND, over ? ID_CHECK : ID_UNCHECK), nullptr);
    sender->handle(this, FXSEL(SEL_COMMAND, ID_SHOW), nullptr);
    sender->handle(this, FXSEL(SEL_COMMAND, ID_ENABLE), nullptr);
    return 1;
}

// ---- Values ----

int32_t FXTextField::onCmdSetValue(FXObject*, FXSelector, void* argument) {
    setText(FXString(static_cast<const char16_t*>(argument)));
    return 1;
}

int32_t FXTextField::onCmdSetIntValue(FXObject*, FXSelector, void* argument) {
    // Goes through setText, so a value set by a message is neither verified nor counted as a
    // user's edit.
    setText(FXStringVal(*static_cast<int32_t*>(argument), 10));
    return 1;
}

int32_t FXTextField::onCmdSetRealValue(FXObject*, FXSelector, void* argument) {
    setText(FXStringVal(*static_cast<double*>(argument), 6, 2));
    return 1;
}

int32_t FXTextField::onCmdSetStringValue(FXObject*, FXSelector, void* argument) {
    setText(*static_cast<FXString*>(argument));
    return 1;
}

// Read with the parse that matches the writer: integers went out through the locale's number
// format (grouping included), so they come back through it.
int32_t FXTextField::onCmdGetIntValue(FXObject*, FXSelector, void* argument) {
    *static_cast<int32_t*>(argument) = FXIntVal(contents);
    return 1;
}

// Reals go out through the C library's formatting (its decimal point, no grouping), so they
// come back through the C library's reading; a text with units beyond ASCII reads as 0.
int32_t FXTextField::onCmdGetRealValue(FXObject*, FXSelector, void* argument) {
    // strtod reads the longest number at the start, which suits the half-typed forms the field
    // accepts: "1.5e" gives 1.5 and "-" gives 0. One unit from 0x80 up discards everything
    // collected, not just the rest.
    std::string ascii;
    for (int32_t i = 0; i < contents.length(); ++i) {
        const char16_t unit = contents.text()[i];
        if (unit >= 0x80) {
            ascii.clear();
            break;
        }
        ascii += static_cast<char>(unit);
    }
    *static_cast<double*>(argument) = ascii.empty() ? 0.0 : std::strtod(ascii.c_str(), nullptr);
    return 1;
}

int32_t FXTextField::onCmdGetStringValue(FXObject*, FXSelector, void* argument) {
    *static_cast<FXString*>(argument) = contents;
    return 1;
}

// The field sends SEL_CHANGED to itself with id 0; here it is passed on under the field's own
// selector, so the target can tell which field changed.
int32_t FXTextField::onChanged(FXObject*, FXSelector, void* argument) {
    return getTarget() != nullptr
               ? getTarget()->handle(this, FXSEL(SEL_CHANGED, getSelector()), argument)
               : 0;
}

int32_t FXTextField::onQueryTip(FXObject* sender, FXSelector, void*) {
    return fxanswerquery(this, sender, tip, FLAG_TIP);
}

int32_t FXTextField::onQueryHelp(FXObject* sender, FXSelector, void*) {
    return fxanswerquery(this, sender, help, FLAG_HELP);
}

// ---- Keys and the mouse ----

int32_t FXTextField::onKeyPress(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (!fxkeybegins(this)) {
        return 0;
    }
    // The target sees the key before the field acts on it and can keep it for itself.
    if (fxtargettakes(this, SEL_KEY_PRESS, argument)) {
        return 1;
    }
    clearFlags(FLAG_UPDATE);
    const bool control = (event->state & KEY_CONTROL_MASK) != 0;
    const bool shifted = (event->state & KEY_SHIFT_MASK) != 0;
    const auto send = [&](uint32_t id, void* arg = nullptr) {
        handle(this, FXSEL(SEL_COMMAND, id), arg);
    };
    // Setting bit 0x20 folds capitals into small letters (0x41 becomes 0x61), so the shortcuts
    // work with Shift or Caps Lock too. Other Control keys fall through to the cases below, where
    // Control with Insert still copies.
    if (control && event->code < 0x100) {
        switch (event->code | 0x20) {
            case 'a':
                send(ID_TEXTFIELD_SELECT_ALL);
                return 1;
            case 'c':
                send(ID_TEXTFIELD_COPY_SEL);
                return 1;
            case 'v':
                if (!refuseReadOnly())
                    send(ID_TEXTFIELD_PASTE_SEL);
                return 1;
            case 'x':
                if (!refuseReadOnly())
                    send(ID_TEXTFIELD_CUT_SEL);
                return 1;
            default:
                break;
        }
    }
    if (const FXCursorKey* key = fxcursorkey(kCursorKeys, event->code)) {
        return fxmovebykey(this, *key, kCursorMarks, shifted, control);
    }
    switch (event->code) {
        case KEY_Return:
        case KEY_KP_Enter:
            if (refuseReadOnly()) {
                return 1;
            }
            setFlags(FLAG_UPDATE);
            // Return reports only a waiting edit, so pressing it twice sends one command. The key
            // counts as used either way. The mark is cleared first, so a handler that moves the
            // focus away does not make killFocus report the edit again.
            if ((flags() & kChanged) != 0) {
                clearFlags(kChanged);
                fxtargettakes(this, SEL_COMMAND, const_cast<char16_t*>(contents.text()));
            }
            return 1;
        case KEY_Insert:
        case KEY_KP_Insert:
            if (control) {
                send(ID_TEXTFIELD_COPY_SEL);
            } else if (shifted) {
                if (!refuseReadOnly()) {
                    send(ID_TEXTFIELD_PASTE_SEL);
                }
            } else {
                send(ID_TEXTFIELD_TOGGLE_OVERSTRIKE);
            }
            return 1;
        case KEY_BackSpace:
        case KEY_XDelete:
        case KEY_Delete:
        case KEY_KP_Delete:
            if (refuseReadOnly()) {
                return 1;
            }
            // A selection takes precedence over the single unit beside the cursor. Without one,
            // only KEY_BackSpace deletes to the left; the other three keys delete to the right.
            if (hasSelectionRange()) {
                send(ID_TEXTFIELD_DELETE_SEL);
            } else {
                send(event->code == KEY_BackSpace ? ID_TEXTFIELD_BACKSPACE : ID_TEXTFIELD_DELETE);
            }
            return 1;
        default:
            break;
    }
    // Keys that do not type text are handed back with 0, so someone else may use them: Control or
    // Alt combinations, codes with bit 0x8000, and control characters below 32. This comes before
    // the read-only test, so such keys do not beep.
    if ((event->state & (KEY_CONTROL_MASK | KEY_ALT_MASK)) != 0 || (event->code & 0x8000) != 0 ||
        (!event->text.empty() && event->text.text()[0] < 32)) {
        return 0;
    }
    if (refuseReadOnly()) {
        return 1;
    }
    if (event->text.empty()) {
        return 1;
    }
    // Typing replaces the selection. The deletion is an edit of its own and leaves the cursor at
    // the start of the removed range, where the new text then goes.
    if (hasSelectionRange()) {
        send(ID_TEXTFIELD_DELETE_SEL);
    }
    send((getOptions() & TEXTFIELD_OVERSTRIKE) != 0 ? ID_TEXTFIELD_OVERST_STRING
                                                    : ID_TEXTFIELD_INSERT_STRING,
         const_cast<char16_t*>(event->text.text()));
    return 1;
}

int32_t FXTextField::onKeyRelease(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    return fxtargettakes(this, SEL_KEY_RELEASE, argument) ? 1 : 0;
}

int32_t FXTextField::onLeftBtnPress(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if (!fxpressbegins(this, argument, (getOptions() & TEXTFIELD_NOFOCUS) == 0)) {
        return 0;
    }
    if (fxtargettakes(this, SEL_LEFT_BUTTON_PRESS, argument)) {
        return 1;
    }
    if ((getOptions() & TEXTFIELD_NOSELECT) != 0) {
        return 0;
    }
    // A single press places the cursor at the nearest gap. With Shift the old anchor stays and the
    // selection grows to the new place; without it the selection is dropped and the anchor moves
    // along, ready for a drag. A further click selects everything and starts no drag, as
    // kSelecting is not set.
    if (event->click_count <= 1) {
        const int32_t p = indexAt(event->win_x);
        setCursorPos(p);
        if ((event->state & KEY_SHIFT_MASK) != 0) {
            extendSelection(p);
        } else {
            killSelection();
            setAnchorPos(p);
        }
        makePositionVisible(p);
        setFlags(kSelecting);
        clearFlags(FLAG_UPDATE);
    } else {
        selectAll();
    }
    return 1;
}

// The grab, the drag state and the scroll timer are ended before the target is asked, so the drag
// is over even if the target takes the release.
int32_t FXTextField::onLeftBtnRelease(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    ungrab();
    clearFlags(kSelecting);
    fxstoptimer(getApp(), scrollTimer);
    return fxtargettakes(this, SEL_LEFT_BUTTON_RELEASE, argument) ? 1 : 0;
}

int32_t FXTextField::onMiddleBtnPress(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if ((getOptions() & TEXTFIELD_NOFOCUS) == 0) {
        handle(this, FXSEL(SEL_FOCUS_SELF, 0), argument);
    }
    if (!isEnabled()) {
        return 0;
    }
    grab();
    if (fxtargettakes(this, SEL_MIDDLE_BUTTON_PRESS, argument)) {
        return 1;
    }
    // The press only chooses the place; the paste itself waits for the release.
    const int32_t p = indexAt(event->win_x);
    setCursorPos(p);
    setAnchorPos(p);
    makePositionVisible(p);
    update();
    clearFlags(FLAG_UPDATE);
    return 1;
}

int32_t FXTextField::onMiddleBtnRelease(FXObject*, FXSelector, void* argument) {
    if (!isEnabled()) {
        return 0;
    }
    // Released before the target and the read-only test can return, since the press took the grab
    // before either was asked.
    ungrab();
    if (fxtargettakes(this, SEL_MIDDLE_BUTTON_RELEASE, argument)) {
        return 1;
    }
    if (refuseReadOnly()) {
        return 1;
    }
    fxpastetext(this, 0, textDragType(), ID_TEXTFIELD_INSERT_STRING);
    return 1;
}

int32_t FXTextField::onMotion(FXObject*, FXSelector, void* argument) {
    auto* event = static_cast<FXEvent*>(argument);
    if ((flags() & kSelecting) == 0) {
        return 0;
    }
    // Outside the inner area the drag is left to the timer, which keeps scrolling while the
    // pointer stands still; motion events alone would stop then.
    if (event->win_x < border_ + padleft_ || event->win_x >= getWidth() - border_ - padright_) {
        fxstarttimer(getApp(), scrollTimer, getApp()->getScrollSpeed(), this, 15);
        return 1;
    }
    const int32_t p = indexAt(event->win_x);
    // Motion within the same gap changes nothing, so the repaint is skipped.
    if (p != cursor) {
        showCursor(false);
        cursor = p;
        extendSelection(cursor);
    }
    return 1;
}

int32_t FXTextField::onAutoScroll(FXObject*, FXSelector, void*) {
    // This timeout has just fired, so the stored handle is spent and is reset before anything may
    // start or stop the timer again.
    scrollTimer = FXTimer{};
    if ((flags() & kSelecting) == 0) {
        return 0;
    }
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;
    getCursorPosition(x, y, buttons);
    const int32_t left = border_ + padleft_;
    const int32_t right = getWidth() - border_ - padright_;
    const int32_t tw = textWidth(0, contents.length());
    const int32_t iw = innerWidth();
    const int32_t old = shift;
    // The step equals the pointer's distance from the edge, so pulling further scrolls faster. For
    // left-justified text with left = 4, x = -6 and shift = -30 the new shift is -30 + 4 + 6 =
    // -20. The limits are the same as in layout().
    if (x < left) {
        shift = rightJustified() ? std::min(shift + left - x, std::max(tw - iw, 0))
                                 : std::min(shift + left - x, 0);
    } else if (x >= right) {
        shift = rightJustified() ? std::max(shift - (x - right), 0)
                                 : std::max(shift - (x - right), std::min(iw - tw, 0));
    }
    // The timer runs on only while the text still moves; at the end of the text it stops by
    // itself, and a further motion outside starts it again.
    if (shift != old) {
        scrollTimer = getApp()->addTimeout(getApp()->getScrollSpeed(), this, 15);
        update();
    }
    // The pointer is pulled back to the inner edge, so the selection reaches just as far as the
    // text now in view.
    const int32_t p = indexAt(std::clamp(x, left, right));
    cursor = p;
    extendSelection(cursor);
    return 1;
}

int32_t FXTextField::onFocusIn(FXObject* sender, FXSelector selector, void* argument) {
    FXFrame::onFocusIn(sender, selector, argument);
    // A read-only field gets neither the blink timer nor a caret. The selection is repainted
    // because its colours depend on the focus.
    if (isEditable()) {
        fxstarttimer(getApp(), blinkTimer, getApp()->getBlinkSpeed(), this, ID_TEXTFIELD_BLINK);
        showCursor(true);
    }
    if (hasSelection()) {
        update();
    }
    return 1;
}

int32_t FXTextField::onFocusOut(FXObject* sender, FXSelector selector, void* argument) {
    FXFrame::onFocusOut(sender, selector, argument);
    fxstoptimer(getApp(), blinkTimer);
    showCursor(false);
    if (hasSelection()) {
        update();
    }
    return 1;
}

int32_t FXTextField::onFocusSelf(FXObject* sender, FXSelector selector, void* argument) {
    if (FXFrame::onFocusSelf(sender, selector, argument) != 0) {
        const auto* event = static_cast<const FXEvent*>(argument);
        // Focus that arrives through a key selects the whole text, ready to be typed over. A mouse
        // press must not, because it places the cursor itself. The event may be null when the
        // focus is set by other means.
        if (event != nullptr && (event->type == SEL_KEY_PRESS || event->type == SEL_KEY_RELEASE)) {
            handle(this, FXSEL(SEL_COMMAND, ID_TEXTFIELD_SELECT_ALL), nullptr);
        }
        return 1;
    }
    return 0;
}

int32_t FXTextField::onBlink(FXObject*, FXSelector, void*) {
    showCursor((flags() & kCaret) == 0);
    // Each timeout arranges the next, so the caret goes on blinking until onFocusOut stops the
    // timer.
    blinkTimer = getApp()->addTimeout(getApp()->getBlinkSpeed(), this, ID_TEXTFIELD_BLINK);
    return 0;
}

// The highlight is drawn only while hasSelection() holds, so losing ownership to another window
// has to be followed by a repaint. The anchor and the cursor stay as they are.
int32_t FXTextField::onSelectionLost(FXObject*, FXSelector, void*) {
    update();
    return 1;
}

int32_t FXTextField::onSelectionGained(FXObject*, FXSelector, void*) {
    update();
    return 1;
}

int32_t FXTextField::onSelectionRequest(FXObject*, FXSelector, void* argument) {
    // The selection is answered with the text selected at the moment of the request, while
    // onClipboardRequest answers with the copy made earlier.
    return fxanswerrequest(this, SEL_SELECTION_REQUEST, argument, 0, textDragType(),
                           [this] { return selectedText(); });
}

int32_t FXTextField::onClipboardLost(FXObject*, FXSelector, void*) {
    // Once the clipboard belongs to someone else nobody will ask for the copy, so it is let go.
    clipped.clear();
    return 1;
}

int32_t FXTextField::onClipboardGained(FXObject*, FXSelector, void*) {
    return 1;
}

int32_t FXTextField::onClipboardRequest(FXObject*, FXSelector, void* argument) {
    return fxanswerrequest(this, SEL_CLIPBOARD_REQUEST, argument, 1, textDragType(),
                           [this] { return clipped; });
}
