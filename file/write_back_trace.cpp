#include "file/write_back_trace.h"

#include "common/trace/trace_sinks.h"
#include "common/trace/trace_value.h"

void TraceWriteBackFailure(uint64_t firstSector, const Common::Error& failure,
                           const char16_t* what) noexcept {
    try {
        const uint32_t code = failure.GetCode();
        const Common::Error cause = failure.GetCause();
        Common::NamedTraceData data[] = {
            {"first_sector", Common::TraceValue::ULong64(firstSector)},
            {"code", Common::TraceValue::ULong(code)},
            {"cause", Common::TraceValue::ULong(cause.GetCode())},
        };
        Common::trace_message_ex(4, code >> 16, code & 0xFFFF, what, data, 3);
    } catch (...) {
        // Tracing is best effort; a failure to trace must not hide the failure being traced.
    }
}
