// Spinners of 64-bit values: a text field with an up and a down arrow button beside it.
// FXQBaseSpinner is the widget (children, keys, focus, layout) and leaves the value to its
// subclasses; FXQSpinner keeps a signed 64-bit value within a range and shows it as a plain
// integer or, in size mode, as a size with a unit ("1.5 GB") that the user may type back.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_packer.h"
#include "toolkit/text/fx_string.h"

class FXArrowButton;
class FXTextField;

// Option bits of the spinners, above the packer's layout bits.
inline constexpr uint32_t FXQSPINNER_SIZE = 0x80000;         // values are sizes with units
inline constexpr uint32_t FXQSPINNER_NO_TEXT = 0x100000;     // no text field
inline constexpr uint32_t FXQSPINNER_NO_BUTTONS = 0x200000;  // no arrows, read-only, no limits

inline constexpr uint32_t ID_FXQSPINNER_UP = 62;
inline constexpr uint32_t ID_FXQSPINNER_DOWN = 63;
inline constexpr uint32_t ID_FXQSPINNER_TEXT = 64;

class FXQBaseSpinner : public FXPacker {
    FXDECLARE_ABSTRACT(FXQBaseSpinner)
public:
    FXQBaseSpinner(FXWindow* parent, int32_t columns, FXObject* target = nullptr,
                   uint32_t message = 0, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
                   int32_t w = 0, int32_t h = 0, int32_t padleft = 1, int32_t padright = 1,
                   int32_t padtop = 1, int32_t padbottom = 1);

    virtual void increment() = 0;
    virtual void decrement() = 0;
    virtual void setValueText(const FXString& text) = 0;
    virtual bool atLow() = 0;
    virtual bool atHigh() = 0;

    FXTextField* getTextField() const { return textField; }
    FXArrowButton* getUpButton() const { return upButton; }
    FXArrowButton* getDownButton() const { return downButton; }

    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    bool canFocus() const override;
    void enable() override;
    void disable() override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;

    int32_t onUpdate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusSelf(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusOut(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdUp(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdDown(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdUp(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdDown(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdText(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChgText(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQBaseSpinner() = default;

    FXTextField* textField = nullptr;
    FXArrowButton* upButton = nullptr;
    FXArrowButton* downButton = nullptr;
};

class FXQSpinner : public FXQBaseSpinner {
    FXDECLARE(FXQSpinner)
public:
    FXQSpinner(FXWindow* parent, int32_t columns, FXObject* target = nullptr, uint32_t message = 0,
               uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
               int32_t padleft = 1, int32_t padright = 1, int32_t padtop = 1,
               int32_t padbottom = 1);

    void increment() override;
    void decrement() override;
    void setValueText(const FXString& text) override;
    bool atLow() override { return isAtLow; }
    bool atHigh() override { return isAtHigh; }

    virtual int64_t getDisplayValue() { return value; }
    // Stores the value and tells the target (SEL_CHANGED, the whole 64-bit value as data); the
    // text follows at the next update.
    virtual void setValue(int64_t v);
    virtual int64_t getValue() { return value; }
    // The value clamped to the range (a value beyond it is clamped, never wrapped).
    virtual void setValueInRange(int64_t v);
    virtual FXString formatValue(int64_t v);
    virtual int64_t parseValue(const FXString& text);

    void setRange(int64_t lowest, int64_t highest) {
        low = lowest;
        high = highest;
    }
    int64_t getLow() const { return low; }
    int64_t getHigh() const { return high; }
    int64_t getStep() const { return step; }
    void setStep(int64_t s) { step = s; }

    // The update pass: the step from the value, the limit flags, the text from the value.
    void sendUpdate(uint32_t mask) override;

protected:
    FXQSpinner() = default;

    // Tells the target of a new value: SEL_CHANGED with the spinner's message.
    void tellChanged(int64_t v);
    // Sizes are shown with the unit and decimals the value asks for; parsing reads a text
    // without a unit in the unit of the last text shown.
    bool sizeMode() const { return (getOptions() & FXQSPINNER_SIZE) != 0; }

    int64_t step = 1;
    int32_t sizeUnit = 0;
    int32_t sizeDecimals = -1;
    int64_t low = 0;
    int64_t high = 0x7FFFFFFF;
    bool isAtHigh = false;
    bool isAtLow = false;
    int64_t value = 0;
};

// A double truncated toward zero into 64 bits, clamped at both ends (NaN gives 0).
[[nodiscard]] int64_t fxqClampToInt64(double v);
// A decimal integer text ("-12", " 34 ") read in 64 bits and clamped to the 64-bit range; false
// for a text that holds anything else.
[[nodiscard]] bool fxqParseInt64(const FXString& text, int64_t& out);
