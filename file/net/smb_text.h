// The texts of the SMB helper: output fields with their \xHH escapes, the three kinds of output
// line, and the conversions between 16-bit names and the helper's UTF-8 bytes (ICU's "UTF-8"
// converter, opened once and used under one process-wide mutex).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/ustring.h"

// Every backslash followed by 'x' and two characters that parse completely as a hexadecimal
// number becomes that byte; any other backslash stays.
[[nodiscard]] std::string unescape_field(std::string_view field);

// UTF-8 bytes to 16-bit text; false for bytes that do not convert.
[[nodiscard]] bool smb_utf8_to_ustring(std::string_view bytes, UString& out);
// 16-bit text to UTF-8; false when it does not convert or needs `capacity` bytes or more (room
// for the terminating zero of a buffer of that size).
[[nodiscard]] bool smb_ustring_to_utf8(const UString& text, std::string& out, size_t capacity);

// A name line ("masters", "master", "resolve", "status"): address, host, workgroup and a
// one-character type, unescaped.
struct smb_name_line {
    std::string address;
    std::string host;
    std::string workgroup;
    char type = 0;
};
// A host line ("hosts"): host, workgroup and the rest of the line as the comment.
struct smb_host_line {
    std::string host;
    std::string workgroup;
    std::string comment;
};
// A share line ("shares"): the share and the rest of the line as the comment.
struct smb_share_line {
    std::string share;
    std::string comment;
};

// False for lines that are not taken: wrong shape, a field that unescapes to a byte 0 (these
// go onto command lines), and for name lines an address that is no IPv4 text.
[[nodiscard]] bool split_name_line(std::string_view line, smb_name_line& out);
[[nodiscard]] bool split_host_line(std::string_view line, smb_host_line& out);
[[nodiscard]] bool split_share_line(std::string_view line, smb_share_line& out);
