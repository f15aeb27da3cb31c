// The XML shell window over resources/dravo.xml and the fixtures of testdata/: documents that
// xmllint passes, the tool bars and task-bar groups built from them as xmllint reads them, the
// flag words, the font sizes, the category items, keeping the categories in step with a content
// browser, and the export read back by Python's xml.etree.
#include "widgetlib/shell/fxq_xml_shell_window.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/catalog/resource_xml.h"
#include "common/xml/xml_io.h"
#include "common/xml/xml_parse.h"
#include "graphics/font/testing/served_files.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/menu/fx_menu_caption.h"
#include "toolkit/menu/fx_menu_cascade.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/testing/oracle.h"
#include "widgetlib/FXQTextLayout/fxq_verb_processor.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/explorer/fxq_explorer_bar.h"
#include "widgetlib/explorer/fxq_explorer_button.h"
#include "widgetlib/explorer/fxq_explorer_toolbar.h"
#include "widgetlib/iconlist/fxq_icon_group.h"
#include "widgetlib/shell/fxq_shell_category_group.h"
#include "widgetlib/shell/fxq_shell_category_view.h"
#include "widgetlib/shell/fxq_shell_layout.h"
#include "widgetlib/shell/fxq_xml_readers.h"
#include "widgetlib/shell/testing/test_shell_window.h"
#include "widgetlib/widgets/fxq_group_box.h"

