#include "disk_admin/ops/da_journal_replay.h"

#include <memory>

#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/callbacks/da_message_count.h"
#include "disk_admin/computer/archive_computer.h"
#include "disk_admin/computer/change_notification.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/computer/holder_rescan.h"
#include "disk_admin/disk/disk_holds.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/fs/rescan_file_systems.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_ids.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/ops/da_save_stack.h"
#include "disk_admin/ops/holder_snapshot.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/types/da_init_flags.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/volume/volume_locks.h"
#include "disk_admin/walker/tree_list.h"

using namespace da;

namespace {

constexpr uint32_t kExecutedMessage = 326;
constexpr uint32_t kTakeForOperation = 1;
constexpr uint32_t kReleaseHold = 2;
constexpr uint32_t kReleaseTaken = 5;
constexpr uint32_t kReleaseAll = 7;
constexpr uint32_t kReopenMode = 2;
constexpr uint32_t kClass2 = 2;

template <typename F>
void for_each_original_holder(F&& f) {
    for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c)) {
        for (stddisk* d = c->first_disk(); d != nullptr; d = d->next_disk()) {
            table_holder** original = d->original_table();
            if (original == nullptr)
                continue;
            for (holder* h : tree_holders(*original))
                f(*h);
        }
    }
}

// Takes the volumes of the tables as read for the replay (the hold of an earlier take goes).
void take_read_volumes() {
    for_each_original_holder([](holder& h) {
        if (h.volume() == nullptr || h.volume()->flags() == 0)
            return;
        // Only re-reads the volume's state before the replay: a volume that cannot be taken is
        // taken again, with its question, by the operation that needs it
        (void)da_lock_partition_volume(h, kTakeForOperation, true);
        unlock_partition_volume(h, kReleaseHold);
    });
}

// Every disk back to the table it was read with, as da_rescan does, without dropping the journal.
void revert_model() {
    da_operation_records().clear();
    da_revert_tables();
    da_save_free_letters();
    da_restore_id_counter();
    da_rescan_file_systems(false, 0);
    for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c))
        set_volume_modes(*c, kReopenMode);
}

bool stop_requested() {
    return da_operations().cancel != 0;
}

}  // namespace

bool da_execute_stops_on(uint32_t code, uint32_t planned_code) {
    if (code == 0)
        return false;
    if (da_error_ends_replay(code) || code == kDaWipeFailed || code == kDaVerifyDiffers)
        return true;
    // A refusal the rebuild met too was part of the plan; anything else means the disks no
    // longer match it.
    return code != planned_code;
}

uint64_t da_peek_undo_redo(bool redo, uint32_t index) {
    da_journal_entry* position = da_journal_undo_position();
    uint32_t seen = 0;
    if (redo) {
        for (da_journal_entry* e = position; e != nullptr; e = e->next) {
            if (e->command == DAC_NOP && seen++ == index)
                return e->argument;
        }
        return 0;
    }
    da_journal_entry* e = position != nullptr ? position->prev : da_journal_last();
    for (; e != nullptr; e = e->prev) {
        if (e->command == DAC_NOP && seen++ == index)
            return e->argument;
    }
    return 0;
}

void da_undo_redo(bool redo, bool all, uint32_t index) {
    da_journal_entry* position = da_journal_undo_position();
    if (all) {
        da_journal_set_undo_position(redo ? nullptr : da_journal_first());
    } else if (redo) {
        if (position != nullptr) {
            // The marker at the position starts the operation being redone; the position moves
            // to the (index + 1)-th marker after it.
            da_journal_entry* found = nullptr;
            uint32_t seen = 0;
            for (da_journal_entry* e = position->next; e != nullptr; e = e->next) {
                if (e->command == DAC_NOP && seen++ == index) {
                    found = e;
                    break;
                }
            }
            da_journal_set_undo_position(found);
        }
    } else {
        uint32_t seen = 0;
        da_journal_entry* e = position != nullptr ? position->prev : da_journal_last();
        for (; e != nullptr; e = e->prev) {
            if (e->command == DAC_NOP && seen++ == index) {
                da_journal_set_undo_position(e);
                break;
            }
        }
    }
    da_operation_records().clear();
    da_run_words().model_rebuilt = 0;
    da_rebuild(1);
}

void da_replay(uint32_t record_level, bool all) {
    da_operation_state& m = da_operations();
    da_operation_words& s = da_run_words();
    if (record_level == 2)
        da_volumes().clear_seen();
    bool taken = false;
    if (s.no_auto_release == 0 && (da_journal_undo_position() == nullptr || all)) {
        take_read_volumes();
        taken = true;
    }
    const uint8_t model_only = m.model_only;
    revert_model();
    m.reset(false, record_level, false);
    m.model_only = 0;
    m.cancel = 0;
    da_journal_entry* stop = all ? nullptr : da_journal_undo_position();
    for (da_journal_entry* e = da_journal_first(); e != nullptr && e != stop;) {
        da_journal_entry* next = e->next;
        s.replay_tag = e->serial;
        da_journal_set_replaying(e);
        (void)da_run_command(e->command, e->argument);
        da_journal_set_replaying(nullptr);
        e->replay_code = m.error_code;
        if (m.error_code == kDaVerifyDiffers)
            break;
        e = next;
    }
    s.verify = 0;
    da_edit_end();
    m.reset(false, 0, true);
    m.model_only = model_only;
    if (taken) {
        for_each_original_holder([](holder& h) {
            if (h.volume() != nullptr && (h.volume()->flags() & vol_handler::kTaken) != 0)
                unlock_partition_volume(h, kReleaseTaken);
        });
    }
}

