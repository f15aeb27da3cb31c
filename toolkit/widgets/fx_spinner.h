// FXSpinner: an integer entry made of a text field and an up and a down arrow button. The value
// stays within a range, steps by an increment and, when cyclic, wraps around at the ends. The
// spinner is the target of its three children and reports to its own target.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_int_valued.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/text/fx_string.h"

class FXArrowButton;
class FXFont;
class FXTextField;

inline constexpr uint32_t SPIN_NORMAL = 0;
inline constexpr uint32_t SPIN_CYCLIC = 0x20000;
inline constexpr uint32_t SPIN_NOTEXT = 0x40000;
inline constexpr uint32_t SPIN_NOMAX = 0x80000;
inline constexpr uint32_t SPIN_NOMIN = 0x100000;
inline constexpr uint32_t SPIN_PLAIN_DIGITS = 0x200000;

inline constexpr uint32_t ID_SPINNER_INCREMENT = 62;
inline constexpr uint32_t ID_SPINNER_DECREMENT = 63;
inline constexpr uint32_t ID_SPINNER_ENTRY = 64;

// One step of a spinner in 64 bits: value ± increment, wrapped into [low, high] with a
// non-negative remainder when cyclic, clamped to it otherwise.
int32_t fxspinstep(int32_t value, int32_t increment, int32_t low, int32_t high, bool up,
                   bool cyclic);

class FXSpinner : public FXIntValued<FXPacker, FXSpinner> {
    FXDECLARE(FXSpinner)
public:
    FXSpinner(FXComposite* parent, int32_t columns, FXObject* target = nullptr,
              uint32_t message = 0, uint32_t options = 0, int32_t x = 0, int32_t y = 0,
              int32_t w = 0, int32_t h = 0, int32_t padleft = 1, int32_t padright = 1,
              int32_t padtop = 1, int32_t padbottom = 1);

    virtual void setValue(int32_t value);
    int32_t getValue() const { return value_; }
    void setRange(int32_t low, int32_t high);
    void getRange(int32_t& low, int32_t& high) const {
        low = rangeLow_;
        high = rangeHigh_;
    }
    void setIncrement(int32_t increment);
    int32_t getIncrement() const { return increment_; }
    void increment();
    void decrement();
    void setCyclic(bool cyclic);
    bool isCyclic() const { return (getOptions() & SPIN_CYCLIC) != 0; }
    void setTextVisible(bool visible);
    bool isTextVisible() const;
    void setSpinnerStyle(uint32_t style);
    uint32_t getSpinnerStyle() const { return getOptions() & kStyleMask; }

    void setFont(FXFont* font);
    FXFont* getFont() const;
    void setHelpText(const FXString& text);
    FXString getHelpText() const;
    void setTipText(const FXString& text);
    FXString getTipText() const;
    void setEditable(bool editable = true);
    bool isEditable() const;

    FXTextField* getTextField() const { return textField_; }
    FXArrowButton* getUpButton() const { return upButton_; }
    FXArrowButton* getDownButton() const { return downButton_; }

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void draw(FXDC* dc, const FXRectangle& rectangle) override;
    void enable() override;
    void disable() override;

    int32_t onKeyPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onKeyRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdIncrement(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdIncrement(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdDecrement(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdDecrement(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdEntry(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChgEntry(FXObject* sender, FXSelector selector, void* argument);

    static constexpr uint32_t kStyleMask = 0x1E0000;
    // Width of the arrow column.
    static constexpr int32_t kArrowWidth = 13;

protected:
    // For loading: the full 32-bit range, increment 1, value 1, no children.
    FXSpinner();

private:
    friend class FXIntValued<FXPacker, FXSpinner>;
    // The value messages: the value (through the virtual setter) and the range.
    void setMessageValue(int32_t value) { setValue(value); }
    int32_t messageValue() const { return value_; }
    void setMessageRange(int32_t low, int32_t high) { setRange(low, high); }
    void messageRange(int32_t& low, int32_t& high) const { getRange(low, high); }

    // The value as the text field shows it.
    FXString format(int32_t value) const;
    // The text field's text read back with the parse matching format.
    int32_t parse(const FXString& text) const;
    void tell(uint32_t type);

    FXTextField* textField_ = nullptr;
    FXArrowButton* upButton_ = nullptr;
    FXArrowButton* downButton_ = nullptr;
    int32_t rangeLow_ = INT32_MIN;
    int32_t rangeHigh_ = INT32_MAX;
    int32_t increment_ = 1;
    int32_t value_ = 1;
};
