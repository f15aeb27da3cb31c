// The walk over one section of the resource document (a menu, a tool bar, a task bar or a group
// of categories): the section's container is made when needed, and its entries are built in
// document order, with at most one separator between two entries and none at the start.
#pragma once

#include <cstdint>

#include "common/xml/xml_node.h"

class FXQShellCategoryGroup;
class FXQXMLShellWindow;
class FXWindow;
struct FXQCommandItem;

class FXQXmlSectionWalker {
public:
    enum Kind { MENU, TOOLBAR, TASKBAR, GROUP };

    // Where entries go: a window (pane, menu title or cascade, tool bar, task-bar group) or a
    // category group; neither at the top of a tool-bar or task-bar section.
    struct Parent {
        FXWindow* window = nullptr;
        FXQShellCategoryGroup* group = nullptr;
        bool none() const { return window == nullptr && group == nullptr; }
    };

    FXQXmlSectionWalker(FXQXMLShellWindow& window, Kind kind) : window_(window), kind_(kind) {}

    // False for a null element or one that is not of the section's tag.
    bool walk(Parent parent, const XmlNode* element, bool isRoot);

private:
    const char* tag() const;
    // The container an element of the section stands for below the root.
    Parent container(Parent parent, const XmlNode& element);
    void standardEntry(Parent parent, const XmlNode& element);
    void build(Parent parent, const XmlNode& element, const FXQCommandItem& item);

    FXQXMLShellWindow& window_;
    Kind kind_;
};
