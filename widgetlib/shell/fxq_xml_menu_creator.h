// FXQXMLMenuCreator: fills a menu bar or a menu pane from a "vad:menu" element of the resource
// document: its titles, cascades, commands and separators, each command bound to its verb
// through the verb processor. Its standard entries "toolbar" and "iconview" are the shell
// window's standard items of kind 0 and 1.
#pragma once

class FXQShellWindow;
class FXQVerbProcessor;
class FXWindow;
class XmlNode;

class FXQXMLMenuCreator {
public:
    // Fills the destination (a menu bar or a pane) from the element.
    FXQXMLMenuCreator(FXWindow* destination, FXQShellWindow* window, FXQVerbProcessor* processor,
                      const XmlNode* element);
};
