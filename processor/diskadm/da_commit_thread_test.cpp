// The commit's locks against a serializer that runs each event under a lock another thread also
// holds at times, as the user interface's global lock is held: no deadlock, and a cancel from
// that thread ends the run cancelled.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "processor/diskadm/da_commit.h"
#include "processor/listener/serializer.h"

namespace DaProcessor {
namespace {
namespace CORVALEN_UNIT {

std::mutex gInterfaceLock;

class LockedCommit : public CommitImpl, public Processor::Serializer {
public:
    Processor::Ref<> QueryInterface(Processor::InterfaceId id) override {
        if (id == Processor::Serializer::kInterfaceId) {
            return Processor::Ref<Processor::Serializer>(this);
        }
        return CommitImpl::QueryInterface(id);
    }
    int32_t Execute(Function function, void* argument) override {
        const std::lock_guard lock(gInterfaceLock);
        return function(argument);
    }
    bool Post(Function, void*) override { return false; }
};

TEST(DaCommitThreads, CancelFromTheInterfaceThreadWhileEventsArriveUnderItsLock) {
    ShutDownCallbacks();
    da_manager().cancel.store(0);
    auto commit = Processor::MakeObject<LockedCommit>();
    ASSERT_EQ(commit->CommitOperations(false), 0);
    ASSERT_TRUE(commit->IsRegistered());

    std::atomic<bool> stop{false};
    std::atomic<int> polls{0};
    std::thread ui([&] {
        while (!stop.load()) {
            const std::lock_guard lock(gInterfaceLock);
            (void)commit->IsCancelled();
            (void)commit->GetLastErrorCode();
            if (++polls == 200) {
                commit->Cancel();
            }
        }
    });
    for (uint32_t i = 0; i < 2000 || polls.load() < 200; ++i) {
        da_notify_operation_step(i % 10, 10);
        (void)da_ask_io_error(1, 2, i, 0);
        da_notify_volume_progress(0, 1, 2, 0);
    }
    stop.store(true);
    ui.join();
    EXPECT_EQ(commit->GetState(), 4);
    EXPECT_FALSE(commit->IsRegistered());  // the cancel let the layer's events go
    commit->End();
    da_manager().cancel.store(0);
    ShutDownCallbacks();
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace DaProcessor
