// The application's commit of the pending disk operations: the run on a worker with the progress
// commit dialog, the questions the layer asks while it runs, its progress reports when no dialog
// follows the commit, and the result of the run.
#include <exception>

#include "app/dialogs/fxq_da_lock_dialog.h"
#include "app/fxq_da_app.h"
#include "app/fxq_da_pending_dialog.h"
#include "common/catalog/message_catalog.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/disk/disk_holds.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/error.h"
#include "graphics/display/gr_display.h"
#include "graphics/event/gr_wake_up.h"
#include "processor/diskadm/operation_descriptions.h"
#include "processor/diskadm/partition_names.h"
#include "processor/string/markup_literal.h"
#include "toolkit/app/fx_app_core.h"
#include "widgetlib/app/fxq_format_arg.h"
#include "widgetlib/app/fxq_message_box.h"
#include "widgetlib/pending/fxq_progress_commit.h"

namespace {

// The save stack's frame marker: saved and restored in place of an id.
constexpr uint32_t kFrameMarker = 172;
// The parts of the selection saved around a look at one partition, behind the marker.
constexpr uint32_t kSelectionParts[] = {kFrameMarker, da::DA_CURRENT_COMPUTER, da::DA_CURRENT_DISK,
                                        da::DA_CURRENT_SPACE};

constexpr uint32_t kCheckKind = 26;
constexpr uint32_t kFinalSynchronization = 326;

// Catalog numbers.
constexpr uint32_t kMsgReadFailed = 676;
constexpr uint32_t kMsgWriteFailed = 682;
constexpr uint32_t kMsgVerifyFailed = 680;
constexpr uint32_t kMsgSyncFailed = 678;
constexpr uint32_t kMsgInUseByOther = 1285;
constexpr uint32_t kMsgInUseByThis = 1286;
constexpr uint32_t kMsgInUse = 1287;
constexpr uint32_t kMsgLocking = 1291;
constexpr uint32_t kMsgAnalyzing = 50;
constexpr uint32_t kMsgSynchronizing = 1605;
constexpr uint32_t kMsgProductName = 1829;
constexpr uint32_t kMsgSkippedSectors = 2399;

// Buttons of the questions.
constexpr uint32_t kIoButtons = 0x1C2;    // Cancel, Retry, Ignore, Ignore All
constexpr uint32_t kInUseButtons = 0x42;  // Cancel, Retry

FXString Msg(uint32_t number) {
    return FXString(catalog_message(number));
}

// An outside text (a program name, a partition name with its label) put into markup: quoted,
// so that markup in it shows as text.
FXString Quoted(const FXString& text) {
    return fxqToFXString(Processor::MarkupLiteral(fxqToString(text)));
}

FXString PartitionName(uint32_t partitionId) {
    Processor::String name;
    if (partitionId != 0) {
        // An id the layer does not know has no name: the message then names none
        (void)DaProcessor::GetPartitionName(name, partitionId);
    }
    return fxqToFXString(name);
}

uint32_t DiskNumber(uint32_t serial) {
    const stddisk* disk = da_find_disk(serial);
    return disk != nullptr ? disk->disk_number() : 0;
}

// The weight of the operation now running (0 before the first).
uint32_t CurrentOperationWeight() {
    uint32_t index = DaProcessor::GetOperationProgressScale().position;
    for (const DaProcessor::OperationDescription* entry =
             DaProcessor::GetFirstOperationDescription();
         entry != nullptr && index != 0; entry = entry->next) {
        if (--index == 0) {
            return entry->weight;
        }
    }
    return 0;
}

uint64_t Skipped(const stddisk* disk) {
    return disk->skipped_reads() + disk->skipped_writes();
}

// Saves the layer's selection, and puts it back at the end of the scope. The callbacks that
// use it come while the layer works, a replay of the journal among them (an undo, a rebuild
// of the model): journaling is off meanwhile, so that neither the saving, the selection made
// for a name nor the restoring is recorded as if the user had chosen it; a replayed journal
// would then apply the later commands to that selection.
class SavedSelection {
public:
    // Set, the layer records nothing in its journal.
    SavedSelection() : journalOff_(da_get_value(da::DA_NO_JOURNAL)) {
        (void)da_set_value(da::DA_NO_JOURNAL, 1);
        for (uint32_t part : kSelectionParts) {
            (void)da_set_value(da::DA_PUSH, part);
        }
        if (da_get_value(da::DA_COMPUTER_IS_ARCHIVE) != 0) {
            (void)da_set_value(da::DA_PUSH, da::DAV_ARCHIVE_DISK_INDEX);
        }
    }
    ~SavedSelection() {
        (void)da_set_value(da::DA_POP, kFrameMarker);
        (void)da_set_value(da::DA_NO_JOURNAL, journalOff_);
    }
    SavedSelection(const SavedSelection&) = delete;
    SavedSelection& operator=(const SavedSelection&) = delete;

private:
    const uint64_t journalOff_;
};

// A question hides the splash or progress window while it asks and closes an open cancel
// question of the pending dialog first.
class QuestionScope {
public:
    explicit QuestionScope(FXQDaApp* app) : app_(app) {
        if (FXQDaPendingDialog* pending = app_->getPendingDialog()) {
            pending->closeCancelQuestion();
        }
        wait_ = app_->getWaitWindow();
        if (wait_ != nullptr && wait_->shown()) {
            wait_->hide();
        } else {
            wait_ = nullptr;
        }
    }
    ~QuestionScope() {
        if (wait_ != nullptr) {
            wait_->show();
        }
        (void)app_->runWhileEvents(nullptr);
    }
    QuestionScope(const QuestionScope&) = delete;
    QuestionScope& operator=(const QuestionScope&) = delete;

