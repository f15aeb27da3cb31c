// What following a run costs: the clearing of a 256 MiB image disk with two wipe passes
// (command 40, executed by da_execute), once with a commit registered as the layer's callback
// handler behind a serializer that runs each event under a lock, with a progress handler and a
// messenger, and once with no handler at all, alternately in the same run over the same image.
// Best of five rounds each; the ratio of the times (ours over the bare run) should stay below
// 1.05. The image lies in the sandbox's directory, written through the page cache.
#include <cstdio>
#include <mutex>
#include <string>

#include "bench/file_disk.h"
#include "bench/measure.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "processor/commit/testing/commit_fakes.h"
#include "processor/diskadm/da_commit.h"
#include "processor/listener/serializer.h"

namespace {

constexpr const char* kProgram = "bench_da_commit_wipe";
constexpr uint64_t kDiskBytes = 256ull << 20;
constexpr uint32_t kPasses = 2;
constexpr int kRounds = 5;

std::mutex gInterfaceLock;

// A commit whose events reach it as the user interface's would: each under the interface lock.
class LockedCommit : public DaProcessor::CommitImpl, public Processor::Serializer {
public:
    Processor::Ref<> QueryInterface(Processor::InterfaceId id) override {
        if (id == Processor::Serializer::kInterfaceId) {
            return Processor::Ref<Processor::Serializer>(this);
        }
        return DaProcessor::CommitImpl::QueryInterface(id);
    }
    int32_t Execute(Function function, void* argument) override {
        const std::lock_guard lock(gInterfaceLock);
        return function(argument);
    }
    bool Post(Function, void*) override { return false; }
};

// Plans the clearing of disk 2 and times its execution, with or without the commit.
double WipeOnce(const DaTesting::CommandImages& images, bool followed) {
    (void)da_set_value(da::DAC_SELECT_DISK, images.DiskId(2));
    (void)da_set_value(da::DAC_CLEAR_DISK, kPasses);
    Bench::Check(da_get_value(da::DAV_LAST_ERROR) == 0, kProgram, "planning the wipe");
    DaProcessor::ShutDownCallbacks();
    if (!followed) {
        const double seconds = Bench::Seconds([] { da_execute(nullptr); });
        Bench::Check(da_get_value(da::DAV_LAST_ERROR) == 0, kProgram, "the bare wipe");
        return seconds;
    }
    auto commit = Processor::MakeObject<LockedCommit>();
    auto handler = Processor::MakeObject<Processor::Testing::RecordingHandler>();
    auto messenger = Processor::MakeObject<Processor::Testing::AnsweringMessenger>(0);
    commit->AddHandler(handler.Get());
    commit->SetMessenger(Processor::Ref<Processor::Messenger>(messenger.Get()));
    const double seconds = Bench::Seconds([&] {
        Bench::Check(commit->CommitOperations(false) == 0, kProgram, "preparing the commit");
        da_execute(nullptr);
        commit->End();
    });
    Bench::Check(commit->GetState() == 5, kProgram, "the followed wipe");
    Bench::Check(handler->progressCalls.load() > 0, kProgram, "the progress records");
    commit->RemoveHandler(handler.Get());
    DaProcessor::ShutDownCallbacks();
    return seconds;
}

}  // namespace

int main() {
    // The test computer's partitions hold no file systems: nothing is analysed.
    Fdisk::Testing::ContentStandIn content;
    DaTesting::CommandImages images(kDaInitReal, false, kDiskBytes);
    double bare = 1e30;
    double followed = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        bare = std::min(bare, WipeOnce(images, false));
        followed = std::min(followed, WipeOnce(images, true));
    }
    const double mib = static_cast<double>(kDiskBytes) * kPasses / (1 << 20);
    std::printf(
        "da_commit_wipe: %u passes over %.0f MiB; with the commit %.1f MiB/s, "
        "without a handler %.1f MiB/s, cost ratio %.3f\n",
        kPasses, static_cast<double>(kDiskBytes) / (1 << 20), mib / followed, mib / bare,
        followed / bare);
    return 0;
}
