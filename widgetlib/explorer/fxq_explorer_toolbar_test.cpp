// The explorer tool-bar panel: the arrows as made; tool bars that fit reset the scroll, wider
// ones scroll by 20 until the last tool bar meets the inner right edge and back to 0, the arrows
// shown and hidden on the way; the context menu's entries (titles, catalog 2200-2203, their
// marks), none with option 0x800000, a fixed tool bar's entry hidden; "ViewMode" read back by
// Python's configparser and absent -> 3. The explorer tool bars: registration with their
// document, the title query, the layout and the flat look. The buttons: per view mode the icon,
// caption, paddings and tip, and the drawn icon equal to its picture (AE 0).
#include "widgetlib/explorer/fxq_explorer_toolbar.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "processor/nls/catalog_text.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/layout/fx_frame.h"
#include "toolkit/menu/fx_menu_caption.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/settings/fx_registry.h"
#include "toolkit/widgets/fx_arrow_button.h"
#include "widgetlib/browser/fxq_document.h"
#include "widgetlib/explorer/fxq_explorer_button.h"
#include "widgetlib/explorer/testing/explorer_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using ExplorerTesting::Block;
using ExplorerTesting::Screen;

// A panel of `width` x 30 at the shell's top left, created and shown, with tool bars of the
// given widths (each one block wide, keeping its own width).
struct Strip {
    // Builds the whole strip in one go and ends with a direct layout, so a test can read
    // positions, arrows and content width at once. Strip has no destructor and deletes neither the
    // panel nor the tool bars; the panel is a child of the shell, so a Strip must not be used
    // after its Screen is gone.
    Strip(Screen& s, int32_t width, const std::vector<int32_t>& bars, uint32_t options = 0,
          const std::vector<uint32_t>& barOptions = {}) {
        panel =
            new FXQExplorerToolbarPanel(s.shell, options | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT);
        for (size_t i = 0; i < bars.size(); ++i) {
            const int32_t w = bars[i];
            // A shorter barOptions list is allowed: tool bars past its end get no extra options.
            const uint32_t more = i < barOptions.size() ? barOptions[i] : 0;
            auto* bar = new FXQExplorerToolbar(panel, nullptr, EXPLORERTOOLBAR_OWN_WIDTHS | more);
            new Block(bar, w, 20);
            bar->show();
            toolbars.push_back(bar);
        }
        panel->create();
        panel->show();
        // The size comes from here, not from the constructor, which is given none. Tests resize
        // the strip later with the same pair of calls, position and then layout.
        panel->position(0, 0, width, 30);
        panel->layout();
    }
    FXQExplorerToolbarPanel* panel;
    // In the order of creation, which is also their order from left to right in the strip.
    std::vector<FXQExplorerToolbar*> toolbars;
};

TEST(FXQExplorerToolbarPanel, MadeWithTwoHiddenArrows) {
    Screen s;
    auto* panel = new FXQExplorerToolbarPanel(s.shell);
    EXPECT_STREQ(panel->getClassName(), "FXQExplorerToolbarPanel");
    // The order of the children matters: the panel takes the child after the two arrows as its
    // first tool bar, so anything put in front of them would shift that lookup.
    EXPECT_EQ(panel->getFirst(), panel->getLeftArrow());
    EXPECT_EQ(panel->getLeftArrow()->getNext(), panel->getRightArrow());
    // The ids are written as plain numbers here, so a change to the header's constants shows up:
    // 68 scrolls left and 67 scrolls right.
    EXPECT_EQ(panel->getLeftArrow()->getSelector(), 68u);
    EXPECT_EQ(panel->getRightArrow()->getSelector(), 67u);
    EXPECT_EQ(panel->getLeftArrow()->getTarget(), panel);
    EXPECT_EQ(panel->getLeftArrow()->getOptions(), 0x4A01800u);
    EXPECT_EQ(panel->getRightArrow()->getOptions(), 0x4C01804u);
    EXPECT_EQ(panel->getRightArrow()->getPadLeft(), 2);
    EXPECT_EQ(panel->getRightArrow()->getPadBottom(), 2);
    EXPECT_FALSE(panel->getLeftArrow()->shown());
    EXPECT_FALSE(panel->getRightArrow()->shown());
    EXPECT_EQ(panel->getViewMode(), 3u);
    EXPECT_EQ(panel->getScrollOffset(), 0);
    EXPECT_EQ(panel->getScrollStep(), 20);
    EXPECT_EQ(panel->getPopup(), nullptr);
    EXPECT_EQ(panel->getPadLeft() + panel->getPadRight() + panel->getHSpacing(), 0);
    // With no tool bars and no padding the width is 0, so the hidden arrows add nothing to it.
    EXPECT_EQ(panel->getDefaultWidth(), 0);
    // The mode given at construction, as the file-selection details area makes it.
    auto* details = new FXQExplorerToolbarPanel(s.shell, EXPLORERPANEL_NO_MENU, 17);
    // 17 is 0x11, small icons (1) with text labels (0x10); the constructor keeps both parts as
    // given.
    EXPECT_EQ(details->getViewMode(), 17u);
    // The metaclass makes the object through the protected default constructor, which leaves both
    // arrows and the popup null. Deleting it therefore runs the destructor on a panel that has no
    // parent, no children and was not created.
    FXObject* made = FXQExplorerToolbarPanel::metaClass.makeInstance();
    EXPECT_TRUE(made->isMemberOf(&FXQExplorerToolbarPanel::metaClass));
    delete made;
}

