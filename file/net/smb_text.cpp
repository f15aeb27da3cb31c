#include "file/net/smb_text.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include "common/mutex.h"
#include "file/net/net_texts.h"

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

Common::Mutex& converter_mutex() {
    static Common::Mutex mutex;
    return mutex;
}

// Opened on first use (under the mutex) and kept; conversions stop at a byte or unit that does
// not convert instead of substituting it.
UConverter* converter() {
    static UConverter* utf8 = [] {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* opened = ucnv_open("UTF-8", &status);
        if (U_FAILURE(status)) {
            return static_cast<UConverter*>(nullptr);
        }
        ucnv_setToUCallBack(opened, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        ucnv_setFromUCallBack(opened, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                              &status);
        return opened;
    }();
    return utf8;
}

bool has_zero(const std::string& bytes) {
    return bytes.find('\0') != std::string::npos;
}

}  // namespace

std::string unescape_field(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x') {
            const int high = hex_value(field[i + 2]);
            const int low = hex_value(field[i + 3]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

bool smb_utf8_to_ustring(std::string_view bytes, UString& out) {
    Common::MutexLock lock(converter_mutex());
    UConverter* utf8 = converter();
    if (utf8 == nullptr || bytes.size() > 0x7fffffff / 2) {
        return false;
    }
    ucnv_reset(utf8);
    UString result(bytes.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(utf8, result.data(), static_cast<int32_t>(result.size()),
                                         bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status) || length < 0 || static_cast<size_t>(length) > bytes.size()) {
        return false;
    }
    result.resize(static_cast<size_t>(length));
    out = std::move(result);
    return true;
}

bool smb_ustring_to_utf8(const UString& text, std::string& out, size_t capacity) {
    Common::MutexLock lock(converter_mutex());
    UConverter* utf8 = converter();
    if (utf8 == nullptr || capacity == 0 || capacity > 0x7fffffff) {
        return false;
    }
    ucnv_reset(utf8);
    std::string result(capacity, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(utf8, result.data(), static_cast<int32_t>(capacity),
                                           text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status) || length < 0 || static_cast<size_t>(length) >= capacity) {
        return false;
    }
    result.resize(static_cast<size_t>(length));
    out = std::move(result);
    return true;
}

bool split_name_line(std::string_view line, smb_name_line& out) {
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    const size_t third = second == std::string_view::npos ? second : line.find(' ', second + 1);
    if (third == std::string_view::npos || third + 2 != line.size()) {
        return false;
    }
    out.address = unescape_field(line.substr(0, first));
    out.host = unescape_field(line.substr(first + 1, second - first - 1));
    out.workgroup = unescape_field(line.substr(second + 1, third - second - 1));
    out.type = line[third + 1];
    return is_ipv4_text(out.address) && !out.host.empty() && !out.workgroup.empty() &&
           !has_zero(out.host) && !has_zero(out.workgroup) && out.type != '\0';
}

bool split_host_line(std::string_view line, smb_host_line& out) {
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos) {
        return false;
    }
    out.host = unescape_field(line.substr(0, first));
    out.workgroup = unescape_field(line.substr(first + 1, second - first - 1));
    out.comment = unescape_field(line.substr(second + 1));
    return !out.host.empty() && !out.workgroup.empty() && !has_zero(out.host) &&
           !has_zero(out.workgroup) && !has_zero(out.comment);
}

bool split_share_line(std::string_view line, smb_share_line& out) {
    const size_t first = line.find(' ');
    out.share = unescape_field(line.substr(0, first));
    out.comment =
        first == std::string_view::npos ? std::string() : unescape_field(line.substr(first + 1));
    return !out.share.empty() && !has_zero(out.share) && !has_zero(out.comment);
}