    FXWindow* owner() const {
        FXWindow* active = app_->core()->getActiveWindow();
        return active != nullptr ? active : app_->core()->getRootWindow();
    }

private:
    FXQDaApp* app_;
    FXWindow* wait_ = nullptr;
};

int32_t RunOperations(void* argument) {
    auto* app = static_cast<FXQDaApp*>(argument);
    app->executeOperations();
    if (GrDisplayOpen()) {
        GrPostWakeUp();
    }
    return 0;
}

}  // namespace

int32_t FXQDaApp::commitOperations() {
    // The commit reads the plan again and then carries it out: a disk the user gives up in the
    // disk-in-use question on the way is given up for all of it, and the commit stops.
    const da_hold_run holds;
    result_.code = 0;
    result_.fromNotice = false;
    result_.text = FXString();
    FXQDaAppCommit* commit = commit_.Get();
    Processor::ObjectRef<FXQProgressCommit> handler =
        Processor::MakeObject<FXQProgressCommit>(this, static_cast<Processor::Commit*>(commit));
    // The operations report every block they move; the dialog follows at a bounded rate and
    // still ends on the last record.
    handler->setDispatchInterval(FXQProgressCommit::kBoundedIntervalMs);
    commit->AddHandler(handler.Get());
    // The wizard's own callback, when one is registered, stays the receiver (it delegates to
    // this commit); the commit becomes the receiver only when nothing is, and then goes again.
    const bool attachedHere = !DaProcessor::GetActiveHandler();
    bool begun = false;
    bool ended = false;
    // Whatever leaves the run, the commit ends, detaches and lets its handler and dialog go, so
    // the next commit can begin.
    struct Cleanup {
        FXQDaApp* app;
        FXQDaAppCommit* commit;
        FXQProgressCommit* handler;
        const bool& attachedHere;
        const bool& begun;
        bool& ended;
        ~Cleanup() {
            if (begun && !ended) {
                ended = true;
                commit->End();
            }
            if (attachedHere) {
                commit->detach();
            }
            commit->RemoveHandler(handler);
            handler->end();
        }
    } cleanup{this, commit, handler.Get(), attachedHere, begun, ended};
    handler->begin();
    if (attachedHere) {
        commit->attach();
    }
    // The sectors each disk had skipped before, so that this run's skips can be told.
    skippedBefore_.clear();
    for (const stddisk* disk = da_next_disk(nullptr); disk != nullptr; disk = da_next_disk(disk)) {
        skippedBefore_[disk->serial_id()] = Skipped(disk);
    }
    if (commit->Begin(false) == 0) {
        begun = true;
        (void)runInWorker(&RunOperations, this);
        ended = true;
        commit->End();
    }
    return result_.code;
}