TEST(FXQExplorerToolbarPanel, FittingBarsResetTheScroll) {
    Screen s;
    Strip strip(s, 200, {50, 60});
    FXQExplorerToolbarPanel* panel = strip.panel;
    // 50 + 60 = 110, the widths the tool bars ask for. The stretched last one, 150 wide, does not
    // raise this figure.
    EXPECT_EQ(panel->getContentWidth(), 110);
    EXPECT_EQ(panel->getDefaultWidth(), 110);
    EXPECT_EQ(strip.toolbars[0]->getX(), 0);
    EXPECT_EQ(strip.toolbars[0]->getWidth(), 50);
    // The last tool bar takes the rest of the strip.
    EXPECT_EQ(strip.toolbars[1]->getX(), 50);
    EXPECT_EQ(strip.toolbars[1]->getWidth(), 150);
    EXPECT_EQ(strip.toolbars[1]->getHeight(), 30);
    EXPECT_FALSE(panel->getLeftArrow()->shown());
    EXPECT_FALSE(panel->getRightArrow()->shown());
    // Offsets are zero or negative, and a negative one moves the tool bars left. The setter takes
    // -30 as it is, although these bars fit and need no scrolling; it is the next layout that
    // corrects the offset to 0 and hides the left arrow again.
    panel->setScrollOffset(-30);
    EXPECT_EQ(strip.toolbars[0]->getX(), -30);
    EXPECT_TRUE(panel->getLeftArrow()->shown());
    panel->layout();
    EXPECT_EQ(panel->getScrollOffset(), 0);
    EXPECT_EQ(strip.toolbars[0]->getX(), 0);
    EXPECT_FALSE(panel->getLeftArrow()->shown());
    EXPECT_FALSE(panel->getRightArrow()->shown());
    // Arrow commands do nothing when the bars fit.
    panel->handle(nullptr, FXSEL(SEL_COMMAND, ID_EXPLORER_SCROLL_RIGHT), nullptr);
    EXPECT_EQ(panel->getScrollOffset(), 0);
}

