// The step setters of widgets take alike for a value of their own that their look or their size
// shows: a value other than the one the field holds goes into it, and the widget is repainted or
// laid out again; the same value changes nothing.
#pragma once

// Puts `value` into `field` and repaints `widget`, where it differs. Answers whether it did.
template <class Widget, class Field, class Value>
bool fxrepaintvalue(Widget* widget, Field& field, const Value& value) {
    if (field == value) {
        return false;
    }
    field = value;
    widget->update();
    return true;
}

// Puts `value` into `field` and lays `widget` out again, where it differs; where `repaint`, the
// widget is repainted too. Answers whether it did.
template <class Widget, class Field, class Value>
bool fxrelayoutvalue(Widget* widget, Field& field, const Value& value, bool repaint) {
    if (field == value) {
        return false;
    }
    field = value;
    widget->recalc();
    if (repaint) {
        widget->update();
    }
    return true;
}
