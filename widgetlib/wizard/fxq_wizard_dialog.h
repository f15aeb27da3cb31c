// FXQWizardDialog: the frame of every wizard. A modal dialog box with a coloured header band
// (title, description, icon) or a side column, a page area and the navigation buttons Back,
// Next (which may read Finish or Proceed), Cancel and Help. The wizard is a list of page
// records; a page's window and controller are made when the page is first shown, the pages
// that Next left are kept in a history, and virtual hooks decide which step comes next,
// whether a move is allowed and what happens at the end. A page may be a whole nested wizard,
// which then runs inside the host's frame and borrows its header and buttons.
#pragma once

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "toolkit/layout/fx_button.h"
#include "toolkit/window/fx_dialog_box.h"

class FXComposite;
class FXHorizontalFrame;
class FXIcon;
class FXLabel;
class FXMenuPane;
class FXPacker;
class FXQGradientFrame;
class FXQTextView;
class FXQWizardBaseItem;
class FXQWizardDialog;
class FXQWizardPage;
class FXSwitcher;
class FXVerticalFrame;

// The frame that holds one page: fills its parent and stores no geometry of its own.
class FXPagePacker;

// One page of a wizard, as its caller describes it; the wizard's copy also carries the run-time
// fields at the end.
struct FXQWizardPageInfo {
    enum Kind : int32_t {
        PAGE_CHOOSE = 0,  // an FXQWizardChoosePage built from `items`
        PAGE_OBJECT = 1,  // a controller made by `metaClass`
        PAGE_WIZARD = 2,  // `wizard` is a nested wizard
    };
    enum Flags : uint32_t {
        PAGE_SIDEBAR = 0x1,
        PAGE_KEEP = 0x2,
        PAGE_GROUP_START = 0x4,
        PAGE_IN_GROUP = 0x8,
        PAGE_PROCEED = 0x10,
        PAGE_FINISH = 0x20,
        PAGE_VERTICAL = 0x20000,
        PAGE_SHARED_ITEMS = 0x40000,
        PAGE_KEEP_NEXT = 0x100000,
        PAGE_OWN_COLORS = 0x200000,
    };
    // A title or description of this one character is asked of the page controller.
    static constexpr char16_t kAskController = 0xFFFF;

    int32_t id = -1;
    int32_t kind = PAGE_CHOOSE;
    FXString title;
    FXString description;
    FXColor backColor = 0xFFFFFFFF;
    FXColor foreColor = 0xFF000000;
    uint32_t flags = 0;
    int32_t extra = 0;
    const FXMetaClass* metaClass = nullptr;
    // The page's item chain; the wizard deletes it (unless PAGE_SHARED_ITEMS).
    FXQWizardBaseItem* items = nullptr;
    FXQWizardDialog* wizard = nullptr;
    int32_t helpId = 0;
    // Help texts of the navigation buttons while the page is shown: 1 Cancel, 2 Next, 3 Back,
    // 4 Help.
    std::map<int32_t, FXString> helpTexts;
    std::shared_ptr<void> extension;

    // Run time: the step under which the page was last looked up; in history copies the group
    // anchor when the page was left; the page's window and controller.
    int32_t requestedId = -1;
    int32_t anchor = -1;
    FXPagePacker* frame = nullptr;
    FXQWizardPage* controller = nullptr;
};

// A navigation button that is really enabled only while it is wanted and not locked.
class FXQWizardButton : public FXButton {
    FXDECLARE(FXQWizardButton)
public:
    FXQWizardButton(FXWindow* parent, const FXString& text, FXIcon* icon, FXObject* target,
                    uint32_t message, uint32_t options, int32_t padleft, int32_t padright,
                    int32_t padtop, int32_t padbottom);

    void lock();
    void unlock();
    void enable() override;
    void disable() override;
    bool isWanted() const { return (state_ & kWanted) != 0; }
    bool isLocked() const { return (state_ & kLocked) != 0; }

protected:
    FXQWizardButton() = default;

private:
    static constexpr uint32_t kWanted = 0x1;
    static constexpr uint32_t kLocked = 0x2;
    void apply();

    uint32_t state_ = kWanted;
};

class FXQWizardDialog : public FXDialogBox {
    FXDECLARE(FXQWizardDialog)
public:
    // Wizard options, in the option word beside the dialog box's.
    static constexpr uint32_t WIZARD_DRAGCORNER = 0x400000;
    static constexpr uint32_t WIZARD_NESTED = 0x8000000;
    static constexpr uint32_t WIZARD_HELP = 0x10000000;
    static constexpr uint32_t WIZARD_BACK = 0x20000000;
    static constexpr uint32_t WIZARD_NEXT = 0x40000000;
    static constexpr uint32_t WIZARD_CANCEL = 0x80000000;

