#include "processor/diskadm_batch/operation_impl.h"

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/operation_descriptions.h"
#include "processor/diskadm/operation_progress.h"
#include "processor/diskadm/operation_texts.h"

namespace DaProcessor {

using Processor::ObjectRef;

namespace {

// The operation marks of the journal's active part, which an undo can reach.
uint32_t ActiveMarks() {
    uint32_t marks = 0;
    const da_journal_entry* end = da_journal_undo_position();
    for (const da_journal_entry* e = da_journal_first(); e != nullptr && e != end; e = e->next) {
        if (e->command == da::DAC_NOP)
            ++marks;
    }
    return marks;
}

}  // namespace

OperationImpl::OperationImpl()
    : commit_(static_cast<Processor::RefObject*>(this)),
      progress_(static_cast<Processor::RefObject*>(this)) {}

OperationImpl::~OperationImpl() = default;

Ref<> OperationImpl::QueryInterface(InterfaceId id) {
    if (Ref<> answer = DaNativeBatch::QueryInterface(id))
        return answer;
    if (Ref<> answer = Operation::QueryInterface(id))
        return answer;
    return BatchDummyInterface::QueryInterface(id);
}

void OperationImpl::Detach() {
    ObjectRef<Commit> commit = commit_.Get();
    if (!commit)
        return;
    if (ObjectRef<Processor::ProgressHandler> progress = progress_.Get())
        commit->RemoveHandler(progress.Get());
    commit->Unregister();
}

bool OperationImpl::Prepare(Processor::OperationContext* context) {
    description_.remove();
    cancelled_.store(false);
    prepared_.store(true);
    // A commit of an earlier preparation leaves the callbacks, so that it never hears of a
    // later run.
    Detach();

    const Ref<> any =
        context != nullptr ? Ref<>(Ref<Processor::OperationContext>(context)) : Ref<>();
    const Ref<Processor::ProgressCommit> progressCommit = QueryProgressCommit(any);
    ObjectRef<OperationProgress> progress = Processor::MakeObject<OperationProgress>(
        progressCommit.Get(), static_cast<uint32_t>(GetWeight()));

    ObjectRef<CommitImpl> commit = CreateCommit();
    commit_.Assign(commit.Get());
    commit->Register();
    commit->AddHandler(progress.Get());
    // The delegate is a callback the context offers: its questions and events go there.
    const Ref<CallbackHandler> handler = QueryCallbackHandler(any);
    const Ref<Callback> delegate = handler ? handler.Query<Callback>() : Ref<Callback>();
    commit->SetDelegate(delegate.Get());
    if (progressCommit)
        commit->SetMessenger(progressCommit->GetMessenger());
    progress_.Assign(progress.Get());
    return Apply();
}

bool OperationImpl::Apply() {
    ObjectRef<OperationCallback> callback = Processor::MakeObject<OperationCallback>(this);
    // While the text is applied the layer's questions other than the volume lock reach the
    // commit, and through it the user.
    if (ObjectRef<Commit> commit = commit_.Get())
        callback->SetDelegate(commit.Get());
    callback->Register();
    if (!Initialize()) {
        callback->Unregister();
        return false;
    }
    const bool applied = DaNativeBatchImpl::Apply();
    callback->Unregister();
    return applied;
}

bool OperationImpl::Initialize() {
    if (!da_is_initialized()) {
        da_init(static_cast<uint32_t>(GetInitFlags()));
    } else if ((da_init_flags() & kDaInitNoLocal) != 0) {
        (void)da_set_value(da::DAC_SELECT_LOCAL_COMPUTER, 0);
        if (da_get_value(da::DAV_COMPUTER_ID) != 0)
            return true;
        (void)da_set_value(da::DAC_ADD_LOCAL_COMPUTER, 0);
    }
    return !IsCancelled();
}

int32_t OperationImpl::RunCommit(Commit* commit) {
    return commit->CommitOperations(GetCommitFlag());
}

int32_t OperationImpl::Execute() {
    ObjectRef<Commit> commit = commit_.Get();
    if (!commit)
        return 1;
    int32_t state = 1;
    switch (RunCommit(commit.Get())) {
        case 0:
            // Nothing runs once the operation was stopped: the layer forgets its stop request
            // when a run starts.
            state =
                !commit->IsCancelled() && !cancelled_.load() && CommitPending(commit.Get()) ? 0 : 1;
            if (commit->GetLastErrorCode() != 0)
                state = 1;
            commit->End();
            if (state == 0)
                return 0;
            break;
        case 1:
            state = 2;
            break;
        case 3:
            state = 3;
            break;
        default:
            state = 1;
            break;
    }
    // The layer clears its stop request with the next command it is given, so a stop of this
    // operation counts as well as the commit's own.
    if (commit->IsCancelled() || cancelled_.load())
        state = 2;
    return state;
}

bool OperationImpl::CommitPending(Commit*) {
    (void)RunPending();
    // The run leaves the code of the command that failed, 0 when all went through.
    const bool failed = da_get_value(da::DAV_LAST_ERROR) != 0;
    return !failed && !IsCancelled();
}

void OperationImpl::Finish() {
    OnFinish();
    Detach();
}

void OperationImpl::Cancel() {
    cancelled_.store(true);
    RequestStop();
}

void OperationImpl::RequestStop() {
    // The stop request by itself: this comes from another thread while the layer runs, which
    // reads the flag between two commands; a command given here would reset the layer's last
    // error and race with the run.
    da_manager().cancel.store(1);
}

bool OperationImpl::IsCancelled() {
    if (cancelled_.load())
        return true;
    if (!prepared_.load())
        return false;
    // Read by itself: the value interface would clear the layer's last error.
    return da_manager().cancel.load() == 1;
}

bool OperationImpl::HasStoredDescription() {
    return !description_.isEmpty();
}

int32_t OperationImpl::GetDescription(Processor::String& text) {
    if (HasStoredDescription()) {
        text.append(description_);
        return text.length();
    }
    if (!text.isEmpty())
        text.append(char16_t(u'\n'));
    ClearOperationDescriptions();
    // The builder selects and saves on the layer's stack as it walks the pending operations:
    // none of that may become a pending operation of its own.
    (void)da_set_value(da::DAC_SAVE, da::DAV_MODEL_ONLY);
    (void)da_set_value(da::DAC_MODEL_ONLY, 1);
    BuildOperationDescriptions(GetCommitFlag());
    (void)da_set_value(da::DAC_RESTORE, da::DAC_MODEL_ONLY);
    for (const OperationDescription* e = GetFirstOperationDescription(); e != nullptr;
         e = e->next) {
        text.append(e->text);
        text.append(char16_t(u'\n'));
    }
    return text.length();
}

bool OperationImpl::Freeze() {
    Processor::String text;
    (void)GetDescription(text);
    description_ = text;
    return Save();
}

bool OperationImpl::Reload() {
    description_.remove();
    return DaNativeBatchImpl::Apply();
}

void OperationImpl::UndoTo(uint64_t marker) {
    (void)da_set_value(da::DAC_SAVE, da::DAV_MODEL_ONLY);
    (void)da_set_value(da::DAC_MODEL_ONLY, 0);
    // The marks are counted back from the undo position: the index of the nearest one that
    // carries the marker is how many marks one move has to pass, so two marks of equal value
    // or a marker absent from the journal cannot make the walk stop early or overrun.
    const uint32_t marks = ActiveMarks();
    for (uint32_t index = 0; index < marks; ++index) {
        if (da_peek_undo_redo(false, index) == marker) {
            da_undo_redo(false, false, index);
            break;
        }
    }
    (void)da_set_value(da::DAC_RESTORE, da::DAC_MODEL_ONLY);
    // An open edit is applied and closed; without one the command would only leave an entry of
    // its own in the journal.
    if (da_manager().edit_kind != 0)
        (void)da_set_value(da::DAC_END_EDIT, 0);
    // The undone operations go for good, so that a later redo cannot bring them back.
    (void)da_set_value(da::DAC_REBUILD, 0);
}

}  // namespace DaProcessor
