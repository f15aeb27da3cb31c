/*
 * Brings the content of a registry hive into one map form from three sources: the reader under
 * test, the text of hivexregedit and the text of reged. Since all three use the same key paths and
 * the same "TYPE:hex" values, a test can compare the maps directly. The two export functions run
 * their tool through the shell and parse what it prints, line by line, with a shared value-line
 * splitter. The reged map carries data for DWORD values only, so a full map has to go through
 * reged_view before it is compared with that one.
 */
#include "products/oss/testing/hive_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "common/text/utf.h"
#include "tests/support/shell.h"

namespace oss_testing {

// Two lower-case digits a byte with commas between them: 01 AB gives "01,ab". Size 0 gives an
// empty string and reads nothing.
std::string hex_bytes(const void* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        if (i != 0)
            out.push_back(',');
        out.push_back(digits[p[i] >> 4]);
        out.push_back(digits[p[i] & 15]);
    }
    return out;
}

std::string utf8(const UString& text) {
    std::string out;
    utf16_to_utf8(out, text);
    return out;
}

namespace {

void walk(oss::file_reg& key, const std::string& path, hive_map& out, int depth) {
    // Indexing creates the entry at once, so a key without values still appears in the map.
    hive_values& values = out[path];
    uint32_t valueCount = key.value_count();
    for (uint32_t i = 0; i < valueCount; ++i) {
        std::vector<uint8_t> data;
        uint32_t size = 0;
        uint32_t type = 0;
        std::string name = utf8(key.value_name(i));
        if (!key.read_value_by_index(i, data, size, type)) {
            // The marker has no "TYPE:" prefix, so it cannot equal a value that was read, and the
            // failure shows up in a comparison.
            values[name] = "unreadable";
            continue;
        }
        char prefix[16];
        // The type is in hex to match the number in "hex(N):", so type 10 gives "a:".
        std::snprintf(prefix, sizeof prefix, "%x:", type);
        values[name] = prefix + hex_bytes(data.data(), size);
    }
    // Bounds the recursion when subkeys nest very deeply or lead back to themselves. The root has
    // depth 0, and a key at depth 65 still has its values recorded but not its subkeys.
    if (depth > 64)
        return;
    uint32_t count = key.subkey_count();
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<oss::file_reg> sub(key.open_subkey_by_index(i));
        if (!sub) {
            // A subkey that cannot be opened leaves an entry of its own instead of vanishing from
            // the map.
            out[path + "\\?missing"];
            continue;
        }
        std::string name = utf8(sub->key_name());
        // The root's path is itself a backslash, so its children must not get a second one: "\A"
        // below the root, then "\A\B".
        walk(*sub, path == "\\" ? "\\" + name : path + "\\" + name, out, depth + 1);
    }
}

// Drops each escaping backslash and keeps the character behind it; a lone backslash at the very
// end stays.
std::string unescape(const std::string& quoted) {
    std::string out;
    for (size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 1 < quoted.size())
            ++i;
        out.push_back(quoted[i]);
    }
    return out;
}

// The name of a value line ("NAME"= or @=) and where its data begins; false for other lines.
bool value_line(const std::string& line, size_t start, std::string& name, size_t& dataAt) {
    if (line.compare(start, 2, "@=") == 0) {
        name.clear();
        dataAt = start + 2;
        return true;
    }
    if (start >= line.size() || line[start] != '"')
        return false;
    size_t i = start + 1;
    while (i < line.size() && line[i] != '"') {
        // Steps over the escaped character, so that \" does not end the name. This may carry i
        // past the end of the line, which the length test below catches.
        if (line[i] == '\\')
            ++i;
        ++i;
    }
    if (i + 1 >= line.size() || line[i + 1] != '=')
        return false;
    name = unescape(line.substr(start + 1, i - start - 1));
    // Skips the closing quote and the equals sign: in "A"=dword:1 the quote is at 2 and the data
    // begins at 4.
    dataAt = i + 2;
    return true;
}