namespace {
namespace CORVALEN_UNIT {

using ShellTesting::Load;
using ShellTesting::Source;
using ShellTesting::TestShellWindow;
using ToolkitTesting::ReadSourceFile;
using ToolkitTesting::RunOracle;
using WidgetlibTesting::Narrow;

// The paths are relative to the source root: Source() goes in front for xmllint, and
// ReadSourceFile takes them as they stand. A path added here must name a document that both
// xmllint and the program's own parser accept.
const char* const kDocuments[] = {"resources/dravo.xml", "widgetlib/shell/testdata/sections.xml",
                                  "widgetlib/shell/testdata/categories.xml"};

// xmllint's answer for an XPath string expression over the source file.
std::string XPath(const std::string& file, const std::string& expression) {
    // The expression is wrapped in string(), so a node set answers with the text of its first
    // node, and a missing attribute or element answers with an empty string. The tests rely on
    // that for optional titles, help texts and icons. The expression goes to xmllint as one
    // argument without a shell, so its quotes need no escaping.
    std::string out =
        RunOracle({"xmllint", "--xpath", "string(" + expression + ")", Source() + "/" + file}, "");
    // xmllint ends its answer with a line feed.
    if (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

// count() answers a number even when nothing matches, so zero matches give 0. An empty answer from
// xmllint would make std::stoi throw and fail the test.
int XPathCount(const std::string& file, const std::string& expression) {
    return std::stoi(XPath(file, "count(" + expression + ")"));
}

// The XPath of a prefixed element, whatever namespace the prefix stands for.
std::string Vad(const std::string& local) {
    // Vad("toolbar") gives *[local-name()='toolbar']. Matching by local name avoids binding the
    // prefix on the xmllint command line, which a step such as vad:toolbar would need.
    return "*[local-name()='" + local + "']";
}

// Gives each test a screen with an application and one shell window on it. The order of the
// members matters: the window is built with screen.app, so the screen must exist first and outlive
// it.
struct XmlWindowTest : ::testing::Test {
    XmlWindowTest() : screen(Platform::FramebufferMode::Standard(32, 800, 600)) {
        window = new TestShellWindow(&screen.app);
    }
    // The body of the destructor runs before the members are destroyed, so the window goes while
    // the application it was built with still exists.
    ~XmlWindowTest() override { delete window; }

    // Collects the tool bars in child order, which the tests compare with document order. A window
    // that has loaded no tool bars has a null panel and gives an empty list. Children of the panel
    // that are of another type are passed over.
    std::vector<FXQExplorerToolbar*> Toolbars() const {
        std::vector<FXQExplorerToolbar*> bars;
        for (FXWindow* child = window->toolbarPanel != nullptr ? window->toolbarPanel->getFirst()
                                                               : nullptr;
             child != nullptr; child = child->getNext()) {
            if (auto* bar = dynamic_cast<FXQExplorerToolbar*>(child)) {
                bars.push_back(bar);
            }
        }
        return bars;
    }

    WidgetlibTesting::QuelmarOnScreen screen;
    // Owned by the fixture through a plain pointer. A test that wants a fresh window must delete
    // this one and store the new one here, because the destructor deletes whatever the pointer
    // holds at the end.
    TestShellWindow* window;
};

TEST(XmlShellDocuments, XmllintPassesTheDocumentsAndRefusesTheBrokenOne) {
    for (const char* file : kDocuments) {
        // Starts at -1 so that the check for 0 cannot pass unless the run has stored a status. The
        // file name reaches the shell as $0 inside quotes, so a path with spaces stays one
        // argument.
        int status = -1;
        const std::string out = RunOracle(
            {"sh", "-c", "xmllint --noout \"$0\" 2>&1", Source() + "/" + file}, "", status);
        EXPECT_EQ(status, 0) << file;
        // xmllint can print a warning and still exit with 0. Since 2>&1 sends its messages to the
        // captured output, an empty text means there were no warnings either.
        EXPECT_EQ(out, "") << file;
        EXPECT_NE(Load(ReadSourceFile(file)), nullptr) << file;
    }
    // Starts at 0, the opposite of the loop above, because here the check wants a nonzero status
    // and must not pass on the initial value.
    int status = 0;
    (void)RunOracle({"sh", "-c", "xmllint --noout \"$0\" 2>/dev/null",
                     Source() + "/widgetlib/shell/testdata/broken.xml"},
                    "", status);
    EXPECT_NE(status, 0);
}

TEST(XmlShellDocuments, ADocumentThatDoesNotParseIsReportedVerbatim) {
    const std::string text = ReadSourceFile("widgetlib/shell/testdata/broken.xml");
    XmlRoot root;
    int line = 0;
    int column = 0;
    // The probe parses the same text first to learn where the parser stops. The expected message
    // is built from that line and column, so an edit to the broken document needs no change here.
    MemoryXmlInput probe(text);
    ASSERT_FALSE(XmlParse(root, probe, line, column));
    // Capturing starts after the probe's parse, so the comparison covers what Load writes and
    // nothing from the probe.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Load(text), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Filed to read resource from line " +
                                                          std::to_string(line) + " column" +
                                                          std::to_string(column) + "\n");
}

TEST(XmlShellDocuments, WithoutAStreamTheProgramsDocumentIsCopied) {
    std::unique_ptr<XmlNode> copy = FXQXMLShellWindow::loadResourceDocument(nullptr);
    ASSERT_NE(copy, nullptr);
    // The caller owns the result and destroys it through the unique_ptr. Handing out the program's
    // own root instead of a copy would destroy a document that later calls still need.
    EXPECT_NE(copy.get(), get_resource_xml());
    EXPECT_EQ(copy->name, "resource");
    EXPECT_NE(FXQXmlReaders::FindSection(copy.get(), "vad:toolbar", "main_toolbar"), nullptr);
    EXPECT_NE(FXQXmlReaders::FindSection(copy.get(), "vad:taskbar", "main_taskbar"), nullptr);
}

// Every tool bar and task-bar group of the two sections, their titles and names, and every
// command in them with its verb, title and icon, in the order xmllint reads them.
TEST_F(XmlWindowTest, ToolbarsAndTaskbarGroupsHoldWhatXmllintReads) {
    // The icon files are served before any section is loaded, so that the names in the documents
    // can be resolved when the entries are built. Each name gets the same 16x16 picture, because
    // the test compares which icon object an entry holds and not its size.
    font_testing::ServedFiles icons;
    const std::string png = RunOracle({"convert", "-size", "16x16", "xc:red", "png:-"}, "");
    for (const char* name : {"clone_16.png", "clone_32.png", "clone_48.png", "copy_16.png",
                             "exit_16.png", "exit_32.png", "start_16.png"}) {
        icons.serve(name, png);
    }
    // Gives the icon object that the application shares for a name, or null for an empty name. The
    // checks below compare pointers, so an entry that loaded a picture of its own would fail even
    // if it looked the same.
    const auto shared = [&](const std::string& name) -> FXIcon* {
        return name.empty() ? nullptr
                            : screen.app.getSharedIcon(name.c_str(), 0x208, 0xFF000000, true);
    };
    for (const std::string file :
         {"resources/dravo.xml", "widgetlib/shell/testdata/sections.xml"}) {
        SCOPED_TRACE(file);
        // Each document gets a new window, so that bars and groups from the first one cannot be
        // counted with those of the second. The fixture's destructor deletes the last window made
        // here.
        delete window;
        window = new TestShellWindow(&screen.app);
        std::unique_ptr<XmlNode> document = Load(ReadSourceFile(file));
        ASSERT_TRUE(window->loadToolbars(document.get(), "main_toolbar"));
        ASSERT_TRUE(window->loadTaskbar(document.get(), "main_taskbar"));

        const std::string bars =
            "/resource/" + Vad("toolbar") + "[@name='main_toolbar']/" + Vad("toolbar");
        const std::vector<FXQExplorerToolbar*> made = Toolbars();
        // This must be an ASSERT, since the loop below pairs the two sides by index and a
        // different count would compare unrelated bars.
        ASSERT_EQ(made.size(), static_cast<size_t>(XPathCount(file, bars)));
        for (size_t b = 0; b < made.size(); ++b) {
            // XPath positions start at 1, so made[0] belongs to bars[1].
            const std::string bar = bars + "[" + std::to_string(b + 1) + "]";
            EXPECT_EQ(Narrow(made[b]->getTitle()), XPath(file, bar + "/@title"));
            // The name attribute of a tool bar ends up as its settings key, and the layout test
            // further down tells the bars apart by that key.
            EXPECT_EQ(Narrow(made[b]->getSettingsKey()), XPath(file, bar + "/@name"));
            std::vector<FXQExplorerButton*> buttons;
            for (FXWindow* child = made[b]->getFirst(); child; child = child->getNext()) {
                if (auto* button = dynamic_cast<FXQExplorerButton*>(child)) {
                    buttons.push_back(button);
                }
            }
            // The [@verb] filter stands before the position that is added later. In item[@verb][2]
            // the 2 therefore counts just the items with a verb, which keeps the index in step
            // with the buttons when separators lie between them.
            const std::string items = bar + "/" + Vad("item") + "[@verb]";
            ASSERT_EQ(buttons.size(), static_cast<size_t>(XPathCount(file, items)));
            for (size_t i = 0; i < buttons.size(); ++i) {
                const std::string item = items + "[" + std::to_string(i + 1) + "]";
                const std::string small =
                    XPath(file, item + "/" + Vad("icon") + "[@type='small']/@href");
                std::string medium =
                    XPath(file, item + "/" + Vad("icon") + "[@type='medium']/@href");
                // The fallbacks run from small to large, and the order matters because large falls
                // back to the medium name already settled here. An item with just a small icon
                // a.png expects a.png in all three sizes; with small a.png and medium b.png, large
                // expects b.png.
                medium = medium.empty() ? small : medium;
                std::string large = XPath(file, item + "/" + Vad("icon") + "[@type='large']/@href");
                large = large.empty() ? medium : large;
                std::string title = XPath(file, item + "/@title");
                // The title attribute wins, and the child element title of type small is used when
                // the attribute is missing or empty. That element is looked up without Vad because
                // it carries no prefix.
                if (title.empty()) {
                    title = XPath(file, item + "/title[@type='small']");
                }
                EXPECT_EQ(Narrow(buttons[i]->getFullText()), title);
                EXPECT_EQ(static_cast<int32_t>(buttons[i]->getSelector()),
                          window->verbId(XPath(file, item + "/@verb")));
                // A button must send its verb's number to the window's command target. A right
                // selector with another target would look the same on screen but run nothing here.
                EXPECT_EQ(buttons[i]->getTarget(), &window->commands);
                EXPECT_EQ(buttons[i]->getSmallIcon(), shared(small));
                EXPECT_EQ(buttons[i]->getMediumIcon(), shared(medium));
                EXPECT_EQ(buttons[i]->getLargeIcon(), shared(large));
            }
        }

        const std::string groups =
            "/resource/" + Vad("taskbar") + "[@name='main_taskbar']/" + Vad("taskbar");
        const int count = XPathCount(file, groups);
        for (int g = 1; g <= count; ++g) {
            const std::string group = groups + "[" + std::to_string(g) + "]";
            // findTaskbarGroup finds the group by its name attribute. The null check must stop the
            // test, because the box is cast and read right after it.
            FXWindow* box = window->findTaskbarGroup(XPath(file, group + "/@name"));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(Narrow(static_cast<FXQGroupBox*>(box)->getTitle()),
                      XPath(file, group + "/@title"));
            std::vector<FXQExplorerBarCommand*> commands;
            for (FXWindow* child = box->getFirst(); child; child = child->getNext()) {
                if (auto* command = dynamic_cast<FXQExplorerBarCommand*>(child)) {
                    commands.push_back(command);
                }
            }
            const std::string items = group + "/" + Vad("item") + "[@verb]";
            ASSERT_EQ(commands.size(), static_cast<size_t>(XPathCount(file, items)));
            for (size_t i = 0; i < commands.size(); ++i) {
                const std::string item = items + "[" + std::to_string(i + 1) + "]";
                EXPECT_EQ(Narrow(commands[i]->getText()), XPath(file, item + "/@title"));
                EXPECT_EQ(static_cast<int32_t>(commands[i]->getSelector()),
                          window->verbId(XPath(file, item + "/@verb")));
                // The mask is on both sides, so 0x20000000, 0x08000000 and 0x400 must all be set.
                // Testing for a nonzero result would pass with one of the three. Other option bits
                // are left free.
                EXPECT_EQ(commands[i]->getOptions() & 0x28000400u, 0x28000400u);
                // A task-bar command has a single icon, taken from the small one. Without a small
                // icon the expected value is null, and no other size stands in for it.
                EXPECT_EQ(commands[i]->getIcon(),
                          shared(XPath(file, item + "/" + Vad("icon") + "[@type='small']/@href")));
                EXPECT_EQ(Narrow(commands[i]->getHelpText()), XPath(file, item + "/@help"));
            }
        }
        // Exactly the groups of the section, and the details group of its standard entry.
        const bool details =
            XPathCount(file, groups + "/" + Vad("item") + "[@standard='details']") > 0;
        // The details entry makes a group that is not an element of the section: two groups and a
        // details item give 2 + 1 = 3.
        EXPECT_EQ(window->taskbarGroups.size(), static_cast<size_t>(count + (details ? 1 : 0)));
        EXPECT_EQ(window->findTaskbarGroup("PreviewPanel") != nullptr, details);
    }
}

// What the entries of the "disks" tool bar and the "tasks" group are, separators included: none
// first, none after another, and an item without a verb is a separator in a tool bar and nothing
// in a task bar.
TEST_F(XmlWindowTest, SeparatorsGoOnlyBetweenEntries) {
    std::unique_ptr<XmlNode> document =
        Load(ReadSourceFile("widgetlib/shell/testdata/sections.xml"));
    ASSERT_TRUE(window->loadToolbars(document.get(), "main_toolbar"));
    ASSERT_TRUE(window->loadTaskbar(document.get(), "main_taskbar"));
    // Turns the children into a list of words in child order, with "|" for a separator and the
    // text for a button or command. Children of any other type leave no trace in the list, so the
    // comparisons below say nothing about them.
    const auto kinds = [&](FXWindow* parent) {
        std::vector<std::string> seen;
        for (FXWindow* child = parent->getFirst(); child; child = child->getNext()) {
            if (dynamic_cast<FXVerticalSeparator*>(child) != nullptr) {
                seen.push_back("|");
            } else if (auto* button = dynamic_cast<FXQExplorerButton*>(child)) {
                seen.push_back(Narrow(button->getFullText()));
            } else if (auto* command = dynamic_cast<FXQExplorerBarCommand*>(child)) {
                seen.push_back(Narrow(command->getText()));
            }
        }
        return seen;
    };
    ASSERT_FALSE(Toolbars().empty());
    // The last "|" is expected: separators are dropped at the front and after another separator,
    // but one at the end stays. The "&" in "E&xit" is part of the full text, so it must appear
    // here as well.
    EXPECT_EQ(kinds(Toolbars()[0]),
              (std::vector<std::string>{"Clone", "|", "Copy", "|", "E&xit", "|"}));
    EXPECT_EQ(kinds(window->findTaskbarGroup("tasks")),
              (std::vector<std::string>{"Start", "Clone"}));
    // The second child is the separator after "Clone". The type is checked before the options are
    // read, as a button in this place would make the mask test meaningless.
    auto* separator = dynamic_cast<FXVerticalSeparator*>(Toolbars()[0]->getFirst()->getNext());
    ASSERT_NE(separator, nullptr);
    EXPECT_EQ(separator->getOptions() & 0x20800u, 0x20800u);
}

TEST_F(XmlWindowTest, AMissingSectionBuildsNothing) {
    std::unique_ptr<XmlNode> document =
        Load(ReadSourceFile("widgetlib/shell/testdata/sections.xml"));
    // Each refusal must be reported through the return value and leave the window untouched, which
    // the null panel, null task bar and missing first child confirm below. A builder that made its
    // container before it looked for the section would fail there.
    EXPECT_FALSE(window->loadToolbars(document.get(), "no_toolbar"));
    EXPECT_FALSE(window->loadTaskbar(document.get(), "nested_taskbar"));
    EXPECT_FALSE(window->loadPopupMenu(document.get(), "menu_default"));
    EXPECT_FALSE(window->loadMainMenu(document.get(), "main_menu"));
    // "tasks" is a task-bar group in this document, as the separator test shows. The name alone
    // must therefore not match: the section also has to be of the kind the loader builds.
    EXPECT_FALSE(window->loadCategoryGroups(document.get(), "tasks"));
    EXPECT_FALSE(window->loadToolbars(nullptr, "main_toolbar"));
    EXPECT_EQ(window->toolbarPanel, nullptr);
    EXPECT_EQ(window->taskBar, nullptr);
    EXPECT_EQ(window->getFirst(), nullptr);
    // A section of another layout's task bar holds its own groups only.
    EXPECT_TRUE(window->loadTaskbar(document.get(), "other_taskbar"));
    EXPECT_EQ(window->taskbarGroups.size(), 1u);
    EXPECT_NE(window->findTaskbarGroup("other"), nullptr);
}

TEST_F(XmlWindowTest, MenusAreBuiltIntoTheirDestination) {
    // The text declares no namespace for the vad prefix. The loaders still find the sections
    // because they go by the prefixed element name as written.
    std::unique_ptr<XmlNode> document = Load(
        "<resource><vad:menu name='menu_default'><vad:item verb='start' title='Start'/></vad:menu>"
        "<vad:menu name='main_menu'><vad:menu title='Help'/></vad:menu></resource>");
    // The old pane gets an entry that the new one, which may reuse its memory, does not begin
    // with.
    FXMenuPane* before = window->getDefaultPopup();
    ASSERT_NE(before, nullptr);
    (void)new FXMenuSeparator(before);
    ASSERT_TRUE(window->loadPopupMenu(document.get(), "menu_default"));
    ASSERT_TRUE(window->loadMainMenu(document.get(), "main_menu"));
    // The first child must be the command from the document. If the loader had added to the old
    // pane, the separator put there above would come first and the cast would give null.
    auto* start = dynamic_cast<FXMenuCommand*>(window->getDefaultPopup()->getFirst());
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->getText(), FXString(u"Start"));
    EXPECT_EQ(start->getSelector(),
              static_cast<uint32_t>(window->getVerbProcessor()->getVerbId("start")));
    ASSERT_NE(window->menubar, nullptr);
    // A nested vad:menu with a title becomes a menu title directly under the menu bar, even though
    // this one has no entries.
    auto* help = dynamic_cast<FXMenuTitle*>(window->menubar->getFirst());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->getText(), FXString(u"Help"));
}

TEST(XmlShellReaders, FlagWords) {
    // Words are joined by OR: " default , autohide " gives 0x1 | 0x2 = 0x3, and "default,default"
    // stays 0x1. Blanks and tabs are dropped even inside a word, so "auto\thide" counts as
    // autohide. Empty words, unknown words and words in another case add nothing, which leaves 0x8
    // for "no_browser,nosuch".
    const struct {
        const char* value;
        uint32_t flags;
    } cases[] = {
        {" default , autohide ", 0x3}, {"text_always", 0x4},
        {"no_browser,nosuch", 0x8},    {"DEFAULT", 0x0},
        {"de fault,,auto\thide", 0x3}, {"", 0x0},
        {"default,default", 0x1},
    };
    for (const auto& c : cases) {
        XmlNode element("vad:item");
        element.setAttr("flags", c.value);
        FXQCommandItem item;
        ASSERT_TRUE(FXQXMLShellWindow::readCommandItem(element, item));
        EXPECT_EQ(item.flags, c.flags) << c.value;
    }
    XmlNode bare("vad:item");
    // A missing attribute gives the caller's default, here 0x77. That differs from an empty
    // attribute, which is present and gives 0 in the table above.
    EXPECT_EQ(FXQXmlReaders::FlagsAttr(bare, "flags", FXQXmlReaders::kCommandFlags, 0x77), 0x77u);
}

TEST(XmlShellReaders, NumbersBeyondThirtyTwoBitsAreNoNumbers) {
    // The whole text must be a decimal number that fits in int32_t, with an optional sign;
    // otherwise the default -1 comes back. 2147483648 is one too many. 4294967299 is 2^32 + 3, so
    // a reader that let the value wrap would answer 3. Leading blanks and trailing letters are
    // refused, not skipped.
    const struct {
        const char* value;
        int32_t number;
    } cases[] = {
        {"12", 12},
        {"-7", -7},
        {"+5", 5},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", -1},
        {"99999999999", -1},
        {"4294967299", -1},
        {"12x", -1},
        {"", -1},
        {"-", -1},
        {" 3", -1},
    };
    for (const auto& c : cases) {
        XmlNode element("vad:item");
        element.setAttr("id", c.value);
        EXPECT_EQ(FXQXmlReaders::IntAttr(element, "id", -1), c.number) << c.value;
    }
    XmlNode wide("vad:item");
    wide.setAttr("id", UString(u"\u0131\u0132"));  // low bytes '1' and '2'
    // A reader that narrowed the characters to bytes before checking them would see "12" and
    // answer 12. The digits must be compared as full characters.
    EXPECT_EQ(FXQXmlReaders::IntAttr(wide, "id", -1), -1);
}

TEST_F(XmlWindowTest, FontSizesWeightsAndSlants) {
    FXFontDesc base;
    base.setFace(FXString(u"Base"));
    base.size = 90;
    base.weight = 400;
    base.slant = 1;
    base.flags = 0x10;
    // This description is the base that fontFromElement starts from, so it must be set before the
    // loop. Its values are all nonzero, which lets the cases tell a kept value from one that was
    // reset to 0.
    screen.app.setFontDesc(0, base);
    // A signed size is relative to the base and an unsigned one replaces it: "+2" gives 90 + 2 =
    // 92, "12" gives 12. A result of 0, as from "-90", an overflow or an unreadable text keeps 90.
    // Words behave differently: an unknown weight gives 0 and not the base 400, and flags replace
    // the base's 0x10 instead of joining it.
    const struct {
        const char* attribute;
        const char* value;
        int32_t size;
        int32_t weight;
        int32_t slant;
        uint32_t flags;
    } cases[] = {
        {"size", "+2", 92, 400, 1, 0x10},
        {"size", "-2", 88, 400, 1, 0x10},
        {"size", "12", 12, 400, 1, 0x10},
        {"size", "-90", 90, 400, 1, 0x10},
        {"size", "0", 90, 400, 1, 0x10},
        {"size", "+2147483647", 90, 400, 1, 0x10},
        {"size", "+99999999999", 90, 400, 1, 0x10},
        {"size", "big", 90, 400, 1, 0x10},
        {"weight", "bold", 90, 700, 1, 0x10},
        {"weight", "nosuch", 90, 0, 1, 0x10},
        {"slant", "italic", 90, 400, 2, 0x10},
        {"slant", "dontcare", 90, 400, 0, 0x10},
        {"flags", "antialiased", 90, 400, 1, 0x800},
        {"flags", "nosuch", 90, 400, 1, 0},
    };
    for (const auto& c : cases) {
        // A new element with one attribute per case, so the expected row also shows that the other
        // parts of the description keep their base values.
        XmlNode font("font");
        font.setAttr(c.attribute, c.value);
        const FXFontDesc made = window->fontFromElement(font);
        EXPECT_EQ(made.size, c.size) << c.attribute << " " << c.value;
        EXPECT_EQ(made.weight, c.weight) << c.attribute << " " << c.value;
        EXPECT_EQ(made.slant, c.slant) << c.attribute << " " << c.value;
        EXPECT_EQ(made.flags, c.flags) << c.attribute << " " << c.value;
        EXPECT_EQ(Narrow(made.faceName()), "Base");
    }
    XmlNode face("font");
    face.setAttr("face", std::string(60, 'f'));
    // The face name is cut to 48 characters, here from 60, and is not refused for its length.
    EXPECT_EQ(window->fontFromElement(face).faceName().length(), 48);
}

// The groups and items of categories.xml: captions, a shared font, records with the element's
// attributes and children, a popup for the item with a menu, and what is refused.
TEST_F(XmlWindowTest, CategoryGroupsAndItems) {
    std::unique_ptr<XmlNode> document =
        Load(ReadSourceFile("widgetlib/shell/testdata/categories.xml"));
    // The empty name asks for every group of the document, and the call answers true once there
    // are groups to build.
    ASSERT_TRUE(window->loadCategoryGroups(document.get(), ""));
    FXQShellCategoryView* view = window->getCategoryView();
    ASSERT_NE(view, nullptr);
    FXQShellCategoryGroup* tasks = view->findCategory("tasks");
    FXQShellCategoryGroup* places = view->findCategory("places");
    ASSERT_NE(tasks, nullptr);
    ASSERT_NE(places, nullptr);
    EXPECT_EQ(Narrow(tasks->getCaption()), "Tasks");
    EXPECT_TRUE(tasks->isCollapsed());
    EXPECT_FALSE(places->isCollapsed());
    // Both groups describe the same font: one font, shared.
    EXPECT_EQ(window->numCachedFonts(), 1u);
    // Two groups without a font would also compare equal in the next check, so the pointer must
    // first be shown not to be null.
    ASSERT_NE(tasks->getFont(), nullptr);
    EXPECT_EQ(tasks->getFont(), places->getFont());
    FXFontDesc font;
    tasks->getFont()->getFontDesc(font);
    EXPECT_EQ(Narrow(font.faceName()), "Sans");
    EXPECT_EQ(font.weight, 700);
    EXPECT_EQ(font.slant, 2);

    const FXQCategoryRecord* clone = window->findCategoryRecord("clone", 3);
    ASSERT_NE(clone, nullptr);
    // The record is found by the number 3, yet its id attribute stays the text "3". Attributes
    // keep what the document says, and the number is held beside them.
    const std::map<std::string, std::string> expected = {{"verb", "clone"},
                                                         {"id", "3"},
                                                         {"extra", "kept"},
                                                         {"title", "Clone a disk"},
                                                         {"help", "Copies a disk"},
                                                         {"desc", "Whole disk copy"},
                                                         {"icon_small", "clone_16.png"},
                                                         {"icon_large", "clone_32.png"}};
    // Copied into a map of plain strings so that one comparison covers keys and values. An
    // attribute too many fails it just as a missing one does.
    std::map<std::string, std::string> seen;
    for (const auto& [key, value] : clone->attributes) {
        seen[key] = Narrow(value);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(view->findItem(clone)->getGroup(), tasks);
    // An id beyond 32 bits is no number; an item without a verb is no record.
    ASSERT_NE(window->findCategoryRecord("add", 0), nullptr);
    EXPECT_EQ(window->getCategoryRecords().size(), 3u);
    // The highest number in use is 7, from "home". The synchronising test builds on this: its
    // first new records get 8 and 9.
    EXPECT_EQ(window->getMaxCategory(), 7u);
    EXPECT_EQ(Narrow(window->getCategoryTitle("home", 7)), "Home");

    // The popup of "clone": the separators of its menu only between entries.
    FXMenuPane* pane = window->popupFor("clone");
    ASSERT_NE(pane, window->getDefaultPopup());
    std::vector<std::string> entries;
    for (FXWindow* child = pane->getFirst(); child; child = child->getNext()) {
        // Children that are not commands are noted as "-", so a doubled or leading separator in
        // the pane would show up in the list.
        auto* command = dynamic_cast<FXMenuCommand*>(child);
        entries.push_back(command != nullptr ? Narrow(command->getText()) : "-");
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"Open", "-", "Properties"}));
    // An item without a menu of its own shares the window's default popup; no empty pane is made
    // for it.
    EXPECT_EQ(window->popupFor("home"), window->getDefaultPopup());
}

