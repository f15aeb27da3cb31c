/*
 * Builds the entries of one resource section by recursing through nested elements that carry the
 * section's own tag. The kind chosen at construction decides which tag is accepted and which of
 * the window's builders receive the entries. At each level below the root, walk first settles the
 * container, then hands items and separators to the builders in document order. The parent travels
 * by value, so a nested container applies to its own subtree and the enclosing level goes on with
 * its own parent.
 */
#include "widgetlib/shell/fxq_xml_section_walker.h"

#include "common/catalog/resource_xml.h"
#include "widgetlib/shell/fxq_shell_category_group.h"
#include "widgetlib/shell/fxq_xml_readers.h"
#include "widgetlib/shell/fxq_xml_shell_window.h"

using namespace FXQXmlReaders;

// GROUP leaves the switch for the return at the end, so every path yields a tag.
const char* FXQXmlSectionWalker::tag() const {
    switch (kind_) {
        case MENU:
            return kResourceMenuTag;
        case TOOLBAR:
            return kResourceToolbarTag;
        case TASKBAR:
            return kResourceTaskbarTag;
        case GROUP:
            break;
    }
    return "group";
}

bool FXQXmlSectionWalker::walk(Parent parent, const XmlNode* element, bool isRoot) {
    if (element == nullptr || element->name != tag()) {
        return false;
    }
    // The root's entries go straight into the parent the caller passed. An element below it either
    // names a standard entry, in which case its children are not read, or stands for a container
    // of its own.
    if (!isRoot) {
        if (element->hasAttr("standard")) {
            standardEntry(parent, *element);
            return true;
        }
        parent = container(parent, *element);
    }
    // Set while the last entry was a separator, and at the start: no separator goes first or
    // follows another.
    bool afterSeparator = true;
    for (const XmlNode* child : *element) {
        if (child->name == tag()) {
            // The nested call has its own separator state, so a separator that opens a nested
            // section is dropped even when an item comes before that section.
            if (walk(parent, child, false)) {
                afterSeparator = false;
            }
        } else if (child->name == kResourceItemTag) {
            if (child->hasAttr("standard")) {
                standardEntry(parent, *child);
            } else {
                FXQCommandItem item;
                (void)FXQXMLShellWindow::readCommandItem(*child, item);
                build(parent, *child, item);
            }
            afterSeparator = false;
        } else if (child->name == "separator") {
            // The sequence separator, item, separator, separator, item is built as item,
            // separator, item. A separator at the very end is still built, as nothing looks ahead.
            if (!afterSeparator) {
                // A separator travels as an empty command item, and build can tell it from an
                // entry by the element's name.
                build(parent, *child, FXQCommandItem());
            }
            afterSeparator = true;
        }
    }
    return true;
}

FXQXmlSectionWalker::Parent FXQXmlSectionWalker::container(Parent parent, const XmlNode& element) {
    // With no parent yet, the element opens a new top-level container of the section's kind. The
    // category group is the one kind that fills the group pointer instead of the window.
    if (parent.none()) {
        Parent made;
        switch (kind_) {
            case TOOLBAR:
                made.window = window_.addToolbar(TextAttr(element, "title", FXString()),
                                                 NarrowAttr(element, "name"));
                break;
            case TASKBAR:
                // The section's "flags" are read; a task-bar group has no use for them.
                (void)FlagsAttr(element, "flags", kTaskbarFlags, 0);
                made.window = window_.addTaskbarGroup(TextAttr(element, "title", FXString()),
                                                      NarrowAttr(element, "name"));
                break;
            case MENU:
                made.window = window_.addMenubarTitle(TextAttr(element, "title", FXString()));
                break;
            case GROUP:
                made.group = window_.addCategoryGroupFromElement(element);
                break;
        }
        return made;
    }
    // A menu inside a menu becomes a cascade, whose title and icons are read from the nested menu
    // element in the same way as a command's.
    if (kind_ == MENU && parent.window != nullptr) {
        FXQCommandItem item;
        (void)FXQXMLShellWindow::readCommandItem(element, item);
        Parent cascade;
        cascade.window = window_.makeMenuCascade(parent.window, item);
        return cascade;
    }
    // Tool-bar, task-bar and group sections nested below a section build into the enclosing
    // container.
    return parent;
}

void FXQXmlSectionWalker::standardEntry(Parent parent, const XmlNode& element) {
    const std::string name = NarrowAttr(element, "standard");
    // Menus take a standard item by name, and task bars know just "details", the preview panel.
    // Other combinations add nothing, though walk still counts them as entries when it places
    // separators.
    if (kind_ == MENU && parent.window != nullptr) {
        (void)window_.addStandardItemByName(parent.window, name);
    } else if (kind_ == TASKBAR && name == "details") {
        (void)window_.addPreviewPanel(0);
    }
}

void FXQXmlSectionWalker::build(Parent parent, const XmlNode& element, const FXQCommandItem& item) {
    // Three kinds build into the parent's window and GROUP into its category group. The category
    // reader also gets the element, because it needs children and attributes that the command item
    // does not hold.
    switch (kind_) {
        case MENU:
            (void)window_.makeMenuCommand(parent.window, item);
            break;
        case TOOLBAR:
            (void)window_.makeToolbarButton(parent.window, item);
            break;
        case TASKBAR:
            (void)window_.makeTaskbarCommand(parent.window, item);
            break;
        case GROUP:
            // A separator has no place among categories.
            if (element.name == kResourceItemTag) {
                (void)window_.readCategoryItem(parent.group, element, item);
            }
            break;
    }
}
