/*
 * Exercises the path from SetProgress through the store to the registered handlers, and the
 * separate path from Cancel to OnCancel. The single-threaded tests fix the rules: an unchanged
 * record is not broadcast, a nested publication is dropped, and a broadcast works on the handler
 * set as it stood at its start. The threaded tests then rely on publications being serialized by
 * the commit's lock, while Cancel can arrive from another thread at any moment. Revisions serve as
 * the measure throughout, as they count effective publications.
 */
#include "processor/commit/commit_impl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "processor/commit/testing/commit_fakes.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

using namespace ProgressMask;
using Testing::AnsweringMessenger;
using Testing::Position;
using Testing::RecordingHandler;

TEST(CommitImplTest, HandlersReceiveEveryEffectivePublicationAsPublished) {
    auto commit = MakeObject<CommitImpl>();
    auto handler = MakeObject<RecordingHandler>();
    commit->AddHandler(handler.Get());
    // The second call finds the same address with a live reference and returns before touching the
    // set.
    commit->AddHandler(handler.Get());  // stays once
    EXPECT_EQ(commit->HandlerCount(), 1u);

    ProgressState first;
    first.mask = kPosition | kTotalPosition;
    first.position = 3;
    first.totalPosition = 9;
    commit->SetProgress(first);
    // Equal to the stored position, so the revision stays at 1 and the handler is not called; of
    // the three calls here two take effect.
    commit->SetProgress(Position(3));  // no change: no notification
    commit->SetProgress(Position(4));
    ASSERT_EQ(handler->records.size(), 2u);
    // The handler gets the incoming record with its own mask, not the merged store.
    EXPECT_EQ(handler->records[0].mask, kPosition | kTotalPosition);
    EXPECT_EQ(handler->records[1].mask, kPosition);
    // The store still holds 9 for the total; the record shows 0 because this publication did not
    // carry the field.
    EXPECT_EQ(handler->records[1].totalPosition, 0u);
    EXPECT_EQ(commit->GetRevision(), 2);

    commit->RemoveHandler(handler.Get());
    commit->SetProgress(Position(5));
    EXPECT_EQ(handler->records.size(), 2u);
    EXPECT_EQ(commit->HandlerCount(), 0u);
}

TEST(CommitImplTest, PublishingFromInsideAHandlerIsDropped) {
    auto commit = MakeObject<CommitImpl>();
    auto handler = MakeObject<RecordingHandler>();
    handler->onProgress = [&](const ProgressState&) {
        // Arrives while the outer publication is still broadcasting. If it were stored, the
        // position would read 999 and the revision would pass 1.
        commit->SetProgress(Position(999));
        // Reading back from inside the handler works: the lock is recursive.
        ProgressState read;
        read.mask = kPosition;
        EXPECT_TRUE(commit->GetProgress(read));
        EXPECT_EQ(read.position, 1u);
    };
    commit->AddHandler(handler.Get());
    commit->SetProgress(Position(1));
    EXPECT_EQ(handler->progressCalls.load(), 1);
    ProgressState read;
    read.mask = kPosition;
    ASSERT_TRUE(commit->GetProgress(read));
    EXPECT_EQ(read.position, 1u);
    EXPECT_EQ(commit->GetRevision(), 1);
}

// Removes its partner from the commit when told; counts through shared counters, since the
// commit holds the only count of each.
class RemovingHandler : public ProgressHandler {
public:
    RemovingHandler(CommitImpl& commit, std::atomic<int>& calls, std::atomic<int>& destroyed)
        : commit_(commit), calls_(calls), destroyed_(destroyed) {}
    ~RemovingHandler() override { ++destroyed_; }
    void OnProgress(const ProgressState&) override {
        // The partner has already dropped this handler from the commit when the second one is
        // told; the broadcast's counted copy is what keeps it alive here.
        EXPECT_EQ(destroyed_.load(), 0);
        ++calls_;
        commit_.RemoveHandler(partner);
    }
    // Uncounted, and used only as an address to look up in the handler set.
    ProgressHandler* partner = nullptr;

private:
    CommitImpl& commit_;
    std::atomic<int>& calls_;
    std::atomic<int>& destroyed_;
};

