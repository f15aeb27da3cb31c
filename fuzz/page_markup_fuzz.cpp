// Fuzz target: the text road of the rich-text layout.
//
// The input is UTF-16LE markup (an odd last byte is dropped). It is set twice into one layout, so
// that the second page starts from whatever the first left behind; after each, the page must
// hold: blocks nested in their parents, text, snapshots and runs in range and order, and a
// primitive behind every U+F805 and none elsewhere. The page is then laid out at the widths 0, 137
// and unbounded, measured with a font of fixed advance, with the geometry checks of the tests,
// and painted into a 300 x 200 image with hit tests, hover, focus and the plain text at points
// the input picks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolkit/app/fx_app.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/FXQTextLayout/testing/fixed_font_page.h"
#include "widgetlib/FXQTextLayout/testing/page_exercise.h"
#include "widgetlib/FXQTextLayout/testing/page_invariants.h"

namespace {

FXApp* app() {
    static FXApp* application = new FXApp(FXString(u"PageFuzz"), FXString(u"Check"));
    return application;
}

void check(const FXQTextLayout& layout) {
    const std::string fault = checkPage(layout);
    if (!fault.empty()) {
        std::fprintf(stderr, "page_markup: %s\n", fault.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2) {
        units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    }
    const FXString markup(units.data(), static_cast<int32_t>(units.size()));
    FixedFontLayout layout(app(), 6);
    layout.setText(markup);
    check(layout);
    layout.setText(markup);
    check(layout);
    std::string fault = checkGeometry(layout);
    if (fault.empty()) {
        uint64_t seed = size;
        for (size_t i = 0; i < size && i < 16; ++i) {
            seed = seed * 131 + data[i];
        }
        fault = exercisePage(app(), layout, seed);
    }
    if (!fault.empty()) {
        std::fprintf(stderr, "page_markup geometry: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