TEST(FXQExplorerToolbarPanel, OverflowScrollsBySteps) {
    Screen s;
    // The content is 150 + 130 = 280 in a strip of 200, so the lowest offset is 200 - 280 = -80,
    // which is four steps of 20.
    Strip strip(s, 200, {150, 130});
    FXQExplorerToolbarPanel* panel = strip.panel;
    FXWindow* left = panel->getLeftArrow();
    FXWindow* right = panel->getRightArrow();
    EXPECT_EQ(panel->getContentWidth(), 280);
    EXPECT_TRUE(right->shown());
    EXPECT_FALSE(left->shown());
    // The arrows lie over the ends of the strip and take no room from the tool bars: the left one
    // stays at 0 while the first tool bar starts at the scroll offset, and the last tool bar may
    // reach the full 200.
    EXPECT_EQ(right->getX(), 200 - right->getDefaultWidth());
    EXPECT_EQ(left->getX(), 0);
    // Sends one scroll command and checks its side effects. The tip flag is set beforehand so that
    // its clearing can be seen, and the handler answers 0, unlike the icon-size and text-label
    // commands, which answer 1.
    const auto command = [&](uint32_t id) {
        panel->setFlags(FLAG_TIP);
        EXPECT_EQ(panel->handle(nullptr, FXSEL(SEL_COMMAND, id), nullptr), 0);
        EXPECT_EQ(panel->flags() & FLAG_TIP, 0u);
    };
    // Each row gives the state after its command. The left arrow shows while the offset is below
    // 0, the right one while it is above -80. The fifth and the last row repeat a command at the
    // limit, where the offset must stay put.
    const struct {
        uint32_t id;
        int32_t offset;
        bool left;
        bool right;
    } kSteps[] = {
        {ID_EXPLORER_SCROLL_RIGHT, -20, true, true},  {ID_EXPLORER_SCROLL_RIGHT, -40, true, true},
        {ID_EXPLORER_SCROLL_RIGHT, -60, true, true},  {ID_EXPLORER_SCROLL_RIGHT, -80, true, false},
        {ID_EXPLORER_SCROLL_RIGHT, -80, true, false}, {ID_EXPLORER_SCROLL_LEFT, -60, true, true},
        {ID_EXPLORER_SCROLL_LEFT, -40, true, true},   {ID_EXPLORER_SCROLL_LEFT, -20, true, true},
        {ID_EXPLORER_SCROLL_LEFT, 0, false, true},    {ID_EXPLORER_SCROLL_LEFT, 0, false, true},
    };
    int step = 0;
    for (const auto& k : kSteps) {
        SCOPED_TRACE(step++);
        command(k.id);
        EXPECT_EQ(panel->getScrollOffset(), k.offset);
        EXPECT_EQ(left->shown(), k.left);
        EXPECT_EQ(right->shown(), k.right);
        EXPECT_EQ(strip.toolbars[0]->getX(), k.offset);
        // The second tool bar starts where the first one's 150 end, so both move by the same
        // amount.
        EXPECT_EQ(strip.toolbars[1]->getX(), 150 + k.offset);
        if (k.offset == -80) {
            // The last tool bar's right edge on the inner right edge.
            EXPECT_EQ(strip.toolbars[1]->getX() + strip.toolbars[1]->getWidth(), 200);
        }
        // A layout at this offset keeps it.
        panel->layout();
        // This separates a valid offset from one that layout has to correct: between -80 and 0
        // nothing may move, or each layout pass would undo the user's scrolling.
        EXPECT_EQ(panel->getScrollOffset(), k.offset);
        EXPECT_EQ(left->shown(), k.left);
        EXPECT_EQ(right->shown(), k.right);
    }
    // Scrolled to the end, a wider strip pulls the bars back so the last one ends at the edge.
    for (int i = 0; i < 4; ++i) {
        command(ID_EXPLORER_SCROLL_RIGHT);
    }
    EXPECT_EQ(panel->getScrollOffset(), -80);
    // At 240 wide the lowest offset becomes 240 - 280 = -40, so the old -80 would leave a gap of
    // 40 after the last tool bar. Layout raises it to -40; the left arrow stays because 40 of the
    // content is still hidden on that side.
    panel->position(0, 0, 240, 30);
    panel->layout();
    EXPECT_EQ(panel->getScrollOffset(), -40);
    EXPECT_FALSE(right->shown());
    EXPECT_TRUE(left->shown());
    // Wide enough for all: back to 0, no arrows.
    panel->position(0, 0, 300, 30);
    panel->layout();
    EXPECT_EQ(panel->getScrollOffset(), 0);
    EXPECT_FALSE(right->shown());
    EXPECT_FALSE(left->shown());
}

FXString Caption(uint32_t number) {
    // Turns a catalog entry into the text a menu entry shows: the part before the first tab,
    // without the ampersand that marks the shortcut letter. Entry 2200, "&Large Icons", becomes
    // "Large Icons".
    return FXString(Processor::CatalogText(number)).sectionStrip(0, u'\t', u'&');
}

// Runs the entry's update query through its target, as the update pass does.
void UpdateEntry(FXWindow* entry) {
    // The entry travels as the sender, so the target can set its check mark, enabled state and
    // visibility. The entry must have a target; callers skip the separators, which have none.
    entry->getTarget()->handle(entry, FXSEL(SEL_UPDATE, entry->getSelector()), nullptr);
}

