/*
 * Converts file names between UTF-16 and bytes through one ICU converter that the process shares
 * under a mutex. On the way in, a callback turns bytes the converter rejects into escape units,
 * and name_from_narrow then rewrites decoded characters that fall into the escape range. On the
 * way out, the name is cut at escape units: each becomes one byte, and the runs between them go
 * through ICU. Changing the encoding closes the converter, and the next conversion that needs one
 * opens it again.
 */
#include "common/file/name_encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

constexpr char16_t kEscapeFirst = 0xF880;
constexpr char16_t kEscapeLast = 0xF8FF;

bool is_escape(char16_t unit) {
    return unit >= kEscapeFirst && unit <= kEscapeLast;
}

// The sum keeps the byte in the low 8 bits: 0xE4 becomes U+F8E4, and masking with 0xFF gives 0xE4
// back.
char16_t escape_byte(uint8_t byte) {
    return byte < 0x80 ? static_cast<char16_t>(byte) : static_cast<char16_t>(0xF800 + byte);
}

// Bytes that the encoding does not accept become one code unit each. Every unit is written
// with the offset of its own byte, so that the caller can tell escaped bytes apart from
// characters of the encoding.
void to_unicode_escape(const void*, UConverterToUnicodeArgs* args, const char* codeUnits,
                       int32_t length, UConverterCallbackReason reason, UErrorCode* status) {
    // Reasons above UCNV_IRREGULAR report a reset, close or clone of the converter and bring no
    // bytes to escape.
    if (reason > UCNV_IRREGULAR) {
        return;
    }
    *status = U_ZERO_ERROR;
    for (int32_t i = 0; i < length && U_SUCCESS(*status); ++i) {
        const UChar unit = escape_byte(static_cast<uint8_t>(codeUnits[i]));
        ucnv_cbToUWriteUChars(args, &unit, 1, i, status);
    }
}

struct NameConverter {
    // Held over a whole conversion, since a UConverter carries state that two threads must not
    // change at once.
    std::mutex mutex;
    std::string name;  // empty: the default converter
    bool named = false;
    UConverter* converter = nullptr;
    bool opened = false;  // a converter has been opened at least once

    ~NameConverter() {
        if (converter != nullptr) {
            ucnv_close(converter);
        }
    }

    // Opens the converter on first use; the program cannot handle names without one.
    UConverter* get() {
        if (converter != nullptr) {
            return converter;
        }
        UErrorCode status = U_ZERO_ERROR;
        converter = ucnv_open(named ? name.c_str() : nullptr, &status);
        if (U_FAILURE(status) || converter == nullptr) {
            std::fprintf(stderr, "cannot open the file-name converter \"%s\": %s\n",
                         named ? name.c_str() : "(default)", u_errorName(status));
            std::abort();
        }
        ucnv_setToUCallBack(converter, to_unicode_escape, nullptr, nullptr, nullptr, &status);
        // With the stop callback, a character the encoding lacks ends in a failure status instead
        // of a substitute that would name another file.
        ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                              &status);
        opened = true;
        return converter;
    }
};

NameConverter& name_converter() {
    static NameConverter instance;
    return instance;
}

// Converts one run of code units that holds no escape unit.
bool convert_run(UConverter* converter, const char16_t* units, size_t length, std::string& out) {
    if (length == 0) {
        return true;
    }
    // Each run starts from the initial state, so nothing is left over from an earlier or failed
    // one.
    ucnv_resetFromUnicode(converter);
    const size_t capacity =
        UCNV_GET_MAX_BYTES_FOR_STRING(length, ucnv_getMaxCharSize(converter)) + 16;
    const size_t start = out.size();
    out.resize(start + capacity);
    char* target = out.data() + start;
    const UChar* source = reinterpret_cast<const UChar*>(units);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_fromUnicode(converter, &target, out.data() + out.size(), &source, source + length, nullptr,
                     true, &status);
    if (U_FAILURE(status)) {
        return false;
    }
    out.resize(static_cast<size_t>(target - out.data()));
    return true;
}

}  // namespace

