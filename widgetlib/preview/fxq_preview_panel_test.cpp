// The preview panel and the simple preview over a small browser of named items, on the stand-in
// screen and the manual clock the toolkit's timers run on: the empty panel (and its hidden parent
// with PREVIEWPANEL_FOLLOW_PARENT), the delayed refresh that shows only the last of quick changes,
// the window kept for an equal factory and replaced for another, the simple preview's title,
// icon and page, links reaching the panel's target, and outside strings that stay text.
#include "widgetlib/preview/fxq_preview_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/testing/waiters.h"
#include "graphics/display/gr_wait_event.h"
#include "graphics/event/gr_mouse.h"
#include "platform/testing/scripted_mouse.h"
#include "processor/interface/ref_object.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/FXQTextLayout/testing/verb_recorder.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/browser/fxq_preview.h"
#include "widgetlib/preview/fxq_simple_preview.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::QuelmarOnScreen;

std::string Utf8(const FXString& text) {
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i) {
        out.push_back(static_cast<char>(text.at(i)));
    }
    return out;
}

FXString Text(const std::string& text) {
    return FXString(std::u16string(text.begin(), text.end()).c_str());
}

// An item named by a string; equal names are the same node.
class NamedItem : public FXQBrowserItem {
public:
    explicit NamedItem(std::string name) : name(std::move(name)) {}
    FXString getName() const override { return Text(name); }
    int32_t compare(const FXQBrowserItem* other) const override {
        const auto* named = dynamic_cast<const NamedItem*>(other);
        return named != nullptr && named->name == name ? COMPARE_SAME : COMPARE_UNRELATED;
    }
    FXQBrowserItem* clone() const override { return new NamedItem(*this); }
    std::string name;
};

std::string NameOf(const FXQBrowserItem* item) {
    const auto* named = dynamic_cast<const NamedItem*>(item);
    return named != nullptr ? named->name : std::string("-");
}

// What the previews of the counting factories were told: "made A", "A bob", "A -" ...
std::vector<std::string>& PreviewLog() {
    static std::vector<std::string> log;
    return log;
}

// A preview that records its items, under a factory letter.
class CountingPreview : public FXQPreview {
public:
    CountingPreview(FXWindow* parent, FXQBrowser* browser, char letter)
        : FXQPreview(parent, browser, 0), letter(letter) {
        PreviewLog().push_back(std::string("made ") + letter);
    }
    ~CountingPreview() override { PreviewLog().push_back(std::string("gone ") + letter); }
    void setItem(const FXQBrowserItem* item) override {
        PreviewLog().push_back(std::string(1, letter) + " " + NameOf(item));
    }
    void createContents() override {}
    char letter;
};

FXQPreview* FactoryA(FXWindow* parent, FXQBrowser* browser) {
    return new CountingPreview(parent, browser, 'A');
}
FXQPreview* FactoryB(FXWindow* parent, FXQBrowser* browser) {
    return new CountingPreview(parent, browser, 'B');
}

// Items with a title, a description and a factory each (none: the browser's default).
class NamedBrowser : public FXQBrowser {
public:
    struct Entry {
        std::string title;
        FXString description;
        FXQPreviewFactory factory = nullptr;
    };
    explicit NamedBrowser(FXQuelmarApp* app) : FXQBrowser(app) {}
    ~NamedBrowser() override {
        for (auto& [size, icon] : icons) {
            delete icon;
        }
    }

    FXString getItemTitle(const FXQBrowserItem* item) override {
        return Text(entries[NameOf(item)].title);
    }
    FXString getItemDescription(const FXQBrowserItem* item) override {
        return entries[NameOf(item)].description;
    }
    FXIcon* getItemIcon(const FXQBrowserItem*, int32_t size) override {
        FXIcon*& icon = icons[size];
        if (icon == nullptr) {
            const int32_t pixels = size == ICON_SMALL ? 16 : size == ICON_MEDIUM ? 32 : 48;
            icon = new FXIcon(getApp(), nullptr, 0, 0, pixels, pixels);
        }
        return icon;
    }
    FXQPreviewFactory getPreviewFactory(const FXQBrowserItem* item) override {
        const auto found = entries.find(NameOf(item));
        if (found != entries.end() && found->second.factory != nullptr) {
            return found->second.factory;
        }
        return FXQBrowser::getPreviewFactory(item);
    }

