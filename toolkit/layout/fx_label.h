// FXLabel: a caption, an icon or both inside a frame, with justification, icon placement, a hot
// key marked by '&', tool-tip and help texts (the second and third tab-separated sections of the
// text), and three ways of fitting a caption that is too long: wrapping at word boundaries
// (through FXWordLayout), cutting it with "...", or shortening a slash-separated path in the
// middle. Buttons, check buttons and the other captioned widgets reuse its sizes and drawing.
#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/layout/fx_frame.h"
#include "toolkit/layout/fx_word_layout.h"
#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/text/fx_string.h"

class FXFont;
class FXIcon;

// Label options.
inline constexpr uint32_t JUSTIFY_LEFT = 0x8000;
inline constexpr uint32_t JUSTIFY_RIGHT = 0x10000;
inline constexpr uint32_t JUSTIFY_TOP = 0x20000;
inline constexpr uint32_t JUSTIFY_BOTTOM = 0x40000;
inline constexpr uint32_t JUSTIFY_MASK = 0x78000;
inline constexpr uint32_t ICON_AFTER_TEXT = 0x80000;
inline constexpr uint32_t ICON_BEFORE_TEXT = 0x100000;
inline constexpr uint32_t ICON_ABOVE_TEXT = 0x200000;
inline constexpr uint32_t ICON_BELOW_TEXT = 0x400000;
inline constexpr uint32_t ICON_MASK = 0x780000;

// Text styles.
inline constexpr uint32_t TEXT_NO_WRAP = 0x1;
inline constexpr uint32_t TEXT_ELLIPSIS = 0x2;
inline constexpr uint32_t TEXT_PATH_ELLIPSIS = 0x4;

// Label states.
inline constexpr uint32_t LABEL_ELLIPSIS_SHOWN = 0x1;
inline constexpr uint32_t LABEL_HOVER_UNDERLINE = 0x2;
inline constexpr uint32_t LABEL_USE_WORD_LAYOUT = 0x4;

// Message ids the label answers.
inline constexpr uint32_t ID_UNCHECK = 9;
inline constexpr uint32_t ID_CHECK = 10;
inline constexpr uint32_t ID_UNKNOWN = 13;
inline constexpr uint32_t ID_SETVALUE = 19;
inline constexpr uint32_t ID_SETINTVALUE = 20;
inline constexpr uint32_t ID_GETINTVALUE = 25;
inline constexpr uint32_t ID_GETSTRINGVALUE = 27;
inline constexpr uint32_t ID_QUERY_HELP = 31;

// A slash-separated path shortened in the middle ("/a/b/.../y/z") to fit `width`; the text
// itself when it has fewer than three slashes. `shown` gets the width of the result.
FXString fxshortenPath(const FXString& text, const FXFont* font, int32_t width, int32_t& shown);

// One axis of a label's placement: where the icon and the text start between the near edge `lo`
// and the far edge `hi`, by the justification bits (near, far) and where the icon stands
// (before or after the text).
void fxplaceLabelAxis(bool nearSide, bool farSide, bool before, bool after, int32_t lo, int32_t hi,
                      int32_t iconSize, int32_t textSize, int32_t gap, int16_t& icon,
                      int16_t& text);

class FXLabel : public FXFrame {
    FXDECLARE(FXLabel)
public:
    FXLabel(FXWindow* parent, const FXString& text, FXIcon* icon = nullptr, uint32_t options = 0,
            int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 0,
            int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0);
    ~FXLabel() override;

