// FXPagedPacker: the current-child index that a switcher and a tab bar keep, written once: its
// getter, its place in the stream after the packer's fields, the step that makes another child
// current, and the value commands (set by pointer-sized or int value, get as int) and the
// update queries of the open commands (from Derived::ID_OPEN_FIRST up), which check the control
// of the current child, and the background and border drawn around the pages. `Derived` is the
// class whose setCurrent the value commands call.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/stream/fx_stream.h"

template <class Derived>
class FXPagedPacker : public FXPacker {
public:
    using FXPacker::FXPacker;

    int32_t getCurrent() const { return current_; }

    void save(FXStream& store) const override {
        FXPacker::save(store);
        store << current_;
    }
    void load(FXStream& store) override {
        FXPacker::load(store);
        store >> current_;
    }
    // The exposed rectangle in the back colour, then the border of the frame style.
    void drawDefault(FXDC* dc, const FXRectangle& rectangle) override {
        dc->setForeground(getBackColor());
        dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
        DrawFrameBands(dc, getFrameStyle(), colors(), 0, 0, getWidth(), getHeight());
    }

    int32_t onUpdOpen(FXObject* sender, FXSelector selector, void*) {
        const int32_t k = static_cast<int32_t>(FXSELID(selector) - Derived::ID_OPEN_FIRST);
        (void)sender->handle(this, FXSEL(SEL_COMMAND, k == current_ ? ID_CHECK : ID_UNCHECK),
                             nullptr);
        return 1;
    }
    int32_t onCmdSetValue(FXObject*, FXSelector, void* argument) {
        self()->setCurrent(static_cast<int32_t>(reinterpret_cast<intptr_t>(argument)), false);
        return 1;
    }
    int32_t onCmdSetIntValue(FXObject*, FXSelector, void* argument) {
        self()->setCurrent(*static_cast<const int32_t*>(argument), false);
        return 1;
    }
    int32_t onCmdGetIntValue(FXObject*, FXSelector, void* argument) {
        *static_cast<int32_t*>(argument) = current_;
        return 1;
    }

protected:
    FXPagedPacker() = default;

    // A negative index or the present one changes nothing; else the index is taken, with
    // `notify` the target hears it as a command under the window's message id, and the window
    // is laid out again.
    void changeCurrent(int32_t index, bool notify) {
        if (index < 0 || index == current_) {
            return;
        }
        current_ = index;
        if (notify && getTarget() != nullptr) {
            (void)getTarget()->handle(this, FXSEL(SEL_COMMAND, getSelector()),
                                      reinterpret_cast<void*>(static_cast<intptr_t>(index)));
        }
        recalc();
    }

    int32_t current_ = 0;

private:
    Derived* self() { return static_cast<Derived*>(this); }
};