bool FXQDaApp::isDeviceTransferError(const Common::Error& error) {
    // A chain is short; the bound only guards against one that loops.
    Common::Error link = error;
    for (int depth = 0; depth < 64 && !link.IsEmpty(); ++depth) {
        if (link.GetCode() == Fdisk::Codes::kIoRefused) {
            return true;
        }
        link = link.GetCause();
    }
    return false;
}

bool FXQDaApp::beginCommit(bool flag) {
    return commit_ && commit_->beginBase(flag);
}

void FXQDaApp::endCommit() {
    if (commit_) {
        commit_->endBase();
    }
}

bool FXQDaApp::onCommitStarted(bool flag) {
    if (beginCommit(flag)) {
        result_.code = 0;
        return true;
    }
    hidePendingDialog();
    return false;
}

int32_t FXQDaApp::onCommitFinished() {
    if (pendingDialog_ != nullptr && pendingDialog_->isCancelled()) {
        if (result_.code == 0) {
            result_.code = kCancelledCode;
        }
    } else if (result_.code == 0 && commit_ && commit_->isCancelled()) {
        // The layer's cancel request (or the commit's own mark), read without the layer's value
        // interface, whose read would clear the layer's last error.
        result_.code = kCancelledCode;
    }
    // A run that gave up sectors did not copy everything: it is not a success.
    if (result_.code == 0) {
        for (const stddisk* disk = da_next_disk(nullptr); disk != nullptr;
             disk = da_next_disk(disk)) {
            const auto before = skippedBefore_.find(disk->serial_id());
            const uint64_t skipped =
                Skipped(disk) - (before != skippedBefore_.end() ? before->second : 0);
            if (skipped != 0) {
                result_.code = kSkippedSectorsCode;
                FXString text;
                (void)formatMessage(text, Msg(kMsgSkippedSectors),
                                    FXQFormatArg(static_cast<unsigned long long>(skipped)),
                                    FXQFormatArg(disk->disk_number()));
                result_.text = text;
                break;
            }
        }
    }
    hidePendingDialog();
    endCommit();
    return 1;
}

FXString FXQDaApp::getErrorText(const Common::Error& given) {
    Common::Error error = given;
    // The skipped-sector outcome is this application's own: its text names the disk and count.
    if (error.IsEmpty() && result_.code == kSkippedSectorsCode) {
        return result_.text;
    }
    if (error.IsEmpty()) {
        error = Common::Error(kResultErrorTag, static_cast<uint32_t>(result_.code));
    }
    if (error.IsEmpty()) {
        return FXString();
    }
    if (error.GetCode() != 0) {
        Processor::String known;
        if (DaProcessor::GetErrorText(known, error) > 0) {
            return fxqToFXString(known);
        }
    }
    if (!result_.text.empty()) {
        return result_.text;
    }
    return FXString(error.GetMessage().c_str());
}

void FXQDaApp::recordError(holder*, uint32_t, uint32_t kind, const Common::Error& error, bool) {
    result_.fromNotice = kind == kCheckKind;
    result_.code = static_cast<int32_t>(error.GetCode());
    result_.text = FXString(error.GetMessage().c_str());
}

FXString FXQDaApp::getProductName() {
    return Msg(kMsgProductName);
}

uint32_t FXQDaApp::getLockMode() {
    return commit_ ? static_cast<uint32_t>(commit_->GetHostMode()) : 0;
}

uint32_t FXQDaApp::getLockAnswer() {
    return commit_ ? static_cast<uint32_t>(commit_->GetHostState()) : 4;
}

