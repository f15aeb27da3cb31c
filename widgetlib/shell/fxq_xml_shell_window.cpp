// The XML shell window's document and its section walker: the menus, tool bars and task-bar
// groups of the resource document, built with the shell window's builders.
#include "widgetlib/shell/fxq_xml_shell_window.h"

#include <cstdio>

#include "common/catalog/resource_xml.h"
#include "common/xml/xml_parse.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "widgetlib/shell/fxq_shell_category_group.h"
#include "widgetlib/shell/fxq_xml_menu_creator.h"
#include "widgetlib/shell/fxq_xml_readers.h"
#include "widgetlib/shell/fxq_xml_section_walker.h"

using namespace FXQXmlReaders;

FXIMPLEMENT_ABSTRACT(FXQXMLShellWindow, FXQShellWindow, nullptr, 0)

FXQXMLShellWindow::FXQXMLShellWindow(FXApp* app, const FXString& title, uint32_t options, int32_t x,
                                     int32_t y, int32_t w, int32_t h, int32_t padleft,
                                     int32_t padright, int32_t padtop, int32_t padbottom,
                                     int32_t hspacing, int32_t vspacing)
    : FXQShellWindow(app, title, nullptr, nullptr, options, x, y, w, h, padleft, padright, padtop,
                     padbottom, hspacing, vspacing) {}

// There is no document at this level. While this returns null, syncCategories leaves the
// categories untouched.
const XmlNode* FXQXMLShellWindow::resourceDocument() {
    return nullptr;
}

// The caller owns the result in both cases. Without a stream it gets a copy of the program's own
// resource, so that freeing or changing it leaves the shared one alone. Null means that the
// program has no resource or that the stream did not parse.
std::unique_ptr<XmlNode> FXQXMLShellWindow::loadResourceDocument(XmlInput* stream) {
    if (stream == nullptr) {
        const XmlNode* program = get_resource_xml();
        return program != nullptr ? std::make_unique<XmlNode>(*program) : nullptr;
    }
    XmlRoot document;
    int line = 0;
    int column = 0;
    if (!XmlParse(document, *stream, line, column)) {
        std::fprintf(stderr, "Filed to read resource from line %d column%d\n", line, column);
        return nullptr;
    }
    return document;
}

// Ownership moves in with the argument, so the caller has to give up its pointer. Sections found
// in the document earlier are invalid afterwards.
void FXQXMLShellWindow::freeResourceDocument(std::unique_ptr<XmlNode> document) {
    document.reset();
}

// Fills the item from the element. Verb, title, description, help and small icon keep their
// earlier values when the element does not give them, while the flags are set anew each time. The
// result is true in every case.
bool FXQXMLShellWindow::readCommandItem(const XmlNode& element, FXQCommandItem& item) {
    if (element.hasAttr("verb")) {
        item.verb = NarrowAttr(element, "verb");
    }
    // The attribute wins over a "title" child, and of the children just the first of type "small"
    // is considered.
    if (element.hasAttr("title")) {
        item.title = TextAttr(element, "title", FXString());
    } else if (const XmlNode* title = ChildWith(element, "title", "type", "small")) {
        item.title = ElementText(*title);
    }
    item.description = TextAttr(element, "desc", item.description);
    item.help = TextAttr(element, "help", item.help);
    const XmlNode* small = ChildWith(element, kResourceIconTag, "type", "small");
    const XmlNode* medium = ChildWith(element, kResourceIconTag, "type", "medium");
    const XmlNode* large = ChildWith(element, kResourceIconTag, "type", "large");
    if (small != nullptr) {
        item.iconNames[ICONSIZE_SMALL] = NarrowAttr(*small, "href");
    }
    // Each missing size falls back to the next smaller one, so small has to be settled before
    // medium and medium before large. With just a small icon "a.png", all three sizes name
    // "a.png"; with just a large one, medium takes over the small name, which may be empty.
    item.iconNames[ICONSIZE_MEDIUM] =
        medium != nullptr ? NarrowAttr(*medium, "href") : item.iconNames[ICONSIZE_SMALL];
    item.iconNames[ICONSIZE_LARGE] =
        large != nullptr ? NarrowAttr(*large, "href") : item.iconNames[ICONSIZE_MEDIUM];
    // For example, "default,autohide" gives 0x1 | 0x2 = 0x3. Without the attribute the flags
    // become 0, whatever the item held before.
    item.flags = FlagsAttr(element, "flags", kCommandFlags, 0);
    return true;
}

namespace {

// The menu section of that name, handed to the menu creator with the destination made for it;
// false, and no destination made, without such a section.
template <typename Destination>
bool FillMenu(FXQXMLShellWindow& window, FXQVerbProcessor* processor, const XmlNode* document,
              const std::string& name, Destination destination) {
    // A null document is covered here too, since the search then finds no section.
    const XmlNode* section = FindSection(document, kResourceMenuTag, name);
    if (section == nullptr) {
        return false;
    }
    // The creator fills the destination as it is made.
    const FXQXMLMenuCreator filled(destination(), &window, processor, section);
    return true;
}

}  // namespace

bool FXQXMLShellWindow::loadPopupMenu(const XmlNode* document, const std::string& name) {
    // The destination is passed as a function so that the default popup is not reset for a name
    // that has no section.
    return FillMenu(*this, verbProcessor.get(), document, name,
                    [this] { return resetDefaultPopup(); });
}

bool FXQXMLShellWindow::loadMainMenu(const XmlNode* document, const std::string& name) {
    // Delayed in the same way: makeMenubar runs once the section has been found.
    return FillMenu(*this, verbProcessor.get(), document, name, [this] { return makeMenubar(); });
}

bool FXQXMLShellWindow::loadToolbars(const XmlNode* document, const std::string& name) {
    FXQXmlSectionWalker walker(*this, FXQXmlSectionWalker::TOOLBAR);
    // The named section is the root and makes no tool bar itself. Walking it with an empty parent
    // lets each "standard"-free tool-bar element directly inside it open a bar of its own. A
    // missing section gives false.
    return walker.walk({}, FindSection(document, kResourceToolbarTag, name), true);
}

bool FXQXMLShellWindow::loadTaskbar(const XmlNode* document, const std::string& name) {
    FXQXmlSectionWalker walker(*this, FXQXmlSectionWalker::TASKBAR);
    // As with tool bars, the task-bar elements inside the section become the groups, each with its
    // own title and name.
    return walker.walk({}, FindSection(document, kResourceTaskbarTag, name), true);
}

// Loads one named group, or every top-level group when the name is empty. The result tells whether
// at least one group element was walked.
bool FXQXMLShellWindow::loadCategoryGroups(const XmlNode* document, const std::string& name) {
    FXQXmlSectionWalker walker(*this, FXQXmlSectionWalker::GROUP);
    if (!name.empty()) {
        // Here the section is itself the group, so it is walked as a non-root element. That sends
        // it through the walker's container step, which creates the category group before its
        // items are read.
        return walker.walk({}, FindSection(document, "group", name), false);
    }
    bool walked = false;
    if (document != nullptr) {
        for (const XmlNode* child : *document) {
            if (child->name == "group") {
                // The walk stands on the left of the || on purpose: with the operands swapped, the
                // first success would keep the remaining groups from being walked.
                walked = walker.walk({}, child, false) || walked;
            }
        }
    }
    return walked;
}