    void select(const std::string& name) {
        const NamedItem item(name);
        (void)setCurrentItem(&item, true);
    }

    std::map<std::string, Entry> entries;
    std::map<int32_t, FXIcon*> icons;
};

// Records the commands the panel's previews send their target.
class CommandTarget : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        if (FXSELTYPE(selector) == SEL_COMMAND) {
            const auto* text = static_cast<const char16_t*>(argument);
            commands.push_back({FXSELID(selector), text != nullptr ? std::u16string(text) : u""});
        }
        return 0;
    }
    struct Command {
        uint32_t id;
        std::u16string text;
    };
    std::vector<Command> commands;
};

constexpr uint32_t kPanelId = 4711;
constexpr uint32_t kFill = LAYOUT_FILL_X | LAYOUT_FILL_Y;

struct PanelFixture {
    explicit PanelFixture(uint32_t options = 0, uint32_t delay = 0) {
        PreviewLog().clear();
        recordedVerbs().clear();
        browser = Processor::MakeObject<NamedBrowser>(&screen.app);
        shell = new FXShell(&screen.app, 0, 0, 0, 240, 160);
        // The shell places no children: the holder is given the shell's area.
        holder = new FXPacker(shell, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 240, 160);
        holder->show();
        panel = new FXQPreviewPanel(holder, browser.Get(), options | kFill);
        panel->setTarget(&target);
        panel->setSelector(kPanelId);
        panel->setDelay(delay);
        shell->create();
        shell->show();
        Settle();
    }
    ~PanelFixture() {
        delete shell;
        browser = nullptr;
    }
    void Settle() {
        screen.Settle();
        holder->position(0, 0, 240, 160);
        screen.Settle();
    }
    void Advance(uint64_t milliseconds) {
        screen.clock.Advance(milliseconds);
        Settle();
    }
    FXQSimplePreview* simple() const {
        return dynamic_cast<FXQSimplePreview*>(panel->getPreview());
    }

    QuelmarOnScreen screen{Platform::FramebufferMode::Standard(32, 240, 160)};
    Processor::ObjectRef<NamedBrowser> browser;
    CommandTarget target;
    FXShell* shell = nullptr;
    FXPacker* holder = nullptr;
    FXQPreviewPanel* panel = nullptr;
};

// Without a current item the panel holds nothing and asks for no room; with the option that
// ties the parent to the preview, the parent is hidden from the start and stays hidden; the
// parent comes and goes with the current item.
TEST(FXQPreviewPanel, NoCurrentItemLeavesThePanelEmpty) {
    {
        PanelFixture f;
        EXPECT_EQ(f.panel->getPreview(), nullptr);
        EXPECT_EQ(f.panel->getDefaultWidth(), 0);
        EXPECT_EQ(f.panel->getDefaultHeight(), 0);
        EXPECT_TRUE(f.holder->shown());
        EXPECT_TRUE(f.browser->hasView(f.panel));
    }
    {
        PanelFixture f(FXQPreviewPanel::PREVIEWPANEL_FOLLOW_PARENT);
        EXPECT_EQ(f.panel->getPreview(), nullptr);
        EXPECT_FALSE(f.holder->shown());
        f.browser->entries["disk"].factory = &FactoryA;
        f.browser->select("disk");
        f.Settle();
        ASSERT_NE(f.panel->getPreview(), nullptr);
        EXPECT_TRUE(f.holder->shown());
        (void)f.browser->setCurrentItem(nullptr, true);
        f.Settle();
        EXPECT_EQ(f.panel->getPreview(), nullptr);
        EXPECT_FALSE(f.holder->shown());
        EXPECT_EQ(PreviewLog(), (std::vector<std::string>{"made A", "A disk", "gone A"}));
    }
}

// Without the option the parent's hidden notice reaches the panel as usual; with it the notice
// is ignored, so that the panel keeps refreshing while its parent is hidden.
TEST(FXQPreviewPanel, ParentNoticesOnlyWithoutTheOption) {
    for (const uint32_t options : {0u, FXQPreviewPanel::PREVIEWPANEL_FOLLOW_PARENT}) {
        SCOPED_TRACE(options);
        PanelFixture f(options);
        (void)f.panel->handle(f.holder, FXSEL(SEL_COMMAND, ID_PARENT_SHOWN), nullptr);
        EXPECT_EQ((f.panel->flags() & FLAG_PARENT_HIDDEN) != 0, options == 0);
    }
}

