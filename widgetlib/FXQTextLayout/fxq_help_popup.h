// FXQHelpPopup: the small window in which a context-help text is shown next to the pointer. It is
// a popup whose only child is a text view, so help texts are page markup with links. A press
// inside lets the view take the click and closes the popup on its release; a press outside closes
// it at once and goes to the window under the pointer.
#pragma once

#include <cstdint>

#include "toolkit/text/fx_string.h"
#include "toolkit/window/fx_popup.h"

class FXQTextView;

class FXQHelpPopup : public FXPopup {
    FXDECLARE(FXQHelpPopup)
public:
    // The message id under which the popup hears from its text view.
    static constexpr uint32_t ID_VIEW = 1063;
    // A help text wider than this wraps.
    static constexpr int32_t kWrapWidth = 300;
    // The popup's lower-left corner lies this far left of and above the point it is shown at.
    static constexpr int32_t kOffset = 10;

    explicit FXQHelpPopup(FXWindow* owner);
    ~FXQHelpPopup() override;

    bool setText(const FXString& markup);
    FXQTextView* getView() const { return view_; }

    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = -1) override;
    void popup(FXWindow* grabOwner, int32_t x, int32_t y, int32_t w = 0, int32_t h = 0) override;
    virtual void showAt(int32_t x, int32_t y);

    int32_t onButtonPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onButtonRelease(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQHelpPopup() = default;

private:
    FXQTextView* view_ = nullptr;
};
