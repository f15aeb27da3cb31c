// FXQDaApp: the application class that joins the toolkit's application to the
// disk-administration layer. It initialises the layer when it is created and shuts it down when
// it is destroyed, opens and closes the local computer for the wizards, rescans the disks when the
// layer reports a change and refreshes the disk browsers that attached themselves, and owns the
// application's commit, which receives the layer's callbacks while the application's call hook
// is installed.
//
// The disk-administration lock (recursive, process-wide) makes opening and closing a computer
// exclusive between threads; the rescan mutex (recursive, made on first use) makes the rescans
// exclusive.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "app/fxq_da_app_commit.h"
#include "common/canceled.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/pending/fxq_progress_rate.h"

class FXQBrowser;
class holder;
class FXQDaPendingDialog;

class FXQDaApp : public FXQuelmarApp {
    FXDECLARE(FXQDaApp)
public:
    // Message ids of the application object.
    enum {
        ID_SHOW_PENDING = 2,
        ID_HIDE_PENDING = 3,
        ID_IGNORE = 9,
        ID_REFRESH_DISKS = 10,
    };
    // Bits of the flag word of openComputer's wrapper.
    static constexpr uint32_t kOpenShowsProgress = 0x4;
    static constexpr uint32_t kOpenLongProgress = 0x2;

    // The outcome of the last commit run; code 0 is success.
    struct Result {
        bool fromNotice = false;
        int32_t code = 0;
        FXString text;
    };

    explicit FXQDaApp(const FXString& name = FXString(), const FXString& vendor = FXString(),
                      const FXString& unused = FXString());
    ~FXQDaApp() override;

    // The application made last (the one that lives on main's stack), or null.
    static FXQDaApp* instance();

    void create() override;
    void destroy() override;
    // -1 when the first scan at start-up did not complete.
    int32_t run() override;
    // Installing makes the commit the layer's callback target first; removing takes it away last.
    void installHandlers() override;
    void removeHandlers() override;
    bool updateProgress(const Processor::ProgressInfo& info) override;

    virtual bool isCancelled();
    // The flag word given to da_init.
    virtual uint32_t diskAdminFlags();
    virtual void onRefresh();
    virtual bool isFileSystemSupported(uint32_t type);
    // Computer 0 is the local one; the handle of the current computer, or 0 when none became
    // current.
    virtual uint32_t openComputer(uint32_t computer, uint32_t flags);
    virtual bool closeComputer(uint32_t computer);
    // The pending-operation dialog, made (not shown) over the active window.
    virtual FXQDaPendingDialog* createPendingDialog();
    virtual bool showPendingDialog();
    virtual void hidePendingDialog();
    virtual void initDiskAdmin();
    // Runs the pending operations with the boot repair; the commit calls it on its worker.
    virtual void executeOperations();
    // Rescans the disks of every computer; bit 0 of the answer: anything changed.
    virtual uint32_t refreshDisks();

    // The commit of the pending operations (fxq_da_app_run.cpp). GUI thread; 0 success,
    // kCancelledCode when the user cancelled, otherwise the code of the error; its text is
    // getErrorText's.
    int32_t commitOperations();
    // The text of the error, or of the last commit's result when the error is empty.
    virtual FXString getErrorText(const Common::Error& error);
    virtual void recordError(holder* origin, uint32_t partition, uint32_t kind,
                             const Common::Error& error, bool reportedOnly);
    // The layer's questions, asked on the worker under the GUI lock: the layer's answer codes.
    virtual uint32_t onIoError(uint32_t disk, uint32_t operation, uint64_t sector, uint32_t extra);
    virtual uint32_t onLockQuestion(uint32_t partition, uint32_t flags);
    virtual uint32_t onDiskInUse(uint32_t disk, const FXString& programName);
    // Progress of the layer.
    virtual void onLockProgress(uint32_t partition, uint32_t done, uint32_t total);
    virtual void onAnalyzeProgress(holder* partition, uint32_t done, uint32_t total);
    virtual void onCommitProgress(uint32_t done, uint32_t total);
    virtual void onOperationStep(uint32_t code);
    virtual FXString getProductName();
    virtual bool beginCommit(bool flag);
    virtual void endCommit();
    virtual uint32_t getLockMode();
    virtual uint32_t getLockAnswer();
    virtual bool onCommitStarted(bool flag);
    virtual int32_t onCommitFinished();

    // Whether the error's chain holds a failed device transfer (a sector the device refused to
    // read or write), the one kind of error that tells of a failing device.
    static bool isDeviceTransferError(const Common::Error& error);

    // Result codes of a commit: cancelled by the user, and a run that had to skip sectors
    // (Ignore, Ignore All) of a disk, whose text names the disk and the count. The result's codes
    // are signed.
    static constexpr int32_t kCancelledCode = static_cast<int32_t>(Common::kCanceledCode);
    static constexpr int32_t kSkippedSectorsCode = 0x70040;
    // The error tag of the result's code.
    static constexpr uint64_t kResultErrorTag = 0xF1CD44BB7C71338EULL;

    // Opens computer 0 or the given one; with kOpenShowsProgress under the wait cursor after a
    // progress record.
    uint32_t openComputerShowingProgress(uint32_t computer, uint32_t flags);
    // The local computer for the wizards: stored in currentComputer; whether one is current.
    bool openLocalComputer(uint32_t flags);
    // Closes currentComputer again; answers 1.
    int32_t closeCurrentComputer();
    bool closeLocalComputer();
    uint32_t getCurrentComputer() const { return currentComputer_; }

    // Runs da_set_value on a worker while the GUI thread keeps handling events; called from
    // another thread it runs it there.
    uint64_t setDaValue(uint32_t id, uint64_t value);

    void addBrowser(FXQBrowser* browser);
    void removeBrowser(FXQBrowser* browser);
    const std::set<FXQBrowser*>& getBrowsers() const { return browsers_; }

    FXQDaAppCommit* getCommit() const { return commit_.Get(); }
    const Result& getResult() const { return result_; }
    Result& result() { return result_; }
    bool initFailed() const { return initFailed_; }
    const FXString& getLockPartitionName() const { return lockPartitionName_; }
    void setLockPartitionName(const FXString& name) { lockPartitionName_ = name; }
    FXQDaPendingDialog* getPendingDialog() const { return pendingDialog_; }
    // The bounded-rate dispatch of the commit's progress records to the pending dialog (the
    // progress commit dialog's own); under the GUI lock, the merged records are shown before the
    // dialog closes.
    FXQProgressRate& getPendingRate() { return pendingRate_; }
    // Under the GUI lock: shows the merged records the pending dialog has not shown yet.
    void flushPendingProgress();

    int32_t onCmdShowPending(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdHidePending(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdIgnore(FXObject* sender, FXSelector selector, void* argument);
    int32_t onChoreRefresh(FXObject* sender, FXSelector selector, void* argument);

private:
    FXQDaPendingDialog* pendingDialog_ = nullptr;
    FXQProgressRate pendingRate_;
    Result result_;
    bool initFailed_ = false;
    FXString lockPartitionName_;
    uint32_t currentComputer_ = 0;
    // Sectors each disk (by serial id) had skipped when the run began.
    std::map<uint32_t, uint64_t> skippedBefore_;
    Processor::ObjectRef<FXQDaAppCommit> commit_;
    std::set<FXQBrowser*> browsers_;
};
