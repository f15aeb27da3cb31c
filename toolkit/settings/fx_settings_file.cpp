// FXSettings: the settings file, read and written line by line through the file primitives.
#include <unicode/uchar.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/core/fx_error.h"
#include "toolkit/core/fx_heap.h"
#include "toolkit/core/fx_native_string.h"
#include "toolkit/core/fx_native_text.h"
#include "toolkit/dict/fx_string_dict.h"
#include "toolkit/files/fx_file_ops.h"
#include "toolkit/settings/fx_settings.h"

namespace {

// The pieces in which lines are read; a longer line is joined from several.
constexpr int32_t kLineBuffer = 2000;
// Both limits are inclusive: a section name of 200 bytes passes and one of 201 is reported. The
// key's length is measured up to '=', so spaces before the sign count towards its limit.
constexpr size_t kMaxSectionName = 200;
constexpr size_t kMaxKey = 199;

// The cast matters for bytes above 127: where char is signed they are negative, which std::isspace
// does not allow.
bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// strchr would also find the terminator for a zero byte, but lines are built from C strings and
// hold none.
bool IsNameCharacter(char c, const char* others) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::strchr(others, c) != nullptr;
}

// The escapes by letter: backslash and the letter stand for the unit, in quoted values.
struct NamedEscape {
    char16_t unit;
    char letter;
};
// Used in both directions: ParseValue searches by letter and QuoteValue by unit. Each letter and
// each unit must therefore appear once, or a value would not come back as it was written.
constexpr NamedEscape kNamedEscapes[] = {
    {7, 'a'},  {8, 'b'},  {9, 't'},    {10, 'n'},     {11, 'v'},
    {12, 'f'}, {13, 'r'}, {u'"', '"'}, {u'\\', '\\'},
};

// Each byte one code unit.
FXString Units(const std::string& bytes, size_t start, size_t end) {
    std::u16string units;
    for (size_t i = start; i < end; ++i) {
        // Without the cast a signed byte 0xE9 would be extended to the unit 0xFFE9 instead of
        // 0x00E9.
        units.push_back(static_cast<unsigned char>(bytes[i]));
    }
    return FXString(units.data(), static_cast<int32_t>(units.size()));
}

// A digit of an escape: up to '9' its distance from '0', otherwise the distance of its upper
// case from 'A' plus 10 (what is no hexadecimal digit still gives some value).
int32_t EscapeDigit(char c) {
    // '7' gives 7, and 'f' becomes 'F', 70 - 65 + 10 = 15. 'G' gives 16 without any error.
    const auto unit = static_cast<unsigned char>(c);
    if (unit <= '9') {
        return static_cast<int32_t>(unit) - '0';
    }
    return static_cast<int32_t>(u_toupper(unit)) - 'A' + 10;
}

// The value from position at: quoted (escapes decoded, up to the closing quote) or unquoted (up
// to the first white-space or non-printable byte). False when a quoted value is cut short.
bool ParseValue(const std::string& line, size_t at, FXString& value) {
    std::u16string units;
    const size_t end = line.size();
    // Nothing after '=' is a valid, empty value. What follows an unquoted value is ignored without
    // a warning: one two gives "one".
    if (at >= end || line[at] != '"') {
        while (at < end && !IsSpace(line[at]) &&
               std::isprint(static_cast<unsigned char>(line[at])) != 0) {
            units.push_back(static_cast<unsigned char>(line[at++]));
        }
        value = FXString(units.data(), static_cast<int32_t>(units.size()));
        return true;
    }
    ++at;
    while (true) {
        // A quoted value cannot run over the line's end. The caller's value is assigned only on
        // success, so it stays untouched here.
        if (at >= end) {
            return false;
        }
        const char c = line[at++];
        if (c == '"') {
            break;
        }
        if (c != '\\') {
            units.push_back(static_cast<unsigned char>(c));
            continue;
        }
        if (at >= end) {
            return false;
        }
        const char escaped = line[at++];
        const int32_t digits = escaped == 'x' ? 2 : escaped == 'u' ? 4 : 0;
        if (digits == 0) {
            char16_t unit = static_cast<unsigned char>(escaped);  // any other: itself
            for (const NamedEscape& named : kNamedEscapes) {
                if (named.letter == escaped) {
                    unit = named.unit;
                }
            }
            units.push_back(unit);
            continue;
        }
        // Makes sure that the digit loop stays inside the line; at never exceeds end, so the
        // subtraction cannot wrap.
        if (end - at < static_cast<size_t>(digits)) {
            return false;
        }
        int32_t unit = 0;
        for (int32_t i = 0; i < digits; ++i) {
            unit = unit * 16 + EscapeDigit(line[at++]);
        }
        units.push_back(static_cast<char16_t>(unit));
    }
    value = FXString(units.data(), static_cast<int32_t>(units.size()));
    return true;
}

