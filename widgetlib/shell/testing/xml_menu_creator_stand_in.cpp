/*
 * Constructing a menu creator here appends one entry to a process-wide list, which nothing here
 * clears, so entries add up from one test to the next.
 */
#include "widgetlib/shell/testing/xml_menu_creator_stand_in.h"

#include "common/xml/xml_node.h"
#include "widgetlib/shell/fxq_xml_menu_creator.h"

namespace ShellTesting {

std::vector<MenuCreation>& menuCreations() {
    static std::vector<MenuCreation> made;
    return made;
}

}  // namespace ShellTesting

// A null element is recorded with an empty section.
FXQXMLMenuCreator::FXQXMLMenuCreator(FXWindow* destination, FXQShellWindow* window,
                                     FXQVerbProcessor*, const XmlNode* element) {
    ShellTesting::menuCreations().push_back(
        {destination, window, element != nullptr ? element->getAttr("name", "") : ""});
}
