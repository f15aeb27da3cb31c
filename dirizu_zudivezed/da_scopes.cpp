#include "dirizu_zudivezed/da_scopes.h"

#include "dirizu_zudivezed/da_services.h"
#include "disk_admin/types/da_ids.h"

namespace dirizu_zudivezed {
namespace {

// The save stack's frame marker: saved and restored in place of an id.
constexpr uint32_t kSaveMark = 172;

uint32_t Selection(uint32_t id) {
    return static_cast<uint32_t>(da_services().get_value(id));
}

// The lock-question callback found by the active override, and whether one is active.
struct LockOverrideState {
    da_lock_question_callback saved = nullptr;
    bool active = false;
};

LockOverrideState& LockOverride() {
    static LockOverrideState state;
    return state;
}

}  // namespace

// The layer's model-only flag: while it is 1 nothing is journaled (nor written to the disks),
// with 0 the commands are journaled. The scope journals with 0 and gives back the flag it found.
UndoDaApiParametrs::UndoDaApiParametrs(bool armed)
    : armed_(armed),
      computer_(Selection(da::DAV_COMPUTER_ID)),
      disk_(Selection(da::DAV_DISK_ID)),
      partition_(Selection(da::DAV_PART_ID)),
      recording_(da_services().get_value(da::DAV_MODEL_ONLY)) {}

UndoDaApiParametrs::~UndoDaApiParametrs() {
    if (!armed_) {
        return;
    }
    DaServices& da = da_services();
    (void)da.set_value(da::DAC_MODEL_ONLY, recording_);
    (void)da.set_value(da::DAC_SELECT_PARTITION, partition_);
    (void)da.set_value(da::DAC_SELECT_DISK, disk_);
    (void)da.set_value(da::DAC_SELECT_COMPUTER, computer_);
}

UndoDaApi::UndoDaApi(bool armed) : UndoDaApiParametrs(armed), armed_(armed) {
    if (!armed_) {
        return;
    }
    DaServices& da = da_services();
    (void)da.set_value(da::DAC_MODEL_ONLY, 0);
    (void)da.set_value(da::DAC_NOP, 0);
}

UndoDaApi::~UndoDaApi() {
    if (!armed_) {
        return;
    }
    DaServices& da = da_services();
    da.undo_redo(false, false, 0);
    armed_ = false;
    (void)da.set_value(da::DAC_REBUILD, 0);
    (void)da.set_value(da::DAC_MODEL_ONLY, recording_);
}

CallbackQuietScope::CallbackQuietScope() {
    DaServices& da = da_services();
    message_ = da.message_callback();
    progress_ = da.progress_callback();
    volume_progress_ = da.volume_progress_callback();
    da.set_message_callback(nullptr);
    da.set_progress_callback(nullptr);
    da.set_volume_progress_callback(nullptr);
}

CallbackQuietScope::~CallbackQuietScope() {
    DaServices& da = da_services();
    da.set_message_callback(message_);
    da.set_progress_callback(progress_);
    da.set_volume_progress_callback(volume_progress_);
}

LockQuestionOverride::LockQuestionOverride() {
    LockOverrideState& state = LockOverride();
    if (state.active) {
        return;
    }
    DaServices& da = da_services();
    state.saved = da.lock_question_callback();
    state.active = true;
    owner_ = true;
    da.set_lock_question_callback(&LockQuestionOverride::answer_once);
}

LockQuestionOverride::~LockQuestionOverride() {
    LockOverrideState& state = LockOverride();
    if (!owner_ || !state.active) {
        return;
    }
    da_services().set_lock_question_callback(state.saved);
    state.saved = nullptr;
    state.active = false;
}

da_lock_answer LockQuestionOverride::answer_once(uint32_t, uint32_t, const char16_t*) {
    da_services().set_lock_question_callback(nullptr);
    return da_lock_answer::kCloseAndRetry;
}

ProgressStepGuard::ProgressStepGuard(uint32_t partition, bool active)
    : active_(active), partition_(partition) {
    if (active_) {
        (void)da_services().call_progress_callback(partition_, 0, 0, 1);
    }
}

ProgressStepGuard::~ProgressStepGuard() {
    if (active_) {
        (void)da_services().call_progress_callback(partition_, 0, 1, 1);
    }
}

DaSelectionBracket::DaSelectionBracket(bool active) : active_(active) {
    if (active_) {
        (void)da_services().set_value(da::DAC_SAVE, kSaveMark);
    }
}

DaSelectionBracket::~DaSelectionBracket() {
    if (!active_) {
        return;
    }
    DaServices& da = da_services();
    (void)da.set_value(da::DAC_RESTORE, kSaveMark);
    (void)da.set_value(da::DAC_END_EDIT, 0);
}

}  // namespace dirizu_zudivezed
