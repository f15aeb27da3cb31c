// FXItemState: what the rows of the plain list and the tree list keep alike: the label, the
// user data and the state word with its selection, focus, disabled and draggable marks. The
// first three bits are the same in both; the draggable mark's bit is the row kind's own.
#pragma once

#include <cstdint>

#include "toolkit/text/fx_string.h"

template <uint32_t kDraggableBit>
class FXItemState {
public:
    // State bits.
    static constexpr uint32_t SELECTED = 0x1;
    static constexpr uint32_t FOCUS = 0x2;
    static constexpr uint32_t DISABLED = 0x4;
    static constexpr uint32_t DRAGGABLE = kDraggableBit;

    virtual ~FXItemState() = default;

    virtual void setText(const FXString& text) { label = text; }
    virtual void setFocus(bool focus) { setBit(FOCUS, focus); }
    virtual void setSelected(bool selected) { setBit(SELECTED, selected); }
    virtual void setEnabled(bool enabled) { setBit(DISABLED, !enabled); }
    virtual void setDraggable(bool draggable) { setBit(DRAGGABLE, draggable); }

    const FXString& getText() const { return label; }
    void setData(void* value) { data = value; }
    void* getData() const { return data; }
    bool hasFocus() const { return (state & FOCUS) != 0; }
    bool isSelected() const { return (state & SELECTED) != 0; }
    bool isEnabled() const { return (state & DISABLED) == 0; }
    bool isDraggable() const { return (state & DRAGGABLE) != 0; }
    uint32_t getState() const { return state; }

protected:
    FXItemState() = default;
    FXItemState(const FXString& text, void* data) : label(text), data(data) {}

    void setBit(uint32_t bit, bool on) { state = on ? state | bit : state & ~bit; }

    FXString label;
    void* data = nullptr;
    uint32_t state = 0;
};

// Sets one mark of a row (read by `is`, written by `set`, as &Row::isSelected and
// &Row::setSelected) to `on`; only a change goes on to `changed`, which repaints the row and tells
// whom it concerns. Answers whether the mark changed.
template <class Row, class Is, class Set, class Changed>
bool fxchangemark(Row* row, Is is, Set set, bool on, Changed changed) {
    if ((row->*is)() == on) {
        return false;
    }
    (row->*set)(on);
    changed();
    return true;
}
