// FXToggleLabel: what the check button and the radio button share, a label with an indicator
// before its caption that holds a value (0 unchecked, 1 checked, 2 unknown). It keeps the value
// and the value it had when a press began, takes the focus, repaints on focus changes, goes
// back to the old value when the grab is lost, starts a press on the left button (offered to
// the target first) and on the hot key, and answers the value commands (check, uncheck,
// unknown, set value, set and get the integer value). The pointer leaving a pressed button
// shows the old value again and coming back shows the pressed value; the theme may draw the
// button, and sizes its indicator. What a press does to the value and how it ends is each
// button's own. The colour inside the indicator and the two option bits that gray or hide the
// button when its target does not answer the update are kept here too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "toolkit/layout/fx_label.h"
#include "toolkit/paint/fx_resource_ref.h"

inline constexpr uint32_t TOGGLELABEL_AUTOGRAY = 0x800000;
inline constexpr uint32_t TOGGLELABEL_AUTOHIDE = 0x1000000;
inline constexpr uint32_t TOGGLELABEL_MASK = TOGGLELABEL_AUTOGRAY | TOGGLELABEL_AUTOHIDE;

class FXToggleLabel : public FXLabel {
public:
    // By default the indicator stands before the caption, both at the left.
    FXToggleLabel(FXWindow* parent, const FXString& text, FXObject* target = nullptr,
                  uint32_t message = 0, uint32_t options = JUSTIFY_LEFT | ICON_BEFORE_TEXT,
                  int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 0,
                  int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0);

    // Repaints; tells nobody.
    void setCheck(uint8_t check);
    uint8_t getCheck() const { return check_; }

    bool canFocus() const override { return true; }
    // The indicator stands where the icon would.
    int32_t getIconWidth() override;
    int32_t getIconHeight() override;
    // The theme's size of the kind's indicator, else 13.
    int32_t getIndicatorWidth() override;
    // The theme draws the button when it can, else drawDefault does.
    void draw(FXDC* dc, const FXRectangle& rectangle) override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    int32_t onUpdate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onEnter(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeave(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusIn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusOut(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUngrabbed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLeftBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onHotKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCheck(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUncheck(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUnknown(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdSetIntValue(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetIntValue(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXToggleLabel() = default;

    // The indicator's inside colour: a change repaints.
    void setIndicatorColor(FXColor color);
    // The auto-gray and auto-hide bits of `style` replace the button's; a change repaints.
    void setToggleStyle(uint32_t style);

    // A press begins: the old value kept, the pressed value shown, updates held off.
    virtual void press() = 0;
    // After a press the left button began (nothing by default).
    virtual void pointerPressed() {}
    // What the theme is told it draws and sizes: 1 a check box, 0 a radio indicator.
    virtual int32_t indicatorKind() const = 0;
    // The value a press shows while the pointer is over the button.
    virtual uint8_t pressedCheck() const = 0;
    // After the pointer entered or left the button; `pressing` when that changed the value shown.
    virtual void pointerCrossed(bool pressing) = 0;
    // Repaints the indicator of a hot-tracked button.
    void repaintIndicator();

    uint8_t check_ = 0;
    uint8_t oldcheck_ = 0;
    FXResourceRef indicatorColor_;
};

// How many entries of a check or radio button's message map are the toggle label's.
inline constexpr size_t kToggleLabelEntries = 14;

// A check or radio button's message map: the toggle label's handlers, then `own`, the button's.
template <size_t N>
constexpr std::array<FXMapEntry, kToggleLabelEntries + N> fxtogglelabelmap(
    const FXMapEntry (&own)[N]) {
    const FXMapEntry shared[kToggleLabelEntries] = {
        FXMAPFUNC(SEL_UPDATE, 0, FXToggleLabel::onUpdate),
        FXMAPFUNC(SEL_ENTER, 0, FXToggleLabel::onEnter),
        FXMAPFUNC(SEL_LEAVE, 0, FXToggleLabel::onLeave),
        FXMAPFUNC(SEL_FOCUS_IN, 0, FXToggleLabel::onFocusIn),
        FXMAPFUNC(SEL_FOCUS_OUT, 0, FXToggleLabel::onFocusOut),
        FXMAPFUNC(SEL_UNGRABBED, 0, FXToggleLabel::onUngrabbed),
        FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXToggleLabel::onLeftBtnPress),
        FXMAPFUNC(SEL_KEY_PRESS, ID_HOTKEY, FXToggleLabel::onHotKeyPress),
        FXMAPFUNC(SEL_COMMAND, ID_CHECK, FXToggleLabel::onCheck),
        FXMAPFUNC(SEL_COMMAND, ID_UNCHECK, FXToggleLabel::onUncheck),
        FXMAPFUNC(SEL_COMMAND, ID_UNKNOWN, FXToggleLabel::onUnknown),
        FXMAPFUNC(SEL_COMMAND, ID_SETVALUE, FXToggleLabel::onCmdSetValue),
        FXMAPFUNC(SEL_COMMAND, ID_SETINTVALUE, FXToggleLabel::onCmdSetIntValue),
        FXMAPFUNC(SEL_COMMAND, ID_GETINTVALUE, FXToggleLabel::onCmdGetIntValue),
    };
    std::array<FXMapEntry, kToggleLabelEntries + N> map{};
    for (size_t i = 0; i < kToggleLabelEntries; ++i) {
        map[i] = shared[i];
    }
    for (size_t i = 0; i < N; ++i) {
        map[kToggleLabelEntries + i] = own[i];
    }
    return map;
}