TEST(CommitImplTest, AHandlerRemovedDuringABroadcastStillReceivesIt) {
    auto commit = MakeObject<CommitImpl>();
    std::atomic<int> calls{0};
    std::atomic<int> destroyed{0};
    // Raw pointers on purpose: a local reference would keep the handlers alive and hide whether
    // the commit lets go of them. Neither pointer may be used after SetProgress below.
    auto* first = new RemovingHandler(*commit, calls, destroyed);
    auto* second = new RemovingHandler(*commit, calls, destroyed);
    first->partner = second;
    second->partner = first;
    commit->AddHandler(first);
    commit->AddHandler(second);
    // Whichever is told first removes the other, which is told all the same and stays alive
    // until the broadcast ends.
    commit->SetProgress(Position(1));
    // If `first` is told first, it removes `second`, which is still in the broadcast's copy and
    // removes `first` in turn. Both counts drop to zero when that copy goes, giving two calls, an
    // empty set and two destructions.
    EXPECT_EQ(calls.load(), 2);
    EXPECT_EQ(commit->HandlerCount(), 0u);
    EXPECT_EQ(destroyed.load(), 2);
}

TEST(CommitImplTest, HandlerAddedDuringABroadcastWaitsForTheNextOne) {
    auto commit = MakeObject<CommitImpl>();
    auto first = MakeObject<RecordingHandler>();
    auto late = MakeObject<RecordingHandler>();
    // Adding from inside a handler is possible because the broadcast mutex is released before
    // handlers run and the object's lock is recursive.
    first->onProgress = [&](const ProgressState&) { commit->AddHandler(late.Get()); };
    commit->AddHandler(first.Get());
    commit->SetProgress(Position(1));
    EXPECT_EQ(late->progressCalls.load(), 0);
    // This broadcast makes `first` add `late` again, which changes nothing, so `late` is told
    // once.
    commit->SetProgress(Position(2));
    EXPECT_EQ(late->progressCalls.load(), 1);
}

TEST(CommitImplTest, CancelIsBroadcastEveryTime) {
    auto commit = MakeObject<CommitImpl>();
    auto handler = MakeObject<RecordingHandler>();
    commit->AddHandler(handler.Get());
    EXPECT_FALSE(commit->IsCancelled());
    commit->Cancel();
    // The flag is already set, but the handlers are told again: Cancel does not check for an
    // earlier call.
    commit->Cancel();
    EXPECT_TRUE(commit->IsCancelled());
    EXPECT_EQ(handler->cancelCalls.load(), 2);
    EXPECT_EQ(handler->progressCalls.load(), 0);
    // Begin neither looks at the cancelled flag nor clears it.
    EXPECT_TRUE(commit->Begin());
    commit->End();
    // The value is that of kFinished, and the cancellation above does not alter it.
    EXPECT_EQ(commit->GetFinalState(), 5);
}

TEST(CommitImplTest, MessengerIsAttachedAskedAndAnswersForTheCommit) {
    auto commit = MakeObject<CommitImpl>();
    Messenger::Message message;
    message.text = String(u"Reboot now?");
    EXPECT_EQ(commit->ShowMessage(message), 0);
    EXPECT_FALSE(commit->GetMessenger());
    // The messenger interface is present only while a messenger is attached.
    EXPECT_FALSE(commit->QueryInterface(InterfaceIds::kMessenger));

    auto messenger = MakeObject<AnsweringMessenger>(0x40);
    commit->SetMessenger(Ref<Messenger>(messenger.Get()));
    EXPECT_EQ(commit->ShowMessage(message), 0x40);
    EXPECT_EQ(messenger->lastText, String(u"Reboot now?"));
    // Compared as Messenger pointers, since with several bases the interface may sit at another
    // address than the object.
    EXPECT_EQ(commit->QueryInterface(InterfaceIds::kMessenger).Get(),
              static_cast<void*>(static_cast<Messenger*>(messenger.Get())));
    commit->SetMessenger(Ref<Messenger>());
    EXPECT_EQ(commit->ShowMessage(message), 0);
    // Still 1: the question asked after detaching never reached the messenger.
    EXPECT_EQ(messenger->shown, 1);
}

