// The process-wide callback slots of the disk administration layer. The layer never talks to the
// user itself: progress, questions and messages go through these slots, which whoever drives the
// layer fills (the operation commit for the time of a commit, the file relocations for stretches
// of their own work; each saves what was there and puts it back afterwards). With a slot empty,
// its call wrapper answers a fixed default, so the layer runs unattended.
//
// Each slot is an atomic pointer: a worker's transfer may read the I/O-error slot while the
// commit swaps the slots on its own thread. Getters and setters neither lock nor check; a setter
// stores the pointer (null empties the slot) and answers it. Byte arguments and answers carry
// only their low 8 bits.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "platform/hook_slot.h"

class holder;

// Progress of an operation on a holder (or none). The flag byte means nothing to the layer: it is
// passed on unchanged, and an empty slot answers it.
using da_progress_callback = uint8_t (*)(holder* object, uint8_t flag, uint32_t done,
                                         uint32_t total);
// A DA message: the code of the operation about to run, or 326 after a replay.
using da_message_callback = void (*)(uint32_t code);
// What an error report says of its operation.
enum class da_error_flag : uint8_t {
    kOperationEnded = 0,  // the error ended the operation
    kReportedOnly = 1,    // the operation went on; the error is only reported
};
// An operation failed, or met an error, on a holder (or none): the partition concerned by its
// holder id (0 for none), the operation's DA message code and the error (a copy that lives for
// the call).
using da_error_callback = void (*)(holder* object, uint32_t holder_id, uint32_t code,
                                   const Common::Error& error, da_error_flag flag);
using da_operation_step_callback = void (*)(uint32_t step, uint32_t steps);
using da_step_progress_callback = void (*)(uint32_t step, uint32_t steps);
using da_refresh_callback = void (*)(uint32_t phase, uint32_t phases);
// The user-interface operation of a command: apply (answers success), release, describe.
using da_ui_apply_callback = uint8_t (*)(void* ui_object, uint32_t value, uint32_t* result);
using da_ui_release_callback = void (*)(void* ui_object);
using da_ui_describe_callback = void (*)(void* ui_object, uint32_t* old_value, uint32_t* new_value,
                                         uint32_t* value, uint32_t* extra);
using da_backup_finish_callback = void (*)();
// The user's answers to the three questions. The values are those the user interface gives; an
// answer outside the named ones is still passed on, and each asker says what it does with one.
// The disk-in-use question (da_hold_disk): any other answer checks the disk again and asks again.
enum class da_disk_in_use_answer : uint32_t {
    kGiveUp = 1,
    kGoOn = 2,
    kGoOnAskNoMore = 3,  // go on, and ask no more about the computer's disks
};
// The I/O-error question about one sector (the sector retry): any other answer ignores.
enum class da_io_error_answer : uint32_t {
    kFail = 1,
    kIgnore = 2,
    kIgnoreAll = 3,
    kRetry = 5,
};
// The volume-lock question (vol_handler::take_volume): any other answer goes on unlocked.
enum class da_lock_answer : uint32_t {
    kFail = 1,
    kIgnore = 3,
    kIgnoreAll = 4,
    kRetry = 5,
    kCloseAndRetry = 6,  // close the volume's file system, then try again
};

// The disk-in-use question.
using da_disk_in_use_callback = da_disk_in_use_answer (*)(uint32_t serial_id,
                                                          const char16_t* open_files);
// The I/O-error question about one sector.
using da_io_error_callback = da_io_error_answer (*)(uint32_t serial_id, uint32_t operation,
                                                    uint64_t sector, uint32_t word);
// The text naming the open files, or null. When it sets *owned, the text was allocated with
// std::malloc and the caller frees it with std::free.
using da_open_files_callback = char16_t* (*)(uint8_t* owned);
// The volume-lock question about the volume of the holder with the id that the volume taking was
// handed; word is the handler's class, plus vol_handler::kClosedFileSystemWord (0x4000) once the
// file system was closed in an earlier round.
using da_lock_question_callback = da_lock_answer (*)(uint32_t holder_id, uint32_t word,
                                                     const char16_t* open_files);
