// FXText: the multi-line text editor. It keeps UTF-16 text in a gap buffer (the text is the
// units before the gap followed by those after it, so typing at one place only moves the gap
// once), breaks it into rows (one per line, or several per line with word wrapping over the
// application's line-break iterator), keeps a table of the visible rows' starts, and searches
// with the application's collator. Positions are code-unit indexes into the text.
//
// FXDelimiterSet is a set of 256 bits keyed by a unit's low byte.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_scroll_area.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/text/fx_string.h"
#include "toolkit/widgets/fx_search_flags.h"

class FXDC;
struct FXEvent;
class FXFont;
class FXStream;

inline constexpr uint32_t TEXT_READONLY = 0x100000;
inline constexpr uint32_t TEXT_WORDWRAP = 0x200000;
inline constexpr uint32_t TEXT_OVERSTRIKE = 0x400000;
inline constexpr uint32_t TEXT_FIXEDWRAP = 0x800000;
inline constexpr uint32_t TEXT_NO_TABS = 0x1000000;
inline constexpr uint32_t TEXT_AUTOINDENT = 0x2000000;
inline constexpr uint32_t TEXT_SHOWCONTROL = 0x4000000;
inline constexpr uint32_t TEXT_SCROLLFOCUS = 0x8000000;
inline constexpr uint32_t TEXT_NOSELECT = 0x10000000;
inline constexpr uint32_t TEXT_MASK = 0x7F00000;

class FXDelimiterSet {
public:
    FXDelimiterSet() { clear(); }
    explicit FXDelimiterSet(const char16_t* units) { make(units); }

    void clear();
    // Clears, then adds each unit up to the terminating 0.
    void make(const char16_t* units);
    void add(const char16_t* units);
    void remove(const char16_t* units);
    void add(char16_t unit) { words_[(unit & 0xFF) / 32] |= 1u << (unit % 32); }
    void remove(char16_t unit) { words_[(unit & 0xFF) / 32] &= ~(1u << (unit % 32)); }
    bool has(char16_t unit) const { return ((words_[(unit & 0xFF) / 32] >> (unit % 32)) & 1) != 0; }
    // The members 1 to 255 in ascending order.
    FXString list() const;

    uint32_t word(int32_t i) const { return words_[i]; }
    void setWord(int32_t i, uint32_t value) { words_[i] = value; }

private:
    uint32_t words_[8];
};

