// Menus built from the resource document.
#include "widgetlib/shell/fxq_xml_menu_creator.h"

#include "common/catalog/resource_xml.h"
#include "common/xml/xml_node.h"
#include "toolkit/menu/fx_menu_cascade.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/menu/fx_menubar.h"
#include "widgetlib/FXQTextLayout/fxq_verb_processor.h"
#include "widgetlib/FXQTextLayout/fxq_verb_processor_core.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/shell/fxq_shell_window.h"
#include "widgetlib/shell/fxq_xml_readers.h"

using namespace FXQXmlReaders;

namespace {

// Compared with the element name as it stands; any child that is neither a menu, an item nor this
// tag is passed over by fill.
constexpr const char* kSeparatorTag = "separator";
// getIcon indexes these with an FXQIconSize, so they must keep the enum's order, from
// ICONSIZE_SMALL to ICONSIZE_EXTRA.
constexpr const char* kIconSizeNames[] = {"small", "medium", "large", "extra"};

// fill keeps no pointer to the panes it makes, so titles and cascades get each one together with
// ENTRY_OWNS_PANE.
constexpr uint32_t kTitleOptions = ENTRY_OWNS_PANE;
constexpr uint32_t kCascadeOptions = ENTRY_OWNS_PANE | ENTRY_NO_WRAP;
constexpr uint32_t kCommandOptions = ENTRY_NO_WRAP;

}  // namespace

// ---- FXQXMLCreator

FXIcon* FXQXMLCreator::loadIcon(const std::string& file, uint32_t options, uint32_t clearColor) {
    // No application means an owner that was null or whose application is of another class. An
    // icon child without an "href" arrives here as an empty name.
    if (app_ == nullptr || file.empty()) {
        return nullptr;
    }
    return app_->getSharedIcon(file.c_str(), options, clearColor, true);
}

FXString FXQXMLCreator::getTitle(const XmlNode& element) {
    // Presence decides, not content: title='' gives an empty caption even when a "title" child
    // holds text.
    if (element.hasAttr("title")) {
        return TextAttr(element, "title", FXString());
    }
    if (const XmlNode* title = element.findChild("title")) {
        return ElementText(*title);
    }
    return FXString();
}

std::string FXQXMLCreator::getVerb(const XmlNode& element) {
    return NarrowAttr(element, "verb");
}

FXString FXQXMLCreator::getHelp(const XmlNode& element) {
    return TextAttr(element, "help", FXString());
}

FXString FXQXMLCreator::getTip(const XmlNode& element) {
    // An empty "tip" still counts as given, so tip='' with help='H' yields no tip instead of H.
    return element.hasAttr("tip") ? TextAttr(element, "tip", FXString()) : getHelp(element);
}

FXIcon* FXQXMLCreator::getIcon(const XmlNode& element, FXQIconSize size) {
    // Guards the index into kIconSizeNames below.
    if (size < ICONSIZE_SMALL || size > ICONSIZE_EXTRA) {
        return nullptr;
    }
    const XmlNode* icon = ChildWith(element, kResourceIconTag, "type", kIconSizeNames[size]);
    if (icon == nullptr) {
        return nullptr;
    }
    return loadIcon(NarrowAttr(*icon, "href"), kCommandIconOptions, kCommandIconTransparent);
}

// ---- FXQXMLMenuCreator

FXQXMLMenuCreator::FXQXMLMenuCreator(FXQShellWindow* owner, FXQVerbProcessor* verbs)
    : FXQXMLCreator(owner != nullptr ? dynamic_cast<FXQuelmarApp*>(owner->getApp()) : nullptr,
                    verbs),
      owner_(owner) {}

// The fill runs inside the constructor, where a virtual call does not reach a further derived
// class. A subclass with its own loadIcon must therefore use the two-argument constructor and call
// fill afterwards.
FXQXMLMenuCreator::FXQXMLMenuCreator(FXWindow* destination, FXQShellWindow* owner,
                                     FXQVerbProcessor* verbs, const XmlNode* element)
    : FXQXMLMenuCreator(owner, verbs) {
    (void)fill(destination, element, dynamic_cast<FXMenubar*>(destination) != nullptr);
}

FXMenuPane* FXQXMLMenuCreator::getMenuPane(FXWindow* widget) {
    return FXQShellWindow::menuParentPane(widget);
}

// The result tells fill whether to go on with a standard menu's children. Names match exactly, and
// without an owner none is known.
bool FXQXMLMenuCreator::addStandard(FXWindow* widget, const std::string& name) {
    if (owner_ == nullptr) {
        return false;
    }
    if (name == "toolbar") {
        (void)owner_->addStandardItem(widget, 0);
        return true;
    }
    if (name == "iconview") {
        (void)owner_->addStandardItem(widget, 1);
        return true;
    }
    return false;
}

