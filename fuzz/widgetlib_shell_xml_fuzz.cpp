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
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/shell/fxq_xml_shell_window.h"

namespace {

FXQuelmarApp* app() {
    static auto* application = new FXQuelmarApp(FXString(u"ShellFuzz"), FXString(u"Check"));
    return application;
}

class FuzzWindow : public FXQXMLShellWindow {
public:
    explicit FuzzWindow(FXApp* application)
        : FXQXMLShellWindow(application, FXString(u"Fuzz"), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) {}
    const XmlNode* resourceDocument() override { return document; }
    const XmlNode* document = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Inputs that do not read are refused by the parser's own target; here they would only fill
    // the standard error stream with the window's message.
    {
        XmlRoot probe;
        MemoryXmlInput input(text);
        int line = 0;
        int column = 0;
        if (!XmlParse(probe, input, line, column) || !probe) {
            return 0;
        }
    }
    MemoryXmlInput input(text);
    std::unique_ptr<XmlNode> document = FXQXMLShellWindow::loadResourceDocument(&input);
    if (!document) {
        std::fprintf(stderr, "widgetlib_shell_xml: a document that parses was refused\n");
        std::abort();
    }
    auto* window = new FuzzWindow(app());
    window->document = document.get();
    for (const XmlNode* section : *document) {
        const std::string name = section->getAttr("name", "");
        if (section->name == kResourceMenuTag) {
            (void)window->loadPopupMenu(document.get(), name);
            (void)window->loadMainMenu(document.get(), name);
        } else if (section->name == kResourceToolbarTag) {
            (void)window->loadToolbars(document.get(), name);
        } else if (section->name == kResourceTaskbarTag) {
            (void)window->loadTaskbar(document.get(), name);
        } else if (section->name == "group" && !name.empty()) {
            (void)window->loadCategoryGroups(document.get(), name);
        }
    }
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
