/*
 * Turns calls from the disk administration layer into calls of whatever function is installed at
 * that moment. A macro generates, for each callback, a process-wide slot with its accessor, getter
 * and setter; the wrappers below it read the slot once and either call the function with their
 * arguments unchanged or fall back to a default. The fallback for step progress is another
 * wrapper, so those two slots form a chain. Messages are also counted, whether or not a function
 * receives them.
 */
#include "disk_admin/callbacks/da_callbacks.h"

#include <atomic>

#include "disk_admin/callbacks/da_message_count.h"

#include "platform/hook_slot.h"

// One hook slot per callback, empty at start and never reset by the layer. The setter answers the
// callback it stored, not the one it replaced.
#define DA_DEFINE_CALLBACK_SLOT(slot)                                              \
    namespace {                                                                    \
    Platform::HookSlot<da_##slot##_callback> g_##slot;                             \
    }                                                                              \
    Platform::HookSlot<da_##slot##_callback>& da_##slot##_callback_slot() {        \
        return g_##slot;                                                           \
    }                                                                              \
    da_##slot##_callback da_get_##slot##_callback() {                              \
        return g_##slot.Get();                                                     \
    }                                                                              \
    da_##slot##_callback da_set_##slot##_callback(da_##slot##_callback callback) { \
        (void)g_##slot.Set(callback);                                              \
        return callback;                                                           \
    }

// Each line creates the g_ variable that a wrapper further down reads, so this list has to stay
// above the wrappers and match the declaration list in the header.
DA_DEFINE_CALLBACK_SLOT(progress)
DA_DEFINE_CALLBACK_SLOT(message)
DA_DEFINE_CALLBACK_SLOT(error)
DA_DEFINE_CALLBACK_SLOT(operation_step)
DA_DEFINE_CALLBACK_SLOT(step_progress)
DA_DEFINE_CALLBACK_SLOT(refresh)
DA_DEFINE_CALLBACK_SLOT(ui_apply)
DA_DEFINE_CALLBACK_SLOT(ui_release)
DA_DEFINE_CALLBACK_SLOT(ui_describe)
DA_DEFINE_CALLBACK_SLOT(backup_finish)
DA_DEFINE_CALLBACK_SLOT(disk_in_use)
DA_DEFINE_CALLBACK_SLOT(io_error)
DA_DEFINE_CALLBACK_SLOT(open_files)
DA_DEFINE_CALLBACK_SLOT(lock_question)
DA_DEFINE_CALLBACK_SLOT(volume_progress)
DA_DEFINE_CALLBACK_SLOT(disks_changed)
DA_DEFINE_CALLBACK_SLOT(flag)

#undef DA_DEFINE_CALLBACK_SLOT

uint8_t da_notify_progress(holder* object, uint8_t flag, uint32_t done, uint32_t total) {
    // The slot is read once into a local: with two reads, another thread could empty it between
    // the null test and the call. The other wrappers keep to the same pattern.
    const da_progress_callback callback = g_progress.Get();
    return callback != nullptr ? callback(object, flag, done, total) : flag;
}

namespace {
// Atomic, so messages sent from several threads at once are all counted.
std::atomic<uint64_t> g_messages_sent{0};
}  // namespace

// The total is not reset here, so the messages of one stretch of work are the difference of two
// readings: 12 before and 15 after means 3.
uint64_t da_messages_sent() {
    return g_messages_sent.load();
}

void da_send_message(uint32_t code) {
    // Counted before the slot is looked at, so a message with no receiver counts too, and a
    // callback that reads the total finds its own message already in it.
    g_messages_sent.fetch_add(1);
    if (const da_message_callback callback = g_message.Get())
        callback(code);
}