void da_rebuild(uint32_t record_level) {
    da_operation_words& s = da_run_words();
    if (s.model_rebuilt != 0)
        return;
    da_suspend_notifications(true);
    da_notify_refresh(0, 1);
    if (s.no_auto_release == 0 && da_journal_undo_position() != nullptr)
        da_replay(1, true);
    da_volume_ignore_counters().kept_in_ignore_all = 0;
    da_operations().relocation_results = 0;
    da_replay(record_level, false);
    da_apply_volume_modes(false);
    s.model_rebuilt = 1;
    da_notify_refresh(1, 1);
    da_suspend_notifications(false);
}

void da_apply_volume_modes(bool execute) {
    for (int pass = 0; pass < 2; ++pass) {
        for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c)) {
            for (stddisk* d = c->first_disk(); d != nullptr; d = d->next_disk()) {
                for (holder* h : tree_holders(d->current_root())) {
                    vol_handler* volume = h->volume();
                    if (volume == nullptr || volume->open_mode() > 1)
                        continue;
                    const bool class2 = (volume->handler_class() & kClass2) != 0;
                    if (class2 != (pass == 0))
                        continue;
                    const uint32_t mode = volume->open_mode();
                    if (!execute) {
                        (void)da_add_operation_record(DAC_SET_VOLUME_MODE, snapshot(*h, nullptr),
                                                      nullptr, nullptr, mode, 0);
                        continue;
                    }
                    da_send_message(DAC_SET_VOLUME_MODE);
                    da_notify_step_progress(0, 1);
                    (void)volume->apply_open_mode(mode != 0);
                    da_notify_step_progress(1, 1);
                }
            }
        }
    }
}

namespace {

// What an execution's run over the journal learned, for the last error it leaves.
struct execution_outcome {
    // The first refusal of a command that was accepted when it was given (a selection the
    // journal does not hold): the run goes on, as the following commands may still bring the
    // operation about, but a run that carried no operation out then failed.
    uint32_t diverged = 0;
    // The first refusal of a command that planned a whole operation when it was given: that
    // operation is lost, and the run fails with the refusal even when the others were carried
    // out.
    uint32_t lost = 0;
    // Whether an operation sent its message, that is, was carried out.
    bool carried_out = false;
};

// The model back to the tables as read, without the marks of an earlier run, and the manager in
// execute mode.
void prepare_execution(bool client_present) {
    take_read_volumes();
    revert_model();
    for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c)) {
        for (stddisk* d = c->first_disk(); d != nullptr; d = d->next_disk()) {
            d->set_aux_word(0);
            for (holder* h = d->holders().first(); h != nullptr; h = h->next_holder)
                h->set_origin_id(0);
        }
    }
    da_operation_state& m = da_operations();
    m.reset(true, 0, false);
    m.model_only = 0;
    m.cancel = 0;
    da_run_words().boot_entry_partition = 0;
    m.client_present = client_present ? 1 : 0;
}

// Carries out the active part of the journal, deleting each entry once it ran, until an entry
// leaves a code that ends the execution, the user stops or a disk is given up.
execution_outcome run_journal_entries(const da_hold_run& holds) {
    const da_operation_state& m = da_operations();
    execution_outcome outcome;
    da_journal_entry* stop = da_journal_undo_position();
    const uint64_t messages_before = da_messages_sent();
    for (da_journal_entry* e = da_journal_first(); e != nullptr && e != stop && !holds.gave_up();) {
        da_journal_entry* next = e->next;
        da_run_words().replay_tag = e->serial;
        const uint32_t planned = e->replay_code;
        const bool given_accepted = e->given && e->given_code == 0;
        const bool whole_operation = e->given_whole_operation;
        da_journal_set_replaying(e);
        (void)da_run_command(e->command, e->argument);
        da_journal_set_replaying(nullptr);
        da_journal_delete_entry(e);
        if (outcome.diverged == 0 && given_accepted && m.error_code != 0)
            outcome.diverged = m.error_code;
        if (outcome.lost == 0 && given_accepted && whole_operation && m.error_code != 0)
            outcome.lost = m.error_code;
        if (da_execute_stops_on(m.error_code, planned) || stop_requested() || holds.gave_up())
            break;
        e = next;
    }
    outcome.carried_out = da_messages_sent() != messages_before;
    return outcome;
}

