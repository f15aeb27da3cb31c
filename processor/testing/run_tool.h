// A test oracle: runs a real tool on a temporary file holding the input and returns what the tool
// writes to its standard output.
#pragma once

#include <string>
#include <vector>

namespace Processor::Testing {

// Runs `arguments` (program first, no shell) with the path of a temporary file holding `input`
// appended as the last argument. Expects the tool to exit with status 0.
std::string RunToolOnInput(const std::vector<std::string>& arguments, const std::string& input);

}  // namespace Processor::Testing
