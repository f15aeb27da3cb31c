// Test support: the runtime's trace lines while the log lives, from the given level on (the
// trace threshold is restored afterwards).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/trace/trace_sinks.h"

namespace Fdisk::Testing {

class TraceLog {
public:
    struct Line {
        int level;
        uint32_t category;
        uint32_t code;
        std::u16string text;
    };
    explicit TraceLog(int threshold = Common::get_trace_threshold())
        : threshold_(Common::get_trace_threshold()) {
        Common::set_trace_threshold(threshold);
        Common::register_trace_sink(
            this, [this](int level, uint32_t category, uint32_t code, const char16_t* text) {
                lines.push_back({level, category, code, text});
            });
    }
    ~TraceLog() {
        Common::unregister_trace_sink(this);
        Common::set_trace_threshold(threshold_);
    }
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    // The texts of the lines of a category.
    std::vector<std::u16string> Texts(uint32_t category) const {
        std::vector<std::u16string> texts;
        for (const Line& line : lines) {
            if (line.category == category)
                texts.push_back(line.text);
        }
        return texts;
    }

    std::vector<Line> lines;

private:
    int threshold_;
};

}  // namespace Fdisk::Testing
