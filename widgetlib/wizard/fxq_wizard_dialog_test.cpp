// The wizard frame on the application class over the stand-in screen: the steps shown for the
// hooks' answers (Next, Back, vetoes, redirections and stops of onEnterStep, the finish, groups,
// kept pages, a nested wizard entered, finished and left by Back), Next's caption by the page
// flags, one width for all buttons, Back enabled by the histories, and a wizard run modally
// from typed keys.
#include "widgetlib/wizard/fxq_wizard_dialog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/widgets/fx_text_field.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/widgets/fxq_gradient_frame.h"
#include "widgetlib/wizard/fxq_wizard_items.h"
#include "widgetlib/wizard/fxq_wizard_page.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::Narrow;
using WidgetlibTesting::QuelmarOnScreen;
using Page = FXQWizardPageInfo;

constexpr int32_t kEnd = FXQWizardDialog::kFinished;
constexpr int32_t kStop = FXQWizardDialog::kStopStep;
constexpr uint32_t kButtons =
    FXQWizardDialog::WIZARD_BACK | FXQWizardDialog::WIZARD_NEXT | FXQWizardDialog::WIZARD_CANCEL;
constexpr uint32_t kDecor = DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE;

Platform::FramebufferMode Screen() {
    return Platform::FramebufferMode::Standard(16, 800, 600);
}

// A page controller that vetoes Next or Back as the test says.
struct Vetoes {
    static bool next;
    static bool back;
};
bool Vetoes::next = false;
bool Vetoes::back = false;

class VetoPage : public FXQWizardPage {
    FXDECLARE(VetoPage)
public:
    bool onCmdNext() override { return !Vetoes::next; }
    bool onCmdBack() override { return !Vetoes::back; }
    bool getTitle(FXString& title) override {
        title = FXString(u"Asked title");
        return true;
    }
};
FXIMPLEMENT(VetoPage, FXQWizardPage, nullptr, 0)

// Records the steps it enters and finishes; onEnterStep answers from a table (1 otherwise).
class RecordingWizard : public FXQWizardDialog {
public:
    RecordingWizard(FXWindow* owner, uint32_t options = kButtons)
        : FXQWizardDialog(owner, u"Wizard", nullptr, nullptr, nullptr, FXString(), FXString(), 0,
                          options | kDecor, 0, 0, 600, 450) {}
    int32_t onEnterStep(int32_t id) override {
        entered.push_back(id);
        auto answer = enter.find(id);
        return answer != enter.end() ? answer->second : 1;
    }
    bool onBackStep(int32_t id) override { return !refuseBack; }
    void onFinish() override { ++finished; }
    int32_t onCmdPageControl(FXObject*, int32_t, void*) override { return 1; }

    std::map<int32_t, int32_t> enter;
    std::vector<int32_t> entered;
    bool refuseBack = false;
    int finished = 0;
};

Page Simple(int32_t id, uint32_t flags = 0) {
    Page page;
    page.id = id;
    page.kind = Page::PAGE_OBJECT;
    page.metaClass = &VetoPage::metaClass;
    page.title = FXString(u"Page");
    page.flags = flags;
    return page;
}

int32_t Next(FXQWizardDialog& wizard) {
    return wizard.handle(nullptr, FXSEL(SEL_COMMAND, FXQWizardDialog::ID_NEXT), nullptr);
}

int32_t Back(FXQWizardDialog& wizard) {
    return wizard.handle(nullptr, FXSEL(SEL_COMMAND, FXQWizardDialog::ID_BACK), nullptr);
}

struct Fixture {
    Fixture() : owner(screen.Shell()) { Vetoes::next = Vetoes::back = false; }
    QuelmarOnScreen screen{Screen()};
    MdiTesting::ScopedRootMdiClient desktop{screen.root, 800, 600};
    FXWindow* owner;
};

// One walk: pages, the hooks' answers, and the moves with the step each one leaves on screen.
struct Move {
    char key;  // 'n' Next, 'b' Back
    int32_t current;
};

