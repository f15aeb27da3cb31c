// Base64 of binary values: the standard alphabet with "=" padding, no line breaks.
#include "processor/nls/variant_convert.h"

#include <cstring>
#include <memory>

namespace Processor {
namespace {

constexpr char16_t kAlphabet[] =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int32_t SextetOf(char16_t c) {
    if (c >= u'A' && c <= u'Z') {
        return c - u'A';
    }
    if (c >= u'a' && c <= u'z') {
        return c - u'a' + 26;
    }
    if (c >= u'0' && c <= u'9') {
        return c - u'0' + 52;
    }
    if (c == u'+') {
        return 62;
    }
    if (c == u'/') {
        return 63;
    }
    return -1;
}

bool IsSpace(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

}  // namespace

String EncodeBase64(const uint8_t* data, uint32_t size) {
    String out;
    uint32_t i = 0;
    for (; i + 3 <= size; i += 3) {
        uint32_t group = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out.append(static_cast<UChar>(kAlphabet[group >> 18]));
        out.append(static_cast<UChar>(kAlphabet[(group >> 12) & 63]));
        out.append(static_cast<UChar>(kAlphabet[(group >> 6) & 63]));
        out.append(static_cast<UChar>(kAlphabet[group & 63]));
    }
    if (size - i == 1) {
        uint32_t group = data[i] << 16;
        out.append(static_cast<UChar>(kAlphabet[group >> 18]));
        out.append(static_cast<UChar>(kAlphabet[(group >> 12) & 63]));
        out.append(u"==");
    } else if (size - i == 2) {
        uint32_t group = (data[i] << 16) | (data[i + 1] << 8);
        out.append(static_cast<UChar>(kAlphabet[group >> 18]));
        out.append(static_cast<UChar>(kAlphabet[(group >> 12) & 63]));
        out.append(static_cast<UChar>(kAlphabet[(group >> 6) & 63]));
        out.append(u'=');
    }
    return out;
}

bool DecodeBase64(const icu::UnicodeString& text, ObjectRef<Binary>& out) {
    int32_t length = text.length();
    // Room for every character of the text, white space included.
    uint32_t capacity = static_cast<uint32_t>((length / 4 + 1) * 3);
    auto buffer = std::make_unique<uint8_t[]>(capacity);
    uint32_t produced = 0;
    uint32_t group = 0;
    int32_t inGroup = 0;
    bool padded = false;
    for (int32_t i = 0; i < length; ++i) {
        char16_t c = text.charAt(i);
        if (IsSpace(c)) {
            continue;
        }
        if (padded) {
            return false;  // only white space may follow the padding
        }
        if (c == u'=') {
            if (inGroup == 2) {
                // A second "=" must follow, white space skipped.
                int32_t j = i + 1;
                while (j < length && IsSpace(text.charAt(j))) {
                    ++j;
                }
                if (j >= length || text.charAt(j) != u'=') {
                    return false;
                }
                buffer[produced++] = static_cast<uint8_t>(group >> 4);
                i = j;
            } else if (inGroup == 3) {
                buffer[produced++] = static_cast<uint8_t>(group >> 10);
                buffer[produced++] = static_cast<uint8_t>(group >> 2);
            } else {
                return false;
            }
            padded = true;
            inGroup = 0;
            continue;
        }
        int32_t sextet = c > 0x7F ? -1 : SextetOf(c);
        if (sextet < 0) {
            return false;
        }
        group = (group << 6) | static_cast<uint32_t>(sextet);
        if (++inGroup == 4) {
            buffer[produced++] = static_cast<uint8_t>(group >> 16);
            buffer[produced++] = static_cast<uint8_t>(group >> 8);
            buffer[produced++] = static_cast<uint8_t>(group);
            group = 0;
            inGroup = 0;
        }
    }
    if (inGroup != 0) {
        return false;  // a final group without its padding
    }
    auto binary = MakeObject<Binary>(produced);
    if (produced != 0) {
        std::memcpy(binary->GetData(), buffer.get(), produced);
    }
    out = std::move(binary);
    return true;
}

}  // namespace Processor
