// Conversion of names between UTF-16 and the system's file-name encoding. Every byte sequence
// survives a conversion to UTF-16 and back: bytes the encoding does not accept become one code
// unit each (a byte below 0x80 itself, a byte b from 0x80 on U+F800 + b), and the code units
// U+F880..U+F8FF always turn back into the single byte of their low 8 bits.
#pragma once

#include <cstddef>
#include <string>

#include "common/ustring.h"

// The converter name of the file-name encoding; null (the start value) means the system's
// default encoding. The next conversion opens the converter of the new name.
void set_file_name_encoding(const char* converterName);

// UTF-16 to the file-name encoding; false when the text cannot be converted.
[[nodiscard]] bool name_to_narrow(const char16_t* name, size_t length, std::string& out);
[[nodiscard]] bool name_to_narrow(const UString& name, std::string& out);

// The file-name encoding to UTF-16; false when the converter fails.
[[nodiscard]] bool name_from_narrow(const char* bytes, size_t length, UString& out);
[[nodiscard]] bool name_from_narrow(const std::string& bytes, UString& out);
