// trace_lines: collects the oss trace's lines (level 1 and up) while it lives, each without its
// indentation, for tests that check what a step traced.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "common/trace/trace_sinks.h"

namespace oss_testing {

class trace_lines {
public:
    trace_lines() : threshold_(Common::get_trace_threshold()) {
        Common::set_trace_threshold(1);
        Common::register_trace_sink(this, [this](int, uint32_t, uint32_t, const char16_t* text) {
            std::string line;
            for (const char16_t* c = text; *c != 0; ++c)
                line.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
            const size_t first = line.find_first_not_of(' ');
            lines.push_back(first == std::string::npos ? std::string() : line.substr(first));
        });
    }
    ~trace_lines() {
        Common::unregister_trace_sink(this);
        Common::set_trace_threshold(threshold_);
    }
    trace_lines(const trace_lines&) = delete;
    trace_lines& operator=(const trace_lines&) = delete;

    [[nodiscard]] bool has(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The lines, one a line, for failure messages.
    [[nodiscard]] std::string text() const {
        std::string out;
        for (const std::string& line : lines)
            out += line + "\n";
        return out;
    }

    std::vector<std::string> lines;

private:
    int threshold_;
};

}  // namespace oss_testing
