// Commits, their handlers, messengers and delegators often refer to each other (a progress view
// keeps its commit, a messenger asks its commit, a delegate calls back its delegator). These
// cycles must be freed by the collector once nothing outside refers to them, and kept while
// something does.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "processor/commit/commit_delegator.h"
#include "processor/commit/commit_impl.h"
#include "processor/commit/testing/commit_fakes.h"
#include "processor/gc/collector.h"
#include "processor/gc/member_ref.h"
#include "processor/gc/testing/gc_test_objects.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

using GC::testing::CollectUntil;
using Testing::Position;

class CountedCommit : public CommitImpl {
public:
    explicit CountedCommit(std::atomic<int>& destroyed) : destroyed_(destroyed) {}

protected:
    ~CountedCommit() override { ++destroyed_; }

private:
    std::atomic<int>& destroyed_;
};

// A progress view that keeps the commit it shows.
class KeepingHandler : public ProgressHandler {
public:
    explicit KeepingHandler(std::atomic<int>& destroyed)
        : commit(static_cast<RefObject*>(this)), destroyed_(destroyed) {}
    void OnProgress(const ProgressState&) override { ++calls; }

    MemberRef<Commit> commit;
    std::atomic<int> calls{0};

protected:
    ~KeepingHandler() override { ++destroyed_; }

private:
    std::atomic<int>& destroyed_;
};

// A messenger that keeps the commit whose questions it shows.
class KeepingMessenger : public Testing::AnsweringMessenger {
public:
    explicit KeepingMessenger(std::atomic<int>& destroyed)
        : AnsweringMessenger(7), commit(static_cast<RefObject*>(this)), destroyed_(destroyed) {}

    MemberRef<ProgressCommit> commit;

protected:
    ~KeepingMessenger() override { ++destroyed_; }

private:
    std::atomic<int>& destroyed_;
};

TEST(CommitCycleTest, CommitAndAHandlerThatKeepsItAreFreedTogether) {
    std::atomic<int> destroyed{0};
    {
        auto commit = MakeObject<CountedCommit>(destroyed);
        auto handler = MakeObject<KeepingHandler>(destroyed);
        handler->commit = commit.Get();
        commit->AddHandler(handler.Get());
        commit->SetProgress(Position(1));
        EXPECT_EQ(handler->calls.load(), 1);
    }
    EXPECT_TRUE(CollectUntil([&] { return destroyed.load() == 2; }));
}

TEST(CommitCycleTest, CycleKeptFromOutsideStaysWhole) {
    std::atomic<int> destroyed{0};
    auto commit = MakeObject<CountedCommit>(destroyed);
    KeepingHandler* kept = nullptr;  // held by the commit only
    {
        auto handler = MakeObject<KeepingHandler>(destroyed);
        handler->commit = commit.Get();
        commit->AddHandler(handler.Get());
        kept = handler.Get();
    }
    GC::WaitForPass();
    GC::WaitForPass();
    EXPECT_EQ(destroyed.load(), 0);
    // The handler is still registered and told, and still refers to its commit.
    ASSERT_EQ(commit->HandlerCount(), 1u);
    commit->SetProgress(Position(2));
    EXPECT_EQ(kept->calls.load(), 1);
    EXPECT_EQ(kept->commit.Peek(), static_cast<Commit*>(commit.Get()));
    // Letting go of the commit frees the cycle.
    commit = nullptr;
    EXPECT_TRUE(CollectUntil([&] { return destroyed.load() == 2; }));
}

TEST(CommitCycleTest, RemovingTheHandlerBreaksTheCycleWithoutACollectorPass) {
    std::atomic<int> destroyed{0};
    auto commit = MakeObject<CountedCommit>(destroyed);
    auto* handler = new KeepingHandler(destroyed);
    commit->AddHandler(handler);  // the commit holds the only count of the handler
    handler->commit = commit.Get();
    commit->RemoveHandler(handler);
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(commit->GetCount(), 1);
}