class FXText : public FXScrollArea {
    FXDECLARE(FXText)
public:
    FXText(FXWindow* parent, FXObject* target = nullptr, uint32_t message = 0, uint32_t options = 0,
           int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXText() override;

    // Creates the font too; the tab stops and a fixed wrap width follow the font's space.
    void create() override;
    // Detaches the font too and forgets the drag types.
    void detach() override;
    void save(FXStream& store) const override;
    // Lengths and row counts from the stream are checked: negative ones are a format error,
    // and text and rows are read in pieces, so that a damaged count costs no more than the
    // data really there (the stream ends first).
    void load(FXStream& store) override;
    void resize(int32_t w, int32_t h) override;
    void position(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void layout() override;
    void recalc() override;
    int32_t getContentWidth() override;
    int32_t getContentHeight() override;
    void moveContents(int32_t x, int32_t y) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void enable() override;
    void disable() override;
    bool canFocus() const override;
    void setFocus() override;
    void killFocus() override;

    // Drawing of one run of units of one style, and of one visible row between two window
    // x coordinates and two columns.
    virtual void drawTextFragment(FXDC* dc, int32_t x, int32_t y, int32_t w, int32_t h, int32_t pos,
                                  int32_t n, uint32_t style);
    virtual void drawTextRow(FXDC* dc, int32_t row, int32_t left, int32_t right, int32_t firstCol,
                             int32_t lastCol);
    // Draws the visible text between two positions: the first row from from's column, the
    // rows between whole, the last row up to to's column.
    void drawTextRange(FXDC* dc, int32_t from, int32_t to);
    // Shows (0x4000) or hides (0) the I-beam.
    void showCursor(uint32_t state);
    bool cursorShown() const { return (flags() & 0x4000) != 0; }

    // Buffer.
    char16_t getChar(int32_t pos) const {
        return buffer[pos < gapstart ? pos : pos + gapend - gapstart];
    }
    int32_t getLength() const { return length; }
    void extractText(FXString& text, int32_t pos, int32_t n) const;
    FXString getText() const;
    void setText(const FXString& text);
    int32_t replaceText(int32_t pos, int32_t m, const FXString& text, bool notify = false);
    void insertText(int32_t pos, const FXString& text, bool notify = false) {
        replaceText(pos, 0, text, notify);
    }
    void appendText(const FXString& text, bool notify = false) {
        replaceText(length, 0, text, notify);
    }
    void removeText(int32_t pos, int32_t n, bool notify = false) {
        replaceText(pos, n, FXString(), notify);
    }

    // Lines and rows.
    int32_t lineStart(int32_t pos) const;
    int32_t lineEnd(int32_t pos) const;
    int32_t lineAfter(int32_t pos) const;
    int32_t nextLine(int32_t pos, int32_t n = 1) const;
    int32_t prevLine(int32_t pos, int32_t n = 1) const;
    int32_t countNewlines(int32_t a, int32_t b) const;
    int32_t wrapRow(int32_t start, int32_t width = 0);
    int32_t rowStart(int32_t pos);
    int32_t rowEnd(int32_t pos);
    int32_t nextRow(int32_t pos, int32_t n = 1);
    int32_t prevRow(int32_t pos, int32_t n = 1);
    int32_t rowStartBefore(int32_t pos);
    int32_t countRows(int32_t a, int32_t b);
    int32_t measureRows(int32_t a, int32_t b, int32_t& width, int32_t& height, int32_t wrap);
    int32_t countColumns(int32_t a, int32_t b) const;
    int32_t findMatching(int32_t pos, int32_t begin, int32_t end, char16_t ch,
                         int32_t level = 1) const;
    int32_t findText(const FXString& pattern, int32_t start, uint32_t flags);

    // Widths in pixels with the text's font.
    int32_t charWidth(char16_t ch, int32_t x) const;
    int32_t textWidthOf(int32_t pos, int32_t n) const;

    // Cursor, anchor and selection.
    virtual int32_t setCursorPos(int32_t pos, bool notify = false);
    virtual int32_t extendSelection(int32_t pos, int32_t unit = 0, bool notify = false);
    virtual int32_t killSelection(bool notify = false);
    virtual bool isDisplayable(char16_t ch) const;
    void setAnchorPos(int32_t pos);
    int32_t getCursorPos() const { return cursorPos; }
    int32_t getAnchorPos() const { return anchorPos; }
    int32_t getSelStartPos() const { return selStartPos; }
    int32_t getSelEndPos() const { return selEndPos; }
    int32_t getCursorRow() const { return cursorRow; }
    int32_t getCursorColumn() const { return cursorCol; }
    bool isPosSelected(int32_t pos) const;
    void setSelection(int32_t pos, int32_t n, bool notify = false);
    void selectAll(bool notify = false);
    void setCursorRow(int32_t row, bool notify = false);
    void setCursorColumn(int32_t col, bool notify = false);
    void setTopLine(int32_t pos);
    void setBottomLine(int32_t pos);
    void setCenterLine(int32_t pos);
    bool isModified() const { return modified != 0; }
    int32_t getMode() const { return mode; }
    const FXString& getClipped() const { return clipped; }
    void setMatchTime(uint32_t microseconds) { matchTime = microseconds; }

    // Message handlers: keys and buttons, the editing commands (ids 62 to 142) and their update
    // messages.
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMiddleBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMiddleBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRightBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRightBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUngrabbed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onSelectionLost(FXObject* sender, FXSelector selector, void* argument);
    int32_t onSelectionRequest(FXObject* sender, FXSelector selector, void* argument);
    // Drag and drop: the selection dragged away (begin, dragged, end) and text dropped in.
    int32_t onBeginDrag(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDragged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onEndDrag(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDNDEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDNDLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDNDMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDNDDrop(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDNDRequest(FXObject* sender, FXSelector selector, void* argument);
    int32_t onClipboardLost(FXObject* sender, FXSelector selector, void* argument);
    int32_t onClipboardRequest(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetStringValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetStringValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCommand(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdCommand(FXObject* sender, FXSelector selector, void* argument);
    int32_t onAutoScrollText(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryTip(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryHelp(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusIn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusOut(FXObject* sender, FXSelector selector, void* argument);
    int32_t onBlink(FXObject* sender, FXSelector selector, void* argument);
    int32_t wordStart(int32_t pos);
    int32_t wordEnd(int32_t pos);

    // Rows on the screen.
    int32_t posFromPoint(int32_t x, int32_t y);
    void makePositionVisible(int32_t pos);
    void updateRange(int32_t a, int32_t b);
    int32_t getNumRows() const { return nrows; }
    int32_t getTopRow() const { return topRow; }
    int32_t getTopPos() const { return topPos; }
    int32_t getNumVisibleRows() const { return nvisrows; }
    int32_t visibleRowStart(int32_t i) const { return visibleRows[i]; }
    int32_t getTextWidth() const { return textWidth; }
    int32_t getTextHeight() const { return textHeight; }

    // Settings.
    void setFont(FXFont* font);
    FXFont* getFont() const { return font; }
    void setTabColumns(int32_t n);
    int32_t getTabColumns() const { return tabColumns; }
    int32_t getTabWidth() const { return tabWidth; }
    void setWrapColumns(int32_t n);
    int32_t getWrapColumns() const { return wrapColumns; }
    int32_t getWrapWidth() const { return wrapWidth; }
    void setTextStyle(uint32_t style);
    uint32_t getTextStyle() const { return getOptions() & TEXT_MASK; }
    void setEditable(bool editable);
    bool isEditable() const { return (getOptions() & TEXT_READONLY) == 0; }
    void setMarginTop(int32_t m);
    void setMarginBottom(int32_t m);
    void setMarginLeft(int32_t m);
    void setMarginRight(int32_t m);
    void setVisibleRows(int32_t rows);
    void setVisibleColumns(int32_t columns);
    int32_t getVisibleRows() const { return visibleRowsWanted; }
    int32_t getVisibleColumns() const { return visibleColumnsWanted; }
    void setHelpText(const FXString& text) { help = text; }
    void setTipText(const FXString& text) { tip = text; }
    const FXString& getHelpText() const { return help; }
    const FXString& getTipText() const { return tip; }
    void setCursorColor(FXColor color);
    // The colours of the text, and of selected text and its background.
    void setTextColor(FXColor color);
    FXColor getTextColor() const { return textColor.color(); }
    void setSelBackColor(FXColor color);
    FXColor getSelBackColor() const { return selbackColor.color(); }
    void setSelTextColor(FXColor color);
    FXColor getSelTextColor() const { return seltextColor.color(); }
    const FXDelimiterSet& getDelimiters() const { return delimiters; }
    // The text never grows beyond `max` units while the limit is on.
    void setLengthLimit(bool on, int32_t max) {
        limitLength = on ? 1 : 0;
        maxLength = max;
    }

protected:
    FXText();
    virtual int32_t doReplace(int32_t pos, int32_t m, const FXString& text);

    void movegap(int32_t pos);
    void sizegap(int32_t n);
    void flattenBuffer();
    void recount();
    void fillVisibleRows(int32_t a, int32_t b);
    void adjustRows(int32_t pos, int32_t newSpan, int32_t oldSpan, int32_t newRows,
                    int32_t oldRows);
    // The vertical pixel offset of a position's row from the content top, and its x.
    int32_t rowOfPos(int32_t pos);
    int32_t fontHeight() const;
    int32_t spaceWidth() const;
    bool wrapping() const { return (getOptions() & TEXT_WORDWRAP) != 0; }
    int32_t visibleRowsFor(int32_t h) const;

    char16_t* buffer = nullptr;
    int32_t* visibleRows = nullptr;
    int32_t length = 0;
    int32_t nrows = 1;
    int32_t nvisrows = 0;
    int32_t gapstart = 0;
    int32_t gapend = 0;
    int32_t topPos = 0;
    int32_t keepPos = 0;
    int32_t topRow = 0;
    int32_t selStartPos = 0;
    int32_t selEndPos = 0;
    int32_t anchorPos = 0;
    int32_t cursorPos = 0;
    int32_t cursorRow = 0;
    int32_t cursorCol = 0;
    int32_t prefCol = -1;
    int32_t marginTop = 0;
    int32_t marginBottom = 0;
    int32_t marginLeft = 0;
    int32_t marginRight = 0;
    int32_t wrapWidth = 80;
    int32_t wrapColumns = 80;
    int32_t tabWidth = 8;
    int32_t tabColumns = 8;
    FXFont* font = nullptr;
    FXResourceRef textColor;
    FXResourceRef selbackColor;
    FXResourceRef seltextColor;
    FXResourceRef cursorColor;
    FXTimer blinkTimer;
    int32_t textWidth = 0;
    int32_t textHeight = 0;
    FXString clipped;
    FXDelimiterSet delimiters;
    int32_t visibleRowsWanted = 0;
    int32_t visibleColumnsWanted = 0;
    FXString help;
    FXString tip;
    uint32_t matchTime = 0;
    uint8_t modified = 0;
    int32_t mode = 0;
    int32_t grabX = 0;
    int32_t grabY = 0;
    int32_t searchCount = 0;
    int32_t* searchElements = nullptr;
    int32_t* searchShift = nullptr;
    uint8_t limitLength = 0;
    int32_t maxLength = 0;

private:
    // The drag types "text/plain" and "DELETE" as the application registered them (0 until
    // create, and again after detach).
    uint32_t textDragType_ = 0;
    uint32_t deleteDragType_ = 0;
    // Set while an edit lays the text out again: the edit has repainted what it changed.
    bool editLayout_ = false;
    // Whether the window under a drag is this text.
    bool dropTargetIsSelf() const;
    // Widths of the units 32 to 255 in the font they were measured with, made on first use:
    // measuring a changed line then asks the font only for the other units.
    mutable int32_t latinWidths_[256] = {};
    mutable const FXFont* latinFont_ = nullptr;
    uint32_t styleOf(int32_t start, int32_t n, int32_t col) const;
    void drawContents(FXDC* dc, const FXRectangle& rectangle);
    void drawCursor(FXDC* dc, uint32_t state);
    int32_t cursorX();
    bool scrollBarShown() const;
    // The steps every editing command ends with, and the end of a cursor motion.
    void editDone();
    void motionDone();
    void flashMatching();
    int32_t send(uint32_t id, void* argument = nullptr);
    int32_t wordLeft(int32_t pos);
    int32_t wordRight(int32_t pos);
    int32_t columnOf(int32_t pos) const;
    int32_t columnAfter(char16_t c, int32_t col) const;
    void overstrike(const FXString& text);
    void shiftLines(int32_t amount);
    void changeCase(bool upper);
    void selectBrackets(int32_t kind);
    // From `from` (the cursor when negative), the unmatched opener before or closer at or after.
    int32_t enclosingOpener(int32_t kind, int32_t level = 1, int32_t from = -1);
    int32_t enclosingCloser(int32_t kind, int32_t level = 1, int32_t from = -1);
    // Both walks: from `start` by `step` (-1 backward to an opener, 1 forward to a closer).
    int32_t enclosingBracket(int32_t kind, int32_t level, int32_t start, int32_t step);
    void search(bool previous);
    // The text's commands by group, and the steps the commands share.
    int32_t cursorCommand(uint32_t id);
    int32_t editCommand(uint32_t id, void* argument);
    int32_t settingCommand(uint32_t id, FXObject* sender, void* argument);
    int32_t lineCommand(uint32_t id);
    int32_t moveCursorTo(int32_t pos);
    int32_t stepCursor(int32_t delta);
    int32_t moveCursorRows(int32_t rows);
    int32_t movePage(bool down);
    int32_t showCursorAt(int32_t pos);
    int32_t insertArgument(void* argument);
    int32_t insertNewline();
    int32_t insertTab();
    int32_t copySelection(bool cut);
    int32_t pasteClipboard();
    int32_t deleteSelection();
    int32_t selectAtCursor(int32_t to, int32_t unit);
    int32_t selectMatching();
    int32_t removeBeforeCursor(int32_t from);
    int32_t removeRange(uint32_t id);
    // The integer the sender answers to get-integer-value, starting from `value`.
    int32_t askSender(FXObject* sender, int32_t value);
    int32_t gotoMatching();
    int32_t gotoSelectedLine();
    int32_t gotoOpener(int32_t kind);
    int32_t gotoCloser(int32_t kind);
    // The keys that turn into commands, and typed text.
    void clearBeforeTyping();
    int32_t insertKey(bool shift, bool control);
    int32_t deleteKey(bool back, bool shift, bool control);
    int32_t controlShortcut(uint32_t code);
    int32_t typeText(const FXEvent& event);
    bool cursorInSelection() const {
        return selStartPos < selEndPos && selStartPos <= cursorPos && cursorPos <= selEndPos;
    }
    int32_t findForward(const FXString& pattern, int32_t start);
};
