// The commit contract. Every pending disk operation runs through a Processor::Commit: it carries
// the progress of the work (Processor::ProgressCommit), lets observers follow it
// (Processor::ProgressHandler), carries questions to the user through a messenger and can be
// cancelled. Progress is set from worker threads and read or observed from the user interface;
// implementations lock internally.
#pragma once

#include <cstdint>

#include "processor/commit/progress_state.h"
#include "processor/interface/interface.h"
#include "processor/messenger/messenger.h"

namespace Processor {

// An observer of a commit's progress.
class ProgressHandler : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kProgressHandler;

    Ref<> QueryInterface(InterfaceId id) override;

    // Told the published record each time the observed commit's progress advances.
    virtual void OnProgress(const ProgressState& state) = 0;
    // Told that the observed commit was cancelled; nothing by default.
    virtual void OnCancel();

protected:
    ~ProgressHandler() override = default;
};

// A progress store that is itself a handler.
class ProgressCommit : public virtual ProgressHandler {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kProgressCommit;

    Ref<> QueryInterface(InterfaceId id) override;

    // Fills the fields the record's mask asks for (all, or those changed after its revision);
    // true when a delivered field carries a revision.
    virtual bool GetProgress(ProgressState& state) = 0;
    // Merges the fields named in the record's mask and notifies the observers.
    virtual void SetProgress(const ProgressState& state) = 0;
    // The current revision counter minus one (0 right after construction).
    virtual int32_t GetRevision() = 0;
    // The attached messenger, or null.
    virtual Ref<Messenger> GetMessenger() = 0;
    // Attaches a messenger in place of the previous one; null detaches it.
    virtual void SetMessenger(const Ref<Messenger>& messenger) = 0;
    // Shows the record through the attached messenger and returns the button the user chose;
    // 0 when no messenger is attached.
    virtual int32_t ShowMessage(const Messenger::Message& message) = 0;

protected:
    ~ProgressCommit() override = default;
};

// A progress commit that can be run, cancelled and observed.
class Commit : public virtual ProgressCommit {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kCommit;

    Ref<> QueryInterface(InterfaceId id) override;

    // Prepares a run; true when it may start.
    virtual bool Begin() = 0;
    virtual void End() = 0;
    // Requests cancellation; the observers are told through OnCancel.
    virtual void Cancel() = 0;
    // Registers an observer; registered observers receive OnProgress and OnCancel.
    virtual void AddHandler(ProgressHandler* handler) = 0;
    virtual void RemoveHandler(ProgressHandler* handler) = 0;
    // True once Cancel was called.
    virtual bool IsCancelled() = 0;

protected:
    ~Commit() override = default;
};

}  // namespace Processor
