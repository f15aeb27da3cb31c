// Publishing progress from several threads: the commit implementation against its bare minimum,
// a progress record behind one recursive mutex that each publication overwrites and hands to the
// same two handlers. Both get the same work: 4 threads publish 25 000 records each (a text with
// every 1000th) while a reader polls for news, and one handler polls from inside every
// notification, as a progress view does. Prints the median of several rounds of each and their
// ratio.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "processor/commit/commit_impl.h"

namespace {

using namespace Processor::ProgressMask;
using Processor::ProgressHandler;
using Processor::ProgressState;

constexpr int kThreads = 4;
constexpr int kPerThread = 25000;
constexpr int kRounds = 7;

using Clock = std::chrono::steady_clock;

ProgressState Publication(int thread, int i) {
    ProgressState state;
    state.mask = kTotalPosition | kPosition;
    state.totalPosition = static_cast<uint32_t>(thread * kPerThread + i);
    state.position = static_cast<uint32_t>(i);
    if (i % 1000 == 0) {
        state.SetText(u"Copying");
    }
    return state;
}

// Runs the publishers and a polling reader over `publish` and `poll`; returns the time from the
// publishers' start until the last has finished.
template <typename Publish, typename Poll>
double Run(Publish publish, Poll poll) {
    std::atomic<bool> done{false};
    std::thread reader([&] {
        uint32_t seen = 0;
        while (!done.load(std::memory_order_relaxed)) {
            ProgressState request;
            request.mask = kTotalPosition | kPosition | kText | kRequestChanged;
            request.revision = seen;
            if (poll(request)) {
                seen = request.revision;
            }
        }
    });
    const auto begin = Clock::now();
    std::vector<std::thread> publishers;
    for (int t = 0; t < kThreads; ++t) {
        publishers.emplace_back([&, t] {
            for (int i = 1; i <= kPerThread; ++i) {
                publish(Publication(t, i));
            }
        });
    }
    for (std::thread& publisher : publishers) {
        publisher.join();
    }
    const std::chrono::duration<double, std::milli> elapsed = Clock::now() - begin;
    done = true;
    reader.join();
    return elapsed.count();
}

// ---- ours --------------------------------------------------------------------------------

struct Counter : ProgressHandler {
    void OnProgress(const ProgressState&) override { ++count; }
    std::atomic<int> count{0};
};

struct Poller : ProgressHandler {
    explicit Poller(Processor::ProgressCommit& c) : commit(c) {}
    void OnProgress(const ProgressState&) override {
        ProgressState request;
        request.mask = kAllFields | kRequestChanged;
        request.revision = seen;
        if (commit.GetProgress(request)) {
            seen = request.revision;
        }
    }
    Processor::ProgressCommit& commit;
    uint32_t seen = 0;
};

double RunCommit(int& notified) {
    auto commit = Processor::MakeObject<Processor::CommitImpl>();
    auto counter = Processor::MakeObject<Counter>();
    auto poller = Processor::MakeObject<Poller>(*commit);
    commit->AddHandler(counter.Get());
    commit->AddHandler(poller.Get());
    const double ms = Run([&](const ProgressState& state) { commit->SetProgress(state); },
                          [&](ProgressState& request) { return commit->GetProgress(request); });
    notified = counter->count;
    commit->RemoveHandler(poller.Get());
    commit->RemoveHandler(counter.Get());
    return ms;
}

// ---- the peer ----------------------------------------------------------------------------

// The least a shared progress record needs: one lock, the fields a publication carries copied
// in, a revision that counts publications, and the handlers called under the lock.
class BareRecord {
public:
    struct Handler {
        virtual ~Handler() = default;
        virtual void OnProgress(const ProgressState& state) = 0;
    };

    void AddHandler(Handler* handler) { handlers_.push_back(handler); }

    void Publish(const ProgressState& state) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if ((state.mask & kTotalPosition) != 0) {
            stored_.totalPosition = state.totalPosition;
        }
        if ((state.mask & kPosition) != 0) {
            stored_.position = state.position;
        }
        if ((state.mask & kText) != 0) {
            stored_.text = state.text;
        }
        ++revision_;
        for (Handler* handler : handlers_) {
            handler->OnProgress(state);
        }
    }

    bool Poll(ProgressState& request) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (revision_ == request.revision) {
            return false;
        }
        request.totalPosition = stored_.totalPosition;
        request.position = stored_.position;
        request.text = stored_.text;
        request.revision = revision_;
        return true;
    }

private:
    std::recursive_mutex mutex_;
    ProgressState stored_;
    uint32_t revision_ = 0;
    std::vector<Handler*> handlers_;
};

struct BareCounter : BareRecord::Handler {
    void OnProgress(const ProgressState&) override { ++count; }
    std::atomic<int> count{0};
};

struct BarePoller : BareRecord::Handler {
    explicit BarePoller(BareRecord& r) : record(r) {}
    void OnProgress(const ProgressState&) override {
        ProgressState request;
        request.revision = seen;
        if (record.Poll(request)) {
            seen = request.revision;
        }
    }
    BareRecord& record;
    uint32_t seen = 0;
};

double RunPeer(int& notified) {
    BareRecord record;
    BareCounter counter;
    BarePoller poller(record);
    record.AddHandler(&counter);
    record.AddHandler(&poller);
    const double ms = Run([&](const ProgressState& state) { record.Publish(state); },
                          [&](ProgressState& request) { return record.Poll(request); });
    notified = counter.count;
    return ms;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    std::vector<double> ours;
    std::vector<double> peer;
    int oursNotified = 0;
    int peerNotified = 0;
    // Alternating, so that a change of the machine's load reaches both alike.
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(RunCommit(oursNotified));
        peer.push_back(RunPeer(peerNotified));
    }
    const double oursMs = Median(ours);
    const double peerMs = Median(peer);
    const int publications = kThreads * kPerThread;
    std::printf(
        "commit_publish: %d publications from %d threads, 2 handlers and a polling reader; "
        "median of %d rounds\n",
        publications, kThreads, kRounds);
    std::printf("  CommitImpl                       %9.1f ms  %10.0f per second  (%d notified)\n",
                oursMs, publications / (oursMs / 1000.0), oursNotified);
    std::printf("  peer: record behind one mutex    %9.1f ms  %10.0f per second  (%d notified)\n",
                peerMs, publications / (peerMs / 1000.0), peerNotified);
    std::printf("  ratio CommitImpl / peer          %9.2f\n", oursMs / peerMs);
    return 0;
}
