#include "tools/font_list.h"

#include <cstdlib>
#include <set>
#include <sstream>

namespace font_list {

namespace {

// Splits a line into words; a word in double quotes may hold spaces.
bool Words(const std::string& line, std::vector<std::string>& words) {
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
        } else if (line[i] == '#') {
            break;
        } else if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                return false;
            }
            words.push_back(line.substr(i, end + 1 - i));
            i = end + 1;
        } else {
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' &&
                   line[end] != '\r') {
                ++end;
            }
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

bool Number(const std::string& word, uint32_t limit, uint32_t& value) {
    if (word.empty() || word[0] == '-' || word[0] == '+') {
        return false;
    }
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(word.c_str(), &end, 0);
    if (*end != 0 || parsed > limit) {
        return false;
    }
    value = static_cast<uint32_t>(parsed);
    return true;
}

bool Quoted(const std::string& word, std::string& text) {
    if (word.size() < 2 || word.front() != '"' || word.back() != '"') {
        return false;
    }
    text = word.substr(1, word.size() - 2);
    return true;
}

bool ParseFace(const std::vector<std::string>& w, Face& face, std::string& what) {
    if (w.size() != 13 || w[3] != "weight" || w[5] != "fixed" || w[7] != "height" ||
        w[9] != "ascent" || w[11] != "default") {
        what =
            "expected: face <id> \"<name>\" weight <w> fixed <width> height <h> ascent <a> "
            "default <code>";
        return false;
    }
    if (!Number(w[1], 255, face.id) || face.id == 0) {
        what = "the face id must lie between 1 and 255";
        return false;
    }
    if (!Quoted(w[2], face.name) || face.name.empty()) {
        what = "the face name must be a non-empty text in double quotes";
        return false;
    }
    if (!Number(w[4], 0xFFFF, face.weight) || !Number(w[6], 255, face.fixedWidth) ||
        !Number(w[8], 255, face.height) || !Number(w[10], 255, face.ascent) ||
        !Number(w[12], 0xFFFF, face.defaultChar)) {
        what = "a value is not a number or too large";
        return false;
    }
    if (face.height == 0 || face.ascent > face.height) {
        what = "the ascent must lie within a line of at least one row";
        return false;
    }
    return true;
}

bool ParseSource(const std::vector<std::string>& w, Source& source, std::string& what) {
    if (w.size() < 3) {
        what = "expected: from <font file> <code or first-last> ...";
        return false;
    }
    source.file = w[1];
    for (size_t i = 2; i < w.size(); ++i) {
        const size_t dash = w[i].find('-');
        uint32_t first = 0;
        uint32_t last = 0;
        const bool ok = dash == std::string::npos
                            ? Number(w[i], 0xFFFF, first) && (last = first, true)
                            : Number(w[i].substr(0, dash), 0xFFFF, first) &&
                                  Number(w[i].substr(dash + 1), 0xFFFF, last);
        if (!ok || last < first) {
            what = "bad code or range \"" + w[i] + "\"";
            return false;
        }
        source.ranges.emplace_back(first, last);
    }
    return true;
}

}  // namespace

bool Parse(const std::string& text, FontList& list, std::string& error) {
    list = FontList{};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool haveCopyright = false;
    std::set<uint32_t> ids;
    std::set<uint32_t> codes;  // of the current face
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        std::vector<std::string> w;
        if (!Words(line, w)) {
            return fail("unterminated quotes");
        }
        if (w.empty()) {
            continue;
        }
        std::string what;
        if (w[0] == "copyright") {
            if (haveCopyright || w.size() != 2 || !Quoted(w[1], list.copyright)) {
                return fail("expected one line: copyright \"<text>\"");
            }
            haveCopyright = true;
        } else if (w[0] == "face") {
            Face face;
            face.line = number;
            if (!ParseFace(w, face, what)) {
                return fail(what);
            }
            if (!ids.insert(face.id).second) {
                return fail("face id " + std::to_string(face.id) + " given twice");
            }
            list.faces.push_back(face);
            codes.clear();
        } else if (w[0] == "from") {
            if (list.faces.empty()) {
                return fail("a source before the first face");
            }
            Source source;
            source.line = number;
            if (!ParseSource(w, source, what)) {
                return fail(what);
            }
            for (const auto& [first, last] : source.ranges) {
                for (uint32_t code = first; code <= last; ++code) {
                    if (!codes.insert(code).second) {
                        return fail("code " + std::to_string(code) + " listed twice for a face");
                    }
                }
            }
            list.faces.back().sources.push_back(source);
        } else {
            return fail("unknown keyword \"" + w[0] + "\"");
        }
    }
    if (!haveCopyright) {
        error = "no copyright line";
        return false;
    }
    if (list.faces.empty()) {
        error = "no face";
        return false;
    }
    return true;
}

}  // namespace font_list
