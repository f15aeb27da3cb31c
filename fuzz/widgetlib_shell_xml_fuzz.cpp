// Fuzz target: the shell window's resource document.
//
// The input is read with loadResourceDocument. Every section of a document that reads is walked
// into a window that is never shown: menus (through the menu creator), tool bars,
// task bars and groups of categories, each by its name, then all groups at once. The categories
// are then written back with exportCategories, and the export must read again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "common/catalog/resource_xml.h"
#include "common/xml/xml_parse.h"
#include "fuzz/shell_fuzz_window.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/shell/fxq_xml_shell_window.h"

namespace {

FXQuelmarApp* app() {
    static auto* application = new FXQuelmarApp(FXString(u"ShellFuzz"), FXString(u"Check"));
    return application;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<XmlNode> document = ReadFuzzDocument(text, "widgetlib_shell_xml");
    if (!document) {
        return 0;
    }
    auto* window = new FuzzShellWindow(app(), 0, 0);
    window->document = document.get();
    window->loadSections(true);
    (void)window->loadCategoryGroups(document.get(), "");
    window->syncCategories();
    StringXmlOutput output;
    window->exportCategories(output, document.get(), "", "");
    XmlRoot again;
    MemoryXmlInput exported(output.Text());
    int line = 0;
    int column = 0;
    if (output.Ok() && !XmlParse(again, exported, line, column)) {
        std::fprintf(stderr, "widgetlib_shell_xml: the export does not read at %d:%d\n", line,
                     column);
        std::abort();
    }
    delete window;
    return 0;
}
