// Line-oriented reading of INI-style text (boot.ini, msdos.sys), case-insensitive search and the
// conversions between the 16-bit strings of the file layer and 8-bit text. Blanks are space and
// tab; case is compared on ASCII letters only, as the files these read are plain ASCII.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/ustring.h"

class rio_dir;

namespace oss {

// Copies the text from position up to the next line feed into line (the line feed, and a
// carriage return just before it, removed) and moves position past the line feed. A last line
// without a line feed ends at the end of the text, which then becomes the position. False when
// position is at or beyond the end.
[[nodiscard]] bool read_line(std::string_view text, size_t& position, std::string& line);

// "[name]": true when the first non-blank character is "["; name is what follows up to "]" (or
// the end of the line) with blanks removed at both ends, possibly empty.
[[nodiscard]] bool parse_section_header(std::string_view line, std::string& name);
[[nodiscard]] bool is_section_header(std::string_view line);
// The first non-blank character of line is c.
[[nodiscard]] bool starts_with_char(std::string_view line, char c);

// "key = value": the key runs from the first non-blank character to a blank, "=" or the end;
// blanks, one optional "=" and blanks follow; the value is the rest without trailing blanks.
void parse_key_value(std::string_view line, std::string& key, std::string& value);

// From position, the first section header whose name equals name without regard to case; lines
// starting with ";" are skipped. True with position at the start of the header's line.
[[nodiscard]] bool find_section(std::string_view text, std::string_view name, size_t& position);

// The value of key in the first section named section of the file fileName of dir (both names
// compared without regard to case); the search ends at the next section header. Empty when the
// file cannot be read or holds no such key there.
[[nodiscard]] std::string ini_value(rio_dir* dir, const char16_t* fileName,
                                    std::string_view section, std::string_view key);

// Keeps only the text strictly between the first two occurrences of c; unchanged when c occurs
// fewer than twice.
void strip_to_delimiters(std::string& text, char c);

// The low byte of each code unit, and back (each byte one code unit).
[[nodiscard]] std::string to_narrow(const UString& text);
[[nodiscard]] UString to_wide(std::string_view text);
// Equality of the narrowed texts without regard to case.
[[nodiscard]] bool equal_nocase(const UString& a, const UString& b);

// The first position at or after start where wanted occurs in text, without regard to case; -1
// when there is none or start lies beyond the end.
[[nodiscard]] int64_t find_nocase(std::string_view text, std::string_view wanted, int64_t start);

// Reads a file of dir whole into out; false when it cannot be opened or read.
[[nodiscard]] bool read_dir_file(rio_dir* dir, const char16_t* fileName, std::string& out);

}  // namespace oss
