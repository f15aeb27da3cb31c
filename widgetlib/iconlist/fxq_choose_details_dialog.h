// The column chooser of a detail list (FXQChooseDetailsDialog in fxq_dialogs.h): a modal dialog
// with a checked list of the header's column titles in the header's order, "Move Up" and "Move
// Down", OK, Cancel and, when the application has help, Help. OK puts the header's columns in
// the list's order and shows or hides each as its row is checked; Cancel and closing change
// nothing. Columns that may not be offered, and hidden columns that may not be shown, are not
// listed and keep their places in the header. A fixed visible column is listed checked with a
// disabled check box.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/window/fx_dialog_box.h"
#include "widgetlib/app/fxq_dialogs.h"

class FXButton;
class FXQBrowserItem;
class FXQHeader;
class FXQSimpleList;
struct FXQIconListColumn;

class FXQChooseDetailsBox : public FXDialogBox, public FXQChooseDetailsDialog {
    FXDECLARE(FXQChooseDetailsBox)
public:
    enum {
        ID_LIST = 69,
        ID_MOVE_UP = 70,
        ID_MOVE_DOWN = 71,
    };

    FXQChooseDetailsBox(FXWindow* owner, FXQHeader* header);
    ~FXQChooseDetailsBox() override;

    using FXDialogBox::execute;
    FXWindow* window() override { return this; }
    uint32_t execute(uint32_t placement) override;

    // The top window never sizes itself below 300 by 350.
    int32_t getWidthForHeight(int32_t height) override;
    int32_t getMinimumHeight() override;

    // Whether the chooser lists a column with these flags.
    static bool isOffered(uint32_t flags);

    FXQSimpleList* getList() const { return list_; }
    FXQHeader* getHeader() const { return header_; }
    FXButton* getMoveUpButton() const { return moveUp_; }
    FXButton* getMoveDownButton() const { return moveDown_; }
    FXButton* getAcceptButton() const { return accept_; }
    FXButton* getCancelButton() const { return cancel_; }
    FXButton* getHelpButton() const { return help_; }
    // The column record a row stands for (null for a row the dialog did not make).
    FXQIconListColumn* columnOf(const FXQBrowserItem* row) const;

    int32_t onCmdAccept(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdMoveUp(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdMoveDown(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQChooseDetailsBox() = default;

private:
    // Exchanges the focused row with its neighbour before (-1) or after (1) it.
    void moveFocused(int32_t direction);

    FXQHeader* header_ = nullptr;
    FXQSimpleList* list_ = nullptr;
    // The records of the listed columns; a row's data word is its record's index here.
    std::vector<FXQIconListColumn*> columns_;
    FXButton* moveUp_ = nullptr;
    FXButton* moveDown_ = nullptr;
    FXButton* accept_ = nullptr;
    FXButton* cancel_ = nullptr;
    FXButton* help_ = nullptr;
};

// Installs the chooser in fxqdialogmakers().chooseDetailsDialog; a program whose lists offer
// the column chooser calls it once at start-up.
void FXQInstallChooseDetailsDialog();
