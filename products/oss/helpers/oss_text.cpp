/*
 * Reads INI-style text in layers that share a position held by the caller. read_line takes one
 * line and advances the position, find_section repeats this until a header matches, and ini_value
 * loads a file and goes on from that header through the keys. Parsing works on 8-bit text, and
 * equal_nocase narrows its 16-bit strings before comparing. ini_value answers an unreadable file,
 * an absent section, an absent key and an empty value alike, with an empty string.
 */
#include "products/oss/helpers/oss_text.h"

#include <memory>

#include "common/file/dir.h"
#include "common/file/file_object.h"

namespace oss {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Independent of the locale; bytes above 0x7F come back unchanged.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Returns s.size() when nothing but blanks remain, so callers test the index before using it.
size_t skip_blanks(std::string_view s, size_t i) {
    while (i < s.size() && is_blank(s[i]))
        ++i;
    return i;
}

std::string_view trim(std::string_view s) {
    size_t b = skip_blanks(s, 0);
    size_t e = s.size();
    while (e > b && is_blank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The sizes are compared first so that one index is valid in both views.
bool equal_nocase_narrow(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

}  // namespace

// On false, line and position keep their values. A text that ends in a line feed gives no extra
// empty line: after "a\n" is read once, position is 2, the size.
bool read_line(std::string_view text, size_t& position, std::string& line) {
    if (position >= text.size())
        return false;
    size_t feed = text.find('\n', position);
    if (feed == std::string_view::npos) {
        // The last line keeps whatever it ends with, a lone carriage return included.
        line.assign(text.substr(position));
        position = text.size();
        return true;
    }
    size_t end = feed;
    // Without the first test, a line feed at position 0 would make text[end - 1] read before the
    // start of the text.
    if (end > position && text[end - 1] == '\r')
        --end;
    line.assign(text.substr(position, end - position));
    position = feed + 1;
    return true;
}

bool starts_with_char(std::string_view line, char c) {
    size_t i = skip_blanks(line, 0);
    return i < line.size() && line[i] == c;
}

// An unclosed "[" counts too, so such a line also ends the section in ini_value.
bool is_section_header(std::string_view line) {
    return starts_with_char(line, '[');
}

bool parse_section_header(std::string_view line, std::string& name) {
    size_t i = skip_blanks(line, 0);
    if (i >= line.size() || line[i] != '[')
        return false;
    std::string_view rest = line.substr(i + 1);
    size_t close = rest.find(']');
    if (close != std::string_view::npos)
        rest = rest.substr(0, close);
    name.assign(trim(rest));
    return true;
}

void parse_key_value(std::string_view line, std::string& key, std::string& value) {
    size_t i = skip_blanks(line, 0);
    size_t k = i;
    while (k < line.size() && !is_blank(line[k]) && line[k] != '=')
        ++k;
    key.assign(line.substr(i, k - i));
    k = skip_blanks(line, k);
    // One "=" is consumed at most: "key==x" gives the value "=x".
    if (k < line.size() && line[k] == '=')
        k = skip_blanks(line, k + 1);
    // k is at most line.size(), where substr returns an empty view instead of throwing.
    std::string_view v = line.substr(k);
    while (!v.empty() && is_blank(v.back()))
        v.remove_suffix(1);
    value.assign(v);
}

bool find_section(std::string_view text, std::string_view name, size_t& position) {
    std::string line;
    std::string header;
    size_t start = position;
    while (read_line(text, position, line)) {
        if (!starts_with_char(line, ';') && parse_section_header(line, header) &&
            equal_nocase_narrow(header, name)) {
            // read_line has already moved past the header, so position goes back to the start of
            // its line. Without a match it is left at the end of the text.
            position = start;
            return true;
        }
        start = position;
    }
    return false;
}

std::string ini_value(rio_dir* dir, const char16_t* fileName, std::string_view section,
                      std::string_view key) {
    std::string text;
    if (!read_dir_file(dir, fileName, text))
        return {};
    size_t position = 0;
    if (!find_section(text, section, position))
        return {};
    std::string line;
    (void)read_line(text, position, line);  // the header itself
    std::string k;
    std::string v;
    // Comment lines need no test here: ";timeout=5" has the key ";timeout", which differs from
    // "timeout".
    while (read_line(text, position, line)) {
        if (is_section_header(line))
            break;
        parse_key_value(line, k, v);
        // Blank lines and lines such as "=x" give an empty key; they must not match an empty key
        // argument.
        if (!k.empty() && equal_nocase_narrow(k, key))
            return v;
    }
    return {};
}

void strip_to_delimiters(std::string& text, char c) {
    size_t first = text.find(c);
    if (first == std::string::npos)
        return;
    size_t second = text.find(c, first + 1);
    if (second == std::string::npos)
        return;
    // For "\"Windows XP\" /fastdetect" the quotes are at 0 and 11, so 10 characters from 1 are
    // kept. Adjacent delimiters leave an empty text.
    text = text.substr(first + 1, second - first - 1);
}

std::string to_narrow(const UString& text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t u : text)
        out.push_back(static_cast<char>(u & 0xFF));
    return out;
}

UString to_wide(std::string_view text) {
    UString out;
    out.reserve(text.size());
    // Going through unsigned char keeps byte 0xE9 as U+00E9; where char is signed, a direct cast
    // would give U+FFE9.
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

// Characters that share a low byte compare equal, for example U+0141 and "A" (0x41).
bool equal_nocase(const UString& a, const UString& b) {
    return equal_nocase_narrow(to_narrow(a), to_narrow(b));
}

// An empty wanted text is found at start itself, even when start equals text.size().
int64_t find_nocase(std::string_view text, std::string_view wanted, int64_t start) {
    if (start < 0 || static_cast<uint64_t>(start) > text.size())
        return -1;
    if (wanted.size() > text.size())
        return -1;
    for (size_t i = static_cast<size_t>(start); i + wanted.size() <= text.size(); ++i)
        if (equal_nocase_narrow(text.substr(i, wanted.size()), wanted))
            return static_cast<int64_t>(i);
    return -1;
}

bool read_dir_file(rio_dir* dir, const char16_t* fileName, std::string& out) {
    out.clear();
    if (dir == nullptr || fileName == nullptr)
        return false;
    // The pointer takes ownership, so the file is released on every return below.
    std::unique_ptr<ri_file> file(dir->open_file(fileName));
    // The null answer below says it; the directory is cleared for its next call
    (void)dir->take_error();
    if (!file)
        return false;
    int64_t size = file->size();
    // The limit of 1 GiB (1073741824 bytes, itself allowed) also lets the size fit the 32-bit
    // length passed to read_all.
    if (!file->ok() || size < 0 || size > (int64_t{1} << 30)) {
        // The false answer says it; the file is cleared for its next transfer
        (void)file->take_error();
        return false;
    }
    out.resize(static_cast<size_t>(size));
    // An empty file succeeds without a read. After a failed read the buffer is cleared, so callers
    // never see partial content.
    if (size > 0 && !i_file::read_all(*file, out.data(), static_cast<uint32_t>(size))) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace oss
