// FXQXMLShellWindow: the shell window whose menus, tool bars and task bar are described in the
// resource document "dravo.xml". It reads the document's sections and builds their entries with
// the shell window's builders. It can also fill the category view with groups and items that a
// resource document describes, keep them in step with a content browser, and write them back as
// a document; that part works only in a window whose resourceDocument and content browser are
// not null.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/xml/xml_io.h"
#include "common/xml/xml_node.h"
#include "widgetlib/shell/fxq_shell_window.h"

class FXQXMLShellWindow : public FXQShellWindow {
    FXDECLARE_ABSTRACT(FXQXMLShellWindow)
public:
    // Rebuilds the category view from the content browser on 0x20000 (see the source), then
    // passes the flags to every child.
    void sendUpdate(uint32_t flags) override;

    // The document that describes the category groups; null here.
    virtual const XmlNode* resourceDocument();

    // Without a stream a copy of the program's resource document (null when it has none);
    // otherwise the document parsed from the stream. A document that does not parse is
    // reported on the standard error stream, and the answer is null.
    static std::unique_ptr<XmlNode> loadResourceDocument(XmlInput* stream);
    static void freeResourceDocument(std::unique_ptr<XmlNode> document);

    // Each builds the section of that name; false when the document has no such section.
    bool loadPopupMenu(const XmlNode* document, const std::string& name);
    bool loadMainMenu(const XmlNode* document, const std::string& name);
    bool loadToolbars(const XmlNode* document, const std::string& name);
    bool loadTaskbar(const XmlNode* document, const std::string& name);
    // The group section of that name, or with an empty name every group of the document.
    bool loadCategoryGroups(const XmlNode* document, const std::string& name);

    // A command item from a "vad:item" element.
    static bool readCommandItem(const XmlNode& element, FXQCommandItem& item);
    // The category group a "group" element describes, with its font; null without a view.
    FXQShellCategoryGroup* addCategoryGroupFromElement(const XmlNode& element);
    // The category record a "vad:item" element describes, added under the group (null: none);
    // the item's verb and number, when set, name it. Null when the record has no name.
    FXQCategoryRecord* readCategoryItem(FXQShellCategoryGroup* group, const XmlNode& element,
                                        const FXQCommandItem& item);
    // The font description a "font" element gives, over the application's normal font.
    FXFontDesc fontFromElement(const XmlNode& element);

    // Adds, renews and removes category records so that the view shows the content browser's
    // children, described by resourceDocument.
    void syncCategories();
    // Writes the category view (every group, or the one named; every item, or the one named) as
    // a "resource" document with "group" and "vad:item" elements.
    void exportCategories(XmlOutput& stream, const XmlNode* document, const std::string& groupName,
                          const std::string& itemName);

    // What the category view is kept in step with: a content item's kind (the name of the
    // records made for it), its identity text and the name of its group. A window that has a
    // content browser answers them; empty here.
    virtual std::string contentItemKind(const FXQBrowserItem* item);
    virtual FXString contentItemIdentity(const FXQBrowserItem* item);
    virtual std::string contentItemGroup(const FXQBrowserItem* item);

protected:
    FXQXMLShellWindow(FXApp* app, const FXString& title, uint32_t options, int32_t x, int32_t y,
                      int32_t w, int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                      int32_t padbottom, int32_t hspacing, int32_t vspacing);
    FXQXMLShellWindow() = default;
};
