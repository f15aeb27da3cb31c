// Fuzz target: the element road of the rich-text layout.
//
// The input is an XML document whose root is the page. A page that reads is built, then the
// element of one of its ids (the input's size picks which) is replaced by a copy of the root's
// last child element; after each step the page must hold what page_invariants checks, and the
// page built and the page after the replacement are laid out with its geometry checks, then
// painted into a 300 x 200 image with hit tests, hover, focus and the plain text at points the
// input's size picks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/xml/xml_parse.h"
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

void check(FXQTextLayout& layout, const char* step, bool geometry = false, uint64_t seed = 0) {
    std::string fault = checkPage(layout);
    if (fault.empty() && geometry) {
        fault = checkGeometry(layout);
    }
    if (fault.empty() && geometry) {
        fault = exercisePage(app(), layout, seed);
    }
    if (!fault.empty()) {
        std::fprintf(stderr, "page_element after %s: %s\n", step, fault.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XmlRoot root;
    MemoryXmlInput input(std::string_view(reinterpret_cast<const char*>(data), size));
    int line = 0, column = 0;
    if (!XmlParse(root, input, line, column) || !root) {
        return 0;
    }
    FixedFontLayout layout(app(), 6);
    layout.setContent(root.get());
    check(layout, "setContent", true, size);
    if (layout.ids().empty() || root->children.empty()) {
        return 0;
    }
    auto picked = layout.ids().begin();
    std::advance(picked, static_cast<long>(size % layout.ids().size()));
    const FXString id = picked->first;
    const XmlNode replacement(*root->children.back());
    layout.replaceElement(id, &replacement);
    check(layout, "replaceElement", true, size + 1);
    layout.replaceElement(id, nullptr);
    check(layout, "removal");
    return 0;
}
