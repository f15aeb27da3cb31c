/*
 * Gives tests an expected name order taken from the shell and drains an opened file into a string,
 * so that results compare as plain values.
 */
#include "file/union/testing/union_listing.h"

#include <memory>
#include <sstream>

#include "tests/support/shell.h"

namespace UnionTesting {

std::vector<std::string> LsOrder(const std::string& path) {
    std::istringstream lines(TestSupport::ShellChecked("ls -f '" + path + "'"));
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        if (line != "." && line != "..") {
            names.push_back(line);
        }
    }
    return names;
}

std::string ReadAll(ri_file* file) {
    std::unique_ptr<ri_file> owned(file);
    if (owned == nullptr) {
        return "<null>";
    }
    std::string data;
    char buffer[256];
    for (uint32_t got = 1; got != 0;) {
        // Cleared before the call, so a read that leaves the count untouched ends the loop instead
        // of appending old bytes.
        got = 0;
        owned->read(buffer, sizeof buffer, got);
        data.append(buffer, got);
    }
    return data;
}

}  // namespace UnionTesting