// Three changes of the current item 100 ms apart under a delay of 500 ms: each refresh removes
// the timer of the one before, and only the last item is shown, 500 ms after its change.
TEST(FXQPreviewPanel, QuickChangesShowOnlyTheLastItemAfterTheDelay) {
    PanelFixture f(0, 500);
    for (const char* name : {"a", "b", "c"}) {
        f.browser->entries[name].factory = &FactoryA;
    }
    f.browser->select("a");
    f.Settle();
    ASSERT_NE(f.panel->getPreview(), nullptr);
    EXPECT_TRUE(f.panel->hasPendingRefresh());
    f.Advance(100);
    f.browser->select("b");
    f.Settle();
    f.Advance(100);
    f.browser->select("c");
    f.Settle();
    EXPECT_EQ(PreviewLog(), std::vector<std::string>{"made A"});
    f.Advance(499);
    EXPECT_EQ(PreviewLog(), std::vector<std::string>{"made A"});
    EXPECT_TRUE(f.panel->hasPendingRefresh());
    f.Advance(1);
    EXPECT_EQ(PreviewLog(), (std::vector<std::string>{"made A", "A c"}));
    EXPECT_FALSE(f.panel->hasPendingRefresh());
    f.Advance(2000);
    EXPECT_EQ(PreviewLog().size(), 2u);
}

// Flag 0x1 shows the item at once whatever the delay, and drops the pending timer; the touched
// flag clears the preview before it shows the item again.
TEST(FXQPreviewPanel, FlagsThatShowAtOnce) {
    PanelFixture f(0, 500);
    f.browser->entries["a"].factory = &FactoryA;
    f.browser->entries["b"].factory = &FactoryA;
    f.browser->select("a");
    f.Settle();
    ASSERT_TRUE(f.panel->hasPendingRefresh());
    PreviewLog().clear();
    f.panel->sendUpdate(FXQPreviewPanel::REFRESH_NOW);
    EXPECT_EQ(PreviewLog(), std::vector<std::string>{"A a"});
    EXPECT_FALSE(f.panel->hasPendingRefresh());
    f.Advance(1000);
    EXPECT_EQ(PreviewLog(), std::vector<std::string>{"A a"});

    PreviewLog().clear();
    f.panel->sendUpdate(FXQPreviewPanel::REFRESH_NOW | FXQBrowser::REFRESH_TOUCHED);
    EXPECT_EQ(PreviewLog(), (std::vector<std::string>{"A -", "A a"}));
    // A refresh for nothing the panel shows (the sets changed) leaves the preview alone.
    PreviewLog().clear();
    f.panel->sendUpdate(FXQBrowser::REFRESH_SETS);
    f.Advance(1000);
    EXPECT_TRUE(PreviewLog().empty());
}

// Moving between items of the same factory keeps the window and only tells it the item; an
// item of another factory replaces the window, which gets the panel's target and message id.
TEST(FXQPreviewPanel, EqualFactoryKeepsTheWindowAnotherReplacesIt) {
    PanelFixture f;
    f.browser->entries["a1"].factory = &FactoryA;
    f.browser->entries["a2"].factory = &FactoryA;
    f.browser->entries["b1"].factory = &FactoryB;
    f.browser->select("a1");
    f.Settle();
    FXQPreview* first = f.panel->getPreview();
    ASSERT_NE(first, nullptr);
    f.browser->select("a2");
    f.Settle();
    EXPECT_EQ(f.panel->getPreview(), first);
    f.browser->select("b1");
    f.Settle();
    ASSERT_NE(f.panel->getPreview(), nullptr);
    EXPECT_EQ(f.panel->getFactory(), &FactoryB);
    EXPECT_EQ(PreviewLog(),
              (std::vector<std::string>{"made A", "A a1", "A a2", "gone A", "made B", "B b1"}));
    EXPECT_EQ(f.panel->getPreview()->getTarget(), &f.target);
    EXPECT_EQ(f.panel->getPreview()->getSelector(), kPanelId);
    EXPECT_TRUE(f.panel->getPreview()->isCreated());
    // The preview covers the panel.
    EXPECT_EQ(f.panel->getPreview()->getWidth(), f.panel->getWidth());
    EXPECT_EQ(f.panel->getPreview()->getHeight(), f.panel->getHeight());
    EXPECT_EQ(f.panel->getWidth(), 240);
    EXPECT_EQ(f.panel->getHeight(), 160);
}