TEST_F(XmlWindowTest, SyncAddsRenewsAndRemovesRecords) {
    window->document = Load(ReadSourceFile("widgetlib/shell/testdata/categories.xml"));
    ASSERT_TRUE(window->loadCategoryGroups(window->document.get(), ""));
    window->useContentBrowser();
    const int first = window->content->add(0, false);
    const int second = window->content->add(0, false);
    // The three texts are the kind, the identity and the group, in this order. The group is the
    // entry at index 2, which the move near the end of this test changes.
    window->contentKinds[first] = {"disk", "guid-1", "places"};
    window->contentKinds[second] = {"disk", "guid-2", "disks"};
    window->syncCategories();

    // The content item's identity is stored in the record's guid attribute. Searching by it finds
    // the right record even though both disks have the same kind, and gives null when the record
    // is gone.
    const auto byGuid = [&](const char* guid) {
        return window->findCategoryRecordBy("disk", "guid", FXString(guid, ""));
    };
    FXQCategoryRecord* one = byGuid("guid-1");
    FXQCategoryRecord* two = byGuid("guid-2");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // Numbers go on from the highest one loaded, which is 7, in the order in which the content
    // items were added.
    EXPECT_EQ(one->number, 8);
    EXPECT_EQ(two->number, 9);
    EXPECT_EQ(Narrow(window->getCategoryTitle("disk", 8)), "A disk");
    EXPECT_EQ(Narrow(FXQShellWindow::getCategoryAttribute(one, "icon", FXString())), "disk_16.png");
    // The entry in the view must lead back to its own content item. With two disks of the same
    // kind, a mix-up would show here and nowhere in the titles.
    EXPECT_EQ(ViewsTesting::IdOf(window->getCategoryItem(one)), first);
    EXPECT_EQ(ViewsTesting::IdOf(window->getCategoryItem(two)), second);
    FXQShellCategoryView* view = window->getCategoryView();
    EXPECT_EQ(view->findItem(one)->getGroup(), view->findCategory("places"));
    // The document has no group named "disks"; the synchronisation creates it for the second item.
    EXPECT_EQ(view->findItem(two)->getGroup(), view->findCategory("disks"));
    EXPECT_NE(window->popupFor("disk"), window->getDefaultPopup());

    // A record without a group is renewed in place; the second disk goes and its record with
    // it, and the group left empty is dropped.
    one->attributes.erase("group");
    window->content->erase(second);
    window->syncCategories();
    // The pointer itself must be unchanged: the record is updated and not replaced, so its number
    // and its entry in the view survive.
    EXPECT_EQ(byGuid("guid-1"), one);
    EXPECT_EQ(Narrow(FXQShellWindow::getCategoryAttribute(one, "group", FXString())), "places");
    EXPECT_EQ(byGuid("guid-2"), nullptr);
    EXPECT_EQ(view->findCategory("disks"), nullptr);
    // The three records of the document stay although no content item matches them, and the
    // remaining disk is the fourth.
    EXPECT_EQ(window->getCategoryRecords().size(), 4u);

    // A disk that moves to another group is a new entry there.
    window->contentKinds[first][2] = "tasks";
    window->syncCategories();
    // The record is looked up again because the move replaced it. The pointer in one belongs to
    // the old entry and must not be read from here on.
    FXQCategoryRecord* moved = byGuid("guid-1");
    ASSERT_NE(moved, nullptr);
    // The number is 10 although 9 became free when the second disk went. Numbers are not handed
    // out again, so an old number cannot come to mean another entry.
    EXPECT_EQ(moved->number, 10);
    EXPECT_EQ(view->findItem(moved)->getGroup(), view->findCategory("tasks"));
    EXPECT_EQ(ViewsTesting::IdOf(window->getCategoryItem(moved)), first);
    EXPECT_EQ(window->getCategoryRecords().size(), 4u);
}

