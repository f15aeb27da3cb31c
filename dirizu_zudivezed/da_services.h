// The file relocation's one way into the disk administration layer: property reads, commands,
// the undo of the command journal and the callback slots, through one replaceable interface.
// The program uses the layer itself; a test installs a subclass that records every call on its
// way to the layer, or answers one call itself.
#pragma once

#include <cstdint>

#include "disk_admin/callbacks/da_callbacks.h"

namespace dirizu_zudivezed {

class DaServices {
public:
    virtual ~DaServices() = default;

    [[nodiscard]] virtual uint64_t get_value(uint32_t id);
    // Da_set_value's answer, no success flag (a failure is the layer's last error): callers that
    // need neither the command's result nor its journal serial drop it.
    virtual uint64_t set_value(uint32_t id, uint64_t value);
    virtual void undo_redo(bool redo, bool all, uint32_t index);
    // The region the open, placed resize may occupy; false while none is placed.
    virtual bool edit_region(uint64_t* start, uint64_t* length);
    // Lets the open resize go unapplied (one opened only to read its figures).
    virtual void drop_edit();
    // The handle of the partition the last applied change made (0 when none).
    [[nodiscard]] virtual uint32_t made_partition();

    [[nodiscard]] virtual da_message_callback message_callback();
    virtual void set_message_callback(da_message_callback callback);
    [[nodiscard]] virtual da_progress_callback progress_callback();
    virtual void set_progress_callback(da_progress_callback callback);
    [[nodiscard]] virtual da_volume_progress_callback volume_progress_callback();
    virtual void set_volume_progress_callback(da_volume_progress_callback callback);
    [[nodiscard]] virtual da_lock_question_callback lock_question_callback();
    virtual void set_lock_question_callback(da_lock_question_callback callback);
    [[nodiscard]] virtual da_step_progress_callback step_progress_callback();
    virtual void set_step_progress_callback(da_step_progress_callback callback);
    // Calls the registered progress callback for the partition with the handle (none for 0 or
    // an unknown handle) and answers its answer, or the flag when none is registered.
    virtual uint8_t call_progress_callback(uint32_t partition, uint8_t flag, uint32_t done,
                                           uint32_t total);
};

// The services in force: the layer's own unless a test installed others.
[[nodiscard]] DaServices& da_services();

// Installs services for the length of a scope and puts the ones before back.
class ScopedDaServices {
public:
    explicit ScopedDaServices(DaServices* services);
    ~ScopedDaServices();
    ScopedDaServices(const ScopedDaServices&) = delete;
    ScopedDaServices& operator=(const ScopedDaServices&) = delete;

private:
    DaServices* previous_;
};

}  // namespace dirizu_zudivezed
