// What the fuzz targets of the resource document share: the shell window they build into, and
// the reading of an input as the document.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "common/catalog/resource_xml.h"
#include "common/xml/xml_io.h"
#include "common/xml/xml_parse.h"
#include "widgetlib/shell/fxq_xml_shell_window.h"

class FuzzShellWindow : public FXQXMLShellWindow {
public:
    FuzzShellWindow(FXApp* application, int32_t w, int32_t h)
        : FXQXMLShellWindow(application, FXString(u"Fuzz"), 0, 0, 0, w, h, 0, 0, 0, 0, 0, 0) {}
    const XmlNode* resourceDocument() override { return document; }

    // Every section of the document, each by its name: menus (as the popup and as the menu
    // bar), tool bars, task bars and, with `groups`, groups of categories.
    void loadSections(bool groups) {
        for (const XmlNode* section : *document) {
            const std::string name = section->getAttr("name", "");
            if (section->name == kResourceMenuTag) {
                (void)loadPopupMenu(document, name);
                (void)loadMainMenu(document, name);
            } else if (section->name == kResourceToolbarTag) {
                (void)loadToolbars(document, name);
            } else if (section->name == kResourceTaskbarTag) {
                (void)loadTaskbar(document, name);
            } else if (groups && section->name == "group" && !name.empty()) {
                (void)loadCategoryGroups(document, name);
            }
        }
    }

    const XmlNode* document = nullptr;
};

// The document of the input; null for an input that does not read (the parser's own target
// covers those; here they would only fill the standard error stream with the window's
// message). A document that parses but is refused by the window is a fault of the target's.
inline std::unique_ptr<XmlNode> ReadFuzzDocument(std::string_view text, const char* target) {
    {
        XmlRoot probe;
        MemoryXmlInput input(text);
        int line = 0;
        int column = 0;
        if (!XmlParse(probe, input, line, column) || !probe) {
            return nullptr;
        }
    }
    MemoryXmlInput input(text);
    std::unique_ptr<XmlNode> document = FXQXMLShellWindow::loadResourceDocument(&input);
    if (!document) {
        std::fprintf(stderr, "%s: a document that parses was refused\n", target);
        std::abort();
    }
    return document;
}
