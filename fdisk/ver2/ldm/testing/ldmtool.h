// Test support: ldmtool run over image files, and the values of its JSON-like output.
#pragma once

#include <string>
#include <vector>

namespace Fdisk::Ldm::Testing {

// ldmtool -d PATH ... COMMAND, standard error joined to the output.
std::string Ldmtool(const std::vector<std::string>& paths, const std::string& command);
// The value of "key" : value (strings without their quotes); empty when absent.
std::string JsonValue(const std::string& out, const std::string& key);
// The strings of "key" : [ ... ].
std::vector<std::string> JsonList(const std::string& out, const std::string& key);

}  // namespace Fdisk::Ldm::Testing
