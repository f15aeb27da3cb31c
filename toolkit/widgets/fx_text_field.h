// FXTextField: a single-line text entry in a frame. It scrolls its text sideways to keep the
// cursor in view, selects with the mouse and the keys, can hide the text behind bullets, can
// accept only integer or real numbers, and tells its target when the text changed and when the
// user finished editing.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/text/fx_string.h"

class FXComposite;
class FXDC;
class FXFont;
class FXStream;

inline constexpr uint32_t TEXTFIELD_PASSWD = 0x800000;
inline constexpr uint32_t TEXTFIELD_INTEGER = 0x1000000;
inline constexpr uint32_t TEXTFIELD_REAL = 0x2000000;
inline constexpr uint32_t TEXTFIELD_READONLY = 0x4000000;
inline constexpr uint32_t TEXTFIELD_ENTER_ONLY = 0x8000000;
inline constexpr uint32_t TEXTFIELD_LIMITED = 0x10000000;
inline constexpr uint32_t TEXTFIELD_OVERSTRIKE = 0x20000000;
inline constexpr uint32_t TEXTFIELD_NOFOCUS = 0x40000000;
inline constexpr uint32_t TEXTFIELD_NOSELECT = 0x80000000;

// Whether a text passes a field's own checks under the options (TEXTFIELD_LIMITED with the
// columns, TEXTFIELD_INTEGER, TEXTFIELD_REAL), before its target is asked.
bool fxtextfieldaccepts(const FXString& text, uint32_t options, int32_t columns);

// The field's own commands.
inline constexpr uint32_t ID_TEXTFIELD_CURSOR_HOME = 62;
inline constexpr uint32_t ID_TEXTFIELD_CURSOR_END = 63;
inline constexpr uint32_t ID_TEXTFIELD_CURSOR_RIGHT = 64;
inline constexpr uint32_t ID_TEXTFIELD_CURSOR_LEFT = 65;
inline constexpr uint32_t ID_TEXTFIELD_MARK = 66;
inline constexpr uint32_t ID_TEXTFIELD_EXTEND = 67;
inline constexpr uint32_t ID_TEXTFIELD_SELECT_ALL = 68;
inline constexpr uint32_t ID_TEXTFIELD_DESELECT_ALL = 69;
inline constexpr uint32_t ID_TEXTFIELD_CUT_SEL = 70;
inline constexpr uint32_t ID_TEXTFIELD_COPY_SEL = 71;
inline constexpr uint32_t ID_TEXTFIELD_PASTE_SEL = 72;
inline constexpr uint32_t ID_TEXTFIELD_DELETE_SEL = 73;
inline constexpr uint32_t ID_TEXTFIELD_OVERST_STRING = 74;
inline constexpr uint32_t ID_TEXTFIELD_INSERT_STRING = 75;
inline constexpr uint32_t ID_TEXTFIELD_BACKSPACE = 76;
inline constexpr uint32_t ID_TEXTFIELD_DELETE = 77;
inline constexpr uint32_t ID_TEXTFIELD_TOGGLE_EDITABLE = 78;
inline constexpr uint32_t ID_TEXTFIELD_TOGGLE_OVERSTRIKE = 79;
inline constexpr uint32_t ID_TEXTFIELD_BLINK = 16;

class FXTextField : public FXFrame {
    FXDECLARE(FXTextField)
public:
    FXTextField(FXComposite* parent, int32_t columns, FXObject* target = nullptr,
                uint32_t selector = 0, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                int32_t w = 0, int32_t h = 0, int32_t padleft = 2, int32_t padright = 2,
                int32_t padtop = 2, int32_t padbottom = 2);
    ~FXTextField() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    bool canFocus() const override;
    void setFocus() override;
    void killFocus() override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void enable() override;
    void disable() override;