    // The wizard's commands; the page commands go to the page controllers.
    static constexpr uint32_t ID_BACK = 69;
    static constexpr uint32_t ID_NEXT = 70;
    static constexpr uint32_t ID_PAGE_ACTIVATE = 71;
    static constexpr uint32_t ID_PAGE_DEACTIVATE = 72;
    static constexpr uint32_t ID_GET_TITLE = 73;
    static constexpr uint32_t ID_GET_DESCRIPTION = 74;
    static constexpr uint32_t ID_PAGE_INIT = 75;
    static constexpr uint32_t ID_PAGE_DESTROY = 76;
    static constexpr uint32_t ID_ABOUT = 77;
    // The ids a page's controls report under: 10076 plus the page id.
    static constexpr uint32_t ID_PAGE_FIRST = 10076;
    static constexpr uint32_t ID_PAGE_LAST = 20076;
    static constexpr int32_t kMaxPageId = 10000;
    // The step after the last one; also the wizard's state once finished.
    static constexpr int32_t kFinished = INT_MAX;
    // An answer of onEnterStep (or a step of getNextPage) that stops Next.
    static constexpr int32_t kStopStep = static_cast<int32_t>(0x80000003u);

    // What a page controller learns at ID_PAGE_INIT.
    struct PageInit {
        FXQWizardDialog* wizard;
        int32_t pageId;
        FXComposite* frame;
        FXObject* target;
        int32_t idBase;
        uint32_t flags;
        int32_t extra;
    };

    // Locks the buttons for a scope.
    class ButtonLock {
    public:
        explicit ButtonLock(FXQWizardDialog* wizard) : wizard_(wizard) { wizard_->lockButtons(); }
        ~ButtonLock() { wizard_->unlockButtons(); }
        ButtonLock(const ButtonLock&) = delete;
        ButtonLock& operator=(const ButtonLock&) = delete;

    private:
        FXQWizardDialog* wizard_;
    };

    FXQWizardDialog(FXWindow* owner, const FXString& title, FXIcon* sideImage, FXIcon* headerIcon,
                    FXIcon* sideBottomImage, const FXString& first, const FXString& second,
                    uint32_t reserved, uint32_t options, int32_t x = 0, int32_t y = 0,
                    int32_t w = 0, int32_t h = 0, int32_t hspacing = 0, int32_t vspacing = 0);
    FXQWizardDialog(FXApp* app, const FXString& title, FXIcon* sideImage, FXIcon* headerIcon,
                    FXIcon* sideBottomImage, const FXString& first, const FXString& second,
                    uint32_t reserved, uint32_t options, int32_t x = 0, int32_t y = 0,
                    int32_t w = 0, int32_t h = 0, int32_t hspacing = 0, int32_t vspacing = 0);
    ~FXQWizardDialog() override;

    // Appends a copy of the record (which takes over the item chain); answers the id.
    int32_t addPage(const FXQWizardPageInfo& info);
    // Copies the record of the id into `out`, handing the item chain over to it.
    bool takePageInfo(int32_t id, FXQWizardPageInfo& out);

    void setSideImage(FXIcon* icon);
    void setHeaderIcon(FXIcon* icon);
    void setSideBottomImage(FXIcon* icon);
    void setHeaderColors(FXColor gradient, FXColor back);
    void setHeaderTextColor(FXColor color);
    void lockButtons();
    void unlockButtons();
    void beginBusy();
    void endBusy();
    // Tells the page on screen that its variables changed (it refreshes its controls).
    void notifyPageChanged();
    // Shows the page of the step: leaves the current one, builds or shows the new one.
    void setPage(int32_t id);

    // Navigation hooks.
    virtual int32_t getNextPage(int32_t id);
    virtual int32_t getPrevPage(int32_t id);
    virtual int32_t getPageOfStep(int32_t step);
    virtual void onFinish();
    virtual FXMenuPane* createWindowMenu(FXWindow* owner, uint32_t options);
    virtual void onAbout();
    virtual void formatPageHeader(FXQWizardPageInfo& page);
    virtual FXQWizardPage* createPageObject(FXQWizardPageInfo& page);
    virtual int32_t onUpdPageControl(FXObject* sender, int32_t pageId, void* data);
    virtual int32_t onCmdPageControl(FXObject* sender, int32_t pageId, void* data);
    virtual int32_t onChgPageControl(FXObject* sender, int32_t pageId, void* data);
    virtual int32_t onEnterStep(int32_t id);
    virtual bool onBackStep(int32_t id);
    virtual void onStepShown(int32_t id);
    virtual void onStepHidden(int32_t id);
    virtual void onPageShown(int32_t id);
    virtual bool canClose();
    virtual bool hasHostDialog();