TEST(FXQExplorerToolbarPanel, ContextMenuEntriesAndMarks) {
    Screen s;
    Strip strip(s, 300, {40, 50, 60}, 0, {0, EXPLORERTOOLBAR_FIXED, 0});
    FXQExplorerToolbarPanel* panel = strip.panel;
    strip.toolbars[0]->setTitle(u"Standard");
    strip.toolbars[1]->setTitle(u"Disk");
    strip.toolbars[2]->setTitle(u"Hidden away");
    // The second tool bar cannot be hidden; the third is disabled and left out.
    strip.toolbars[2]->clearFlags(FLAG_ENABLED);
    strip.toolbars[0]->hide();
    // Stops early if the catalog does not give the expected English text, because the literal
    // captions below would then all fail for that one reason.
    ASSERT_EQ(FXString(Processor::CatalogText(2200)), FXString(u"&Large Icons"));
    FXMenuPane pane(panel);
    ASSERT_TRUE(panel->fillMenu(&pane));
    std::vector<FXWindow*> entries;
    for (FXWindow* e = pane.getFirst(); e != nullptr; e = e->getNext()) {
        entries.push_back(e);
    }
    // Two titles, a separator, three sizes, a separator and the text labels. It must stop the test
    // on a mismatch, since kEntries and the fixed indexes used further down rely on exactly eight
    // entries.
    ASSERT_EQ(entries.size(), 8u);
    const struct {
        const char16_t* text;  // null: a separator
        uint32_t id;
    } kEntries[] = {{u"Standard", ID_TOGGLESHOWN},
                    {u"Disk", ID_TOGGLESHOWN},
                    {nullptr, 0},
                    {u"Small Icons", 63},
                    {u"Medium Icons", 64},
                    {u"Large Icons", 65},
                    {nullptr, 0},
                    {u"Text Labels", 66}};
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        if (kEntries[i].text == nullptr) {
            EXPECT_TRUE(entries[i]->isMemberOf(&FXMenuSeparator::metaClass));
            continue;
        }
        auto* command = dynamic_cast<FXMenuCommand*>(entries[i]);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->getText(), FXString(kEntries[i].text));
        EXPECT_EQ(command->getSelector(), kEntries[i].id);
        EXPECT_NE(command->getOptions() & 0x4000000u, 0u);
    }
    // The catalog lists the sizes from large (2200) to small (2202), the menu from small to large,
    // so the numbers run backwards here.
    EXPECT_EQ(static_cast<FXMenuCommand*>(entries[3])->getText(), Caption(2202));
    EXPECT_EQ(static_cast<FXMenuCommand*>(entries[4])->getText(), Caption(2201));
    EXPECT_EQ(static_cast<FXMenuCommand*>(entries[5])->getText(), Caption(2200));
    EXPECT_EQ(static_cast<FXMenuCommand*>(entries[7])->getText(), Caption(2203));
    // Each entry targets the object that holds its state: a title entry its tool bar, a view-mode
    // entry the panel. Commands and update queries both go there directly.
    EXPECT_EQ(entries[0]->getTarget(), strip.toolbars[0]);
    EXPECT_EQ(entries[3]->getTarget(), panel);

    auto* standard = static_cast<FXMenuCommand*>(entries[0]);
    auto* disk = static_cast<FXMenuCommand*>(entries[1]);
    // Disabled on purpose, so that the update query has something to undo.
    standard->disable();
    for (FXWindow* e : entries) {
        if (e->getTarget() != nullptr) {
            UpdateEntry(e);
        }
    }
    // A hidden tool bar: enabled, no check; the fixed one's entry is hidden.
    EXPECT_TRUE(standard->isEnabled());
    EXPECT_FALSE(standard->isChecked());
    // fillMenu did add an entry for the fixed tool bar. It disappears only when the tool bar
    // answers the entry's update query, so a menu that has not been updated yet still contains it
    // as shown.
    EXPECT_FALSE(disk->shown());
    // The three sizes exclude each other and carry radio marks; the text labels are independent
    // and carry a plain check mark.
    const auto marks = [&](bool s1, bool m, bool l, bool t) {
        EXPECT_EQ(static_cast<FXMenuCommand*>(entries[3])->isRadioChecked(), s1);
        EXPECT_EQ(static_cast<FXMenuCommand*>(entries[4])->isRadioChecked(), m);
        EXPECT_EQ(static_cast<FXMenuCommand*>(entries[5])->isRadioChecked(), l);
        EXPECT_EQ(static_cast<FXMenuCommand*>(entries[7])->isChecked(), t);
    };
    marks(false, false, true, false);
    // Showing the tool bar from the menu, choosing small icons and text labels.
    EXPECT_EQ(strip.toolbars[0]->handle(standard, FXSEL(SEL_COMMAND, ID_TOGGLESHOWN), nullptr), 1);
    EXPECT_TRUE(strip.toolbars[0]->shown());
    // The mode starts at 3. Command 63 replaces the size bits, giving 1, and command 66 flips the
    // label bit, giving 0x11.
    EXPECT_EQ(panel->handle(entries[3], FXSEL(SEL_COMMAND, 63), nullptr), 1);
    EXPECT_EQ(panel->handle(entries[7], FXSEL(SEL_COMMAND, 66), nullptr), 1);
    EXPECT_EQ(panel->getViewMode(), 0x11u);
    for (FXWindow* e : entries) {
        if (e->getTarget() != nullptr) {
            UpdateEntry(e);
        }
    }
    EXPECT_TRUE(standard->isChecked());
    marks(true, false, false, true);
    // Text labels off again: the size stays.
    panel->handle(entries[7], FXSEL(SEL_COMMAND, 66), nullptr);
    // 0x11 with the label bit flipped back is 1; the size bits are not touched.
    EXPECT_EQ(panel->getViewMode(), 1u);
}

