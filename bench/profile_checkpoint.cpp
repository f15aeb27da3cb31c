// What a profiling check point costs when its block ends, on one thread and on four threads at
// once. Every window I/O carries two check points (the standard one and the histogram one keyed by
// the request's sector count), so the pair is measured as a window I/O would end it. The peer is
// the cheapest way to time the same block without collecting anything: two reads of the steady
// clock, summed into a thread's own counter.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "fdisk/ver2/profile.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 2'000'000;
constexpr int kRepeats = 3;
// The sector counts of the histogram check point: a few request sizes, as a copy issues.
constexpr unsigned long long kSizes[] = {1, 8, 64, 128, 256, 1024, 2048, 4096};

std::atomic<uint64_t> sink{0};

void CheckPoints(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        const Fdisk::Profile::CheckPoint point(__FILE__, __LINE__, "IoOp");
        const Fdisk::Profile::HistogramCheckPoint sized(__FILE__, __LINE__, "IoOp", kSizes[i & 7]);
    }
}

void ClockReads(int rounds) {
    uint64_t total = 0;
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point start = Clock::now();
        const Clock::time_point sizedStart = Clock::now();
        total += static_cast<uint64_t>((Clock::now() - sizedStart).count());
        total += static_cast<uint64_t>((Clock::now() - start).count());
    }
    sink += total;
}

// Nanoseconds per check point as one thread sees it, the best of a few runs.
double PerCheckPoint(void (*work)(int), int threads) {
    double best = 0;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        Fdisk::Profile::ResetAll();
        const Clock::time_point start = Clock::now();
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back(work, kRounds);
        for (std::thread& worker : workers)
            worker.join();
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        const double each = ns / (2.0 * kRounds);
        if (repeat == 0 || each < best)
            best = each;
    }
    return best;
}

}  // namespace

int main() {
    std::printf("%-9s %22s %26s %7s\n", "threads", "check point (ns)", "peer: 2 clock reads (ns)",
                "ratio");
    for (int threads : {1, 4}) {
        const double ours = PerCheckPoint(CheckPoints, threads);
        const double peer = PerCheckPoint(ClockReads, threads);
        std::printf("%-9d %22.1f %26.1f %7.2f\n", threads, ours, peer, ours / peer);
    }
    Fdisk::Profile::ResetAll();
    return sink.load() == 1 ? 1 : 0;
}
