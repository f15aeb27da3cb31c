/*
 * Converts between colours and their text. Parsing strips white space, then a leading "#" selects
 * the table of digit forms and other text is looked up by name. Formatting searches the same name
 * table by colour and falls back to digits.
 */
#include "toolkit/paint/fx_color.h"

#include <unicode/uchar.h>

#include "toolkit/paint/fx_color_table.h"
#include "toolkit/text/fx_wide_text.h"

namespace {

// The longest colour text without its white space.
constexpr int32_t kMaxColorText = 99;

// Binary search, so the table must be sorted in the order comparecase gives. The 658 names take at
// most ten comparisons. A result of 0 means either "None" or no match.
FXColor ByName(const FXString& text) {
    const FXColorName* table = fxcolornames();
    int32_t low = 0;
    int32_t high = kColorNameCount - 1;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        const int32_t order = comparecase(text, table[middle].name);
        if (order == 0) {
            return table[middle].color;
        }
        if (order < 0) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return 0;
}

// A "#" form: its length (with the "#"), the scan format, how many fields, and how a field
// becomes a byte (multiplied by 17 or divided by 16 or 257).
struct HexForm {
    int32_t length;
    const wchar_t* format;
    int32_t fields;
    uint32_t multiply;
    uint32_t divide;
};

constexpr HexForm kForms[] = {
    {4, L"%01x%01x%01x", 3, 17, 1},       {5, L"%01x%01x%01x%01x", 4, 17, 1},
    {7, L"%02x%02x%02x", 3, 1, 1},        {9, L"%02x%02x%02x%02x", 4, 1, 1},
    {10, L"%03x%03x%03x", 3, 1, 16},      {13, L"%04x%04x%04x", 3, 1, 257},
    {17, L"%04x%04x%04x%04x", 4, 1, 257},
};

FXColor ByDigits(const FXString& text) {
    const int32_t length = text.length();
    for (const HexForm& form : kForms) {
        if (form.length != length) {
            continue;
        }
        // The scanner would also take a sign or a "0x" inside a field.
        for (int32_t i = 1; i < length; ++i) {
            // ICU also accepts digits of other scripts as hexadecimal, so units above 127 are
            // refused first.
            if (text[i] > 127 || !u_isxdigit(text[i])) {
                return 0;
            }
        }
        // Alpha starts at 255, so forms with three fields come out opaque.
        unsigned int field[4] = {0, 0, 0, 255};
        const int scanned = FXFileOps::scan(text.text() + 1, form.format, &field[0], &field[1],
                                            &field[2], &field[3]);
        if (scanned != form.fields) {
            return 0;
        }
        uint32_t bytes[4];
        for (int32_t i = 0; i < 4; ++i) {
            // Scales a field to 8 bits: 1 * 17 is 0x11, 0x800 / 16 is 0x80, and 0x8000 / 257 is
            // 127. An alpha that was not scanned is already a byte and stays 255.
            bytes[i] = i < form.fields ? field[i] * form.multiply / form.divide : field[i];
        }
        return fxrgba(bytes[0], bytes[1], bytes[2], bytes[3]);
    }
    return 0;
}

}  // namespace

FXColor fxparseColor(const FXString& text) {
    std::u16string units;
    for (int32_t i = 0; i < text.length(); ++i) {
        if (!u_isspace(text[i])) {
            units.push_back(text[i]);
        }
    }
    // The limit applies after the white space is gone, so padding of any length does no harm.
    if (units.size() > static_cast<size_t>(kMaxColorText)) {
        return 0;
    }
    const FXString compact(units.data(), static_cast<int32_t>(units.size()));
    if (compact[0] != u'#') {
        return compact.empty() ? 0 : ByName(compact);
    }
    return ByDigits(compact);
}

FXString fxformatColor(FXColor color) {
    FXString text;
    // The value 0 also has an alpha other than 255, but is let through to be found as "None".
    if (color != 0 && fxalphaval(color) != 255) {
        return text.format(L"#%02x%02x%02x%02x", fxredval(color), fxgreenval(color),
                           fxblueval(color), fxalphaval(color));
    }
    const FXColorName* table = fxcolornames();
    // The table is sorted by name, not colour, so it is searched from the start. Of several names
    // for one colour the first wins, such as "Navy" before "NavyBlue".
    for (int32_t i = 0; i < kColorNameCount; ++i) {
        if (table[i].color == color) {
            return table[i].name;
        }
    }
    return text.format(L"#%02x%02x%02x", fxredval(color), fxgreenval(color), fxblueval(color));
}