// Where no entry left a code and the user did not stop: a lost operation fails the run, and so
// does a diverged command when nothing was carried out.
void settle_run_error(const execution_outcome& outcome) {
    if (da_operations().error_code != 0 || stop_requested())
        return;
    if (outcome.lost != 0)
        da_set_last_error(outcome.lost);
    else if (outcome.diverged != 0 && !outcome.carried_out)
        da_set_last_error(outcome.diverged);
}

// The open edit ends and the volumes' open modes are applied when the run went through. Answers
// the code the execution leaves: the run's own failure, else what these steps left.
uint32_t end_operations() {
    const da_operation_state& m = da_operations();
    const uint32_t failed = m.error_code;
    da_run_words().verify = 0;
    if (failed == 0)
        da_edit_end();
    if (m.error_code == 0 && !stop_requested())
        da_apply_volume_modes(true);
    return failed != 0 ? failed : m.error_code;
}

// The journal and the pending operations go and the model is read anew from the disks as they
// now are; the client hears the end before the volumes are released.
void reread_after_execution(da_api_boot_restore* client) {
    da_journal_clear();
    da_operation_records().clear();
    da_save_stack_clear();
    da_rescan_holders();
    da_restore_free_letters();
    da_save_id_counter();
    da_rescan_file_systems(false, 0);
    da_operations().reset(false, 0, false);
    if (client != nullptr)
        client->after_execute();
}

// The volumes are released, the end is announced, the archives finish and every disk re-reads
// its table; the manager leaves the execution with the kept code and the initialisation's mode.
void release_after_execution(uint32_t kept) {
    release_all_volumes(kReleaseAll);
    da_send_message(kExecutedMessage);
    for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c)) {
        if (auto* archive = dynamic_cast<archive_computer*>(c);
            archive != nullptr && archive->facet() != nullptr)
            archive->facet()->finish();
    }
    da_reread_partition_tables();
    da_operation_state& m = da_operations();
    da_operation_words& s = da_run_words();
    m.client_present = 0;
    da_set_last_error(kept);
    m.model_only = (s.flags & kDaInitReal) == 0 ? 1 : 0;
    da_volumes().delete_unbound();
    s.model_rebuilt = 0;
}

}  // namespace

void da_execute(da_api_boot_restore* client) {
    da_operation_state& m = da_operations();
    if (client != nullptr)
        client->before_execute();
    da_suspend_notifications(true);
    // A disk the user gives up in the disk-in-use question stops the whole run: none of its
    // volumes asks again, no later operation runs.
    const da_hold_run holds;
    prepare_execution(client != nullptr);
    const execution_outcome outcome = run_journal_entries(holds);
    if (holds.gave_up())
        m.cancel = 1;
    settle_run_error(outcome);
    const uint32_t kept = end_operations();
    reread_after_execution(client);
    release_after_execution(kept);
    // The caller reads the run as stopped by the user, also after the commands of the repair
    // and the release above cleared the flag.
    if (holds.gave_up())
        m.cancel = 1;
    da_suspend_notifications(false);
}

void da_journal_drop_verify_sections() {
    bool inside = false;
    for (da_journal_entry* e = da_journal_first(); e != nullptr;) {
        da_journal_entry* next = e->next;
        if (e->command == DAC_VERIFY_MODE) {
            inside = e->argument != 0;
            da_journal_delete_entry(e);
        } else if (inside) {
            da_journal_delete_entry(e);
        }
        e = next;
    }
}

void da_journal_guard_limits(bool reselect) {
    const uint64_t complete = da_read_value(DAV_LIMITS_PRESENT);
    const bool preparing = da_read_value(DAV_OP_PREPARING) != 0;
    if (complete != 0 && reselect) {
        (void)da_journal_insert(DAC_VERIFY_MODE, 2);
        if (!preparing) {
            for (const uint32_t id :
                 {172u, DAC_SELECT_COMPUTER, DAC_SELECT_DISK, DAC_SELECT_PARTITION_CURSOR})
                (void)da_journal_insert(DAC_SAVE, id);
            (void)da_journal_insert(DAC_SELECT_PARTITION, 1);
        }
        (void)da_journal_insert(DAC_OPT_START, da_read_value(DAV_LIMIT_FREE_AFTER_MIN));
        (void)da_journal_insert(DAC_OPT_SIZE, da_read_value(DAV_LIMIT_FREE_AFTER_MAX));
        if (!preparing)
            (void)da_journal_insert(DAC_RESTORE, 172);
    }
    (void)da_journal_insert(DAC_VERIFY_MODE, 1);
    (void)da_journal_insert(DAV_LIMITS_PRESENT, complete);
    if (complete != 0) {
        (void)da_journal_insert(DAV_LIMIT_195, da_read_value(DAV_LIMIT_195));
        (void)da_journal_insert(DAV_LIMIT_FREE_AFTER_MIN, da_read_value(DAV_LIMIT_FREE_AFTER_MIN));
        (void)da_journal_insert(DAV_LIMIT_FREE_AFTER_MAX, da_read_value(DAV_LIMIT_FREE_AFTER_MAX));
    }
    (void)da_journal_insert(DAC_VERIFY_MODE, 0);
}