// Questions.

uint32_t FXQDaApp::onIoError(uint32_t disk, uint32_t operation, uint64_t sector, uint32_t) {
    uint32_t number = 0;
    switch (operation) {
        case 2:
            number = kMsgReadFailed;
            break;
        case 3:
            number = kMsgWriteFailed;
            break;
        case 5:
            number = kMsgVerifyFailed;
            break;
        case 6:
            number = kMsgSyncFailed;
            break;
        default:
            break;
    }
    FXString text;
    if (number != 0) {
        // The whole sector number: disks beyond 2^32 sectors exist.
        (void)formatMessage(text, Msg(number),
                            FXQFormatArg(static_cast<unsigned long long>(sector)),
                            FXQFormatArg(DiskNumber(disk)));
    }
    const QuestionScope scope(this);
    const int32_t answer = FXQMessageBox::showMessage(scope.owner(), FXQMessageBox::KIND_ERROR,
                                                      text, FXString(), kIoButtons);
    switch (static_cast<uint32_t>(answer) & ~FXQMessageBox::BUTTON_DONT_SHOW) {
        case FXQMessageBox::BUTTON_IGNORE:
            return 2;
        case FXQMessageBox::BUTTON_IGNORE_ALL:
            return 3;
        case FXQMessageBox::BUTTON_RETRY:
            return 5;
        default:
            return 1;
    }
}

uint32_t FXQDaApp::onDiskInUse(uint32_t disk, const FXString& programName) {
    const FXQFormatArg diskNumber(DiskNumber(disk));
    FXString text;
    if (programName.empty()) {
        (void)formatMessage(text, Msg(kMsgInUse), diskNumber);
    } else if (programName == getProductName()) {
        (void)formatMessage(text, Msg(kMsgInUseByThis), diskNumber);
    } else {
        // The program's name comes from outside: quoted, so markup in it shows as text.
        (void)formatMessage(text, Msg(kMsgInUseByOther), diskNumber,
                            FXQFormatArg(Quoted(programName)));
    }
    const QuestionScope scope(this);
    const int32_t answer = FXQMessageBox::showMessage(scope.owner(), FXQMessageBox::KIND_ERROR,
                                                      text, FXString(), kInUseButtons);
    return (static_cast<uint32_t>(answer) & FXQMessageBox::BUTTON_RETRY) != 0 ? 5 : 1;
}

uint32_t FXQDaApp::onLockQuestion(uint32_t partition, uint32_t flags) {
    lockPartitionName_ = PartitionName(partition);
    uint64_t fsType = 0;
    {
        const SavedSelection saved;
        (void)da_set_value(da::DA_CURRENT_PARTITION_ID, partition);
        fsType = da_get_value(da::DA_SPACE_FS_TYPE);
    }
    const QuestionScope scope(this);
    const int32_t cursor = endWaitCursor(2);
    uint32_t options = (flags & 0x1) != 0 ? 0x18320000 : 0x10320000;
    switch (getLockMode()) {
        case 1:
            options |= fsType == 0 ? 0x20000000 : 0x60000000;
            break;
        case 2:
        case 3:
            options |= 0x40000000;
            break;
        case 4:
            options |= 0x80000000;
            break;
        default:
            break;
    }
    auto* dialog = new FXQDaLockDialog(scope.owner(), options);
    dialog->setTarget(this);
    dialog->setSelector(ID_IGNORE);
    const int32_t answer = dialog->execute(PLACEMENT_SCREEN);
    delete dialog;
    (void)beginWaitCursor(cursor);
    switch (answer) {
        case 1:
            return 5;
        case 2:
            return 6;
        case 3:
            return getLockAnswer();
        case 4:
            return 4;
        default:
            return 1;
    }
}

// Progress.

