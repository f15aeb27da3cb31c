// FXQWizardPage: the controller of one wizard page, made by the wizard when the page is first
// shown; it answers the wizard's page commands (init, destroy, Next, Back, Cancel, help, title,
// description, activate, deactivate). FXQWizardChoosePage builds its controls from the page's
// item chain, gives each control the id 10000 + item index + 256 x position, keeps the
// variables and the controls in step and tells the wizard about every change.
#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/app/fx_id.h"
#include "toolkit/text/fx_string.h"
#include "widgetlib/wizard/fxq_wizard_dialog.h"

class FXComposite;
class FXQWizardBaseItem;
class FXWindow;

class FXQWizardPage : public FXId {
    FXDECLARE(FXQWizardPage)
public:
    FXQWizardPage() = default;

    virtual bool onCmdInit(const FXQWizardDialog::PageInit& init);
    virtual void onCmdDestroy();
    virtual bool onCmdHelp();
    virtual bool onCmdNext();
    virtual bool onCmdBack();
    virtual bool onCmdCancel();
    virtual bool getTitle(FXString& title);
    virtual bool getDescription(FXString& description);
    virtual void onActivate();
    virtual void onDeactivate();
    virtual void setItems(FXQWizardBaseItem* first);
    virtual void setExtension(const std::shared_ptr<void>& extension);
    virtual void setUserData(uintptr_t data);
    virtual void addHelpEntry(int32_t key, FXWindow* window, const FXString& text);
    virtual void setHelpEntry(int32_t key, const FXString& text);

    int32_t onMsgInit(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMsgDestroy(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMsgHelp(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMsgNext(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMsgBack(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMsgCancel(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMsgGetTitle(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMsgGetDescription(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMsgActivate(FXObject* sender, FXSelector selector, void* argument);
    int32_t onMsgDeactivate(FXObject* sender, FXSelector selector, void* argument);

    int32_t getPageId() const { return pageId_; }
    FXObject* getTarget() const { return target_; }
    FXComposite* getPageFrame() const { return frame_; }
    int32_t getIdBase() const { return idBase_; }
    FXQWizardDialog* getWizard() const { return wizard_; }
    uintptr_t getUserData() const { return userData_; }
    uint32_t getPageFlags() const { return flags_; }

protected:
    int32_t pageId_ = -1;
    FXObject* target_ = nullptr;
    FXComposite* frame_ = nullptr;
    int32_t idBase_ = -1;
    FXQWizardDialog* wizard_ = nullptr;
    uintptr_t userData_ = 0;
    uint32_t flags_ = 0;
};

class FXQWizardChoosePage : public FXQWizardPage {
    FXDECLARE(FXQWizardChoosePage)
public:
    // The range of the controls' ids.
    static constexpr uint32_t ID_CONTROL_FIRST = 10000;
    static constexpr uint32_t ID_CONTROL_LAST = 40000;
    // Item indexes and positions each take one byte of the id.
    static constexpr int32_t kMaxIndex = 255;
    static constexpr int32_t kMaxPosition = 255;

    FXQWizardChoosePage() = default;

    // Builds the page's controls; a chain whose ids would collide or leave the range ends the
    // program through fxerror.
    bool onCmdInit(const FXQWizardDialog::PageInit& init) override;
    void onCmdDestroy() override;
    bool onCmdNext() override;
    void onActivate() override;
    void onDeactivate() override;
    void setItems(FXQWizardBaseItem* first) override;
    FXQWizardBaseItem* findItem(int32_t index) const;
    FXQWizardBaseItem* getItems() const { return items_; }

    int32_t onCmdControl(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdControl(FXObject* sender, FXSelector selector, void* argument);
    int32_t onSelControl(FXObject* sender, FXSelector selector, void* argument);
    int32_t onDeselControl(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChgRefresh(FXObject* sender, FXSelector selector, void* argument);

    // The control id of a sub-item position in an item.
    static uint32_t controlId(int32_t index, int32_t position) {
        return ID_CONTROL_FIRST + static_cast<uint32_t>(index) +
               256u * static_cast<uint32_t>(position);
    }

private:
    void updateAll();
    int32_t notify(uint32_t type, void* data);
    int32_t onSelectionControl(FXSelector selector, void* argument, bool selected);

    FXQWizardBaseItem* items_ = nullptr;
};
