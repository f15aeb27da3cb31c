// Test support: collects the codes (category << 16 | code) of the trace messages sent while it
// lives, such as the file layer's traces of write-back failures.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "common/trace/trace_sinks.h"

namespace FileTesting {

class TraceRecorder {
public:
    TraceRecorder() {
        Common::register_trace_sink(this,
                                    [this](int, uint32_t category, uint32_t code, const char16_t*) {
                                        std::lock_guard<std::mutex> lock(mutex_);
                                        codes_.push_back(category << 16 | code);
                                    });
    }
    ~TraceRecorder() { Common::unregister_trace_sink(this); }
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    [[nodiscard]] std::vector<uint32_t> Codes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return codes_;
    }

private:
    std::mutex mutex_;
    std::vector<uint32_t> codes_;
};

}  // namespace FileTesting