TEST(FXQWizardDialog, WalksThePagesAsTheHooksAnswer) {
    const struct {
        const char* name;
        std::vector<int32_t> pages;
        std::map<int32_t, int32_t> enter;
        bool vetoNext;
        std::vector<Move> moves;
        int finished;
    } cases[] = {
        {"three pages and the finish", {0, 1, 2}, {}, false, {{'n', 1}, {'n', 2}, {'n', kEnd}}, 1},
        {"Back returns, Next goes on again",
         {0, 1, 2},
         {},
         false,
         {{'n', 1}, {'n', 2}, {'b', 1}, {'b', 0}, {'b', 0}, {'n', 1}},
         0},
        {"onEnterStep -5 jumps to step 5",
         {0, 1, 2, 5, 6},
         {{1, -5}},
         false,
         {{'n', 5}, {'b', 0}, {'n', 5}, {'n', 6}},
         0},
        {"-5 without a page 5 lands on the next page after it",
         {0, 1, 7},
         {{1, -5}},
         false,
         {{'n', 7}},
         0},
        {"0 stops Next", {0, 1}, {{1, 0}}, false, {{'n', 0}, {'n', 0}}, 0},
        {"0x80000003 stops Next", {0, 1}, {{1, kStop}}, false, {{'n', 0}}, 0},
        {"the page vetoes Next", {0, 1}, {}, true, {{'n', 0}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto* wizard = new RecordingWizard(f.owner);
        for (int32_t id : c.pages) {
            (void)wizard->addPage(Simple(id));
        }
        wizard->enter = c.enter;
        wizard->create();
        ASSERT_EQ(wizard->getCurrent(), 0);
        Vetoes::next = c.vetoNext;
        for (const Move& move : c.moves) {
            if (move.key == 'n') {
                (void)Next(*wizard);
            } else {
                (void)Back(*wizard);
            }
            EXPECT_EQ(wizard->getCurrent(), move.current) << "after " << move.key;
        }
        EXPECT_EQ(wizard->finished, c.finished);
        wizard->destroy();
        delete wizard;
    }
}

// The finish of a wizard with an owner answers 1 from the modal run; Escape and Cancel 0.
TEST(FXQWizardDialog, ModalRunEndsByTheKeysTyped) {
    constexpr uint8_t kN = 49;
    constexpr uint8_t kB = 48;
    constexpr uint8_t kEscape = 1;
    constexpr uint8_t kC = 46;
    constexpr uint8_t kRelease = 0x80;
    const struct {
        const char* name;
        std::vector<uint8_t> keys;
        int32_t result;
        int finished;
        std::vector<int32_t> history;  // what Next left before the run ended, most recent first
    } cases[] = {
        {"Next through to the finish",
         {kN, kN | kRelease, kN, kN | kRelease, kN, kN | kRelease},
         1,
         1,
         {1, 0}},
        {"Next, Back, Escape",
         {kN, kN | kRelease, kN, kN | kRelease, kB, kB | kRelease, kEscape, kEscape | kRelease},
         0,
         0,
         {0}},
        {"Cancel by its mnemonic", {kN, kN | kRelease, kC, kC | kRelease}, 0, 0, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        RecordingWizard wizard(f.owner);
        for (int32_t id : {0, 1, 2}) {
            (void)wizard.addPage(Simple(id));
        }
        ASSERT_TRUE(f.screen.display.console.Type(c.keys));
        EXPECT_EQ(wizard.execute(PLACEMENT_SCREEN), c.result);
        EXPECT_EQ(wizard.finished, c.finished);
        EXPECT_EQ(wizard.historyIds(), c.history);
    }
}

// Back from the first page of a group goes to the page before the group, passing over the
// group's pages visited meanwhile; the anchor follows.
TEST(FXQWizardDialog, BackFromAGroupStartLeavesTheGroup) {
    Fixture f;
    RecordingWizard wizard(f.owner);
    (void)wizard.addPage(Simple(0));
    (void)wizard.addPage(Simple(1, Page::PAGE_GROUP_START | Page::PAGE_IN_GROUP));
    (void)wizard.addPage(Simple(2, Page::PAGE_IN_GROUP));
    (void)wizard.addPage(Simple(3, Page::PAGE_IN_GROUP));
    (void)wizard.addPage(Simple(4));
    // From page 2 Next comes back to the group's start.
    wizard.enter = {{3, -1}};
    wizard.create();
    (void)Next(wizard);
    EXPECT_EQ(wizard.getGroupAnchor(), -1);
    (void)Next(wizard);
    EXPECT_EQ(wizard.getCurrent(), 2);
    EXPECT_EQ(wizard.getGroupAnchor(), 1);
    (void)Next(wizard);
    EXPECT_EQ(wizard.getCurrent(), 1);
    EXPECT_EQ(wizard.historyIds(), (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(wizard.getPrevPage(1), 0);
    (void)Back(wizard);
    EXPECT_EQ(wizard.getCurrent(), 0);
    EXPECT_TRUE(wizard.historyIds().empty());
    EXPECT_EQ(wizard.getGroupAnchor(), -1);
    // Inside the group Back is one step.
    wizard.enter.clear();
    (void)Next(wizard);
    (void)Next(wizard);
    (void)Next(wizard);
    EXPECT_EQ(wizard.getCurrent(), 3);
    (void)Back(wizard);
    EXPECT_EQ(wizard.getCurrent(), 2);
    EXPECT_EQ(wizard.getGroupAnchor(), 1);
    wizard.destroy();
}

// A kept page keeps its controls, which stay bound to the variable on the next visit; another
// page is built again from its variable.
TEST(FXQWizardDialog, KeptPagesKeepTheirControls) {
    constexpr uint8_t kX = 45;
    constexpr uint8_t kRelease = 0x80;
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "PAGE_KEEP" : "rebuilt");
        Fixture f;
        RecordingWizard wizard(f.owner);
        FXString name(u"disk");
        auto* item = new FXQWizardVerticalItem(nullptr, nullptr, FXString());
        auto* field = new FXQWizardTextField(&name, 20, FXString(u"Name"), 0);
        item->addSubitem(field);
        Page first;
        first.id = 0;
        first.items = item;
        first.flags = keep ? uint32_t{Page::PAGE_KEEP} : 0u;
        (void)wizard.addPage(first);
        (void)wizard.addPage(Simple(1));
        wizard.create();
        wizard.showPlacement(PLACEMENT_SCREEN);
        auto* control = dynamic_cast<FXTextField*>(field->control());
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(Narrow(control->getText()), "disk");
        // The first control is told apart by a mark, not by its address: a control made again
        // may get the address of the one deleted before it.
        static int mark = 0;
        control->setUserData(&mark);
        auto type = [&](FXTextField* into) {
            into->setFocus();
            into->setCursorPos(into->getText().length());
            ASSERT_TRUE(f.screen.display.console.Type({kX, kX | kRelease}));
            ToolkitTesting::RunQueuedInput([&] { f.screen.Settle(); });
        };
        type(control);
        EXPECT_EQ(Narrow(name), "diskx");
        (void)Next(wizard);
        EXPECT_EQ(field->control() != nullptr && field->control()->getUserData() == &mark, keep);
        (void)Back(wizard);
        auto* again = dynamic_cast<FXTextField*>(field->control());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->getUserData() == &mark, keep);
        EXPECT_EQ(Narrow(again->getText()), "diskx");
        // On the second visit the field still reports into the variable.
        type(again);
        EXPECT_EQ(Narrow(name), "diskxx");
        wizard.destroy();
    }
}

// A nested wizard is entered with the host's Next, finished into the host's next page, and
// left again by Back from its first page.
TEST(FXQWizardDialog, NestedWizardRunsInsideTheHost) {
    Fixture f;
    RecordingWizard host(f.owner);
    auto* nested = new RecordingWizard(&host, kButtons | FXQWizardDialog::WIZARD_NESTED);
    EXPECT_EQ(nested->getHost(), &host);
    EXPECT_EQ(nested->getNextButton(), host.getNextButton());
    (void)nested->addPage(Simple(0));
    (void)nested->addPage(Simple(1, Page::PAGE_PROCEED));
    (void)host.addPage(Simple(0));
    Page inner;
    inner.id = 1;
    inner.kind = Page::PAGE_WIZARD;
    inner.wizard = nested;
    (void)host.addPage(inner);
    (void)host.addPage(Simple(2, Page::PAGE_FINISH));
    host.create();
    auto at = [&](int32_t outer, int32_t in, FXQWizardDialog* active) {
        EXPECT_EQ(host.getCurrent(), outer);
        EXPECT_EQ(nested->getCurrent(), in);
        EXPECT_EQ(host.getActive(), active);
    };
    at(0, -1, &host);
    EXPECT_FALSE(host.getBackButton()->isWanted());
    (void)Next(host);
    at(1, 0, nested);
    // The nested wizard's history is empty; the host's is not.
    EXPECT_TRUE(host.getBackButton()->isWanted());
    (void)Next(host);
    at(1, 1, nested);
    EXPECT_EQ(Narrow(host.getNextButton()->getText()), "Proceed");
    (void)Next(host);
    at(2, kEnd, &host);
    EXPECT_EQ(nested->finished, 0);
    EXPECT_EQ(Narrow(host.getNextButton()->getText()), "Finish");
    (void)Back(host);
    at(1, 1, nested);
    (void)Back(host);
    at(1, 0, nested);
    (void)Back(host);
    at(0, -1, &host);
    EXPECT_FALSE(host.getBackButton()->isWanted());
    // Entered again from the start, walked to the host's end.
    (void)Next(host);
    at(1, 0, nested);
    (void)Next(host);
    (void)Next(host);
    (void)Next(host);
    EXPECT_EQ(host.getCurrent(), kEnd);
    EXPECT_EQ(host.finished, 1);
    host.destroy();
    delete nested;
}

// A nested wizard that refuses its first step sends the host back to the page before it.
TEST(FXQWizardDialog, NestedWizardRefusingItsStartSendsTheHostBack) {
    Fixture f;
    RecordingWizard host(f.owner);
    auto* nested = new RecordingWizard(&host, kButtons | FXQWizardDialog::WIZARD_NESTED);
    (void)nested->addPage(Simple(0));
    nested->enter = {{0, 0}};
    (void)host.addPage(Simple(0));
    Page inner;
    inner.id = 1;
    inner.kind = Page::PAGE_WIZARD;
    inner.wizard = nested;
    (void)host.addPage(inner);
    host.create();
    (void)Next(host);
    EXPECT_EQ(host.getCurrent(), 0);
    EXPECT_EQ(host.getActive(), &host);
    EXPECT_EQ(nested->getCurrent(), -1);
    EXPECT_TRUE(host.historyIds().empty());
    host.destroy();
    delete nested;
}

// A controller that refuses its init leaves the page empty: no controller, nothing vetoed.
class RefusingPage : public FXQWizardPage {
    FXDECLARE(RefusingPage)
public:
    bool onCmdInit(const FXQWizardDialog::PageInit&) override { return false; }
};
FXIMPLEMENT(RefusingPage, FXQWizardPage, nullptr, 0)

TEST(FXQWizardDialog, RefusedInitShowsAnEmptyPage) {
    Fixture f;
    RecordingWizard wizard(f.owner);
    Page refusing = Simple(0);
    refusing.metaClass = &RefusingPage::metaClass;
    (void)wizard.addPage(refusing);
    (void)wizard.addPage(Simple(1));
    wizard.create();
    EXPECT_EQ(wizard.getCurrent(), 0);
    EXPECT_EQ(wizard.findPage(0)->controller, nullptr);
    EXPECT_EQ(wizard.getTarget(), nullptr);
    (void)Next(wizard);
    EXPECT_EQ(wizard.getCurrent(), 1);
    (void)Back(wizard);
    EXPECT_EQ(wizard.getCurrent(), 0);
    wizard.destroy();
}

// Next reads Finish, Proceed or Next by the page's flags, or keeps its caption.
TEST(FXQWizardDialog, NextCaptionFollowsThePageFlags) {
    Fixture f;
    RecordingWizard wizard(f.owner);
    const struct {
        uint32_t flags;
        const char* caption;
    } pages[] = {
        {0, "Next >"},
        {Page::PAGE_PROCEED, "Proceed"},
        {Page::PAGE_KEEP_NEXT, "Proceed"},
        {Page::PAGE_FINISH | Page::PAGE_PROCEED, "Finish"},
        {Page::PAGE_KEEP_NEXT, "Finish"},
        {0, "Next >"},
        {Page::PAGE_FINISH, "Finish"},
    };
    int32_t id = 0;
    for (const auto& p : pages) {
        (void)wizard.addPage(Simple(id++, p.flags));
    }
    wizard.create();
    for (size_t i = 0; i < std::size(pages); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wizard.getCurrent(), static_cast<int32_t>(i));
        EXPECT_EQ(Narrow(wizard.getNextButton()->getText()), pages[i].caption);
        (void)Next(wizard);
    }
    wizard.destroy();
}

// The buttons share one width, at least 70 and wide enough for the widest caption.
TEST(FXQWizardDialog, ButtonsShareOneWidth) {
    Fixture f;
    RecordingWizard wizard(f.owner);
    (void)wizard.addPage(Simple(0));
    wizard.create();
    wizard.layout();
    const int32_t width = wizard.getNextButton()->getWidth();
    EXPECT_GE(width, 70);
    EXPECT_EQ(wizard.getBackButton()->getWidth(), width);
    EXPECT_EQ(wizard.getCancelButton()->getWidth(), width);
    // Even the caption Next does not show yet fits.
    wizard.getNextButton()->setText(FXString(u"&Proceed"));
    EXPECT_LE(wizard.getNextButton()->getDefaultWidth(), width);
    wizard.destroy();
}

// Back is enabled only with a history, and vetoes of the page or of onBackStep keep the page.
TEST(FXQWizardDialog, BackFollowsTheHistoryAndItsVetoes) {
    Fixture f;
    RecordingWizard wizard(f.owner);
    for (int32_t id : {0, 1, 2}) {
        (void)wizard.addPage(Simple(id));
    }
    wizard.create();
    EXPECT_FALSE(wizard.getBackButton()->isWanted());
    EXPECT_FALSE(wizard.getBackButton()->isEnabled());
    (void)Next(wizard);
    EXPECT_TRUE(wizard.getBackButton()->isEnabled());
    // Buttons stay enabled after the step's lock.
    EXPECT_TRUE(wizard.getNextButton()->isEnabled());
    Vetoes::back = true;
    (void)Back(wizard);
    EXPECT_EQ(wizard.getCurrent(), 1);
    Vetoes::back = false;
    // A refused Back keeps the page and the way back.
    wizard.refuseBack = true;
    EXPECT_EQ(Back(wizard), 0);
    EXPECT_EQ(wizard.getCurrent(), 1);
    EXPECT_EQ(wizard.historyIds(), std::vector<int32_t>{0});
    EXPECT_TRUE(wizard.getBackButton()->isEnabled());
    wizard.refuseBack = false;
    (void)Next(wizard);
    (void)Back(wizard);
    EXPECT_EQ(wizard.getCurrent(), 1);
    (void)Back(wizard);
    EXPECT_EQ(wizard.getCurrent(), 0);
    EXPECT_FALSE(wizard.getBackButton()->isEnabled());
    wizard.destroy();
}

// A busy stretch inside another (a step's check inside the step) leaves Next as the outer one
// found it: enabled again when it was, still disabled when it was not.
TEST(FXQWizardDialog, NestedBusyStretchesGiveNextBackAsTheOuterOneFoundIt) {
    Fixture f;
    RecordingWizard wizard(f.owner);
    for (int32_t id : {0, 1}) {
        (void)wizard.addPage(Simple(id));
    }
    wizard.create();
    FXQWizardButton* next = wizard.getNextButton();
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        if (enabled)
            next->enable();
        else
            next->disable();
        wizard.beginBusy();
        wizard.beginBusy();
        EXPECT_FALSE(next->isEnabled());
        wizard.endBusy();
        EXPECT_FALSE(next->isEnabled()) << "the outer stretch is still running";
        wizard.endBusy();
        EXPECT_EQ(next->isEnabled(), enabled);
        EXPECT_EQ(next->isWanted(), enabled);
    }
    wizard.destroy();
}