// The value as it is written after "key=": escapes for control characters, quotes, backslashes
// and every unit outside 32 to 126, and quotes around it when it has an escape or a space.
FXString QuoteValue(const char16_t* value) {
    static const char16_t kHex[] = u"0123456789ABCDEF";
    FXString text;
    bool quoted = false;
    // Stops at the first zero unit. An empty value gets no quotes, and the bare "key=" reads back
    // as empty.
    for (const char16_t* unit = value; *unit != 0; ++unit) {
        const char16_t c = *unit;
        const NamedEscape* named = nullptr;
        for (const NamedEscape& escape : kNamedEscapes) {
            if (escape.unit == c) {
                named = &escape;
            }
        }
        // Checked before the printable range, because the quote and the backslash lie in that
        // range and still need their escape.
        if (named != nullptr) {
            text += u'\\';
            text += static_cast<char16_t>(named->letter);
            quoted = true;
        } else if (c >= 32 && c <= 126) {
            text += c;
            // A space needs no escape but does need the quotes, since an unquoted value ends at
            // white space.
            quoted = quoted || c == u' ';
        } else {
            // Two hexadecimal digits up to 255, four above.
            const int digits = c <= 255 ? 2 : 4;
            text += c <= 255 ? u"\\x" : u"\\u";
            for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
                text += kHex[(c >> shift) & 15];
            }
            quoted = true;
        }
    }
    if (!quoted) {
        return text;
    }
    return u'"' + text + u'"';
}

}  // namespace

bool FXSettings::openRead(void*& file, const FXString& filename) {
    file = FXFileOps::fopen(filename, FXString(u"r"));
    return file != nullptr;
}

bool FXSettings::openWrite(void*& file, const FXString& filename) {
    file = FXFileOps::fopen(filename, FXString(u"w"));
    return file != nullptr;
}

bool FXSettings::readLine(char* buffer, int32_t size, void* file) {
    // fgets stores at most size - 1 bytes and keeps the line feed, which readFile uses to tell a
    // whole line from a piece. End of file and a read error both answer false.
    return size > 0 && std::fgets(buffer, size, static_cast<FILE*>(file)) != nullptr;
}

bool FXSettings::closeFile(void* file, bool) {
    // fclose flushes what is still buffered, so a full disk may show only here.
    return file == nullptr || std::fclose(static_cast<FILE*>(file)) == 0;
}

bool FXSettings::writeText(const char* text, void* file) {
    // fputs adds no line end; writeNewline supplies it.
    return std::fputs(text, static_cast<FILE*>(file)) >= 0;
}

bool FXSettings::writeNewline(void* file) {
    return std::fputc('\n', static_cast<FILE*>(file)) != EOF;
}

