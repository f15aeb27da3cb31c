#include "tools/message_table.h"

#include <cstdlib>
#include <sstream>

namespace message_table {
namespace {

void PutUnit(std::string& out, uint32_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
}

int Hex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads one quoted string at text[pos] (pos on the opening quote) as a sequence of code points
// (escapes \uXXXX give one UTF-16 unit each). Returns false with a reason.
bool Quoted(const std::string& text, size_t& pos, std::u32string& out, std::string& why) {
    if (pos >= text.size() || text[pos] != '"') {
        why = "a text must be written in double quotes";
        return false;
    }
    ++pos;
    while (pos < text.size() && text[pos] != '"') {
        auto c = static_cast<unsigned char>(text[pos]);
        if (c == '\\') {
            if (pos + 1 >= text.size())
                break;
            char e = text[pos + 1];
            pos += 2;
            if (e == 'n') {
                out.push_back('\n');
            } else if (e == 't') {
                out.push_back('\t');
            } else if (e == '"' || e == '\\') {
                out.push_back(static_cast<char32_t>(e));
            } else if (e == 'u') {
                uint32_t unit = 0;
                for (int i = 0; i < 4; ++i) {
                    int h = pos < text.size() ? Hex(text[pos]) : -1;
                    if (h < 0) {
                        why = "\\u needs four hexadecimal digits";
                        return false;
                    }
                    unit = unit * 16 + h;
                    ++pos;
                }
                out.push_back(unit | 0x80000000u);  // marks a raw UTF-16 unit
            } else {
                why = std::string("unknown escape \\") + e;
                return false;
            }
            continue;
        }
        // UTF-8
        uint32_t cp = 0;
        int extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F, extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F, extra = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07, extra = 3;
        } else {
            why = "the text is not valid UTF-8";
            return false;
        }
        ++pos;
        for (int i = 0; i < extra; ++i, ++pos) {
            auto d = pos < text.size() ? static_cast<unsigned char>(text[pos]) : 0;
            if ((d & 0xC0) != 0x80) {
                why = "the text is not valid UTF-8";
                return false;
            }
            cp = cp << 6 | (d & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            why = "the text is not valid UTF-8";
            return false;
        }
        if (cp == 0) {
            why = "a text cannot hold a NUL";
            return false;
        }
        out.push_back(cp);
    }
    if (pos >= text.size()) {
        why = "the text has no closing quote";
        return false;
    }
    ++pos;
    return true;
}

bool ParseLine(const std::string& line, uint32_t messageCount, uint32_t& number, Entry& entry,
               std::string& why) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) {
        why = "expected a message number, a tab and the text";
        return false;
    }
    for (size_t i = 0; i < tab; ++i) {
        if (line[i] < '0' || line[i] > '9' || tab > 5) {
            why = "the message number is not a number";
            return false;
        }
    }
    number = static_cast<uint32_t>(std::strtoul(line.substr(0, tab).c_str(), nullptr, 10));
    if (number >= messageCount) {
        why = "the message number is beyond the catalog";
        return false;
    }
    size_t pos = tab + 1;
    if (line.compare(pos, 6, "bytes ") == 0) {
        pos += 6;
        entry.narrow = true;
        while (pos < line.size()) {
            std::u32string field;
            if (!Quoted(line, pos, field, why))
                return false;
            for (char32_t c : field) {
                if (c >= 0x80) {
                    why = "8-bit fields hold ASCII only";
                    return false;
                }
                entry.stored.push_back(static_cast<char>(c));
            }
            entry.stored.push_back('\0');
            while (pos < line.size() && line[pos] == ' ')
                ++pos;
        }
        if (entry.stored.empty()) {
            why = "bytes needs at least one field";
            return false;
        }
        // Keep the next entry aligned and let the entry also end as a UTF-16 text.
        if (entry.stored.size() % 2)
            entry.stored.push_back('\0');
        PutUnit(entry.stored, 0);
        return true;
    }
    std::u32string text;
    if (!Quoted(line, pos, text, why))
        return false;
    if (pos != line.size()) {
        why = "unexpected characters after the text";
        return false;
    }
    for (char32_t c : text) {
        if (c & 0x80000000u) {
            PutUnit(entry.stored, c & 0xFFFF);
        } else if (c >= 0x10000) {
            PutUnit(entry.stored, 0xD800 + ((c - 0x10000) >> 10));
            PutUnit(entry.stored, 0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            PutUnit(entry.stored, c);
        }
    }
    PutUnit(entry.stored, 0);
    return true;
}

}  // namespace

bool Parse(const std::string& text, uint32_t messageCount, std::map<uint32_t, Entry>& entries,
           std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        uint32_t number = 0;
        Entry entry;
        entry.line = lineNumber;
        std::string why;
        if (!ParseLine(line, messageCount, number, entry, why)) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        }
        auto [it, added] = entries.emplace(number, std::move(entry));
        if (!added) {
            error = "line " + std::to_string(lineNumber) + ": message " + std::to_string(number) +
                    " is already defined on line " + std::to_string(it->second.line);
            return false;
        }
    }
    return true;
}

}  // namespace message_table