TEST(CommitImplTest, AnswersItsInterfaces) {
    auto commit = MakeObject<CommitImpl>();
    for (InterfaceId id : {InterfaceIds::kCommit, InterfaceIds::kProgressCommit,
                           InterfaceIds::kProgressHandler, InterfaceIds::kProgress}) {
        EXPECT_TRUE(commit->QueryInterface(id)) << std::hex << id;
    }
    EXPECT_FALSE(commit->QueryInterface(InterfaceIds::kSerializer));
    // The bare store answers the progress interfaces but not kCommit, which CommitImpl adds.
    auto store = MakeObject<ProgressCommitImpl>();
    EXPECT_TRUE(store->QueryInterface(InterfaceIds::kProgressCommit));
    EXPECT_TRUE(store->QueryInterface(InterfaceIds::kProgress));
    EXPECT_FALSE(store->QueryInterface(InterfaceIds::kCommit));
}

TEST(CommitImplTest, UpdateAnswersTrueAndPublishesThePercentage) {
    auto commit = MakeObject<CommitImpl>();
    auto handler = MakeObject<RecordingHandler>();
    commit->AddHandler(handler.Get());
    ProgressInfo info;
    info.mask = ProgressInfo::kPercentValid;
    info.percent = 42;
    EXPECT_TRUE(commit->Update(info));
    // True says nothing about a change: the second call leaves the handler with its single record.
    EXPECT_TRUE(commit->Update(info));  // changed nothing
    ASSERT_EQ(handler->records.size(), 1u);
    EXPECT_EQ(handler->records[0].mask, kMaximum | kPosition);
    ProgressState read;
    read.mask = kMaximum | kPosition | kText;
    ASSERT_TRUE(commit->GetProgress(read));
    // A percentage is stored as a position out of 100, so 42 percent becomes maximum 100 and
    // position 42.
    EXPECT_EQ(read.maximum, 100u);
    EXPECT_EQ(read.position, 42u);
}

