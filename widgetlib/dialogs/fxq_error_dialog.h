// FXQErrorDialog: shows an unexpected error and asks whether to go on. The main text shows the
// error's code, message and advice (or, without advice, how to reach support); Details unfolds
// the error's complete text, which the button above it copies to the clipboard. Ignore and
// closing the window go on; Quit gives up.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "toolkit/window/fx_dialog_box.h"

class FXApp;
class FXButton;
class FXHorizontalFrame;
class FXVerticalFrame;

class FXQErrorDialog : public FXDialogBox {
    FXDECLARE(FXQErrorDialog)
public:
    enum { ID_DETAILS = 69, ID_COPY = 70, ID_QUIT = 71 };
    static constexpr int32_t kMinButtonWidth = 80;
    static constexpr int32_t kMaxWidth = 420;

    // Shows the error over the application's active window (the screen when there is none)
    // and answers false only when the user chose Quit.
    static bool show(const Common::Error& error, FXApp* app);

    FXQErrorDialog(FXWindow* owner, const Common::Error& error, uint32_t options);

    // The main text's markup: "E<high>:<low>" code, the message in bold, then the advice.
    FXString formatMainText() const;
    // The error's complete text, as the details area shows it and the clipboard gets it.
    FXString formatDetails() const;

    void layout() override;
    int32_t getDefaultWidth() override;
    // The smallest width and height the window may take.
    int32_t getWidthForHeight(int32_t height) override;
    int32_t getMinimumHeight() override;
    // Gives every button of the bar the widest one's default width, at least 80.
    virtual void equalizeButtons();

    FXVerticalFrame* detailsArea() const { return details_; }
    FXHorizontalFrame* buttonBar() const { return buttonBar_; }
    FXButton* detailsButton() const { return detailsButton_; }

    int32_t onCmdDetails(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCopy(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdQuit(FXObject* sender, FXSelector selector, void* argument);
    int32_t onClipboardRequest(FXObject* sender, FXSelector selector, void* argument);
    int32_t onConfigure(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQErrorDialog() = default;

private:
    Common::Error error_;
    FXVerticalFrame* details_ = nullptr;
    FXHorizontalFrame* buttonBar_ = nullptr;
    FXButton* detailsButton_ = nullptr;
    bool inLayout_ = false;
    bool equalized_ = false;
};
