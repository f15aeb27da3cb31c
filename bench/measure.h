// Benchmark support: the rate of one pass, the best rate of several rounds and the median of
// several rates.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace Bench {

// One pass over bytes, in MiB/s.
inline double Rate(uint64_t bytes, const std::function<void()>& pass) {
    const auto start = std::chrono::steady_clock::now();
    pass();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return static_cast<double>(bytes) / (1 << 20) / took.count();
}

// Units per second of `pass`, which does `units` units of work and runs `passes` times a round;
// the best of `rounds` rounds.
inline double BestRate(double units, int rounds, int passes, const std::function<void()>& pass) {
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < passes; ++i) {
            pass();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return units * passes / best;
}

// Keeps the compiler from dropping writes whose result nobody reads.
inline void Touch(const void* p) {
    asm volatile("" : : "r"(p) : "memory");
}

// The seconds one pass takes.
inline double Seconds(const std::function<void()>& pass) {
    const auto start = std::chrono::steady_clock::now();
    pass();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> rates) {
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

}  // namespace Bench
