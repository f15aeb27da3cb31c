// Menus built from the resource document: the menu bar and the popup menu of a section equal a
// walk of the same file by Python's xml.etree, and the readers' edge cases.
#include "widgetlib/shell/fxq_xml_menu_creator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/catalog/resource_xml.h"
#include "common/xml/xml_io.h"
#include "common/xml/xml_node.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/menu/fx_menu_cascade.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/menu/fx_menubar.h"
#include "toolkit/testing/oracle.h"
#include "widgetlib/FXQTextLayout/fxq_verb_processor.h"
#include "widgetlib/FXQTextLayout/fxq_verb_processor_core.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/shell/fxq_xml_shell_window.h"
#include "widgetlib/shell/testing/test_shell_window.h"

namespace {
namespace CORVALEN_UNIT {

using ShellTesting::Load;
using ShellTesting::Source;
using ShellTesting::TestShellWindow;
using ToolkitTesting::ReadSourceFile;
using ToolkitTesting::RunOracle;
using WidgetlibTesting::Narrow;

// Hands out one blank icon per file name and remembers the name.
class NamedIconCreator : public FXQXMLMenuCreator {
public:
    // The base class keeps its owner private, hence a second pointer here. The map belongs to the
    // fixture, so the icons outlive the creator and Dump can still find their names.
    NamedIconCreator(FXQShellWindow* owner, FXQVerbProcessor* verbs,
                     std::map<std::string, std::unique_ptr<FXIcon>>& icons)
        : FXQXMLMenuCreator(owner, verbs), owner_(owner), icons_(icons) {}
    // Reached from fill through getIcon, which passes kCommandIconOptions and
    // kCommandIconTransparent; the literals pin the values of both.
    FXIcon* loadIcon(const std::string& file, uint32_t options, uint32_t clear) override {
        EXPECT_EQ(options, 0x208u);
        EXPECT_EQ(clear, 0xFF000000u);
        // Null for an empty name, as in the base class, so an icon child without "href" shows no
        // icon in the dump.
        if (file.empty()) {
            return nullptr;
        }
        // The lookup inserts an empty slot for a new name. A later request for the same file finds
        // the slot filled and returns the same pointer, which keeps the way back from pointer to
        // name unique.
        auto& icon = icons_[file];
        if (!icon) {
            icon = std::make_unique<FXIcon>(owner_->getApp(), nullptr, 0, 0, 16, 16);
        }
        return icon.get();
    }

private:
    FXQShellWindow* owner_;
    std::map<std::string, std::unique_ptr<FXIcon>>& icons_;
};

// Owns the screen, the window and the icons for one test, and turns built widgets and the walker's
// output into comparable lines.
struct MenuTest : ::testing::Test {
    MenuTest() : screen(Platform::FramebufferMode::Standard(32, 800, 600)) {
        window = new TestShellWindow(&screen.app);
    }
    // Runs before the members are destroyed, so the window goes while its application and the
    // icons its menus use still exist.
    ~MenuTest() override { delete window; }

    // Searches the map backwards, by pointer. No icon gives an empty field, while an icon that did
    // not come from NamedIconCreator gives "?" and so shows up as a difference.
    std::string IconName(FXIcon* icon) const {
        for (const auto& [name, made] : icons) {
            if (made.get() == icon) {
                return name;
            }
        }
        return icon != nullptr ? "?" : "";
    }
    // The selector of a command is its verb id, so this undoes getVerbId by searching the core's
    // table. An id that is not in the table gives "?".
    std::string VerbOf(uint32_t id) const {
        for (const auto& [name, verbId] :
             window->getVerbProcessor()->getCore()->processor().Verbs()) {
            if (static_cast<uint32_t>(verbId) == id) {
                return name;
            }
        }
        return "?";
    }