// A copy engine publishes from several threads while the user interface polls for news: the
// handler sees every effective publication and the poller sees revisions only rise. (How fast
// this goes is measured by the commit_publish benchmark.)
TEST(CommitImplTest, ManyPublishersAreMerged) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 25000;
    auto commit = MakeObject<CommitImpl>();
    std::atomic<int> notified{0};
    struct Counter : ProgressHandler {
        explicit Counter(std::atomic<int>& n) : count(n) {}
        void OnProgress(const ProgressState&) override { ++count; }
        std::atomic<int>& count;
    };
    auto counter = MakeObject<Counter>(notified);
    commit->AddHandler(counter.Get());
    // Polls for news from inside each notification, as a progress view does: every
    // notification brings exactly the next revision, and the record's fields are delivered.
    struct Poller : ProgressHandler {
        explicit Poller(ProgressCommit& c) : commit(c) {}
        void OnProgress(const ProgressState& state) override {
            ProgressState request;
            request.mask = kAllFields | kRequestChanged;
            request.revision = seen;
            // The handler runs under the commit's lock, so no other thread can publish between the
            // notification and this read; a step other than one means a lost or merged
            // notification. The position is compared only when delivered: if one thread stores 7
            // and the next also publishes 7 with another total, position is not among the changed
            // fields.
            if (!commit.GetProgress(request) || request.revision != seen + 1 ||
                ((request.mask & kPosition) != 0 && request.position != state.position)) {
                ++mismatches;
            }
            seen = request.revision;
        }
        ProgressCommit& commit;
        uint32_t seen = 0;
        int mismatches = 0;  // written under the commit's lock
    };
    auto poller = MakeObject<Poller>(*commit);
    // Both handlers must be registered before the first publication, or their counts would lag
    // behind the revision.
    commit->AddHandler(poller.Get());

    ProgressState start;
    start.mask = kState | kTotalMaximum;
    start.state = ProgressStates::kRunning;
    start.totalMaximum = kThreads * kPerThread;
    commit->SetProgress(start);

    std::atomic<bool> done{false};
    std::atomic<bool> wentBack{false};
    std::atomic<int> polls{0};
    std::thread reader([&] {
        uint32_t seen = 0;
        while (!done.load()) {
            ProgressState request;
            request.mask = kTotalPosition | kPosition | kText | kRequestChanged;
            request.revision = seen;
            if (commit->GetProgress(request)) {
                // This thread polls outside the notifications and may skip several revisions at
                // once, so it can only require that each delivery is newer than the last, not that
                // it is the next one.
                if (request.revision <= seen) {
                    wentBack = true;
                }
                seen = request.revision;
            }
            ++polls;
        }
    });

    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 1; i <= kPerThread; ++i) {
                ProgressState state;
                state.mask = kTotalPosition | kPosition;
                // Each thread has its own range, 1 to 25000 for the first and 75001 to 100000 for
                // the last, so no total occurs twice and no publication repeats the stored one.
                state.totalPosition = static_cast<uint32_t>(t * kPerThread + i);
                state.position = static_cast<uint32_t>(i);
                // The text is the same each time, so it changes the store only once.
                if (i % 1000 == 0) {
                    state.SetText(u"Copying");
                }
                commit->SetProgress(state);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // The reader is stopped before the final record is set, because a revision reset would break
    // the rising order it checks.
    done = true;
    reader.join();

    // Every revision step was one notification.
    EXPECT_EQ(notified.load(), commit->GetRevision());
    EXPECT_GT(notified.load(), kPerThread);
    EXPECT_FALSE(wentBack.load());
    EXPECT_EQ(poller->mismatches, 0);
    EXPECT_EQ(poller->seen, static_cast<uint32_t>(commit->GetRevision()));
    EXPECT_GT(polls.load(), 0);
    ProgressState last;
    last.mask = kText | kTotalMaximum;
    ASSERT_TRUE(commit->GetProgress(last));
    EXPECT_EQ(last.text, String(u"Copying"));
    EXPECT_EQ(last.totalMaximum, static_cast<uint32_t>(kThreads * kPerThread));

    // The final record resets the revisions.
    ProgressState end;
    end.mask = kState;
    end.state = ProgressStates::kFinished;
    // Comes after the checks on the poller, which expects each revision to be one above the last
    // and would count the reset as a mismatch.
    commit->SetProgress(end);
    EXPECT_EQ(commit->GetRevision(), 0);
}

TEST(CommitImplTest, CancelFromTheUserInterfaceReachesTheWorker) {
    auto commit = MakeObject<CommitImpl>();
    auto handler = MakeObject<RecordingHandler>();
    commit->AddHandler(handler.Get());
    std::atomic<uint32_t> steps{0};
    std::thread worker([&] {
        for (uint32_t step = 1; !commit->IsCancelled(); ++step) {
            commit->SetProgress(Position(step));
            // Set after publishing, so a step seen by the main thread has already been through
            // SetProgress.
            steps = step;
        }
        ProgressState end;
        end.mask = kState;
        end.state = ProgressStates::kCancelled;
        commit->SetProgress(end);
    });
    // Makes sure that the cancellation meets a worker in full run and not one that has yet to
    // start.
    while (steps.load() < 100) {
        std::this_thread::yield();
    }
    // Does not take the object's lock, so it need not wait for the publication the worker may be
    // in.
    commit->Cancel();
    worker.join();
    EXPECT_EQ(handler->cancelCalls.load(), 1);
    ProgressState read;
    read.mask = kState;
    ASSERT_TRUE(commit->GetProgress(read));
    // The state comes from the worker's last record; Cancel sets only the flag and leaves the
    // store alone.
    EXPECT_EQ(read.state, ProgressStates::kCancelled);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