namespace {

void LockOrAnalyzeProgress(FXQDaApp* app, uint32_t message, const FXString& name, uint32_t done,
                           uint32_t total) {
    FXString caption;
    // A partition's name may carry its label: quoted, since the caption is markup.
    (void)formatMessage(caption, Msg(message), FXQFormatArg(Quoted(name)));
    if (FXQDaPendingDialog* pending = app->getPendingDialog();
        pending != nullptr && pending->shown()) {
        pending->setCaption(caption);
        pending->setTotal(total);
        pending->setProgress(done);
        (void)app->runWhileEvents(nullptr);
        return;
    }
    if (done < total) {
        if (done == 0) {
            (void)app->beginWait(1, nullptr);
        }
        // The wait window shows its status as plain text: the name goes in as it is, without
        // the markup quotes that would show as stray characters around it.
        FXString plain;
        (void)formatMessage(plain, Msg(message), FXQFormatArg(name));
        Processor::ProgressInfo info;
        info.mask = 0x4001;
        info.statusText = fxqToString(plain);
        if (total > 1) {
            info.mask |= Processor::ProgressInfo::kPercentValid;
            info.percent = static_cast<uint32_t>(uint64_t{done} * 100 / total);
        }
        (void)app->updateProgress(info);
        return;
    }
    if (total > 1) {
        Processor::ProgressInfo info;
        info.mask = 0x4002;
        info.percent = 100;
        (void)app->updateProgress(info);
    }
    // The wait state ends with its window closed: a window only taken out of the wait state
    // would stay on the screen, a dialog that never ends.
    (void)app->endWaitAndClose(0);
}

}  // namespace

void FXQDaApp::onLockProgress(uint32_t partition, uint32_t done, uint32_t total) {
    if (commit_ && commit_->isCancelled()) {
        return;
    }
    LockOrAnalyzeProgress(this, kMsgLocking, PartitionName(partition), done, total);
}

void FXQDaApp::onAnalyzeProgress(holder* partition, uint32_t done, uint32_t total) {
    if (commit_ && commit_->isCancelled()) {
        return;
    }
    FXString name;
    if (partition != nullptr) {
        const SavedSelection saved;
        (void)da_set_value(da::DA_CURRENT_PARTITION_ID, partition->id());
        name = PartitionName(partition->id());
    }
    LockOrAnalyzeProgress(this, kMsgAnalyzing, name, done, total);
}

void FXQDaApp::onCommitProgress(uint32_t done, uint32_t total) {
    if (pendingDialog_ != nullptr) {
        const DaProcessor::OperationProgressScale scale = DaProcessor::GetOperationProgressScale();
        const uint32_t weight = CurrentOperationWeight();
        pendingDialog_->wakeAnalyzing();
        pendingDialog_->setTotal(total);
        pendingDialog_->setProgress(done);
        const uint64_t within = total != 0 ? uint64_t{done} * weight / total : 0;
        pendingDialog_->setTotalPosition(static_cast<uint32_t>(within + scale.base));
    }
    (void)runWhileEvents(nullptr);
}

void FXQDaApp::onOperationStep(uint32_t code) {
    if (pendingDialog_ == nullptr) {
        return;
    }
    if (code == kFinalSynchronization) {
        const DaProcessor::OperationProgressScale scale = DaProcessor::GetOperationProgressScale();
        pendingDialog_->setDescription(Msg(kMsgSynchronizing));
        pendingDialog_->wakeAnalyzing();
        pendingDialog_->setTotal(1);
        pendingDialog_->setProgress(0);
        pendingDialog_->setTotalTotal(scale.totalWeight);
        pendingDialog_->setTotalPosition(scale.totalWeight);
        pendingDialog_->setCancelEnabled(false);
    } else {
        DaProcessor::NextOperationDescription();
        const DaProcessor::OperationProgressScale scale = DaProcessor::GetOperationProgressScale();
        Processor::String description;
        DaProcessor::GetCurrentOperationText(description);
        pendingDialog_->setDescription(fxqToFXString(description));
        pendingDialog_->setTotalTotal(scale.totalWeight);
        pendingDialog_->setTotalPosition(scale.base);
        pendingDialog_->wakeProgress();
    }
    (void)runWhileEvents(nullptr);
}
