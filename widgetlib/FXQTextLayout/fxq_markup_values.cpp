#include "widgetlib/FXQTextLayout/fxq_markup_values.h"

#include <string>

#include "toolkit/app/fx_app.h"
#include "toolkit/text/fx_number.h"

namespace {

// Hexadecimal digits from `start`, at most `count`, stopping at the first other character.
uint32_t readHex(const FXString& value, int32_t start, int32_t count) {
    uint32_t number = 0;
    for (int32_t i = start; i < start + count && i < value.length(); ++i) {
        const char16_t c = value.at(i);
        uint32_t digit;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        } else {
            break;
        }
        number = number * 16 + digit;
    }
    return number;
}

// A narrow copy for the resource tables; null when the text holds a unit beyond ASCII.
bool narrow(const FXString& value, std::string& out) {
    out.clear();
    for (int32_t i = 0; i < value.length(); ++i) {
        const char16_t c = value.at(i);
        if (c == 0 || c >= 0x80) {
            return false;
        }
        out.push_back(static_cast<char>(c));
    }
    return true;
}

bool findStock(FXApp* app, const FXString& value, FXResourceRef& out) {
    std::string name;
    if (app == nullptr || !narrow(value, name) || name.empty()) {
        return false;
    }
    const int64_t index = app->findColorResource(name.c_str(), false);
    if (index < 0) {
        return false;
    }
    out = app->getColor(static_cast<uint32_t>(index));
    return true;
}

bool isSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

}  // namespace

bool fxqParseColor(FXApp* app, const FXString& value, FXResourceRef& out, bool stockOnly) {
    if (stockOnly) {
        return findStock(app, value, out);
    }
    if (value.length() == 7 && value.at(0) == u'#') {
        const uint32_t rgb = readHex(value, 1, 6);
        const uint32_t red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
        out = FXResourceRef(0xFF000000u | blue << 16 | green << 8 | red);
        return true;
    }
    if (value.length() == 8 && value.at(0) == u'0' && value.at(1) == u'x') {
        out = FXResourceRef((readHex(value, 2, 6) & 0xFFFFFF) | 0xFF000000u);
        return true;
    }
    if (findStock(app, value, out)) {
        return true;
    }
    out = FXResourceRef(0);
    return true;
}

uint32_t fxqColorValue(FXApp* app, const FXString& value) {
    FXResourceRef color;
    fxqParseColor(app, value, color);
    return color.color();
}

uint32_t fxqParseNumber(const FXString& value) {
    for (int32_t i = 0; i < value.length(); ++i) {
        if (value.at(i) >= 256) {
            return 0;
        }
    }
    // Leading white space is skipped and reading stops at the first character that does not
    // belong to the number, white space included: the toolkit's conversion drops every white
    // space of the text, so it gets only the stretch that can be the number.
    int32_t start = 0;
    while (start < value.length() && isSpace(value.at(start))) {
        ++start;
    }
    int32_t end = start;
    while (end < value.length() && !isSpace(value.at(end))) {
        ++end;
    }
    return FXUIntVal(value.mid(start, end - start), 0);
}

uint32_t fxqParseLength(FXApp* app, const FXString& value, uint32_t* unitFlags) {
    const int32_t n = value.length();
    if (n >= 2 && value.at(n - 2) == u'p' && unitFlags != nullptr) {
        if (value.at(n - 1) == u't') {
            *unitFlags = (*unitFlags & ~0xC000u) | 0x4000;
        } else if (value.at(n - 1) == u'x') {
            *unitFlags = (*unitFlags & ~0xC000u) | 0x8000;
        }
    }
    std::string name;
    if (app != nullptr && narrow(value, name) && !name.empty()) {
        const int64_t index = app->findUnsignedResource(name.c_str(), false);
        if (index >= 0) {
            return static_cast<uint32_t>(app->getUnsigned(static_cast<uint32_t>(index)).value());
        }
    }
    return fxqParseNumber(value);
}

bool fxqParseBool(const FXString& value) {
    if (value == FXString(u"true")) {
        return true;
    }
    if (value == FXString(u"false")) {
        return false;
    }
    return fxqParseNumber(value) != 0;
}

bool fxqIsPercent(const FXString& value) {
    return value.length() > 0 && value.at(value.length() - 1) == u'%';
}
