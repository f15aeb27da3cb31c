/*
 * Forwards the DaServices calls to the free functions of the disk administration layer, so the
 * base class is a working implementation and a subclass overrides only what it wants to watch or
 * answer. da_services() chooses the target anew at each call: the pointer in one static slot or,
 * when that is null, the layer's own object. ScopedDaServices fills the slot and puts the earlier
 * pointer back, so nested scopes must end in reverse order.
 */
#include "dirizu_zudivezed/da_services.h"

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "platform/hook_slot.h"

namespace dirizu_zudivezed {
namespace {

// Built on first use, so the slot is ready even for a caller that runs during static
// initialization.
Platform::HookSlot<DaServices*>& ServicesSlot() {
    static Platform::HookSlot<DaServices*> slot;
    return slot;
}

}  // namespace

uint64_t DaServices::get_value(uint32_t id) {
    return da_get_value(id);
}

uint64_t DaServices::set_value(uint32_t id, uint64_t value) {
    return da_set_value(id, value);
}

void DaServices::undo_redo(bool redo, bool all, uint32_t index) {
    da_undo_redo(redo, all, index);
}

bool DaServices::edit_region(uint64_t* start, uint64_t* length) {
    return da_edit_region(start, length);
}

void DaServices::drop_edit() {
    da_edit_drop();
}

uint32_t DaServices::made_partition() {
    return da_edit_made_partition();
}

da_message_callback DaServices::message_callback() {
    return da_get_message_callback();
}

void DaServices::set_message_callback(da_message_callback callback) {
    (void)da_set_message_callback(callback);
}

da_progress_callback DaServices::progress_callback() {
    return da_get_progress_callback();
}

void DaServices::set_progress_callback(da_progress_callback callback) {
    (void)da_set_progress_callback(callback);
}

da_volume_progress_callback DaServices::volume_progress_callback() {
    return da_get_volume_progress_callback();
}

void DaServices::set_volume_progress_callback(da_volume_progress_callback callback) {
    (void)da_set_volume_progress_callback(callback);
}

da_lock_question_callback DaServices::lock_question_callback() {
    return da_get_lock_question_callback();
}

void DaServices::set_lock_question_callback(da_lock_question_callback callback) {
    (void)da_set_lock_question_callback(callback);
}

da_step_progress_callback DaServices::step_progress_callback() {
    return da_get_step_progress_callback();
}

void DaServices::set_step_progress_callback(da_step_progress_callback callback) {
    (void)da_set_step_progress_callback(callback);
}

// The handle is looked up at each call, so no holder pointer is kept between reports; 0 skips the
// lookup and passes null.
uint8_t DaServices::call_progress_callback(uint32_t partition, uint8_t flag, uint32_t done,
                                           uint32_t total) {
    return da_notify_progress(partition == 0 ? nullptr : da_find_holder(partition), flag, done,
                              total);
}

// The reference names the services in force at this moment; one kept across a ScopedDaServices
// would bypass the change.
DaServices& da_services() {
    static DaServices layer;
    DaServices* installed = ServicesSlot().Get();
    return installed != nullptr ? *installed : layer;
}

// The object is not owned and must outlive the scope. Null brings the layer's own services back
// for its length.
ScopedDaServices::ScopedDaServices(DaServices* services)
    : previous_(ServicesSlot().Set(services)) {}

ScopedDaServices::~ScopedDaServices() {
    (void)ServicesSlot().Set(previous_);
}

}  // namespace dirizu_zudivezed