TEST(FXQExplorerToolbarPanel, SmallIconsAgainChangesNothingOtherwiseResetsTheScroll) {
    Screen s;
    Strip strip(s, 200, {150, 130});
    FXQExplorerToolbarPanel* panel = strip.panel;
    panel->handle(nullptr, FXSEL(SEL_COMMAND, ID_EXPLORER_SCROLL_RIGHT), nullptr);
    EXPECT_EQ(panel->getScrollOffset(), -20);
    // Large is already the mode a panel starts with, so the command is no change and must not
    // throw away the scroll position.
    panel->handle(nullptr, FXSEL(SEL_COMMAND, ID_EXPLORER_LARGE_ICONS), nullptr);
    EXPECT_EQ(panel->getScrollOffset(), -20);
    // A real change of size alters the widths of the buttons, so the old offset may no longer suit
    // the content and goes back to 0.
    EXPECT_EQ(panel->handle(nullptr, FXSEL(SEL_COMMAND, ID_EXPLORER_SMALL_ICONS), nullptr), 1);
    EXPECT_EQ(panel->getViewMode(), 1u);
    EXPECT_EQ(panel->getScrollOffset(), 0);
    panel->handle(nullptr, FXSEL(SEL_COMMAND, ID_EXPLORER_SCROLL_RIGHT), nullptr);
    panel->handle(nullptr, FXSEL(SEL_COMMAND, ID_EXPLORER_SMALL_ICONS), nullptr);
    // Small is now the current size, so choosing it again keeps the offset of -20, just as
    // choosing large did before.
    EXPECT_EQ(panel->getScrollOffset(), -20);
}

FXEvent PressAt(int16_t x, int16_t y) {
    // The braces zero the fields that are not set below.
    FXEvent event{};
    event.root_x = x;
    event.root_y = y;
    event.code = 3;
    return event;
}