// A title of U+FFFF alone is asked of the page controller; an empty title and description
// hide the header band.
TEST(FXQWizardDialog, HeaderAsksTheControllerForItsTitle) {
    Fixture f;
    RecordingWizard wizard(f.owner);
    Page asked = Simple(0);
    asked.title = FXString(Page::kAskController);
    (void)wizard.addPage(asked);
    Page bare = Simple(1);
    bare.title = FXString();
    (void)wizard.addPage(bare);
    wizard.create();
    FXString title;
    EXPECT_EQ(wizard.handle(nullptr, FXSEL(SEL_COMMAND, FXQWizardDialog::ID_GET_TITLE), &title), 1);
    EXPECT_EQ(Narrow(title), "Asked title");
    EXPECT_TRUE(wizard.getHeader()->shown());
    (void)Next(wizard);
    EXPECT_FALSE(wizard.getHeader()->shown());
    wizard.destroy();
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The help-context query answers the page's help id, else the shell's own; an ownerless wizard
// finishes by closing itself.
TEST(FXQWizardDialog, HelpIdsAndTheOwnerlessFinish) {
    Fixture f;
    auto* wizard = new FXQWizardDialog(&f.screen.app, u"Wizard", nullptr, nullptr, nullptr,
                                       FXString(), FXString(), 0, kButtons | kDecor);
    Page helped = Simple(0);
    helped.helpId = 77;
    (void)wizard->addPage(helped);
    (void)wizard->addPage(Simple(1));
    wizard->setHelpTopic(12);
    wizard->create();
    wizard->show();
    const FXSelector query = FXSEL(SEL_COMMAND, ID_GET_SHELL_TOPIC);
    EXPECT_EQ(wizard->handle(nullptr, query, nullptr), 77);
    (void)Next(*wizard);
    EXPECT_EQ(wizard->handle(nullptr, query, nullptr), 12);
    EXPECT_TRUE(wizard->shown());
    EXPECT_EQ(Next(*wizard), 1);
    EXPECT_EQ(wizard->getCurrent(), kEnd);
    EXPECT_FALSE(wizard->shown());
    wizard->destroy();
    delete wizard;
}

}  // namespace CORVALEN_UNIT
}  // namespace