TEST(CommitCycleTest, CommitAndAMessengerThatKeepsItAreFreedTogether) {
    std::atomic<int> destroyed{0};
    {
        auto commit = MakeObject<CountedCommit>(destroyed);
        auto messenger = MakeObject<KeepingMessenger>(destroyed);
        messenger->commit = commit.Get();
        commit->SetMessenger(Ref<Messenger>(messenger.Get()));
        Messenger::Message message;
        EXPECT_EQ(commit->ShowMessage(message), 7);
    }
    EXPECT_TRUE(CollectUntil([&] { return destroyed.load() == 2; }));
}

TEST(CommitCycleTest, ReplacedMessengerIsReleased) {
    std::atomic<int> destroyed{0};
    auto commit = MakeObject<CountedCommit>(destroyed);
    commit->SetMessenger(Ref<Messenger>(new KeepingMessenger(destroyed)));
    commit->SetMessenger(Ref<Messenger>(new KeepingMessenger(destroyed)));
    EXPECT_EQ(destroyed.load(), 1);
    commit->SetMessenger(nullptr);
    EXPECT_EQ(destroyed.load(), 2);
    EXPECT_FALSE(commit->GetMessenger());
}

// A delegate that keeps the delegator that forwards to it (as an application's commit keeps its
// callback object).
class KeepingDelegate : public CountedCommit {
public:
    explicit KeepingDelegate(std::atomic<int>& destroyed)
        : CountedCommit(destroyed), delegator(static_cast<RefObject*>(this)) {}
    MemberRef<Commit> delegator;
};

class CountedDelegator : public CommitDelegator {
public:
    CountedDelegator(Commit* delegate, std::atomic<int>& destroyed)
        : CommitDelegator(delegate), destroyed_(destroyed) {}

protected:
    ~CountedDelegator() override { ++destroyed_; }

private:
    std::atomic<int>& destroyed_;
};

TEST(CommitCycleTest, DelegatorAndADelegateThatKeepsItAreFreedTogether) {
    std::atomic<int> destroyed{0};
    {
        auto delegate = MakeObject<KeepingDelegate>(destroyed);
        auto delegator = MakeObject<CountedDelegator>(delegate.Get(), destroyed);
        delegate->delegator = delegator.Get();
        delegator->SetProgress(Position(3));
        EXPECT_EQ(delegator->GetRevision(), 1);
        delegator->Cancel();
        EXPECT_TRUE(delegate->IsCancelled());
    }
    EXPECT_TRUE(CollectUntil([&] { return destroyed.load() == 2; }));
}

// Handlers come and go from another thread while progress is published and the commit is
// cancelled: every handler that was told is alive while told, and each one goes when the
// commit lets it go.
TEST(CommitCycleTest, HandlersChangingWhilePublishingStayAliveWhileTold) {
    std::atomic<int> destroyed{0};
    auto commit = MakeObject<CountedCommit>(destroyed);
    std::atomic<bool> done{false};
    std::thread changer([&] {
        for (int i = 0; i < 300; ++i) {
            auto handler = MakeObject<KeepingHandler>(destroyed);
            if (i % 2 == 0) {
                handler->commit = commit.Get();  // a cycle, broken by RemoveHandler below
            }
            commit->AddHandler(handler.Get());
            std::this_thread::yield();
            commit->RemoveHandler(handler.Get());
            if (i % 50 == 0) {
                commit->Cancel();
            }
        }
        done = true;
    });
    for (uint32_t step = 1; !done.load(); ++step) {
        commit->SetProgress(Position(step));
    }
    changer.join();
    EXPECT_EQ(commit->HandlerCount(), 0u);
    EXPECT_TRUE(CollectUntil([&] { return destroyed.load() == 300; }));
    commit = nullptr;
    EXPECT_EQ(destroyed.load(), 301);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