// Destroying the panel removes its timer and takes it out of the browser's views.
TEST(FXQPreviewPanel, DestroyUnregistersAndStopsTheTimer) {
    PanelFixture f(0, 500);
    f.browser->entries["a"].factory = &FactoryA;
    f.browser->select("a");
    f.Settle();
    ASSERT_TRUE(f.panel->hasPendingRefresh());
    f.panel->destroy();
    EXPECT_FALSE(f.panel->hasPendingRefresh());
    EXPECT_FALSE(f.browser->hasView(f.panel));
    f.Advance(1000);
    EXPECT_EQ(PreviewLog(), std::vector<std::string>{"made A"});
}

// A panel deleted while created leaves the browser's views too, so that no later notice goes to
// the object that was there.
TEST(FXQPreviewPanel, DeletedPanelLeavesTheViews) {
    PanelFixture f(0, 500);
    f.browser->entries["a"].factory = &FactoryA;
    f.browser->select("a");
    f.Settle();
    ASSERT_TRUE(f.browser->hasView(f.panel));
    FXQPreviewPanel* gone = f.panel;
    delete f.panel;
    f.panel = nullptr;
    EXPECT_FALSE(f.browser->hasView(gone));
    f.browser->select("b");
    f.Advance(1000);
    EXPECT_EQ(PreviewLog(), (std::vector<std::string>{"made A", "gone A"}));
}

// The browser's default factory makes the simple preview: its title in the bold font, the
// 32-pixel icon, and the description as a page whose plain text is the description's.
TEST(FXQSimplePreview, TitleIconAndDescription) {
    PanelFixture f;
    EXPECT_EQ(f.browser->getPreviewFactory(nullptr), &fxqSimplePreviewFactory);
    f.browser->entries["disk"] = {"Disk 1", Text("<b>Basic</b> disk, 8 GB"), nullptr};
    f.browser->select("disk");
    f.Settle();
    FXQSimplePreview* preview = f.simple();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(f.panel->getFactory(), &fxqSimplePreviewFactory);
    ASSERT_NE(preview->getTitleLabel(), nullptr);
    ASSERT_NE(preview->getIconLabel(), nullptr);
    ASSERT_NE(preview->getTextView(), nullptr);
    EXPECT_TRUE(preview->shown());
    EXPECT_EQ(Utf8(preview->getTitleLabel()->getText()), "Disk 1");
    EXPECT_EQ(preview->getTitleLabel()->getFont(),
              reinterpret_cast<FXFont*>(f.screen.app.getBoldFont().value()));
    ASSERT_NE(preview->getIconLabel()->getIcon(), nullptr);
    EXPECT_EQ(preview->getIconLabel()->getIcon(), f.browser->icons.at(FXQBrowser::ICON_MEDIUM));
    EXPECT_EQ(preview->getIconLabel()->getIcon()->getWidth(), 32);
    EXPECT_EQ(Utf8(preview->getTextView()->getLayout()->getText()), "Basic disk, 8 GB");
    // The title row above the page, both inside the preview's paddings.
    EXPECT_EQ(preview->getTitleLabel()->getParent()->getY(), 4);
    EXPECT_GT(preview->getTextView()->getY(), preview->getTitleLabel()->getParent()->getY());

    // An item without a description shows an empty page; null hides the preview.
    f.browser->entries["empty"] = {"Empty", FXString(), nullptr};
    f.browser->select("empty");
    f.Settle();
    ASSERT_EQ(f.simple(), preview);
    EXPECT_EQ(Utf8(preview->getTitleLabel()->getText()), "Empty");
    EXPECT_EQ(preview->getTextView()->getLayout()->getText().length(), 0);
    preview->setItem(nullptr);
    EXPECT_FALSE(preview->shown());
}

