// FXQUpdateMessageBox: a banner-style box that shows a markup text in a framed view with one
// Cancel button and, when offered, "Do not show this message again.", remembered per settings
// key whatever button ended the box.
#pragma once

#include <cstdint>

#include "toolkit/text/fx_string.h"
#include "toolkit/window/fx_dialog_box.h"

class FXHorizontalFrame;

class FXQUpdateMessageBox : public FXDialogBox {
    FXDECLARE(FXQUpdateMessageBox)
public:
    struct Request {
        FXWindow* owner = nullptr;
        // Rich-text markup.
        FXString text;
        FXString title;
        // Settings key of the remembered choice; empty: never remembered.
        FXString key;
        // Non-zero: the check box is offered.
        uint8_t offerDontShow = 0;
    };
    enum { ID_DONT_SHOW = 69, ID_OK = 71, ID_CANCEL_BUTTON = 72 };
    static constexpr int32_t kMinButtonWidth = 80;
    static constexpr int32_t kMaxWidth = 450;

    explicit FXQUpdateMessageBox(const Request& request);

    // Callable from any thread: 2 unshown when the choice is stored under "DontShow" and the
    // key, else showNow under the GUI lock.
    static int32_t show(const Request& request);
    // Runs a new box maximised over the first shown owner; a ticked check box is stored under
    // "DontShow" and the key.
    static int32_t showNow(const Request& request);

    void layout() override;
    int32_t getDefaultWidth() override;
    bool dontShowTicked() const { return dontShow_; }

    int32_t onCmdDontShow(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdButton(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQUpdateMessageBox() = default;

private:
    void equalizeButtons();

    FXHorizontalFrame* buttonBar_ = nullptr;
    bool dontShow_ = false;
    bool equalized_ = false;
};
