// FXMenuButton as far as the skinned theme reads it: a label-like button that shows a pressed
// face while it holds its posted menu pane. Posting and unposting the pane come with the menu
// button itself.
#pragma once

#include "toolkit/layout/fx_label.h"

class FXMenuButton : public FXLabel {
public:
    FXMenuButton(FXWindow* parent, const FXString& text, uint32_t options = 0)
        : FXLabel(parent, text, nullptr, options) {}

    // The button holds a posted menu pane.
    bool isPosted() const { return posted_; }
    void setPosted(bool posted) { posted_ = posted; }

private:
    bool posted_ = false;
};