// Progress of taking volumes: the holder whose volume is being taken (0 for none, when a count
// is reported finished), done and total of the volume progress counters, a flag the layer always
// gives as 0.
using da_volume_progress_callback = void (*)(uint32_t holder_id, uint32_t done, uint32_t total,
                                             uint8_t flag);
using da_disks_changed_callback = void (*)();
using da_flag_callback = uint8_t (*)(void* object, uint8_t flag);

// Each slot is a hook slot: besides its getter and setter, Platform::ScopedHook over
// da_<slot>_callback_slot() installs a callback for a scope and puts the one before back.
#define DA_DECLARE_CALLBACK_SLOT(slot)                                            \
    [[nodiscard]] da_##slot##_callback da_get_##slot##_callback();                \
    da_##slot##_callback da_set_##slot##_callback(da_##slot##_callback callback); \
    [[nodiscard]] Platform::HookSlot<da_##slot##_callback>& da_##slot##_callback_slot();

DA_DECLARE_CALLBACK_SLOT(progress)
DA_DECLARE_CALLBACK_SLOT(message)
DA_DECLARE_CALLBACK_SLOT(error)
DA_DECLARE_CALLBACK_SLOT(operation_step)
DA_DECLARE_CALLBACK_SLOT(step_progress)
DA_DECLARE_CALLBACK_SLOT(refresh)
DA_DECLARE_CALLBACK_SLOT(ui_apply)
DA_DECLARE_CALLBACK_SLOT(ui_release)
DA_DECLARE_CALLBACK_SLOT(ui_describe)
DA_DECLARE_CALLBACK_SLOT(backup_finish)
DA_DECLARE_CALLBACK_SLOT(disk_in_use)
DA_DECLARE_CALLBACK_SLOT(io_error)
DA_DECLARE_CALLBACK_SLOT(open_files)
DA_DECLARE_CALLBACK_SLOT(lock_question)
DA_DECLARE_CALLBACK_SLOT(volume_progress)
DA_DECLARE_CALLBACK_SLOT(disks_changed)
DA_DECLARE_CALLBACK_SLOT(flag)

#undef DA_DECLARE_CALLBACK_SLOT

// The call wrappers: each calls the installed function, or answers the default of an empty slot.

// Default: the flag.
uint8_t da_notify_progress(holder* object, uint8_t flag, uint32_t done, uint32_t total);
// Default: nothing.
void da_send_message(uint32_t code);
// Answers the flag; the answer means something only when the slot is empty.
da_error_flag da_report_error(holder* object, uint32_t holder_id, uint32_t code,
                              Common::Error error, da_error_flag flag);
void da_notify_operation_step(uint32_t step, uint32_t steps);
// Tries the step-progress slot first and falls back to the operation-step wrapper, so that a
// component which installs step progress for its run hides the commit's step reporting.
void da_notify_step_progress(uint32_t step, uint32_t steps);
void da_notify_refresh(uint32_t phase, uint32_t phases);
// Default: 1 (success).
uint8_t da_apply_ui_operation(void* ui_object, uint32_t value, uint32_t* result);
// Default: nothing.
void da_release_ui_operation(void* ui_object);
// Default: *extra = 0, the other words as they are.
void da_describe_ui_operation(void* ui_object, uint32_t* old_value, uint32_t* new_value,
                              uint32_t* value, uint32_t* extra);
void da_call_backup_finish_hook();
// Default: da_disk_in_use_answer::kGiveUp.
da_disk_in_use_answer da_ask_disk_in_use(uint32_t serial_id, const char16_t* open_files);
// Default: da_io_error_answer::kFail.
da_io_error_answer da_ask_io_error(uint32_t serial_id, uint32_t operation, uint64_t sector,
                                   uint32_t word);
// Clears *owned before the call; default: null.
char16_t* da_get_open_files_text(uint8_t* owned);
// Default: da_lock_answer::kFail.
da_lock_answer da_ask_lock_question(uint32_t holder_id, uint32_t word, const char16_t* open_files);
void da_notify_volume_progress(uint32_t holder_id, uint32_t done, uint32_t total, uint8_t flag);
void da_notify_disks_changed();
// Default: the flag.
uint8_t da_call_flag_callback(void* object, uint8_t flag);
