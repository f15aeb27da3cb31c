// A trace sink for tests: records every message that passes the threshold, with its data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/trace/trace_sinks.h"

namespace Processor::Testing {

struct TracedMessage {
    int level;
    uint32_t category;
    uint32_t code;
    std::u16string text;
    std::vector<std::string> names;          // names of the named data
    std::vector<Common::TraceValue> values;  // copies of the named data
    bool extended;                           // came through the extended callback
};

// Registers itself for its lifetime; sets the threshold it is given and restores the initial
// one when it goes away.
class TraceRecorder {
public:
    explicit TraceRecorder(int threshold = 1, bool extended = true);
    ~TraceRecorder();
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    const std::vector<TracedMessage>& messages() const { return messages_; }
    void clear() { messages_.clear(); }

private:
    std::vector<TracedMessage> messages_;
};

}  // namespace Processor::Testing
