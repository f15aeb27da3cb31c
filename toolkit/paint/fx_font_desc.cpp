#include "toolkit/paint/fx_font_desc.h"

#include <cstdio>
#include <iterator>
#include <vector>

#include "toolkit/text/fx_number.h"

namespace {

// The face as it can be written back: cut at the first NUL and to 48 code units, then without
// the brackets that have no partner inside it. An unmatched bracket would end (or never end)
// the face when its text form is read again.
FXString BalancedFace(const FXString& name) {
    int32_t length = 0;
    while (length < name.length() && length < fxFontFaceUnits && name[length] != u'\0') {
        ++length;
    }
    std::vector<bool> keep(static_cast<size_t>(length), true);
    std::vector<int32_t> open;
    for (int32_t i = 0; i < length; ++i) {
        if (name[i] == u'[') {
            open.push_back(i);
        } else if (name[i] == u']') {
            if (open.empty()) {
                keep[static_cast<size_t>(i)] = false;
            } else {
                open.pop_back();
            }
        }
    }
    for (int32_t i : open) {
        keep[static_cast<size_t>(i)] = false;
    }
    FXString face;
    for (int32_t i = 0; i < length; ++i) {
        if (keep[static_cast<size_t>(i)]) {
            face.append(name[i]);
        }
    }
    return face;
}

// The signed numbers of the text form, in its order after the face; the unsigned flags follow.
constexpr int32_t FXFontDesc::*kSignedFields[] = {&FXFontDesc::size, &FXFontDesc::weight,
                                                  &FXFontDesc::slant, &FXFontDesc::encoding,
                                                  &FXFontDesc::setwidth};
constexpr int32_t kSignedFieldCount = static_cast<int32_t>(std::size(kSignedFields));

void StoreField(FXFontDesc& desc, int32_t index, const FXString& token) {
    if (index == 0) {
        desc.setFace(token);
    } else if (index <= kSignedFieldCount) {
        desc.*kSignedFields[index - 1] = FXIntVal(token, 10);
    } else if (index == kSignedFieldCount + 1) {
        // The flags are unsigned: the signed conversion would clamp those with bit 31 set.
        desc.flags = FXUIntVal(token, 10);
    }
}

void AppendNumber(FXString& text, long long value) {
    char digits[24];
    const int count = std::snprintf(digits, sizeof digits, " %lld", value);
    for (int i = 0; i < count; ++i) {
        text.append(static_cast<char16_t>(digits[i]));
    }
}

}  // namespace

FXString FXFontDesc::faceName() const {
    int32_t length = 0;
    while (length < fxFontFaceUnits && face[length] != u'\0') {
        ++length;
    }
    return FXString(face, length);
}

void FXFontDesc::setFace(const FXString& name) {
    const FXString balanced = BalancedFace(name);
    for (int32_t i = 0; i < fxFontFaceUnits; ++i) {
        face[i] = i < balanced.length() ? balanced[i] : u'\0';
    }
}

bool FXFontDesc::operator==(const FXFontDesc& other) const {
    return faceName() == other.faceName() && size == other.size && weight == other.weight &&
           slant == other.slant && encoding == other.encoding && setwidth == other.setwidth &&
           flags == other.flags;
}

bool fxparseFontDesc(FXFontDesc& desc, const FXString& text) {
    desc = FXFontDesc{};
    constexpr int32_t fields = 7;
    int32_t index = 0;
    int32_t depth = 0;
    bool insideFace = false;
    FXString token;
    for (int32_t i = 0; i < text.length() && index < fields; ++i) {
        const char16_t unit = text[i];
        if (unit == u'[') {
            ++depth;
            if (insideFace) {
                token.append(unit);
            }
            insideFace = true;
        } else if (unit == u']' && depth > 0) {
            --depth;
            if (depth == 0) {
                StoreField(desc, index, token);
                token = FXString();
                ++index;
                ++i;  // the blank after the face
                insideFace = false;
            } else {
                token.append(unit);
            }
        } else if (unit == u' ' && !insideFace) {
            StoreField(desc, index, token);
            token = FXString();
            ++index;
        } else {
            token.append(unit);
        }
    }
    if (!token.empty() && index < fields) {
        StoreField(desc, index, token);
    }
    return desc.face[0] != u'\0';
}

void fxunparseFontDesc(const FXFontDesc& desc, FXString& text) {
    text = FXString(u"[");
    text.append(desc.faceName());
    text.append(u']');
    for (int32_t FXFontDesc::*field : kSignedFields) {
        AppendNumber(text, desc.*field);
    }
    AppendNumber(text, desc.flags);
}