// The error is taken by value: the callback works on a reference of its own, whatever it does
// with the record the caller's error belongs to.
da_error_flag da_report_error(holder* object, uint32_t holder_id, uint32_t code,
                              Common::Error error,  // NOLINT(performance-unnecessary-value-param)
                              da_error_flag flag) {
    if (const da_error_callback callback = g_error.Get())
        callback(object, holder_id, code, error, flag);
    // The callback returns nothing and gets the flag by value, so this is always the caller's own
    // flag.
    return flag;
}

void da_notify_operation_step(uint32_t step, uint32_t steps) {
    if (const da_operation_step_callback callback = g_operation_step.Get())
        callback(step, steps);
}

void da_notify_step_progress(uint32_t step, uint32_t steps) {
    if (const da_step_progress_callback callback = g_step_progress.Get()) {
        callback(step, steps);
        // Without this return the same step would be reported a second time through the
        // operation-step slot.
        return;
    }
    // Goes through the wrapper and not the slot, so an empty operation-step slot is handled there.
    da_notify_operation_step(step, steps);
}

void da_notify_refresh(uint32_t phase, uint32_t phases) {
    if (const da_refresh_callback callback = g_refresh.Get())
        callback(phase, phases);
}

uint8_t da_apply_ui_operation(void* ui_object, uint32_t value, uint32_t* result) {
    const da_ui_apply_callback callback = g_ui_apply.Get();
    // With an empty slot the answer is success but *result is not written, so a caller that reads
    // it must have set it beforehand.
    return callback != nullptr ? callback(ui_object, value, result) : 1;
}

void da_release_ui_operation(void* ui_object) {
    if (const da_ui_release_callback callback = g_ui_release.Get())
        callback(ui_object);
}

void da_describe_ui_operation(void* ui_object, uint32_t* old_value, uint32_t* new_value,
                              uint32_t* value, uint32_t* extra) {
    if (const da_ui_describe_callback callback = g_ui_describe.Get()) {
        // The words are not preset for an installed function: *extra is cleared only on the
        // empty-slot path, and a null pointer is passed on as it is.
        callback(ui_object, old_value, new_value, value, extra);
        return;
    }
    if (extra != nullptr)
        *extra = 0;
}

void da_call_backup_finish_hook() {
    if (const da_backup_finish_callback callback = g_backup_finish.Get())
        callback();
}

da_disk_in_use_answer da_ask_disk_in_use(uint32_t serial_id, const char16_t* open_files) {
    const da_disk_in_use_callback callback = g_disk_in_use.Get();
    return callback != nullptr ? callback(serial_id, open_files) : da_disk_in_use_answer::kGiveUp;
}

da_io_error_answer da_ask_io_error(uint32_t serial_id, uint32_t operation, uint64_t sector,
                                   uint32_t word) {
    const da_io_error_callback callback = g_io_error.Get();
    return callback != nullptr ? callback(serial_id, operation, sector, word)
                               : da_io_error_answer::kFail;
}

// owned must not be null, since it is written before the slot is even read. Clearing it first lets
// a callback that returns text it keeps itself leave the byte alone, and the caller then frees
// nothing.
char16_t* da_get_open_files_text(uint8_t* owned) {
    *owned = 0;
    const da_open_files_callback callback = g_open_files.Get();
    return callback != nullptr ? callback(owned) : nullptr;
}

da_lock_answer da_ask_lock_question(uint32_t holder_id, uint32_t word, const char16_t* open_files) {
    const da_lock_question_callback callback = g_lock_question.Get();
    return callback != nullptr ? callback(holder_id, word, open_files) : da_lock_answer::kFail;
}

void da_notify_volume_progress(uint32_t holder_id, uint32_t done, uint32_t total, uint8_t flag) {
    if (const da_volume_progress_callback callback = g_volume_progress.Get())
        callback(holder_id, done, total, flag);
}

void da_notify_disks_changed() {
    if (const da_disks_changed_callback callback = g_disks_changed.Get())
        callback();
}

uint8_t da_call_flag_callback(void* object, uint8_t flag) {
    const da_flag_callback callback = g_flag.Get();
    return callback != nullptr ? callback(object, flag) : flag;
}