TEST(FXQExplorerToolbarPanel, RightClickPopsTheMenuUnlessTheOptionSaysNo) {
    Screen s;
    Strip strip(s, 300, {40});
    strip.toolbars[0]->setTitle(u"Standard");
    auto* button = new FXQExplorerButton(strip.toolbars[0], u"Copy", nullptr, nullptr, nullptr);
    // The strip was created before this button was added, so the button has to be created on its
    // own.
    button->create();
    FXEvent event = PressAt(30, 12);
    // From a button through its tool bar to the panel.
    EXPECT_EQ(button->handle(nullptr, FXSEL(SEL_RIGHT_BUTTON_PRESS, 0), &event), 1);
    FXMenuPane* first = strip.panel->getPopup();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->shown());
    // One title, the four view-mode entries and two separators.
    EXPECT_EQ(first->numChildren(), 7);
    first->popdown();
    EXPECT_EQ(strip.toolbars[0]->handle(nullptr, FXSEL(SEL_RIGHT_BUTTON_PRESS, 0), &event), 1);
    // The popup is fetched again after the second press instead of reusing the earlier pointer,
    // because a new press may have replaced the pane.
    EXPECT_NE(strip.panel->getPopup(), nullptr);
    strip.panel->getPopup()->popdown();

    Strip quiet(s, 300, {40}, EXPLORERPANEL_NO_MENU);
    FXMenuPane pane(quiet.panel);
    EXPECT_FALSE(quiet.panel->fillMenu(&pane));
    EXPECT_EQ(pane.getFirst(), nullptr);
    // The answer 0 means the press was not handled, against 1 when a menu pops up. The panel still
    // makes a pane here but leaves it empty and hidden, so a popup that is not null does not mean
    // that a menu is on the screen.
    EXPECT_EQ(quiet.toolbars[0]->handle(nullptr, FXSEL(SEL_RIGHT_BUTTON_PRESS, 0), &event), 0);
    ASSERT_NE(quiet.panel->getPopup(), nullptr);
    EXPECT_FALSE(quiet.panel->getPopup()->shown());
    EXPECT_EQ(quiet.panel->getPopup()->getFirst(), nullptr);
}

TEST(FXQExplorerToolbarPanel, ViewModeKeptInTheSettings) {
    Screen s;
    // The settings section is named after the keys of the shell and the panel, joined by a dot:
    // "top" and "tools" give "top.tools".
    s.shell->setSettingsKey(u"top");
    const auto make = [&](const char16_t* key) {
        auto* panel = new FXQExplorerToolbarPanel(s.shell);
        panel->setSettingsKey(key);
        panel->create();
        return panel;
    };
    FXQExplorerToolbarPanel* tools = make(u"tools");
    // Medium (2) plus the label bit (0x10) makes 18, the value expected in the file.
    tools->handle(nullptr, FXSEL(SEL_COMMAND, ID_EXPLORER_MEDIUM_ICONS), nullptr);
    tools->handle(nullptr, FXSEL(SEL_COMMAND, ID_EXPLORER_TEXT_LABELS), nullptr);
    tools->saveSettings();
    FXQExplorerToolbarPanel* plain = make(u"plain");
    // An untouched panel writes its mode as well, so the file holds 3 for it and not a missing
    // entry.
    plain->saveSettings();
    const std::string file = s.files.File("registry");
    ASSERT_TRUE(s.screen.app.reg()->writeFile(FXString(file.c_str(), "")));
    // Reading the file with an independent parser checks its format, which a round trip through
    // the registry's own reader would not. configparser lowers the case of option names by
    // default; setting optionxform to str keeps "ViewMode" as written.
    s.files.WriteFile("read.py",
                      "import configparser, sys\n"
                      "c = configparser.ConfigParser()\n"
                      "c.optionxform = str\n"
                      "c.read(sys.argv[1])\n"
                      "for s in ('top.tools', 'top.plain'):\n"
                      "    print(s, c[s].get('ViewMode'))\n"
                      "print('top.other' in c)\n");
    EXPECT_EQ(TestSupport::ShellChecked("/usr/bin/python3 '" + s.files.File("read.py") + "' '" +
                                        file + "'"),
              "top.tools 18\ntop.plain 3\nFalse\n");
    // Read back; a section without the entry leaves 3.
    FXQExplorerToolbarPanel* again = make(u"tools");
    // The new panel starts at 3, so 18 can only come from the settings.
    EXPECT_TRUE(again->loadSettings());
    EXPECT_EQ(again->getViewMode(), 18u);
    FXQExplorerToolbarPanel* other = make(u"other");
    // True although there is no entry: the result tells whether there was a section to read, not
    // whether a mode was found in it.
    EXPECT_TRUE(other->loadSettings());
    EXPECT_EQ(other->getViewMode(), 3u);
    // Without a settings key there is no section: nothing read or written.
    FXQExplorerToolbarPanel* unnamed = make(u"");
    // The mode is moved off its default first, so a failed load that fell back to 3 would be
    // noticed.
    unnamed->handle(nullptr, FXSEL(SEL_COMMAND, ID_EXPLORER_SMALL_ICONS), nullptr);
    EXPECT_FALSE(unnamed->loadSettings());
    EXPECT_EQ(unnamed->getViewMode(), 1u);
}

