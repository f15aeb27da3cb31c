// The integer value messages the scroll bar, the slider and the spinner answer alike: set value
// takes the value the message's pointer carries, set integer value the integer it points to, and
// get integer value writes the value there; set and get integer range take and give two
// integers, low then high. Each widget says what they mean through four steps of its own:
// setMessageValue, messageValue, setMessageRange and messageRange.
#pragma once

#include <cstdint>

#include "toolkit/core/fx_object.h"

template <class Base, class Widget>
class FXIntValued : public Base {
public:
    using Base::Base;

    int32_t onCmdSetValue(FXObject*, FXSelector, void* argument) {
        widget().setMessageValue(static_cast<int32_t>(reinterpret_cast<intptr_t>(argument)));
        return 1;
    }
    int32_t onCmdSetIntValue(FXObject*, FXSelector, void* argument) {
        widget().setMessageValue(*static_cast<const int32_t*>(argument));
        return 1;
    }
    int32_t onCmdGetIntValue(FXObject*, FXSelector, void* argument) {
        *static_cast<int32_t*>(argument) = widget().messageValue();
        return 1;
    }
    int32_t onCmdSetIntRange(FXObject*, FXSelector, void* argument) {
        const auto* range = static_cast<const int32_t*>(argument);
        widget().setMessageRange(range[0], range[1]);
        return 1;
    }
    int32_t onCmdGetIntRange(FXObject*, FXSelector, void* argument) {
        auto* range = static_cast<int32_t*>(argument);
        widget().messageRange(range[0], range[1]);
        return 1;
    }

protected:
    FXIntValued() = default;

private:
    Widget& widget() { return *static_cast<Widget*>(this); }
};