    // The built widgets, one line each, as the walker prints them.
    void Dump(FXWindow* parent, int depth, std::vector<std::string>& out) const {
        // Ends the recursion for a title or cascade that has no pane.
        if (parent == nullptr) {
            return;
        }
        const std::string indent(static_cast<size_t>(depth) * 2, ' ');
        for (FXWindow* child = parent->getFirst(); child != nullptr; child = child->getNext()) {
            // fill gives titles no icon even if the element names one, so the line has no field
            // for it and the null is checked here.
            if (auto* title = dynamic_cast<FXMenuTitle*>(child)) {
                EXPECT_EQ(title->getIcon(), nullptr);
                out.push_back(indent + "title|" + Narrow(title->getText()));
                Dump(title->getMenu(), depth + 1, out);
            } else if (auto* cascade = dynamic_cast<FXMenuCascade*>(child)) {
                // The standard "toolbar" entry is known by its pane, which is the window's own.
                // What that pane holds comes from the shell and not from the document, so it is
                // one line and is not entered.
                if (cascade->getMenu() == window->getToolbarsPane()) {
                    out.push_back(indent + "toolbars");
                    continue;
                }
                out.push_back(indent + "cascade|" + Narrow(cascade->getText()) + "|" +
                              IconName(cascade->getIcon()));
                Dump(cascade->getMenu(), depth + 1, out);
            } else if (auto* command = dynamic_cast<FXMenuCommand*>(child)) {
                // Commands reach their handlers through the core, so each one built must have it
                // as target.
                EXPECT_EQ(command->getTarget(), window->getVerbProcessor()->getCore());
                const uint32_t options = command->getOptions();
                // An item with title T, verb v, help H and tip P, without icon or flags and with
                // no binding for v, prints as "command|T|v||||H|P|self". The empty fields are
                // icon, default and autohide, and they stay in place so that a missing value
                // cannot pass for its neighbour.
                out.push_back(indent + "command|" + Narrow(command->getText()) + "|" +
                              VerbOf(command->getSelector()) + "|" + IconName(command->getIcon()) +
                              "|" + ((options & ENTRY_DEFAULT) != 0 ? "default" : "") + "|" +
                              ((options & ENTRY_HIDE_DISABLED) != 0 ? "autohide" : "") + "|" +
                              Narrow(command->getHelpText()) + "|" + Narrow(command->getTipText()) +
                              "|" + ((command->flags() & FLAG_SELF_UPDATE) != 0 ? "self" : ""));
            } else if (dynamic_cast<FXMenuSeparator*>(child) != nullptr) {
                out.push_back(indent + "separator");
            } else {
                // A widget of an unexpected class becomes a line of its own, so it breaks the
                // comparison instead of going unnoticed.
                out.push_back(indent + "other");
            }
        }
    }

    // The walker's lines for the section of the file, told which verbs the window binds.
    std::vector<std::string> Walk(const std::string& file, const std::string& section, bool bar) {
        // The mode tells the walker whether the section's menus are titles of a bar or cascades of
        // a pane, the same choice that fill takes as isMenuBar.
        std::vector<std::string> arguments = {"python3",
                                              Source() + "/widgetlib/shell/testing/menu_walk.py",
                                              Source() + "/" + file, section, bar ? "bar" : "pane"};
        FXQVerbProcessor* verbs = window->getVerbProcessor();
        // The file does not say which verbs have a binding, yet addCommand leaves those without
        // self-update. Their names follow as further arguments, so that the walker can predict the
        // "self" field.
        for (const auto& [name, id] : verbs->getCore()->processor().Verbs()) {
            if (verbs->findBinding(id)) {
                arguments.push_back(name);
            }
        }
        std::vector<std::string> lines;
        const std::string out = RunOracle(arguments, "");
        size_t start = 0;
        // Takes only lines closed by a newline: "a\nb\n" gives a and b, while an unfinished last
        // line is dropped.
        for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(out.substr(start, end - start));
        }
        return lines;
    }