void set_file_name_encoding(const char* converterName) {
    NameConverter& nc = name_converter();
    std::lock_guard<std::mutex> lock(nc.mutex);
    nc.named = converterName != nullptr;
    nc.name = converterName != nullptr ? converterName : "";
    // opened stays true here, so the shortcut in name_to_narrow stays off once a converter has
    // been opened.
    if (nc.converter != nullptr) {
        ucnv_close(nc.converter);
        nc.converter = nullptr;
    }
}

bool name_to_narrow(const char16_t* name, size_t length, std::string& out) {
    out.clear();
    NameConverter& nc = name_converter();
    std::lock_guard<std::mutex> lock(nc.mutex);
    // Before the first converter is opened, a name of ASCII and escape units is converted by
    // keeping the low 8 bits, without ICU.
    if (!nc.opened) {
        bool plain = true;
        for (size_t i = 0; i < length && plain; ++i) {
            plain = name[i] < 0x80 || is_escape(name[i]);
        }
        if (plain) {
            out.reserve(length);
            for (size_t i = 0; i < length; ++i) {
                out.push_back(static_cast<char>(name[i] & 0xFF));
            }
            return true;
        }
    }
    UConverter* converter = nc.get();
    size_t runStart = 0;
    // The loop runs one step past the end so that the last run is converted too. For 'a', U+F8E4,
    // 'b' it converts "a", appends byte 0xE4, then converts "b".
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && !is_escape(name[i])) {
            continue;
        }
        if (!convert_run(converter, name + runStart, i - runStart, out)) {
            out.clear();
            return false;
        }
        if (i < length) {
            out.push_back(static_cast<char>(name[i] & 0xFF));
        }
        runStart = i + 1;
    }
    return true;
}

bool name_to_narrow(const UString& name, std::string& out) {
    return name_to_narrow(name.data(), name.size(), out);
}

bool name_from_narrow(const char* bytes, size_t length, UString& out) {
    out.clear();
    if (length == 0) {
        return true;
    }
    NameConverter& nc = name_converter();
    std::lock_guard<std::mutex> lock(nc.mutex);
    UConverter* converter = nc.get();
    ucnv_resetToUnicode(converter);
    // Every byte yields at most two code units.
    std::vector<UChar> units(length * 2 + 2);
    std::vector<int32_t> offsets(units.size());
    UChar* target = units.data();
    const char* source = bytes;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &target, units.data() + units.size(), &source, bytes + length,
                   offsets.data(), true, &status);
    if (U_FAILURE(status)) {
        return false;
    }
    const size_t count = static_cast<size_t>(target - units.data());
    out.reserve(count);
    // A character of the encoding that decodes into U+F880..U+F8FF would turn back into a
    // single byte; such characters are kept as their escaped bytes instead.
    for (size_t i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        if (!is_escape(unit)) {
            out.push_back(unit);
            continue;
        }
        // A unit's bytes reach from its own offset to the next different one, or to the end of the
        // input. Units of the same character share an offset and are skipped.
        const int32_t begin = offsets[i];
        int32_t end = static_cast<int32_t>(length);
        for (size_t j = i + 1; j < count; ++j) {
            if (offsets[j] != begin) {
                end = offsets[j];
                break;
            }
        }
        if (begin < 0 || end <= begin || end > static_cast<int32_t>(length)) {
            out.push_back(unit);
            continue;
        }
        // A lone byte that matches the unit is an escape made by the callback and stays. In UTF-8
        // a real U+F8E4 comes from the bytes EF A3 A4, so it is replaced by U+F8EF, U+F8A3,
        // U+F8A4, which turn back into those bytes.
        if (end - begin == 1 && static_cast<uint8_t>(bytes[begin]) == (unit & 0xFF)) {
            out.push_back(unit);
            continue;
        }
        for (int32_t k = begin; k < end; ++k) {
            out.push_back(escape_byte(static_cast<uint8_t>(bytes[k])));
        }
    }
    return true;
}

bool name_from_narrow(const std::string& bytes, UString& out) {
    return name_from_narrow(bytes.data(), bytes.size(), out);
}