// Waits until the mouse reader has queued what was sent, then runs the loop until it is taken,
// and until nothing more comes for a while.
void RunQueued(QuelmarOnScreen& screen) {
    EXPECT_TRUE(gr_testing::Eventually([] { return GrHasEvent(); })) << "no input came";
    screen.Settle();
    for (int round = 0; round < 100 && Common::Testing::Eventually([] { return GrHasEvent(); },
                                                                   std::chrono::milliseconds(50));
         ++round) {
        screen.Settle();
    }
}

// Moves the pointer to a point of the screen and clicks the left button there.
void ClickAt(QuelmarOnScreen& screen, int32_t x, int32_t y) {
    const auto step = [](int32_t rest) {
        return std::abs(rest) > 10 ? std::clamp(rest / 2, -127, 127) : std::clamp(rest, -5, 5);
    };
    for (int i = 0; i < 100; ++i) {
        int32_t px = 0;
        int32_t py = 0;
        GrMousePosition(px, py);
        if (px == x && py == y) {
            break;
        }
        ASSERT_TRUE(screen.display.mouse->SendPs2(0, step(x - px), step(y - py)));
        RunQueued(screen);
    }
    ASSERT_TRUE(screen.display.mouse->SendPs2(Platform::kMouseLeft, 0, 0));
    RunQueued(screen);
    ASSERT_TRUE(screen.display.mouse->SendPs2(0, 0, 0));
    RunQueued(screen);
}

// The screen point in the middle of the page's first line.
void PageLineCentre(FXQTextView* view, int32_t& x, int32_t& y) {
    int16_t sx = static_cast<int16_t>(view->getMarginLeft() + 3);
    int16_t sy = static_cast<int16_t>(view->getMarginTop() + 3);
    view->mapToRoot(sx, sy);
    x = sx;
    y = sy;
}

// A link the browser wrote into the description reaches the panel's target as the preview's
// message with the link's verb.
TEST(FXQSimplePreview, LinkReachesThePanelTargetWithItsVerb) {
    PanelFixture f;
    f.browser->entries["disk"] = {"Disk", Text("<a verb=\"open_disk\">Open</a>"), nullptr};
    f.browser->select("disk");
    f.Settle();
    ASSERT_NE(f.simple(), nullptr);
    FXQTextView* view = f.simple()->getTextView();
    // The link after the layout's leading record.
    ASSERT_EQ(view->getLayout()->links().size(), 2u);
    int32_t x = 0;
    int32_t y = 0;
    PageLineCentre(view, x, y);
    ClickAt(f.screen, x, y);
    ASSERT_EQ(f.target.commands.size(), 1u);
    EXPECT_EQ(f.target.commands[0].id, kPanelId);
    EXPECT_EQ(f.target.commands[0].text, u"open_disk");
}

// An outside string enters the description quoted: a label that is markup shows as its text,
// makes no link, and a click on it sends nothing and runs no verb.
TEST(FXQSimplePreview, QuotedLabelShowsAsTextAndRunsNothing) {
    PanelFixture f;
    const FXString label = Text("<a verb=\"exit\">x</a>");
    FXString description = Text("Volume ");
    description.append(FXQTextLayout::literal(label));
    f.browser->entries["volume"] = {"Volume", description, nullptr};
    f.browser->select("volume");
    f.Settle();
    ASSERT_NE(f.simple(), nullptr);
    FXQTextView* view = f.simple()->getTextView();
    recordVerbs(*view->getLayout());
    EXPECT_EQ(Utf8(view->getLayout()->getText()), "Volume <a verb=\"exit\">x</a>");
    EXPECT_FALSE(view->getLayout()->hasFocusables());
    EXPECT_EQ(view->getLayout()->links().size(), 1u);
    int32_t x = 0;
    int32_t y = 0;
    PageLineCentre(view, x, y);
    // Along the whole text, the quoted part included.
    const int32_t end = x + view->getContentWidth();
    int32_t clicks = 0;
    for (int32_t at = x; at < end; at += 6, ++clicks) {
        ClickAt(f.screen, at, y);
    }
    EXPECT_GE(clicks, 20);
    EXPECT_TRUE(f.target.commands.empty());
    EXPECT_TRUE(recordedVerbs().empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
