// The menus of the resource document: FXQXMLCreator reads the texts and icons of an element,
// FXQXMLMenuCreator fills a menu bar or a menu pane from a "vad:menu" element: its titles,
// cascades, commands and separators, each command carrying its verb with the verb processor's
// core as target, so that the verb's handler enables, checks, marks, hides and runs it. Its
// standard entries "toolbar" and "iconview" are the shell window's standard items of kind 0
// and 1.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/text/fx_string.h"
#include "widgetlib/shell/fxq_command_item.h"

class FXIcon;
class FXMenuCommand;
class FXMenuPane;
class FXQShellWindow;
class FXQVerbProcessor;
class FXQuelmarApp;
class FXWindow;
class XmlNode;

class FXQXMLCreator {
public:
    FXQXMLCreator(FXQuelmarApp* app, FXQVerbProcessor* verbs) : app_(app), verbs_(verbs) {}
    virtual ~FXQXMLCreator() = default;
    FXQXMLCreator(const FXQXMLCreator&) = delete;
    FXQXMLCreator& operator=(const FXQXMLCreator&) = delete;

    // The application's shared icon of a file of the built-in archive (null without one).
    virtual FXIcon* loadIcon(const std::string& file, uint32_t options, uint32_t clearColor);

    // The "title" attribute, else the text of the child element "title", else empty.
    static FXString getTitle(const XmlNode& element);
    // The "verb" and "help" attributes, or empty.
    static std::string getVerb(const XmlNode& element);
    static FXString getHelp(const XmlNode& element);
    // The "tip" attribute, else the help text.
    static FXString getTip(const XmlNode& element);
    // The icon that the child "vad:icon" of the size's type names; null without one.
    FXIcon* getIcon(const XmlNode& element, FXQIconSize size);

protected:
    FXQuelmarApp* app_;
    FXQVerbProcessor* verbs_;
};

class FXQXMLMenuCreator : public FXQXMLCreator {
public:
    // For one build into the owner's windows.
    FXQXMLMenuCreator(FXQShellWindow* owner, FXQVerbProcessor* verbs);
    // Fills the destination (a menu bar or a pane) from the element at once.
    FXQXMLMenuCreator(FXWindow* destination, FXQShellWindow* owner, FXQVerbProcessor* verbs,
                      const XmlNode* element);

    // Builds the children of a "vad:menu" element into the widget; false for another element.
    bool fill(FXWindow* widget, const XmlNode* element, bool isMenuBar);
    // The command of an item element in the widget's pane; null when the widget has no pane.
    FXMenuCommand* addCommand(FXWindow* widget, const XmlNode& item);

    // The pane of a menu title or cascade, a menu pane itself; null for any other widget.
    static FXMenuPane* getMenuPane(FXWindow* widget);

private:
    // The owner's standard entries of that name into the widget; false for an unknown name.
    bool addStandard(FXWindow* widget, const std::string& name);

    FXQShellWindow* owner_;
};

// Builds the "vad:menu" element's children into the widget, which counts as a menu bar when it
// is an FXMenubar; false when the element is null or another element.
bool buildMenu(FXWindow* widget, FXQVerbProcessor* verbs, FXQShellWindow* owner,
               const XmlNode* element);
