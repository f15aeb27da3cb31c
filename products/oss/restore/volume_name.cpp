#include "products/oss/restore/volume_name.h"

#include <cstdio>
#include <string>

#include "products/oss/helpers/oss_numbers.h"
#include "products/oss/helpers/oss_text.h"

namespace oss {

namespace {

// Position and length of the text between the markers; false when a marker is missing.
bool locate(const UString& name, std::string_view marker, std::string_view next, size_t& at,
            size_t& length) {
    const std::string narrow = to_narrow(name);
    const int64_t found = find_nocase(narrow, marker, 0);
    if (found < 0)
        return false;
    at = static_cast<size_t>(found) + marker.size();
    if (next.empty()) {
        length = narrow.size() - at;
        return true;
    }
    const int64_t end = find_nocase(narrow, next, static_cast<int64_t>(at));
    if (end < 0)
        return false;
    length = static_cast<size_t>(end) - at;
    return true;
}

}  // namespace

UString hex_text(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof(text), "%llX", static_cast<unsigned long long>(value));
    return to_wide(text);
}

UString text_between(const UString& name, std::string_view marker, std::string_view next) {
    size_t at = 0;
    size_t length = 0;
    if (!locate(name, marker, next, at, length))
        return {};
    return name.substr(at, length);
}

UString replace_between(const UString& name, std::string_view marker, std::string_view next,
                        const UString& text) {
    size_t at = 0;
    size_t length = 0;
    if (!locate(name, marker, next, at, length) || length == 0)
        return name;
    UString out = name;
    out.replace(at, length, text);
    return out;
}

uint64_t hex_between(const UString& name, std::string_view marker, std::string_view next) {
    uint64_t value = 0;
    if (!parse_number(to_narrow(text_between(name, marker, next)), 16, value))
        return 0;
    return value;
}

volume_numbers read_volume_name(const UString& name) {
    volume_numbers n;
    n.signature = static_cast<uint32_t>(hex_between(name, kSignatureMarker, kOffsetMarker));
    n.offset = hex_between(name, kOffsetMarker, kLengthMarker);
    n.length = hex_between(name, kLengthMarker, {});
    return n;
}

UString write_volume_name(const UString& name, const volume_numbers& numbers) {
    const volume_numbers was = read_volume_name(name);
    UString out = name;
    if (numbers.signature != was.signature)
        out = replace_between(out, kSignatureMarker, kOffsetMarker, hex_text(numbers.signature));
    if (numbers.offset != was.offset)
        out = replace_between(out, kOffsetMarker, kLengthMarker, hex_text(numbers.offset));
    if (numbers.length != was.length)
        out = replace_between(out, kLengthMarker, {}, hex_text(numbers.length));
    return out;
}

}  // namespace oss