    void create() override;
    void destroy() override;
    void show() override;
    void hide() override;
    void showPlacement(int32_t placement) override;
    void applyDecorations() override;
    int32_t getWidthForHeight(int32_t height) override;
    int32_t getMinimumHeight() override;
    // The help table of the frame (the host's when nested).
    void addHelpEntry(int32_t key, FXWindow* window, const FXString& text) override;
    void setHelpEntry(int32_t key, const FXString& text) override;
    FXString getHelpText(FXWindow* window) override;

    int32_t onClose(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetHelpId(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdHelp(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdCancel(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdBack(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdNext(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdNextNotify(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetTitle(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdGetDescription(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdAbout(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdPageRange(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdPageRange(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChgPageRange(FXObject* sender, FXSelector selector, void* argument);

    // State, for the derived wizards and the tests.
    int32_t getCurrent() const { return current_; }
    int32_t getGroupAnchor() const { return groupAnchor_; }
    int32_t getPageCount() const { return pageCount_; }
    FXQWizardDialog* getActive() const { return active_; }
    FXQWizardDialog* getHost() const { return host_; }
    // The record of a page id, or null.
    FXQWizardPageInfo* findPage(int32_t id);
    // The left ids of the history, most recent first.
    std::vector<int32_t> historyIds() const;
    FXQWizardButton* getBackButton() const { return backButton_; }
    FXQWizardButton* getNextButton() const { return nextButton_; }
    FXQWizardButton* getCancelButton() const { return cancelButton_; }
    FXQWizardButton* getHelpButton() const { return helpButton_; }
    FXQGradientFrame* getHeader() const { return header_; }
    FXQTextView* getTitleView() const { return titleView_; }
    FXQTextView* getDescriptionView() const { return descriptionView_; }
    FXSwitcher* getSwitcher() const { return switcher_; }

protected:
    FXQWizardDialog() = default;

    int32_t minWidth_ = 500;
    int32_t minHeight_ = 400;

private:
    void build(FXWindow* owner, FXIcon* sideImage, FXIcon* headerIcon, FXIcon* sideBottomImage,
               const FXString& first, const FXString& second, uint32_t options, int32_t w,
               int32_t h);
    void buildFrame(uint32_t options);
    FXQWizardPageInfo* pageOfStep(int32_t step);
    FXQWizardPageInfo* currentPage();
    FXQWizardPage* currentController();
    // Follows getNextPage from `step` until a step has a page record, or is the end or a stop.
    int32_t nextExistingPage(int32_t step);
    void leavePage(FXQWizardPageInfo* page);
    void destroyPages();
    // Deletes every page's controller and frame (a nested wizard's too).
    void releasePages();
    void updateBackButton();
    void putPicture(FXLabel* label, FXIcon* icon);
    bool isNestedActive() const { return active_ != nullptr && active_ != this; }

    std::vector<FXQWizardPageInfo> pages_;
    std::vector<FXQWizardPageInfo> history_;
    FXIcon* sideImage_ = nullptr;
    FXIcon* headerIcon_ = nullptr;
    FXIcon* sideBottomImage_ = nullptr;
    FXQWizardButton* cancelButton_ = nullptr;
    FXQWizardButton* nextButton_ = nullptr;
    FXQWizardButton* backButton_ = nullptr;
    FXQWizardButton* helpButton_ = nullptr;
    FXQGradientFrame* header_ = nullptr;
    FXSwitcher* switcher_ = nullptr;
    FXHorizontalFrame* sidePanel_ = nullptr;
    FXVerticalFrame* headerPanel_ = nullptr;
    FXLabel* sideImageLabel_ = nullptr;
    FXLabel* sideBottomLabel_ = nullptr;
    FXLabel* headerIconLabel_ = nullptr;
    FXQTextView* titleView_ = nullptr;
    FXQTextView* descriptionView_ = nullptr;
    FXVerticalFrame* headerTextFrame_ = nullptr;
    FXVerticalFrame* sideColumn_ = nullptr;
    FXHorizontalFrame* headerRow_ = nullptr;
    int32_t pageCount_ = 0;
    int32_t current_ = -1;
    int32_t groupAnchor_ = -1;
    bool nextWasEnabled_ = false;
    // Busy stretches begun and not yet ended; they may nest.
    int32_t busyDepth_ = 0;
    FXString first_;
    FXString second_;
    FXQWizardDialog* active_ = nullptr;
    FXQWizardDialog* host_ = nullptr;
    int32_t maxPageId_ = 0;
    bool started_ = false;
    bool ownerless_ = false;
};
