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

// The best rates of several passes measured round by round in turn, so that a change of the
// machine's load during the run reaches every pass alike: units per second of each, the best of
// `rounds` rounds of `passes` runs.
inline std::vector<double> BestRatesInTurn(double units, int rounds, int passes,
                                           const std::vector<std::function<void()>>& each) {
    std::vector<double> best(each.size(), 1e30);
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < each.size(); ++k) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < passes; ++i) {
                each[k]();
            }
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best[k] = std::min(best[k], took.count());
        }
    }
    std::vector<double> rates;
    for (double seconds : best) {
        rates.push_back(units * passes / seconds);
    }
    return rates;
}

// Seconds one pass takes.
inline double Seconds(const std::function<void()>& pass) {
    const auto start = std::chrono::steady_clock::now();
    pass();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Keeps the compiler from dropping writes whose result nobody reads.
inline void Touch(const void* p) {
    asm volatile("" : : "r"(p) : "memory");
}

inline double Median(std::vector<double> rates) {
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

}  // namespace Bench