    void setText(const FXString& text);
    FXString getText() const { return label_; }
    void setFont(FXFont* font);
    FXFont* getFont() const { return font_; }
    void setIcon(FXIcon* icon);
    FXIcon* getIcon() const { return icon_; }
    void setTextColor(const FXResourceRef& color);
    FXColor getTextColor() const { return textColor_.color(); }
    void setJustify(uint32_t justify);
    uint32_t getJustify() const { return getOptions() & JUSTIFY_MASK; }
    void setIconPosition(uint32_t position);
    uint32_t getIconPosition() const { return getOptions() & ICON_MASK; }
    void setTipText(const FXString& text);
    const FXString& getTipText() const { return tip_; }
    void setHelpText(const FXString& text);
    const FXString& getHelpText() const { return help_; }
    uint32_t getHotKey() const { return hotkey_; }
    int32_t getHotOffset() const { return hotoff_; }
    uint32_t getTextStyle() const { return textStyle_; }
    uint32_t getLabelState() const { return labelState_; }
    // The text drawn on one line: the caption, or its shortened path.
    const FXString& getShownText() const { return shown_; }
    FXWordLayout* wordLayout() const { return wordLayout_.get(); }

    // Computed positions and sizes of the text block and the icon.
    int32_t textX() const { return tx_; }
    int32_t textY() const { return ty_; }
    int32_t textWidth() const { return tw_; }
    int32_t textHeight() const { return th_; }
    int32_t iconX() const { return ix_; }
    int32_t iconY() const { return iy_; }
    int32_t visibleLength() const { return visibleLength_; }

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void destroy() override;
    void resize(int32_t w, int32_t h) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    int32_t getWidthForHeight(int32_t height) override;
    int32_t getHeightForWidth(int32_t width) override;
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override;
    void enable() override;
    void disable() override;
    void position(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void recalc() override;

    virtual int32_t getTextAreaWidth(int32_t width);
    virtual int32_t getIndicatorWidth();
    virtual void layoutText(int32_t width);
    virtual void computeLabelSize(int32_t width);
    virtual void setTextStyle(uint32_t style);
    virtual int32_t getMaxTextWidth();
    virtual int32_t getMaxTextHeight();
    virtual int32_t getIconWidth();
    virtual int32_t getIconHeight();

    // The caption at (tx, ty): glyphs only when transparent, else with the cells filled.
    void drawLabel(FXDC* dc, const FXRectangle& rectangle, bool transparent);
    // The icon at (x, y): sunken when disabled, else shaded or plain. It blends with what is
    // behind it only while the label is windowless. Nothing without an icon.
    void drawIconAt(FXDC* dc, int32_t x, int32_t y, bool enabled, bool shaded);
    // The caption of a check, radio or push button in its font: in the text colour with the focus
    // rectangle around it, or engraved (hilite `engrave` pixels right and down, shadow over it)
    // when disabled. Nothing for an empty caption.
    void drawIndicatorCaption(FXDC* dc, const FXRectangle& rectangle, int32_t engrave = 1);

    int32_t onHotKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetStringValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetStringValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryTip(FXObject* sender, FXSelector selector, void* argument);
    int32_t onQueryHelp(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXLabel() = default;
    // Stores the caption and chooses between the word layout and one line.
    void setCaption(const FXString& caption);
    // The default width with the widest paragraph, or with the widest word.
    int32_t widthWith(bool widestWord);
    // The word layout, made on first need.
    FXWordLayout* words();
    void setLabelState(uint32_t set, uint32_t clear) { labelState_ = (labelState_ | set) & ~clear; }

    FXString label_;
    FXIcon* icon_ = nullptr;
    FXFont* font_ = nullptr;
    uint32_t hotkey_ = 0;
    int32_t hotoff_ = -1;
    FXResourceRef textColor_;
    FXString tip_;
    FXString help_;
    int16_t tx_ = 0;
    int16_t ty_ = 0;
    int16_t tw_ = 0;
    int16_t th_ = 0;
    int16_t ix_ = 0;
    int16_t iy_ = 0;
    int16_t iw_ = 0;
    int16_t ih_ = 0;
    int32_t visibleLength_ = 0;
    std::unique_ptr<FXWordLayout> wordLayout_;
    uint32_t textStyle_ = 0;
    uint32_t labelState_ = 0;
    // What one line shows: the caption, or its shortened path (the caption itself stays).
    FXString shown_;
};
