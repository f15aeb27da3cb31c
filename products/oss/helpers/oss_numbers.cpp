#include "products/oss/helpers/oss_numbers.h"

#include <cstring>

namespace oss {

namespace {

int digit_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

size_t format_hex(char* out, uint32_t value, int digits, uint32_t flags) {
    static const char kDigits[] = "0123456789ABCDEF";
    size_t n = 0;
    bool upper = (flags & kFormatUpperMark) != 0;
    if (flags & (kFormatPrefixX | kFormatSuffixH))
        out[n++] = '0';
    if (flags & kFormatPrefixX)
        out[n++] = upper ? 'X' : 'x';
    for (int i = digits - 1; i >= 0; --i)
        out[n++] = kDigits[(value >> (4 * i)) & 0xF];
    if (flags & kFormatSuffixH)
        out[n++] = upper ? 'H' : 'h';
    if (flags & kFormatTerminate)
        out[n] = '\0';
    return n;
}

}  // namespace

bool parse_number(std::string_view text, int base, uint64_t& value) {
    if (base != 10 && base != 16)
        return false;
    size_t b = 0;
    while (b < text.size() && text[b] == ' ')
        ++b;
    size_t e = text.size();
    while (e > b && text[e - 1] == ' ')
        --e;
    std::string_view s = text.substr(b, e - b);
    if (!s.empty() && (s.back() == 'h' || s.back() == 'H')) {
        base = 16;
        s.remove_suffix(1);
    }
    uint64_t v = 0;
    bool digits = false;
    bool prefixed = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // "0x": an x after zeros only, with the value still 0, and digits to follow.
        if ((c == 'x' || c == 'X') && !prefixed && digits && v == 0 && s[i - 1] == '0' &&
            i + 1 < s.size()) {
            base = 16;
            prefixed = true;
            continue;
        }
        int d = digit_value(c);
        if (d < 0 || d >= base)
            return false;
        if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base))
            return false;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        digits = true;
    }
    if (!digits)
        return false;
    value = v;
    return true;
}

size_t format_dec32(char* out, uint32_t value, uint32_t flags) {
    constexpr size_t kField = 10;
    char digits[kField];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    size_t n = 0;
    if (flags & kFormatFillField)
        std::memset(out, ' ', kField);
    if (flags & kFormatPadSpaces)
        for (; n < kField - count; ++n)
            out[n] = ' ';
    while (count > 0)
        out[n++] = digits[--count];
    if (flags & kFormatFillField)
        n = kField;
    if (flags & kFormatTerminate)
        out[n] = '\0';
    return n;
}

size_t format_hex8(char* out, uint8_t value, uint32_t flags) {
    return format_hex(out, value, 2, flags);
}
size_t format_hex16(char* out, uint16_t value, uint32_t flags) {
    return format_hex(out, value, 4, flags);
}
size_t format_hex32(char* out, uint32_t value, uint32_t flags) {
    return format_hex(out, value, 8, flags);
}

}  // namespace oss
