/*
 * Builds the name table from the catalog's message numbers and the colour values compiled in,
 * keeping their order.
 */
#include "toolkit/paint/fx_color_table.h"

#include "common/catalog/message_catalog.h"

namespace {

struct ColorValue {
    uint32_t message;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    uint32_t alpha;
};

constexpr ColorValue kValues[] = {
#include "toolkit/paint/fx_color_values.inc"
};
static_assert(sizeof(kValues) / sizeof(kValues[0]) == kColorNameCount);

}  // namespace

const FXColorName* fxcolornames() {
    // Filled once, on the first call, and not freed afterwards, so the pointer stays valid until
    // the program ends.
    static const auto* const table = [] {
        auto* names = new FXColorName[kColorNameCount];
        for (int32_t i = 0; i < kColorNameCount; ++i) {
            const ColorValue& value = kValues[i];
            names[i].name = FXString(catalog_message(value.message));
            names[i].color = fxrgba(value.red, value.green, value.blue, value.alpha);
        }
        return names;
    }();
    return table;
}