// Collects what a tool bar tells its document.
class Document : public FXObject {
public:
    // The class handles no message by itself, so what it is sent ends up here. Only the type half
    // of the selector is kept, and 1 reports the message as handled.
    int32_t onDefault(FXObject* sender, FXSelector selector, void*) override {
        messages.push_back(FXSELTYPE(selector));
        senders.push_back(sender);
        return 1;
    }
    std::vector<uint32_t> messages;
    // Used for comparing addresses only; a tool bar in this list may already have been deleted.
    std::vector<FXObject*> senders;
};

TEST(FXQExplorerToolbar, RegistersWithItsDocument) {
    // Declared before the Screen and so destroyed after it. A tool bar that is still created when
    // the shell goes down can then still reach its document to unregister.
    Document document;
    Screen s;
    auto* bar = new FXQExplorerToolbar(s.shell, &document, 0);
    EXPECT_STREQ(bar->getClassName(), "FXQExplorerToolbar");
    EXPECT_EQ(bar->flags() & 0x20000002u, 0x20000002u);
    EXPECT_TRUE(bar->getTitle().empty());
    // Making the tool bar is not enough to register it; that waits for create().
    EXPECT_TRUE(document.messages.empty());
    bar->create();
    // The repeated call must not register a second time, or one destroy() would leave a
    // registration behind.
    bar->create();
    ASSERT_EQ(document.messages, std::vector<uint32_t>{SEL_CREATE});
    EXPECT_EQ(document.senders[0], bar);
    bar->destroy();
    EXPECT_EQ(document.messages, (std::vector<uint32_t>{SEL_CREATE, SEL_DESTROY}));
    // Likewise, a destroy() without a create() before it sends nothing.
    bar->destroy();
    EXPECT_EQ(document.messages.size(), 2u);
    // Deleted while created: unregistered too.
    bar->create();
    delete bar;
    EXPECT_EQ(document.messages,
              (std::vector<uint32_t>{SEL_CREATE, SEL_DESTROY, SEL_CREATE, SEL_DESTROY}));
    // The title query.
    auto* titled = new FXQExplorerToolbar(s.shell, nullptr, 0);
    titled->setTitle(u"Standard");
    FXString title;
    // The argument points to the string that receives the title. The query also works without a
    // document.
    EXPECT_EQ(titled->handle(nullptr, FXSEL(SEL_COMMAND, ID_GETSTRINGVALUE), &title), 1);
    EXPECT_EQ(title, FXString(u"Standard"));
}

// The same with the widget library's document: the tool bar is one of its views while created,
// and hears what the document tells its views.
TEST(FXQExplorerToolbar, IsAViewOfItsDocumentWhileCreated) {
    // Again declared ahead of the Screen, so that it outlives the tool bars made on it.
    FXQDocument document;
    Screen s;
    auto* bar = new FXQExplorerToolbar(s.shell, &document, 0);
    EXPECT_FALSE(document.hasView(bar));
    bar->create();
    EXPECT_TRUE(document.hasView(bar));
    document.notifyViews(SEL_CHANGED, nullptr);
    bar->destroy();
    EXPECT_FALSE(document.hasView(bar));
    bar->create();
    EXPECT_TRUE(document.hasView(bar));
    delete bar;
    // A pointer left in the list after the delete would be followed by the document's next
    // notifyViews.
    EXPECT_TRUE(document.getViews().empty());
}

