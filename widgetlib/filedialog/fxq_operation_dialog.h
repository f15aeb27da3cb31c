// FXQOperationDialog: a modal dialog with a coloured header (rich text and an icon), a content
// frame the caller fills, and a row of Help, OK, Cancel and Apply buttons. OK and Cancel can be
// held back until an operation has finished: a subclass answers isDone, and while it answers
// false the dialog polls it at idle time with a wait cursor and its buttons disabled.
#pragma once

#include <cstdint>

#include "toolkit/app/fx_app_core.h"
#include "toolkit/window/fx_dialog_box.h"

class FXButton;
class FXComposite;
class FXHorizontalFrame;
class FXIcon;
class FXImage;
class FXQGradientFrame;
class FXQTextView;
class FXVerticalFrame;

class FXQOperationDialog : public FXDialogBox {
    FXDECLARE(FXQOperationDialog)
public:
    enum { ID_APPLY = 69, ID_POLL = 70, ID_HELP = 62 };
    // Buttons of setButtons' masks.
    enum : uint32_t { BUTTON_OK = 0x1, BUTTON_CANCEL = 0x2, BUTTON_APPLY = 0x4, BUTTON_HELP = 0x8 };
    // The dialog's decoration bit that adds the drag corner.
    static constexpr uint32_t kDecorGrip = 0x400000;
    static constexpr int32_t kMinimumWidth = 350;

    FXQOperationDialog(FXWindow* owner, const FXString& title, const FXString& text, FXIcon* icon,
                       uint32_t options);
    FXQOperationDialog(FXApp* app, const FXString& title, const FXString& text, FXIcon* icon,
                       uint32_t options);
    ~FXQOperationDialog() override;

    void create() override;
    void destroy() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getWidthForHeight(int32_t height) override;

    // Whether OK or Cancel may go ahead, what Apply does, and whether the operation is over.
    virtual bool canAccept() { return true; }
    virtual bool canCancel() { return true; }
    virtual bool apply() { return true; }
    virtual bool isDone() { return true; }

    // Builds the button row once; Help only when the application has help, never default.
    void setButtons(uint32_t mask, uint32_t defaultMask);
    void setOkText(const FXString& text);
    void setCancelText(const FXString& text);
    void setHeaderColor(FXColor color);
    void setTextColor(FXColor color);

    // The caller's widgets go in here.
    FXVerticalFrame* getContent() const { return content; }
    FXQGradientFrame* getHeader() const { return header; }
    FXButton* getOkButton() const { return okButton; }
    FXButton* getCancelButton() const { return cancelButton; }
    FXButton* getApplyButton() const { return applyButton; }
    FXButton* getHelpButton() const { return helpButton; }
    bool isPolling() const { return static_cast<bool>(pollChore); }
    // Whether the dialog holds a wait cursor of its own.
    bool isWaiting() const { return waiting; }

    int32_t onCmdAccept(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCancel(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdApply(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChorePoll(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQOperationDialog() = default;

private:
    void build(const FXString& text, FXIcon* icon, uint32_t options);
    void startPolling(int32_t outcome);
    void finish(int32_t outcome);

    FXVerticalFrame* content = nullptr;
    FXQGradientFrame* header = nullptr;
    FXButton* applyButton = nullptr;
    FXButton* okButton = nullptr;
    FXButton* cancelButton = nullptr;
    FXButton* helpButton = nullptr;
    FXChore pollChore;
    int32_t result = 0;
    FXImage* grip = nullptr;
    int16_t gripX = 0;
    int16_t gripY = 0;
    int16_t gripHalfWidth = 0;
    int16_t gripHeight = 0;
    FXQTextView* headerText = nullptr;
    FXHorizontalFrame* buttonFrame = nullptr;
    // Whether polling holds a wait cursor of its own.
    bool waiting = false;
};
