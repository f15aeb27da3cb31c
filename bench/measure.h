// Benchmark support: the rate of one pass and the median of several.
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

inline double Median(std::vector<double> rates) {
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

}  // namespace Bench