TEST(FXQExplorerToolbar, ChildrenTakeTheWidestWidthSeparatorsTheirOwn) {
    Screen s;
    for (bool own : {false, true}) {
        SCOPED_TRACE(own);
        auto* bar = new FXQExplorerToolbar(s.shell, nullptr, own ? EXPLORERTOOLBAR_OWN_WIDTHS : 0,
                                           0, 0, 0, 0, 3, 4, 5, 6, 2, 0);
        auto* a = new Block(bar, 30, 20);
        auto* sep = new FXVerticalSeparator(bar, SEPARATOR_GROOVE);
        auto* b = new Block(bar, 50, 24);
        // The largest child in both directions. Hidden, it takes no place in the row and does not
        // count for the height, yet it still sets the common width.
        auto* hidden = new Block(bar, 90, 40);
        hidden->hide();
        bar->show();
        sep->show();
        bar->create();
        const int32_t sw = sep->getDefaultWidth();
        // The widest child counts hidden ones too, as the composite's widest-child query does.
        const int32_t slot = 90;
        const int32_t wa = own ? 30 : slot;
        const int32_t wb = own ? 50 : slot;
        // With sw for the separator, this is 93 + sw with own widths and 193 + sw with the common
        // slot of 90. The spacing of 2 follows each shown child, the last one included.
        EXPECT_EQ(bar->getDefaultWidth(), wa + 2 + sw + 2 + wb + 2 + 3 + 4);
        EXPECT_EQ(bar->getDefaultHeight(), std::max(24, sep->getDefaultHeight()) + 5 + 6);
        bar->position(0, 0, 300, 40);
        bar->layout();
        EXPECT_EQ(a->getX(), 3);
        EXPECT_EQ(a->getY(), 5);
        EXPECT_EQ(a->getWidth(), wa);
        // Children are stretched to the height between the paddings, here 29, and not kept at the
        // 20 or 24 they ask for.
        EXPECT_EQ(a->getHeight(), 40 - 5 - 6);
        // 35 with own widths, 95 with the common slot; the separator keeps its own width in both
        // cases.
        EXPECT_EQ(sep->getX(), 3 + wa + 2);
        EXPECT_EQ(sep->getWidth(), sw);
        EXPECT_EQ(b->getX(), 3 + wa + 2 + sw + 2);
        EXPECT_EQ(b->getWidth(), wb);
        delete bar;
    }
}

TEST(FXQExplorerToolbar, FlatLookDrawsTheEdgeLines) {
    Screen s;
    auto* bar = new FXQExplorerToolbar(
        s.shell, nullptr,
        EXPLORERTOOLBAR_FLAT | LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT,
        20, 30, 100, 24);
    // Both colours are greys with equal red, green and blue, so the comparison does not depend on
    // the order of the channels.
    bar->setHiliteColor(FXResourceRef(FXResourceRef::Value{0xFFF0F0F0}));
    bar->setShadowColor(FXResourceRef(FXResourceRef::Value{0xFF404040}));
    bar->create();
    bar->show();
    bar->update();
    s.Paint();
    const gr_testing::RgbaPicture p = s.Picture("flat.png");
    const auto at = [&](int x, int y) {
        // The picture is of the whole screen, so the tool bar's origin (20, 30) is added before
        // finding the pixel, at four bytes each. Alpha is not compared: the result always carries
        // 0xFF.
        const uint8_t* px = p.rgba.data() + (static_cast<size_t>(30 + y) * p.width + 20 + x) * 4;
        return static_cast<uint32_t>(px[0]) | px[1] << 8 | px[2] << 16 | 0xFF000000u;
    };
    for (int x : {0, 50, 99}) {
        EXPECT_EQ(at(x, 0), 0xFFF0F0F0u) << x;
    }
    for (int y : {0, 12, 23}) {
        EXPECT_EQ(at(0, y), 0xFFF0F0F0u) << y;
    }
    // Starts at 1 because the top right corner belongs to the light line along the top, checked
    // above at x = 99.
    for (int y : {1, 12, 23}) {
        EXPECT_EQ(at(99, y), 0xFF404040u) << y;
    }
}

TEST(FXQExplorerToolbar, ToggleShownUpdate) {
    Screen s;
    auto* panel = new FXQExplorerToolbarPanel(s.shell);
    auto* bar = new FXQExplorerToolbar(panel, nullptr, 0);
    bar->show();
    FXMenuPane pane(panel);
    auto* entry = new FXMenuCommand(&pane, u"Bar", nullptr, bar, ID_TOGGLESHOWN);
    // Disabled first, so that the enabled state seen below must come from the update.
    entry->disable();
    UpdateEntry(entry);
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_TRUE(entry->isChecked());
    bar->hide();
    UpdateEntry(entry);
    EXPECT_FALSE(entry->isChecked());
    auto* fixed = new FXQExplorerToolbar(panel, nullptr, EXPLORERTOOLBAR_FIXED);
    auto* fixedEntry = new FXMenuCommand(&pane, u"Fixed", nullptr, fixed, ID_TOGGLESHOWN);
    // The query hides the entry itself, where an ordinary tool bar only changes its mark.
    UpdateEntry(fixedEntry);
    EXPECT_FALSE(fixedEntry->shown());
}

}  // namespace CORVALEN_UNIT
}  // namespace
