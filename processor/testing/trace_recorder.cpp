/*
 * Registers callbacks under the object's own address and appends what they receive to one list;
 * the destructor uses the same address to remove them.
 */
#include "processor/testing/trace_recorder.h"

namespace Processor::Testing {

TraceRecorder::TraceRecorder(int threshold, bool extended) {
    Common::set_trace_threshold(threshold);
    // Stays an empty function when extended is false, and is registered that way.
    Common::TraceSinkEx ex;
    if (extended) {
        ex = [this](int level, uint32_t category, uint32_t code, const char16_t* text,
                    const Common::NamedTraceData* data, size_t count) {
            TracedMessage m{level, category, code, text, {}, {}, true};
            for (size_t i = 0; i < count; ++i) {
                // A null name is stored as an empty one, because std::string cannot be built from
                // null and names and values must keep matching indexes.
                m.names.emplace_back(data[i].name != nullptr ? data[i].name : "");
                m.values.push_back(data[i].value);
            }
            messages_.push_back(std::move(m));
        };
    }
    Common::register_trace_sink(
        this,
        [this](int level, uint32_t category, uint32_t code, const char16_t* text) {
            messages_.push_back({level, category, code, text, {}, {}, false});
        },
        ex);
}

TraceRecorder::~TraceRecorder() {
    Common::unregister_trace_sink(this);
    // This sets the initial threshold, not the one found at construction, so an outer recorder
    // loses its own threshold when an inner one ends.
    Common::set_trace_threshold(Common::kInitialTraceThreshold);
}

}  // namespace Processor::Testing