TEST_F(XmlWindowTest, SyncNeedsADocumentAndAContentBrowser) {
    // First case: there is a content browser with an item but no document, so nothing describes
    // the record and none is made.
    window->useContentBrowser();
    window->contentKinds[window->content->add(0, false)] = {"disk", "g", "places"};
    window->syncCategories();
    EXPECT_TRUE(window->getCategoryRecords().empty());
    // Second case: a document is present but the content browser is gone. The call must return
    // without touching the null pointer.
    window->content = nullptr;
    window->document = Load("<resource/>");
    window->syncCategories();
    EXPECT_TRUE(window->getCategoryRecords().empty());
}

// The export of the groups of categories.xml, checked by xmllint and read back by xml.etree.
TEST_F(XmlWindowTest, ExportReadsBackInPython) {
    std::unique_ptr<XmlNode> document =
        Load(ReadSourceFile("widgetlib/shell/testdata/categories.xml"));
    ASSERT_TRUE(window->loadCategoryGroups(document.get(), ""));
    FXQCategoryRecord* clone = window->findCategoryRecord("clone", 3);
    ASSERT_NE(clone, nullptr);
    // The attributes are changed after loading, so the export has to write the record's present
    // state and not the element it came from. The quote value holds the characters that must be
    // escaped inside an attribute.
    clone->attributes["icon"] = FXString(u"clone.png");
    clone->attributes["quote"] = FXString(u"a<b & \"c\"");
    // The script sorts the attributes, so their order in the export does not matter. ElementTree
    // replaces a prefix by its namespace in braces, and the script turns the expected one back
    // into "vad:". An export that declares another namespace would print a different tag, and an
    // undeclared prefix would not parse.
    const char* const script =
        "import sys, xml.etree.ElementTree as ET\n"
        "root = ET.fromstring(sys.stdin.buffer.read())\n"
        "print(root.tag)\n"
        "for g in root:\n"
        "    print(g.tag, g.get('name'))\n"
        "    for i in g:\n"
        "        tag = i.tag.replace('{urn:quelmar:page}', 'vad:')\n"
        "        print(' ', tag, ';'.join(k + '=' + v for k, v in sorted(i.attrib.items())))\n";
    // Exports with the given filters, then returns the text that an independent parser reads from
    // it. Comparing that text leaves the layout and quoting style of the export open.
    const auto exported = [&](const XmlNode* templates, const std::string& group,
                              const std::string& item) {
        StringXmlOutput output;
        window->exportCategories(output, templates, group, item);
        EXPECT_TRUE(output.Ok());
        (void)RunOracle({"xmllint", "--noout", "-"}, output.Text());
        return RunOracle({"python3", "-c", script}, output.Text());
    };
    const std::string cloneLine =
        "  vad:item desc=Whole disk copy;extra=kept;help=Copies a disk;icon=clone.png;"
        "icon_large=clone_32.png;icon_small=clone_16.png;id=3;quote=a<b & \"c\";"
        "title=Clone a disk;verb=clone\n";
    // Empty names mean no filter. Groups and items come in the order of the view, and the values
    // read back unescaped.
    EXPECT_EQ(exported(nullptr, "", ""), "resource\ngroup tasks\n" + cloneLine +
                                             "  vad:item id=99999999999;verb=add\ngroup places\n  "
                                             "vad:item id=7;title=Home;verb=home\n");
    EXPECT_EQ(exported(nullptr, "places", ""),
              "resource\ngroup places\n  vad:item id=7;title=Home;verb=home\n");
    // The element's attributes are kept as they were, even an id that is no number.
    EXPECT_EQ(exported(nullptr, "tasks", "add"),
              "resource\ngroup tasks\n  vad:item id=99999999999;verb=add\n");
    // A template that describes the item supplies its icon.
    std::unique_ptr<XmlNode> templates =
        Load("<resource><template><vad:item verb='clone'/></template></resource>");
    std::string withoutIcon = cloneLine;
    // Just the plain icon attribute is left out; icon_small and icon_large stay. The search text
    // includes the "=", so it cannot match one of those two.
    withoutIcon.erase(withoutIcon.find("icon=clone.png;"), std::string("icon=clone.png;").size());
    EXPECT_EQ(exported(templates.get(), "tasks", "clone"), "resource\ngroup tasks\n" + withoutIcon);
}