bool FXSettings::readFile(const FXString& filename, bool mark) {
    void* file = nullptr;
    if (!openRead(file, filename)) {
        return false;
    }
    // The file name in native form, needed only for the warnings.
    const FXNativeString name(filename);
    FXStringDict* current = nullptr;
    char buffer[kLineBuffer];
    std::string line;
    // Counts joined lines, not pieces. The increment is in the loop's header, so lines left with
    // continue are counted as well.
    for (int32_t number = 1;; ++number) {
        // One line, joined from the pieces that filled the buffer without reaching its end.
        if (!readLine(buffer, kLineBuffer, file)) {
            break;
        }
        line.assign(buffer);
        // The order of the conditions matters: readLine comes last and runs only after a full
        // piece without a line feed, otherwise it would swallow the next line. A line of 4500
        // bytes comes as 1999, 1999 and 502 bytes plus its line feed.
        while (std::strlen(buffer) == static_cast<size_t>(kLineBuffer - 1) &&
               buffer[kLineBuffer - 2] != '\n' && readLine(buffer, kLineBuffer, file)) {
            line.append(buffer);
        }
        // The line feed has to go first, or the carriage return of a "\r\n" ending would not be
        // the last byte.
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }

        size_t at = 0;
        while (at < line.size() && IsSpace(line[at])) {
            ++at;
        }
        if (at == line.size() || line[at] == '#' || line[at] == ';') {
            continue;
        }

        // The name ends at ']' or at the end of the line, and anything after the bracket is
        // ignored. at == start catches an empty name.
        if (line[at] == '[') {
            const size_t start = ++at;
            bool legal = true;
            while (at < line.size() && line[at] != ']' && legal) {
                legal = IsNameCharacter(line[at++], "_-. ");
            }
            if (!legal || at == start) {
                fxwarning("%s:%d: illegal section name.\n", name.text(), number);
            } else if (at - start > kMaxSectionName) {
                fxwarning("%s:%d: section name to long.\n", name.text(), number);
            } else {
                // An existing section is returned as it is, so a section that appears again, in
                // this file or a later one, adds to the same entries.
                current = sectionForWrite(Units(line, start, at));
            }
            continue;
        }

        // Null only until the first section header has been accepted.
        if (current == nullptr) {
            fxwarning("%s:%d: settings entry should follow a section.\n", name.text(), number);
            continue;
        }
        const size_t start = at;
        bool legal = true;
        while (at < line.size() && line[at] != '=' && legal) {
            legal = IsNameCharacter(line[at++], "_-. /\\:");
        }
        if (!legal || at == start) {
            fxwarning("%s:%d: illegal key name.\n", name.text(), number);
            continue;
        }
        if (at - start > kMaxKey) {
            fxwarning("%s:%d: key name to long.\n", name.text(), number);
            continue;
        }
        // The loop above stopped at the line's end instead of at '=', so there is no value to
        // parse.
        if (at == line.size()) {
            fxwarning("%s:%d: expected FX_C('=') to follow key.\n", name.text(), number);
            continue;
        }
        // Spaces are legal inside a key, so those before '=' are cut here: for "Key  =1" at is 5
        // and keyEnd becomes 3. Other white space was already refused as illegal, and the key
        // cannot become empty because its first character is not a space.
        size_t keyEnd = at;
        while (keyEnd > start && line[keyEnd - 1] == ' ') {
            --keyEnd;
        }
        ++at;
        while (at < line.size() && IsSpace(line[at])) {
            ++at;
        }
        FXString value;
        if (!ParseValue(line, at, value)) {
            fxwarning("%s:%d: error parsing value.\n", name.text(), number);
            continue;
        }
        // Stores through the dictionary directly, so reading does not set modified_.
        current->replace(Units(line, start, keyEnd), value.text() == nullptr ? u"" : value.text(),
                         mark);
    }
    // Nothing was written: a failed close loses nothing.
    (void)closeFile(file, true);
    return true;
}

namespace {

// One line in the platform's default code page, written and ended.
template <class WriteText, class WriteNewline>
bool WriteLine(const FXString& line, WriteText writeText, WriteNewline writeNewline) {
    char* native = nullptr;
    // An empty line skips the conversion and leaves native null; this is how the blank line after
    // a section is written.
    if (!line.empty() && !fxutf16tonative(&native, line.text())) {
        return false;
    }
    const bool written = writeText(native == nullptr ? "" : native) && writeNewline();
    // Reached whether or not the writing succeeded, so the converted text is freed either way.
    // fxfree takes the address of the pointer, hence the void copy.
    void* block = native;
    fxfree(&block);
    return written;
}

}  // namespace

bool FXSettings::writeFile(const FXString& filename) {
    // Returns before openWrite, whose "w" mode would empty an existing file.
    if (no() == 0) {
        return true;
    }
    void* file = nullptr;
    if (!openWrite(file, filename)) {
        return false;
    }
    auto write = [&](const FXString& line) {
        return WriteLine(
            line, [&](const char* text) { return writeText(text, file); },
            [&] { return writeNewline(file); });
    };
    bool written = true;
    // written is part of both loop conditions, so the first failure ends the walk.
    for (int32_t s = first(); written && s < size(); s = next(s)) {
        const auto* entries = static_cast<const FXStringDict*>(FXDict::data(s));
        // A section loaded from a stream may have no dictionary yet; see sectionForWrite.
        if (entries == nullptr) {
            continue;
        }
        bool header = false;
        for (int32_t e = entries->first(); written && e < entries->size(); e = entries->next(e)) {
            const char16_t* value = entries->data(e);
            if (!entries->mark(e) || value == nullptr) {
                continue;
            }
            // The header waits for the first marked entry, so a section with only unmarked entries
            // leaves no trace in the file.
            if (!header) {
                written = write(u'[' + key(s) + u']');
                header = true;
            }
            written = written && write(entries->key(e) + u'=' + QuoteValue(value));
        }
        if (header && written) {
            written = write(FXString());
        }
    }
    // Closed even after a failed write, and kept in its own variable so that the && below cannot
    // skip the call.
    const bool closed = closeFile(file, false);
    return written && closed;
}