// Recurses through the element in document order. True means only that the element and the widget
// were usable, not that an entry was made. A separator, A, two separators and B give A, one
// separator, B; a separator at the very end stays.
bool FXQXMLMenuCreator::fill(FXWindow* widget, const XmlNode* element, bool isMenuBar) {
    if (element == nullptr || element->name != kResourceMenuTag || widget == nullptr) {
        return false;
    }
    // True at the top, so a leading separator is dropped, and after a separator, so two in a
    // row make one.
    bool afterSeparator = true;
    for (const XmlNode* child : *element) {
        if (child->name == kResourceMenuTag) {
            FXWindow* into = nullptr;
            bool intoMenuBar = false;
            if (child->hasAttr("standard")) {
                if (!addStandard(widget, NarrowAttr(*child, "standard"))) {
                    // An unknown standard name drops the whole menu, its children included, and
                    // leaves the separator state alone.
                    continue;
                }
                // The standard menu's own children go into the same widget.
                into = widget;
                // Still the same widget, so menus below a standard menu on a bar become titles,
                // not cascades.
                intoMenuBar = isMenuBar;
            } else if (isMenuBar) {
                auto* pane = new FXMenuPane(owner_, 0);
                into = new FXMenuTitle(widget, getTitle(*child), nullptr, pane, kTitleOptions);
            } else {
                // Looked up before the new pane is made, so that a widget without one leaves no
                // unattached pane behind.
                FXMenuPane* parentPane = getMenuPane(widget);
                if (parentPane == nullptr) {
                    continue;
                }
                auto* pane = new FXMenuPane(owner_, 0);
                into = new FXMenuCascade(parentPane, getTitle(*child),
                                         getIcon(*child, ICONSIZE_SMALL), pane, kCascadeOptions);
            }
            // Both arguments are valid here, so even a menu without children counts as an entry
            // for the next separator.
            if (fill(into, child, intoMenuBar)) {
                afterSeparator = false;
            }
        } else if (child->name == kResourceItemTag) {
            if (child->hasAttr("standard")) {
                (void)addStandard(widget, NarrowAttr(*child, "standard"));
            } else {
                (void)addCommand(widget, *child);
            }
            // Set even if nothing was added, for example for an unknown standard name; the
            // getFirst test below then keeps a separator from opening an empty pane.
            afterSeparator = false;
        } else if (child->name == kSeparatorTag) {
            if (!afterSeparator) {
                FXMenuPane* pane = getMenuPane(widget);
                if (pane != nullptr && pane->getFirst() != nullptr) {
                    (void)new FXMenuSeparator(pane, 0);
                }
                afterSeparator = true;
            }
        }
    }
    return true;
}

// On a menu bar getMenuPane gives null, so an item placed directly in one makes no command.
FXMenuCommand* FXQXMLMenuCreator::addCommand(FXWindow* widget, const XmlNode& item) {
    FXMenuPane* pane = getMenuPane(widget);
    if (pane == nullptr) {
        return nullptr;
    }
    // The id becomes the command's selector, by which the core tells the verbs apart. Without a
    // verb processor it is 0 and the target is null.
    const int32_t id = verbs_ != nullptr ? verbs_->getVerbId(getVerb(item)) : 0;
    const uint32_t flags = FlagsAttr(item, "flags", kCommandFlags, 0);
    uint32_t options = kCommandOptions;
    if ((flags & COMMAND_DEFAULT) != 0) {
        options |= ENTRY_DEFAULT;
    }
    if ((flags & COMMAND_AUTOHIDE) != 0) {
        options |= ENTRY_HIDE_DISABLED;
    }
    auto* command = new FXMenuCommand(pane, getTitle(item), getIcon(item, ICONSIZE_SMALL),
                                      verbs_ != nullptr ? verbs_->getCore() : nullptr,
                                      static_cast<uint32_t>(id), options);
    command->setHelpText(getHelp(item));
    command->setTipText(getTip(item));
    // A verb served by a handler of the runtime is asked only when its pane is brought up to
    // date (before it pops up), not at every idle pass.
    if ((flags & COMMAND_NO_BROWSER) == 0 && verbs_ != nullptr && !verbs_->findBinding(id)) {
        command->enableSelfUpdate();
    }
    return command;
}

bool buildMenu(FXWindow* widget, FXQVerbProcessor* verbs, FXQShellWindow* owner,
               const XmlNode* element) {
    // Checked here as well as in fill because the result speaks for the element alone: with a null
    // widget nothing is built and the answer is still true.
    if (element == nullptr || element->name != kResourceMenuTag) {
        return false;
    }
    // Needed only during the build: the commands point to the verb processor's core, not to the
    // creator.
    FXQXMLMenuCreator creator(owner, verbs);
    (void)creator.fill(widget, element, dynamic_cast<FXMenubar*>(widget) != nullptr);
    return true;
}