// The text shows the number high digit first, while the map holds the bytes as stored, low byte
// first: "0000000a" becomes "0a,00,00,00". The text must begin with a hex digit, or stoul throws.
std::string dword_hex(const std::string& digits) {
    uint32_t v = static_cast<uint32_t>(std::stoul(digits.substr(0, 8), nullptr, 16));
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return hex_bytes(b, 4);
}

std::string temp_file() {
    char name[] = "/tmp/oss-export-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0)
        close(fd);
    return name;
}

}  // namespace

hive_map walk_hive(oss::file_reg& root) {
    hive_map out;
    walk(root, "\\", out, 0);
    return out;
}

hive_map parse_hivex_export(const std::string& text) {
    hive_map out;
    std::istringstream in(text);
    hive_values* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // Map elements stay in place when others are added, so the pointer remains good until
            // the next key line.
            current = &out[line.substr(1, line.size() - 2)];
            continue;
        }
        std::string name;
        size_t at = 0;
        if (current == nullptr || !value_line(line, 0, name, at))
            continue;
        std::string data = line.substr(at);
        if (data.rfind("dword:", 0) == 0) {
            (*current)[name] = "4:" + dword_hex(data.substr(6));
        } else if (data.rfind("hex(", 0) == 0) {
            // In "hex(1):41,00" the bracket closes at 5, so the type is "1" and the bytes start at
            // 7, giving "1:41,00".
            size_t close = data.find("):");
            (*current)[name] = data.substr(4, close - 4) + ":" + data.substr(close + 2);
        }
    }
    return out;
}

hive_map hivex_export(const std::string& path) {
    std::string text;
    int status = TestSupport::Shell("hivexregedit --export '" + path + "' '\\'", &text);
    EXPECT_EQ(status, 0) << "hivexregedit --export " << path;
    return parse_hivex_export(text);
}

hive_map reged_export(const std::string& path) {
    std::string file = temp_file();
    std::string log;
    TestSupport::Shell("reged -x '" + path + "' 'HKEY_LOCAL_MACHINE\\X' '\\' '" + file + "' 2>&1",
                       &log);
    std::string text;
    TestSupport::Shell("cat '" + file + "'", &text);
    std::remove(file.c_str());
    const std::string prefix = "HKEY_LOCAL_MACHINE\\X";
    hive_map out;
    std::istringstream in(text);
    hive_values* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        // The carriage return has to go first, since a key line is recognised by its last
        // character.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            std::string key = line.substr(1, line.size() - 2);
            if (key.rfind(prefix, 0) != 0)
                continue;
            // What is left behind the prefix is already a path in the map's form, "\A" for
            // example; for the root nothing is left and "\" is put in.
            key = key.substr(prefix.size());
            current = &out[key.empty() ? "\\" : key];
            continue;
        }
        if (current == nullptr)
            continue;
        // reged puts the next value behind an empty binary one on the same line.
        size_t start = 0;
        std::string name;
        size_t at = 0;
        while (value_line(line, start, name, at)) {
            // The colon stays with the data and the quote opens the next value. In
            // "A"=hex(0):"B"=dword:00000001 the match is at 10, so the data is "hex(0):" and the
            // next round starts at 11.
            size_t next = line.find(":\"", at);
            std::string data =
                line.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at);
            (*current)[name] =
                data.rfind("dword:", 0) == 0 ? "4:" + dword_hex(data.substr(6)) : std::string();
            if (next == std::string::npos)
                break;
            start = next + 1;
        }
    }
    return out;
}

hive_map reged_view(const hive_map& full) {
    hive_map out;
    for (const auto& [key, values] : full) {
        hive_values& view = out[key];
        // Four bytes take 11 characters, 13 with "4:". A DWORD value of another size is therefore
        // emptied like the other types.
        for (const auto& [name, data] : values)
            view[name] = data.rfind("4:", 0) == 0 && data.size() == 13 ? data : std::string();
    }
    return out;
}

}  // namespace oss_testing