    void setText(const FXString& text);
    FXString getText() const { return contents; }
    void setCursorPos(int32_t pos);
    int32_t getCursorPos() const { return cursor; }
    void setAnchorPos(int32_t pos);
    int32_t getAnchorPos() const { return anchor; }
    bool extendSelection(int32_t pos);
    bool killSelection();
    bool selectAll();
    bool setSelection(int32_t pos, int32_t n);
    bool isPosSelected(int32_t pos) const;
    bool isPosVisible(int32_t pos) const;
    void makePositionVisible(int32_t pos);
    int32_t indexAt(int32_t x) const;
    int32_t coordOf(int32_t index) const;
    void setNumColumns(int32_t n);
    int32_t getNumColumns() const { return columns; }
    void setFont(FXFont* value);
    FXFont* getFont() const { return font; }
    void setTextColor(FXColor color);
    FXColor getTextColor() const { return textColor.color(); }
    void setSelBackColor(FXColor color);
    FXColor getSelBackColor() const { return selbackColor.color(); }
    void setSelTextColor(FXColor color);
    FXColor getSelTextColor() const { return seltextColor.color(); }
    void setHelpText(const FXString& text) { help = text; }
    const FXString& getHelpText() const { return help; }
    void setTipText(const FXString& text) { tip = text; }
    const FXString& getTipText() const { return tip; }
    void setEditable(bool editable = true);
    bool isEditable() const { return (getOptions() & TEXTFIELD_READONLY) == 0; }
    void setTextStyle(uint32_t style);
    uint32_t getTextStyle() const { return getOptions() & kStyleMask; }
    void setJustify(uint32_t mode);
    uint32_t getJustify() const { return getOptions() & kJustifyMask; }
    int32_t getShift() const { return shift; }
    // What the last copy or cut put on the clipboard (bullets for a password field).
    const FXString& getClipped() const { return clipped; }
    // Whether the text passes the field's own checks (length limit, number forms).
    bool acceptsText(const FXString& text) const;
    // Hands an edit not yet committed to the target as Return would (SEL_COMMAND with the
    // text); nothing when the text is as last committed.
    void commitPending();
    // Whether the text holds an edit not yet committed.
    bool hasPendingEdit() const;

    static const FXString& bullet();

    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMiddleBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMiddleBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMotion(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusIn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusOut(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusSelf(FXObject* sender, FXSelector selector, void* argument);
    int32_t onAutoScroll(FXObject* sender, FXSelector selector, void* argument);
    int32_t onBlink(FXObject* sender, FXSelector selector, void* argument);
    int32_t onSelectionLost(FXObject* sender, FXSelector selector, void* argument);
    int32_t onSelectionGained(FXObject* sender, FXSelector selector, void* argument);
    int32_t onSelectionRequest(FXObject* sender, FXSelector selector, void* argument);
    int32_t onClipboardLost(FXObject* sender, FXSelector selector, void* argument);
    int32_t onClipboardGained(FXObject* sender, FXSelector selector, void* argument);
    int32_t onClipboardRequest(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onVerify(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryTip(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryHelp(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetIntValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetRealValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetStringValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetIntValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetRealValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetStringValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCursor(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdMark(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdExtend(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSelectAll(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdDeselectAll(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCutSel(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCopySel(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdPasteSel(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdDeleteSel(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdOverstString(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdInsertString(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdBackspace(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdDelete(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdToggleEditable(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdToggleOverstrike(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdToggleEditable(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdToggleOverstrike(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXTextField();

    static constexpr uint32_t kStyleMask = 0x3F800000;
    static constexpr uint32_t kJustifyMask = 0x78000;

    // The text as shown: bullets in password mode.
    FXString shown() const;
    // The selected units, as bullets in password mode.
    FXString selectedText() const;
    int32_t textWidth(int32_t start, int32_t end) const;
    int32_t innerWidth() const;
    int32_t textY() const;
    bool rightJustified() const;
    bool hasSelectionRange() const;
    void drawTextRange(FXDC* dc, int32_t start, int32_t end);
    void drawCursor(FXDC* dc, bool on);
    void showCursor(bool on);
    // Verifies and stores an edited text; false (with a beep) when refused.
    bool commitEdit(const FXString& text, int32_t newCursor, int32_t newAnchor);
    // Commits the text with the units from `start` to `end` replaced by `piece`, the cursor and
    // the anchor at `caret`.
    bool replaceContents(int32_t start, int32_t end, const FXString& piece, int32_t caret);
    bool refuseReadOnly();
    // The drag type of text, registered with the application on first use.
    uint32_t textDragType();
    // The style or justify bits of `mask` take their values from `value`; a change scrolls
    // the text back to its start, lays the field out again and repaints it.
    void changeStyle(uint32_t mask, uint32_t value);

    FXString contents;
    FXFont* font = nullptr;
    FXResourceRef textColor;
    FXResourceRef selbackColor;
    FXResourceRef seltextColor;
    int32_t cursor = 0;
    int32_t anchor = 0;
    FXTimer blinkTimer;
    // The autoscroll timer while the left button selects past an edge.
    FXTimer scrollTimer;
    int32_t columns = 0;
    int32_t shift = 0;
    FXString clipped;
    FXString help;
    FXString tip;
    uint8_t ownsFont = 0;
};
