/*
 * Turns 16-bit units into bytes and back. Both utf16_to_utf8 overloads clear out and feed
 * append_utf8 unit by unit. utf8_to_utf16 reverses its three forms and carries on past bad bytes,
 * reporting them through its result.
 */
#include "common/text/utf.h"

namespace {

bool IsContinuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

}  // namespace

void append_utf8(std::string& out, char16_t unit) {
    if (unit < 0x80) {
        out.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
        // 0x20AC gives E2 82 AC: its top 4 bits, middle 6 and low 6.
        out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
        out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
}

void utf16_to_utf8(std::string& out, const char16_t* text) {
    out.clear();
    if (!text)
        return;
    for (; *text; ++text)
        append_utf8(out, *text);
}

// A 0 unit is encoded as a zero byte here, where the pointer overload would stop.
void utf16_to_utf8(std::string& out, const UString& text) {
    out.clear();
    for (char16_t unit : text)
        append_utf8(out, unit);
}

bool utf8_to_utf16(UString& out, const char* text, size_t length) {
    out.clear();
    if (!text)
        return true;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    bool all = true;
    size_t i = 0;
    while (i < length && bytes[i] != 0) {
        unsigned char b = bytes[i];
        if (b < 0x80) {
            out.push_back(b);
            i += 1;
        } else if (b >= 0xC2 && b <= 0xDF && i + 1 < length && IsContinuation(bytes[i + 1])) {
            out.push_back(static_cast<char16_t>(((b & 0x1F) << 6) | (bytes[i + 1] & 0x3F)));
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF && i + 2 < length && IsContinuation(bytes[i + 1]) &&
                   IsContinuation(bytes[i + 2]) && (b != 0xE0 || bytes[i + 1] >= 0xA0)) {
            // After E0 a second byte below A0 is refused, since the value would be under 0x800 and
            // belongs in two bytes.
            out.push_back(static_cast<char16_t>(((b & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) |
                                                (bytes[i + 2] & 0x3F)));
            i += 3;
        } else {
            out.push_back(u'?');
            all = false;
            // Only one byte is skipped, so the next is tried as a lead itself: E0 80 80 gives
            // three marks.
            i += 1;
        }
    }
    return all;
}