    // The order matters: members go in reverse, so the icons are destroyed before the application
    // they were made with.
    WidgetlibTesting::QuelmarOnScreen screen;
    std::map<std::string, std::unique_ptr<FXIcon>> icons;
    TestShellWindow* window;
};

// Finds the first direct child that is a menu of that name. The tag counts too, since a toolbar
// may bear the same name. The result points into the document and is valid only as long as that
// lives.
const XmlNode* Section(const XmlNode* document, const std::string& name) {
    if (document == nullptr) {
        return nullptr;
    }
    for (const XmlNode* child : *document) {
        if (child->name == kResourceMenuTag && child->getAttr("name", "") == name) {
            return child;
        }
    }
    return nullptr;
}

// The menu bar and the popup menu of the fixture, and of the program's document once it has
// them, equal the walker's reading of the file.
TEST_F(MenuTest, MenusEqualAWalkOfTheFileByXmlEtree) {
    for (const char* file : {"widgetlib/shell/testdata/menus.xml", "resources/dravo.xml"}) {
        std::unique_ptr<XmlNode> document = Load(ReadSourceFile(file));
        ASSERT_NE(document, nullptr) << file;
        const XmlNode* bar = Section(document.get(), "main_menu");
        const XmlNode* popup = Section(document.get(), "menu_default");
        // A document with neither section is passed over; one with a single section is checked for
        // that one alone.
        if (bar == nullptr && popup == nullptr) {
            continue;
        }
        // A new creator for each file, but all share the fixture's map, so a file name used by
        // both documents stands for the same icon.
        NamedIconCreator creator(window, window->getVerbProcessor(), icons);
        if (bar != nullptr) {
            FXWindow* menubar = window->makeMenubar();
            ASSERT_NE(dynamic_cast<FXMenubar*>(menubar), nullptr);
            ASSERT_TRUE(creator.fill(menubar, bar, true));
            std::vector<std::string> built;
            Dump(menubar, 0, built);
            // Guards against a match that proves little, with both sides empty or nearly so.
            EXPECT_GT(built.size(), 3u) << file;
            EXPECT_EQ(built, Walk(file, "main_menu", true)) << file;
        }
        if (popup != nullptr) {
            // Dump lists all children of the pane, so it has to be empty before each fill.
            FXMenuPane* pane = window->resetDefaultPopup();
            ASSERT_TRUE(creator.fill(pane, popup, false));
            std::vector<std::string> built;
            Dump(pane, 0, built);
            EXPECT_FALSE(built.empty()) << file;
            EXPECT_EQ(built, Walk(file, "menu_default", false)) << file;
        }
    }
}

// The shell window's own builders go through the menu creator: the view menu's standard entry
// is the shell's tool-bars cascade, and the "iconview" menu records its pane for the view.
TEST_F(MenuTest, WindowBuildsTheSectionsWithTheStandardEntries) {
    std::unique_ptr<XmlNode> document = Load(ReadSourceFile("widgetlib/shell/testdata/menus.xml"));
    ASSERT_TRUE(window->loadMainMenu(document.get(), "main_menu"));
    // The first two children of the bar are the titles of the section's first two menus, in
    // document order; the second is the view menu.
    auto* operations = dynamic_cast<FXMenuTitle*>(window->menubar->getFirst());
    ASSERT_NE(operations, nullptr);
    auto* view = dynamic_cast<FXMenuTitle*>(operations->getNext());
    ASSERT_NE(view, nullptr);
    auto* viewPane = dynamic_cast<FXMenuPane*>(view->getMenu());
    ASSERT_NE(viewPane, nullptr);
    auto* toolbars = dynamic_cast<FXMenuCascade*>(viewPane->getFirst());
    ASSERT_NE(toolbars, nullptr);
    // Comparing the panes themselves shows that the cascade is the shell's own and not one that
    // fill made from the element.
    EXPECT_EQ(toolbars->getMenu(), window->getToolbarsPane());
    EXPECT_EQ(window->getViewMenuPane(), viewPane);
    ASSERT_TRUE(window->loadPopupMenu(document.get(), "menu_default"));
    // The popup of the fixture holds a single command, whose "flags" attribute must arrive as
    // ENTRY_DEFAULT through addCommand.
    auto* start = dynamic_cast<FXMenuCommand*>(window->getDefaultPopup()->getFirst());
    ASSERT_NE(start, nullptr);
    EXPECT_NE(start->getOptions() & ENTRY_DEFAULT, 0u);
    EXPECT_EQ(start->getNext(), nullptr);
}

// The menu and the toolbar share the name m, so only the tag can tell them apart.
TEST_F(MenuTest, BuildMenuTakesOnlyMenuElements) {
    std::unique_ptr<XmlNode> document = Load(
        "<resource><vad:menu name='m'><vad:item verb='v' title='V'/></vad:menu>"
        "<vad:toolbar name='m'><vad:item verb='w' title='W'/></vad:toolbar></resource>");
    FXMenuPane* pane = window->resetDefaultPopup();
    EXPECT_FALSE(buildMenu(pane, window->getVerbProcessor(), window, nullptr));
    EXPECT_FALSE(buildMenu(pane, window->getVerbProcessor(), window, document->children[1]));
    // Looked at before the accepted call, to show that the refused elements left no entry behind.
    EXPECT_EQ(pane->getFirst(), nullptr);
    EXPECT_TRUE(buildMenu(pane, window->getVerbProcessor(), window, document->children[0]));
    ASSERT_NE(pane->getFirst(), nullptr);
    // Without an owner the commands are still made; standard entries add nothing.
    std::unique_ptr<XmlNode> standard = Load(
        "<resource><vad:menu name='m'><vad:item standard='toolbar'/><vad:menu standard='iconview'>"
        "<vad:item verb='x' title='X'/></vad:menu></vad:menu></resource>");
    auto* lone = new FXMenuPane(window, 0);
    EXPECT_TRUE(buildMenu(lone, window->getVerbProcessor(), nullptr, standard->children[0]));
    // The command x is missing too: it sits below the standard menu, and fill skips such a menu
    // with its children when addStandard returns false.
    EXPECT_EQ(lone->getFirst(), nullptr);
    // The pane was attached to no title or cascade, so the test deletes it itself.
    delete lone;
}

// The readers are static and need neither a screen nor a window, so this runs without the fixture.
TEST(FXQXMLCreator, ReadersOfTheTexts) {
    // One element and the four texts expected from it. The cases set an absent attribute against
    // an empty one: without "tip" the help text H is returned, with tip='' nothing is.
    struct Case {
        const char* element;
        const char* title;
        const char* verb;
        const char* help;
        const char* tip;
    } cases[] = {
        {"<vad:item title='T' verb='v' help='H' tip='P'/>", "T", "v", "H", "P"},
        {"<vad:item help='H'/>", "", "", "H", "H"},
        {"<vad:item tip=''  help='H'/>", "", "", "H", ""},
        {"<vad:item><title>From child</title></vad:item>", "From child", "", "", ""},
        // The title's own text: markup inside it is no part of the caption.
        {"<vad:item><title>Own <b>not</b>text</title></vad:item>", "Own text", "", "", ""},
        {"<vad:item title=''><title>child</title></vad:item>", "", "", "", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<XmlNode> document =
            Load(std::string("<resource>") + c.element + "</resource>");
        ASSERT_NE(document, nullptr) << c.element;
        // The wrapper element makes the case's element the first child. The reference lives as
        // long as the document, which is until the end of this pass.
        const XmlNode& element = *document->children[0];
        EXPECT_EQ(Narrow(FXQXMLCreator::getTitle(element)), c.title) << c.element;
        EXPECT_EQ(FXQXMLCreator::getVerb(element), c.verb) << c.element;
        EXPECT_EQ(Narrow(FXQXMLCreator::getHelp(element)), c.help) << c.element;
        EXPECT_EQ(Narrow(FXQXMLCreator::getTip(element)), c.tip) << c.element;
    }
}

// Pins the answers that fill and addCommand rely on: a title or cascade leads to the pane it
// opens, while a bar has none and so takes neither commands nor separators.
TEST_F(MenuTest, MenuPaneOfEachWidget) {
    auto* pane = new FXMenuPane(window, 0);
    auto* sub = new FXMenuPane(window, 0);
    // Made with options 0, without ENTRY_OWNS_PANE, so the test itself deletes sub, and likewise
    // titlePane further down.
    auto* cascade = new FXMenuCascade(pane, FXString(u"C"), nullptr, sub, 0);
    auto* command = new FXMenuCommand(pane, FXString(u"X"));
    FXWindow* menubar = window->makeMenubar();
    auto* titlePane = new FXMenuPane(window, 0);
    auto* title = new FXMenuTitle(menubar, FXString(u"T"), nullptr, titlePane, 0);
    EXPECT_EQ(FXQXMLMenuCreator::getMenuPane(pane), pane);
    EXPECT_EQ(FXQXMLMenuCreator::getMenuPane(cascade), sub);
    EXPECT_EQ(FXQXMLMenuCreator::getMenuPane(title), titlePane);
    // A command lies in a pane but opens none, so its parent pane is not the answer.
    EXPECT_EQ(FXQXMLMenuCreator::getMenuPane(command), nullptr);
    EXPECT_EQ(FXQXMLMenuCreator::getMenuPane(menubar), nullptr);
    EXPECT_EQ(FXQXMLMenuCreator::getMenuPane(nullptr), nullptr);
    // Each pane goes after the widget that opens it: the cascade inside pane before sub, and the
    // title before titlePane.
    delete pane;
    delete sub;
    delete title;
    delete titlePane;
}

}  // namespace CORVALEN_UNIT
}  // namespace
