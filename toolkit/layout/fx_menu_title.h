// FXMenuTitle as far as the skinned theme reads it: the title's caption, icon, hot key, font and
// colours, and whether it is the active title of its menu bar. Its menu pane and the menu bar's
// handling come with the menu titles themselves.
#pragma once

#include "toolkit/layout/fx_label.h"

class FXMenuTitle : public FXLabel {
public:
    FXMenuTitle(FXWindow* parent, const FXString& text, FXIcon* icon = nullptr,
                uint32_t options = 0)
        : FXLabel(parent, text, icon, options) {}

    bool isTitleActive() const { return active_; }
    void setTitleActive(bool active) { active_ = active; }

private:
    bool active_ = false;
};
