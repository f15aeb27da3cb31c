// Scopes over the process-wide state of the disk administration layer: its selection, its
// journal of pending operations and its callbacks. Each scope changes that state when it is
// entered (constructor) and puts it back when it is left (destructor), also when an exception
// leaves it. One operation runs at a time on one thread, as the layer's operation manager
// ensures; the scopes rely on that.
#pragma once

#include <cstdint>

#include "disk_admin/callbacks/da_callbacks.h"

namespace dirizu_zudivezed {

// Saves the layer's current computer, disk and partition and its model-only flag; when armed,
// selects them again at the end with the flag as it was.
class UndoDaApiParametrs {
public:
    explicit UndoDaApiParametrs(bool armed);
    virtual ~UndoDaApiParametrs();
    UndoDaApiParametrs(const UndoDaApiParametrs&) = delete;
    UndoDaApiParametrs& operator=(const UndoDaApiParametrs&) = delete;

protected:
    bool armed_;
    uint32_t computer_;
    uint32_t disk_;
    uint32_t partition_;
    uint64_t recording_;
};

// When armed, takes back every command the layer journals inside the scope: it starts recording
// and writes an operation-end mark at the start, undoes back to that mark and rebuilds the
// layer's model at the end, then restores the selection.
class UndoDaApi : public UndoDaApiParametrs {
public:
    explicit UndoDaApi(bool armed);
    ~UndoDaApi() override;

private:
    bool armed_;
};

// Silences the layer's message, progress and volume-progress callbacks for the scope.
class CallbackQuietScope {
public:
    CallbackQuietScope();
    ~CallbackQuietScope();
    CallbackQuietScope(const CallbackQuietScope&) = delete;
    CallbackQuietScope& operator=(const CallbackQuietScope&) = delete;

private:
    da_message_callback message_;
    da_progress_callback progress_;
    da_volume_progress_callback volume_progress_;
};

// Answers the layer's first volume-lock question within the scope with "close the file system
// and retry" (6), then removes itself; at the end the callback that was registered before (or
// none) is back. A scope entered while another is active leaves everything to the outer one.
class LockQuestionOverride {
public:
    LockQuestionOverride();
    ~LockQuestionOverride();
    LockQuestionOverride(const LockQuestionOverride&) = delete;
    LockQuestionOverride& operator=(const LockQuestionOverride&) = delete;

private:
    static da_lock_answer answer_once(uint32_t holder_id, uint32_t word,
                                      const char16_t* open_files);
    bool owner_ = false;
};

// Reports a step of the partition as 0 of 1 at the start and 1 of 1 at the end.
class ProgressStepGuard {
public:
    ProgressStepGuard(uint32_t partition, bool active);
    ~ProgressStepGuard();
    ProgressStepGuard(const ProgressStepGuard&) = delete;
    ProgressStepGuard& operator=(const ProgressStepGuard&) = delete;

private:
    bool active_;
    uint32_t partition_;
};

// Pushes a save mark of the layer's values; at the end restores the values saved since then and
// finishes the layer's current operation.
class DaSelectionBracket {
public:
    explicit DaSelectionBracket(bool active);
    ~DaSelectionBracket();
    DaSelectionBracket(const DaSelectionBracket&) = delete;
    DaSelectionBracket& operator=(const DaSelectionBracket&) = delete;

private:
    bool active_;
};

}  // namespace dirizu_zudivezed
