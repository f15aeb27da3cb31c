// Processor::ProgressCommitImpl: the progress store behind every commit. It merges published
// records into one stored record with per-field revisions, lets readers poll it, holds the
// attached messenger and translates old-style Processor::ProgressInfo reports. Publishing and
// polling run under the object's recursive lock; observers are told in the publishing thread
// with that lock held.
#pragma once

#include <cstdint>

#include "processor/commit/commit.h"
#include "processor/commit/progress.h"
#include "processor/commit/progress_store.h"
#include "processor/gc/member_ref.h"
#include "processor/thread/protected_object.h"

namespace Processor {

class ProgressCommitImpl : public ProtectedObject,
                           public virtual ProgressCommit,
                           public virtual Progress {
public:
    ProgressCommitImpl();

    // The messenger interface is answered by the attached messenger (null when none); then the
    // progress commit and the progress interfaces.
    Ref<> QueryInterface(InterfaceId id) override;

    bool GetProgress(ProgressState& state) override;
    // Merges and notifies. A publication made from inside a notification of this object (by the
    // same thread: the lock is held meanwhile) is dropped.
    void SetProgress(const ProgressState& state) override;
    int32_t GetRevision() override;
    // Nothing in this class.
    void OnProgress(const ProgressState& state) override;
    Ref<Messenger> GetMessenger() override;
    void SetMessenger(const Ref<Messenger>& messenger) override;
    int32_t ShowMessage(const Messenger::Message& message) override;
    // Publishes the status text (mode 2) and the percentage as a step of 100; true always.
    bool Update(const ProgressInfo& info) override;

    // The record Update publishes for `info`.
    [[nodiscard]] static ProgressState Translate(const ProgressInfo& info);

protected:
    ~ProgressCommitImpl() override = default;

    // Holds this object's lock for a scope.
    class Locked {
    public:
        explicit Locked(const ProtectedObject& object) : object_(object) { object_.Lock(); }
        ~Locked() { object_.Unlock(); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

    private:
        const ProtectedObject& object_;
    };

    // The merge; with `notify`, an effective publication is passed to OnProgress (the incoming
    // record with its own mask, not the stored one). Called with the lock held.
    virtual void ApplyProgress(const ProgressState& state, bool notify);

private:
    ProgressStore store_;
    MemberRef<Messenger> messenger_;
    bool notifying_ = false;
};

}  // namespace Processor
