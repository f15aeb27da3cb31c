// FXQFileNameField: the combo box in which the file selector's user types a name or a path.
// The text is resolved against the shared file browser on a worker thread (after 100 ms of
// quiet typing), the matching item becomes the browser's current item, and the drop-down offers
// completions from the typed folder or, without any, earlier paths from the browser's history.
// A lookup still unresolved after 1000 ms falls back to the whole text as a name under the
// computer folder; OK resolves a pending text synchronously (sendUpdate with 0x800).
//
// FXQFileNameFilter: the combo box of the browser's file-type filters.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "common/file/dir.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/widgets/fx_combo_box.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/filebrowser/fxq_task_manager.h"

class FXQFileNameField : public FXComboBox, public FXQTaskOwner {
    FXDECLARE(FXQFileNameField)
public:
    enum {
        ID_RESOLVE = 65,
        ID_RESOLVE_AUTO = 66,
        ID_LONG_WAIT = 67,
        ID_START_AUTO = 68,
        ID_AUTO_DATA = 69,
        ID_FIND_RESULT = 70,
    };
    // Restart the completions after a successful lookup of typed text.
    static constexpr uint32_t FIELD_AUTO_RESTART = 0x80000000;
    static constexpr uint32_t kDebounceMilliseconds = 100;
    static constexpr uint32_t kLongWaitMilliseconds = 1000;
    static constexpr size_t kCandidateLimit = 15;
    static constexpr size_t kHistoryLimit = 16;
    static constexpr int32_t kVisibleRows = 10;
    // The special folder of the fallback: the computer.
    static constexpr uint32_t kComputerFolder = 138;

    // Names ordered by their upper-cased code units.
    struct CaseLess {
        bool operator()(const FXString& a, const FXString& b) const;
    };
    using NameSet = std::set<FXString, CaseLess>;

    // The find task's data: what the GUI thread knew when it started, and what it found.
    struct choreFindData : FXQuelmarApp::choreParam {
        FXString text;
        FXString defaultExtension;
        bool fromTimer = true;
        bool restartAuto = false;
        bool isFolderPath = false;
        std::unique_ptr<FXQBrowserItem> folder;
        std::unique_ptr<FXQBrowserItem> item;
        FXString name;
        std::unique_ptr<i_dir::iterator> entry;
    };
    // The completion task's data, worked through one entry per idle call.
    struct choreAutoData : FXQuelmarApp::choreParam {
        FXString upperText;
        FXString prefix;
        FXString upperPartial;
        std::unique_ptr<FXQBrowserItem> folder;
        std::unique_ptr<FXQBrowser::iterator> iterator;
        NameSet candidates;
    };

    FXQFileNameField(FXComposite* parent, FXQBrowser* browser, uint32_t options = 0, int32_t x = 0,
                     int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 2,
                     int32_t padright = 2, int32_t padtop = 2, int32_t padbottom = 2);
    ~FXQFileNameField() override;

    void create() override;
    void destroy() override;
    void sendUpdate(uint32_t mask) override;
    FXQBrowser* getTaskBrowser() const override { return browser; }

    FXQBrowser* getBrowser() const { return browser; }
    bool isBusy() const { return busy; }
    uint32_t getListState() const { return listState; }
    bool hasDebounceTimer() const { return static_cast<bool>(debounceTimer); }
    bool hasLongTimer() const { return static_cast<bool>(longTimer); }
    bool findRunning() const { return findTask.running(); }
    bool autoRunning() const { return autoTask.running(); }

    int32_t onTextChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCommand(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFocusOut(FXObject* sender, FXSelector selector, void* argument);
    int32_t onStartAuto(FXObject* sender, FXSelector selector, void* argument);
    int32_t onAutoData(FXObject* sender, FXSelector selector, void* argument);
    int32_t onResolve(FXObject* sender, FXSelector selector, void* argument);
    int32_t onLongWait(FXObject* sender, FXSelector selector, void* argument);
    int32_t onListClosed(FXObject* sender, FXSelector selector, void* argument);
    int32_t onFindResult(FXObject* sender, FXSelector selector, void* argument);

    // The deepest existing item for the text below the folder; *rest is the unresolved part.
    // Callable on a worker (lookups on the task's own items).
    static FXQBrowserItem* lookupPartial(FXQBrowser* browser, const FXQBrowserItem* folder,
                                         const FXString& text, FXString* rest);

protected:
    FXQFileNameField() = default;

private:
    FXQuelmarApp* quelmar() const;
    std::unique_ptr<choreFindData> buildFindData(bool fromTimer);
    void showHistory(const FXString& text);
    void fillHistory(const FXString& text);
    void cancelAuto();
    void cancelFind();
    void makeCurrent(const FXQBrowserItem* item);
    void closePane(uintptr_t data);
    void applyFindResult(choreFindData& data);
    static void findTaskBody(_taskManager& manager, void* data);
    static void autoTaskBody(_taskManager& manager, void* data);

    FXQBrowser* browser = nullptr;
    FXTimer debounceTimer;
    FXTimer longTimer;
    FXChore changeChore;
    uint32_t listState = 0;
    std::unique_ptr<FXQBrowserItem> shownItem;
    FXQThreadControl autoTask;
    FXQThreadControl findTask;
    bool busy = false;
    // The synchronous resolve of sendUpdate is running (it pumps the loop).
    bool resolvingNow = false;
};

class FXQFileNameFilter : public FXComboBox {
    FXDECLARE(FXQFileNameFilter)
public:
    FXQFileNameFilter(FXComposite* parent, FXQBrowser* browser, uint32_t options = 0, int32_t x = 0,
                      int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 2,
                      int32_t padright = 2, int32_t padtop = 2, int32_t padbottom = 2);
    ~FXQFileNameFilter() override;

    void create() override;
    void destroy() override;
    void sendUpdate(uint32_t mask) override;

    int32_t onCommand(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQFileNameFilter() = default;

private:
    FXQBrowser* browser = nullptr;
};
