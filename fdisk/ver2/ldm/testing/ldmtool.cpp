/*
 * Runs ldmtool and picks values out of its output by plain text search rather than a JSON parser,
 * so the lookups depend on ldmtool's exact spacing around the colon.
 */
#include "fdisk/ver2/ldm/testing/ldmtool.h"

#include "tests/support/shell.h"

namespace Fdisk::Ldm::Testing {

std::string Ldmtool(const std::vector<std::string>& paths, const std::string& command) {
    std::string devices;
    for (const std::string& p : paths)
        devices += " -d '" + p + "'";
    // The exit status is dropped; a failed run shows as text without the expected keys.
    std::string out;
    (void)TestSupport::Shell("ldmtool" + devices + " " + command + " 2>&1", &out);
    return out;
}

std::string JsonValue(const std::string& out, const std::string& key) {
    const size_t at = out.find("\"" + key + "\" : ");
    if (at == std::string::npos)
        return "";
    // Skips two quotes and " : ", five characters besides the key: for "size" the value starts 9
    // characters on.
    size_t from = at + key.size() + 5;
    if (out[from] == '"') {
        ++from;
        return out.substr(from, out.find('"', from) - from);
    }
    return out.substr(from, out.find_first_of(",\n", from) - from);
}

std::vector<std::string> JsonList(const std::string& out, const std::string& key) {
    std::vector<std::string> items;
    const size_t at = out.find("\"" + key + "\" : [");
    if (at == std::string::npos)
        return items;
    const size_t end = out.find(']', at);
    for (size_t q = out.find('"', at + key.size() + 5); q < end; q = out.find('"', q + 1)) {
        const size_t close = out.find('"', q + 1);
        items.push_back(out.substr(q + 1, close - q - 1));
        // Resuming from the closing quote keeps it from being taken as the next opening one.
        q = close;
    }
    return items;
}

}  // namespace Fdisk::Ldm::Testing