// The application's loading of its menus and bars, once per layout: the program's document,
// the task bar of the current layout's name.
TEST(XmlShellApplication, EachLayoutLoadsItsOwnTaskbar) {
    WidgetlibTesting::QuelmarOnScreen screen(Platform::FramebufferMode::Standard(32, 320, 240));
    // Declared after the screen and before the window is made, so it is destroyed before the
    // screen. The window is deleted by hand at the end of the test, while both still exist.
    MdiTesting::ScopedRootMdiClient mdi(screen.root, 320, 240);
    auto* window =
        new TestShellWindow(&screen.app,
                            DECOR_MASK | FXQShellWindow::SHELL_TOP_PACKER |
                                FXQShellWindow::SHELL_LEFT_FRAME | FXQShellWindow::SHELL_MAIN_FRAME,
                            300, 200);
    (void)window->addLayout("main", new FXQShellLayoutBase(window, 0xFE0000));
    (void)window->addLayout("other", new FXQShellLayoutBase(window, 0xFE0000));
    int loads = 0;
    // The hook must be set before create(), which makes the first load. It runs again each time a
    // layout is selected, and the counter shows how often.
    window->onCreateMenus = [&](TestShellWindow& shell) {
        ++loads;
        std::unique_ptr<XmlNode> document = FXQXMLShellWindow::loadResourceDocument(nullptr);
        // An ASSERT leaves only the function it stands in. Here that is the hook, so a null
        // document ends this load and the test goes on to its own checks.
        ASSERT_NE(document, nullptr);
        (void)shell.loadToolbars(document.get(), "main_toolbar");
        (void)shell.loadTaskbar(document.get(), shell.currentLayoutName() + "_taskbar");
        // The document is released as soon as the bars are built. The keys and titles checked
        // later are read after that, so the widgets must hold their own copies of the texts.
        FXQXMLShellWindow::freeResourceDocument(std::move(document));
    };
    window->create();
    // Reads the settings keys in child order. It looks at the panel afresh on each call, since
    // choosing a layout builds the bars again.
    const auto toolbarKeys = [&] {
        std::vector<std::string> keys;
        for (FXWindow* child = window->toolbarPanel != nullptr ? window->toolbarPanel->getFirst()
                                                               : nullptr;
             child != nullptr; child = child->getNext()) {
            if (dynamic_cast<FXQExplorerToolbar*>(child) != nullptr) {
                keys.push_back(Narrow(child->getSettingsKey()));
            }
        }
        return keys;
    };
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(toolbarKeys(), std::vector<std::string>{"maintools"});
    ASSERT_NE(window->findTaskbarGroup("tools"), nullptr);
    EXPECT_EQ(Narrow(static_cast<FXQGroupBox*>(window->findTaskbarGroup("tools"))->getTitle()),
              "Tools");
    // The other layout has no task-bar section: its task bar stays empty.
    window->selectLayout("other");
    EXPECT_EQ(loads, 2);
    // Both loads name the section "main_toolbar", yet the bar is "maintools" in one layout and
    // "othertools" in the other. Which bars are built therefore also depends on the current
    // layout, and the bar of the previous layout must be gone.
    EXPECT_EQ(toolbarKeys(), std::vector<std::string>{"othertools"});
    EXPECT_TRUE(window->taskbarGroups.empty());
    window->selectLayout("main");
    // Going back to a layout loads its bars again instead of bringing back the earlier ones, so
    // the hook must be able to run many times on one window.
    EXPECT_EQ(loads, 3);
    EXPECT_NE(window->findTaskbarGroup("tools"), nullptr);
    delete window;
}

TEST_F(XmlWindowTest, AnUpdateOfTheContentBringsTheCategoriesInStep) {
    window->document = Load(ReadSourceFile("widgetlib/shell/testdata/categories.xml"));
    window->useContentBrowser();
    window->contentKinds[window->content->add(0, false)] = {"disk", "guid-1", "places"};
    auto* child = new FXHorizontalFrame(window, 0);
    // Both bits are pending at the start, so the checks can show which of them each update clears.
    child->addPendingRefresh(0x30000);
    // 0x10000 is passed to the child, where it clears that bit: 0x30000 becomes 0x20000. It does
    // not bring the categories in step, so there are still no records although the content has an
    // item.
    window->sendUpdate(0x10000);
    EXPECT_TRUE(window->getCategoryRecords().empty());
    EXPECT_EQ(child->getPendingRefresh() & 0x30000u, 0x20000u);
    // 0x20000 does both: it makes the record for the content item and reaches the child, whose
    // last pending bit goes. Returning early after the synchronisation would leave that bit set.
    window->sendUpdate(0x20000);
    EXPECT_NE(window->findCategoryRecordBy("disk", "guid", FXString(u"guid-1")), nullptr);
    EXPECT_EQ(child->getPendingRefresh() & 0x30000u, 0u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
