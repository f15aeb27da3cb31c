// FXFontDesc: the description of a toolkit font (face, size, weight, slant, encoding, set
// width, flags), with its text form "[face] size weight slant encoding setwidth flags", the form
// of the "-fn" option and of the font entries in the settings.
#pragma once

#include <cstdint>

#include "toolkit/text/fx_string.h"

inline constexpr int32_t fxFontFaceUnits = 48;

struct FXFontDesc {
    char16_t face[fxFontFaceUnits] = {};  // NUL-terminated when shorter
    int32_t size = 0;                     // tenths of a point
    int32_t weight = 0;                   // 400 normal, 700 bold
    int32_t slant = 0;                    // 1 upright, 2 italic
    int32_t encoding = 0;
    int32_t setwidth = 0;
    uint32_t flags = 0;

    // The face up to its terminating NUL (or all 48 units).
    FXString faceName() const;
    // Takes the face, cut at its first NUL and to 48 code units.
    void setFace(const FXString& name);

    bool operator==(const FXFontDesc& other) const;
};

// Fills the record from its text form (the whole record is cleared first); answers true when
// the face is not empty. The face is the text between the outermost brackets, blanks and
// balanced inner brackets included; the fields after it are separated by single blanks. A face
// is kept bracket-balanced (unmatched brackets are dropped), so that its text form reads back
// as the same face.
bool fxparseFontDesc(FXFontDesc& desc, const FXString& text);

// The text form: "[" face "]", then size, weight, slant, encoding, setwidth and flags, each
// after one blank, in plain decimal digits (flags unsigned).
void fxunparseFontDesc(const FXFontDesc& desc, FXString& text);
