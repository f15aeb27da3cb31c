// Item-built wizard pages: the controls' ids (10000 + item index + 256 x position, automatic
// positions counting down from 49), pages whose ids would collide or leave the range refused,
// the radio pair clicked with the mouse and the wizard's notifications in order, a text field
// committed unchanged and changed from typed keys, a failing validate keeping the page, and the
// top container of vertical pages.
#include "widgetlib/wizard/fxq_wizard_page.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_check_button.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/testing/fatal_catcher.h"
#include "toolkit/widgets/fx_matrix.h"
#include "toolkit/widgets/fx_radio_button.h"
#include "toolkit/widgets/fx_text_field.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/wizard/fxq_wizard_dialog.h"
#include "widgetlib/wizard/fxq_wizard_items.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::Narrow;
using WidgetlibTesting::QuelmarOnScreen;
using Page = FXQWizardPageInfo;

constexpr uint32_t kOptions = FXQWizardDialog::WIZARD_BACK | FXQWizardDialog::WIZARD_NEXT |
                              FXQWizardDialog::WIZARD_CANCEL | DECOR_TITLE | DECOR_BORDER;

// What the wizard heard from its pages: "changed", "command", "selected" with the item's index.
class ListeningWizard : public FXQWizardDialog {
public:
    explicit ListeningWizard(FXWindow* owner)
        : FXQWizardDialog(owner, u"Wizard", nullptr, nullptr, nullptr, FXString(), FXString(), 0,
                          kOptions, 0, 0, 600, 450) {}
    int32_t onChgPageControl(FXObject*, int32_t page, void* data) override {
        heard.push_back("changed " + Describe(page, data));
        return 1;
    }
    int32_t onCmdPageControl(FXObject*, int32_t page, void* data) override {
        heard.push_back("command " + Describe(page, data));
        return 1;
    }
    static std::string Describe(int32_t page, void* data) {
        const auto* item = static_cast<FXQWizardBaseItem*>(data);
        return std::to_string(page) + " item " + std::to_string(item->index());
    }
    std::vector<std::string> heard;
};

// A sub-item whose validation answers as told.
class Refusing : public FXQWizardCheck {
public:
    using FXQWizardCheck::FXQWizardCheck;
    bool validate() override { return valid; }
    bool valid = false;
};

struct Fixture {
    Fixture() : owner(screen.Shell()), wizard(owner) {}
    // Runs the loop until the input typed or moved has been taken.
    void Run() {
        ToolkitTesting::RunQueuedInput([this] { screen.Settle(); });
    }
    void Click(FXWindow* window) {
        int32_t x = 0;
        int32_t y = 0;
        screen.root->translateCoordinatesFrom(x, y, window, window->getWidth() / 2,
                                              window->getHeight() / 2);
        ToolkitTesting::StepPointerTo(
            *screen.display.mouse, [this] { Run(); }, x, y, 0);
        ASSERT_TRUE(screen.display.mouse->SendPs2(Platform::kMouseLeft, 0, 0));
        Run();
        ASSERT_TRUE(screen.display.mouse->SendPs2(0, 0, 0));
        Run();
    }
    void Start(FXQWizardBaseItem* items, uint32_t flags = 0) {
        Page page;
        page.id = 3;
        page.items = items;
        page.flags = flags;
        page.title = FXString(u"Choose a disk");
        page.description = FXString(u"The disk whose partitions are copied.");
        (void)wizard.addPage(page);
        Page second;
        second.id = 4;
        (void)wizard.addPage(second);
        wizard.create();
        wizard.showPlacement(PLACEMENT_SCREEN);
        screen.Settle();
    }
    QuelmarOnScreen screen{Platform::FramebufferMode::Standard(16, 800, 600)};
    MdiTesting::ScopedRootMdiClient desktop{screen.root, 800, 600};
    FXWindow* owner;
    ListeningWizard wizard;
};

TEST(FXQWizardChoosePage, ControlIdsCarryItemAndPosition) {
    Fixture f;
    auto* first = new FXQWizardVerticalItem(nullptr, nullptr, FXString(u"First"));
    auto* second = new FXQWizardVerticalItem(first, nullptr, FXString());
    auto* third = new FXQWizardHorizontalItem(second, nullptr, FXString(u"&Third"));
    int32_t value = 0;
    auto* atTwo = new FXQWizardCheck(2, FXString(u"Two"), FXString(), 0, &value);
    third->addSubitem(atTwo);
    auto* zero = new FXQWizardCheck(0, FXString(u"Zero"), FXString(), 0, &value);
    auto* one = new FXQWizardCheck(1, FXString(u"One"), FXString(), 0, &value);
    auto* automatic = new FXQWizardCheck(-1, FXString(u"Auto"), FXString(), 0, nullptr);
    auto* automatic2 = new FXQWizardCheck(-1, FXString(u"Auto 2"), FXString(), 0, nullptr);
    for (auto* sub : {zero, one, automatic, automatic2}) {
        first->addSubitem(sub);
    }
    f.Start(first);
    EXPECT_EQ(atTwo->control()->getSelector(), 10514u);
    EXPECT_EQ(zero->control()->getSelector(), 10000u);
    EXPECT_EQ(one->control()->getSelector(), 10256u);
    EXPECT_EQ(automatic->position(), 48);
    EXPECT_EQ(automatic->control()->getSelector(), 10000u + 48 * 256);
    EXPECT_EQ(automatic2->position(), 47);
    // A sub-item without a variable takes the item's.
    EXPECT_EQ(automatic->value(), first->value());
    // The caption with a hot key is a label, the other a text view; the top container is a
    // one-column matrix.
    FXWindow* top = f.wizard.findPage(3)->controller->getPageFrame()->getFirst();
    EXPECT_TRUE(top->isMemberOf(&FXMatrix::metaClass));
    f.wizard.destroy();
}

TEST(FXQWizardChoosePage, VerticalPagesChangeOnlyTheTopContainer) {
    Fixture f;
    auto* item = new FXQWizardVerticalItem(nullptr, nullptr, FXString());
    int32_t value = 0;
    auto* check = new FXQWizardCheck(0, FXString(u"Check"), FXString(), 0, &value);
    item->addSubitem(check);
    f.Start(item, Page::PAGE_VERTICAL);
    FXWindow* top = f.wizard.findPage(3)->controller->getPageFrame()->getFirst();
    EXPECT_TRUE(top->isMemberOf(&FXVerticalFrame::metaClass));
    EXPECT_FALSE(top->isMemberOf(&FXMatrix::metaClass));
    EXPECT_EQ(check->control()->getSelector(), 10000u);
    f.wizard.destroy();
}

// Two radio choices of positions 1 and 2 sharing one int: the click on the second sets the int
// to 2, the refresh unchecks the first, and the wizard hears of the change, then the command.
TEST(FXQWizardChoosePage, RadioPairNotifiesTheWizardInOrder) {
    Fixture f;
    int32_t choice = 1;
    auto* filler = new FXQWizardVerticalItem(nullptr, nullptr, FXString());
    auto* choose = new FXQWizardChooseItem(filler, &choice, FXString(u"Which disk?"));
    constexpr uint32_t kRadio = JUSTIFY_LEFT | ICON_BEFORE_TEXT;
    auto* one = new FXQWizardRadio(1, FXString(u"First disk"), FXString(), kRadio, nullptr);
    auto* two = new FXQWizardRadio(2, FXString(u"Second disk"), FXString(), kRadio, nullptr);
    choose->addSubitem(one);
    choose->addSubitem(two);
    f.Start(filler);
    auto* first = dynamic_cast<FXRadioButton*>(one->control());
    auto* second = dynamic_cast<FXRadioButton*>(two->control());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getCheck(), 1);
    EXPECT_EQ(second->getCheck(), 0);
    // The chosen radio is the page's initial control.
    EXPECT_TRUE(first->isInitial());
    f.Click(second);
    EXPECT_EQ(choice, 2);
    EXPECT_EQ(first->getCheck(), 0);
    EXPECT_EQ(second->getCheck(), 1);
    EXPECT_EQ(f.wizard.heard, (std::vector<std::string>{"changed 3 item 1", "command 3 item 1"}));
    // And back to the first.
    f.wizard.heard.clear();
    f.Click(first);
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(first->getCheck(), 1);
    EXPECT_EQ(second->getCheck(), 0);
    EXPECT_EQ(f.wizard.heard, (std::vector<std::string>{"changed 3 item 1", "command 3 item 1"}));
    f.wizard.destroy();
}

// Every edit of a text field reaches the variable at once (change, then command); Return
// after the text was typed back to the variable's value commits it unchanged: the wizard hears
// the change notice and no command.
TEST(FXQWizardChoosePage, UnchangedTextSendsNoCommand) {
    constexpr uint8_t kReturn = 28;
    constexpr uint8_t kBackSpace = 14;
    constexpr uint8_t kX = 45;
    constexpr uint8_t kRelease = 0x80;
    Fixture f;
    FXString name(u"disk");
    auto* item = new FXQWizardVerticalItem(nullptr, nullptr, FXString());
    auto* field = new FXQWizardTextField(&name, 20, FXString(u"Name"), 0);
    item->addSubitem(field);
    f.Start(item);
    auto* control = dynamic_cast<FXTextField*>(field->control());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(field->position(), 49);
    EXPECT_EQ(Narrow(control->getText()), "disk");
    control->setFocus();
    control->setCursorPos(4);
    ASSERT_TRUE(f.screen.display.console.Type({kX, kX | kRelease}));
    f.Run();
    EXPECT_EQ(Narrow(name), "diskx");
    ASSERT_TRUE(f.screen.display.console.Type(
        {kBackSpace, kBackSpace | kRelease, kReturn, kReturn | kRelease}));
    f.Run();
    EXPECT_EQ(Narrow(name), "disk");
    EXPECT_EQ(f.wizard.heard,
              (std::vector<std::string>{"changed 3 item 0", "command 3 item 0", "changed 3 item 0",
                                        "command 3 item 0", "changed 3 item 0"}));
    f.wizard.destroy();
}

// A sub-item that does not validate keeps the wizard on the page.
TEST(FXQWizardChoosePage, FailingValidateKeepsThePage) {
    Fixture f;
    int32_t value = 0;
    auto* item = new FXQWizardVerticalItem(nullptr, &value, FXString());
    auto* refusing = new Refusing(0, FXString(u"Agree"), FXString(), 0, nullptr);
    item->addSubitem(refusing);
    f.Start(item);
    (void)f.wizard.handle(nullptr, FXSEL(SEL_COMMAND, FXQWizardDialog::ID_NEXT), nullptr);
    EXPECT_EQ(f.wizard.getCurrent(), 3);
    refusing->valid = true;
    (void)f.wizard.handle(nullptr, FXSEL(SEL_COMMAND, FXQWizardDialog::ID_NEXT), nullptr);
    EXPECT_EQ(f.wizard.getCurrent(), 4);
    f.wizard.destroy();
}

// A radio whose name the description asks for is recorded.
class NamedRadio : public FXQWizardRadio {
public:
    NamedRadio(int32_t position, const char16_t* label, std::vector<int32_t>& asked)
        : FXQWizardRadio(position, FXString(label), FXString(label), 0, nullptr), asked_(asked) {}
    FXString getName() const override {
        asked_.push_back(position());
        return FXQWizardRadio::getName();
    }

private:
    std::vector<int32_t>& asked_;
};

// Every item and sub-item kind builds its container and control, the integer kinds show their
// variable and take the control's value back, the description follows the chosen radio, and the
// items packer's kinds open nested containers until kind 5.
TEST(FXQWizardChoosePage, EveryKindBuildsAndFollowsItsVariable) {
    Fixture f;
    int32_t level = 3;
    int32_t count = 7;
    int32_t percent = 40;
    int32_t done = 5;
    int32_t box = 2;
    int32_t chosen = 2;
    FXString markup(u"<bold>Note</bold>");
    std::vector<int32_t> asked;
    auto* sliders = new FXQWizardMatrixItem(nullptr, nullptr, FXString(u"Levels"), 2);
    auto* slider = new FXQWizardSlider(0, FXString(u"Level"), FXString(), 0, &level, 0, 4, 1);
    auto* spinner = new FXQWizardSpinner(1, FXString(u"Count"), FXString(), 0, &count, 0, 10, 3);
    auto* sizer = new FXQWizardSizer(2, FXString(u"Size"), FXString(), 0, &percent, 0, 100, 0);
    auto* progress = new FXQWizardProgressBar(3, FXString(), FXString(), 0, &done, 0, 10, 0);
    auto* follow = new FXQWizardFollowBox(4, FXString(u"Box"), FXString(), 0, &box, 0, 10, 0);
    for (auto* sub :
         std::initializer_list<FXQWizardBaseSubitem*>{slider, spinner, sizer, progress, follow}) {
        sliders->addSubitem(sub);
    }
    auto* radios = new FXQWizardChooseItem(sliders, &chosen, FXString(u"Which?"));
    radios->addSubitem(new NamedRadio(1, u"One", asked));
    radios->addSubitem(new NamedRadio(2, u"Two", asked));
    auto* texts = new FXQWizardScrollItem(radios, &chosen, FXString());
    auto* description = new FXQWizardDescription(radios, &chosen, 0);
    auto* fixed = new FXQWizardTextView(FXString(u"Fixed <bold>text</bold>"), 0x3000);
    auto* variable = new FXQWizardTextView(&markup, 0);
    auto* label = new FXQWizardStatic(FXString(u"Static"), nullptr, 0, 0xFF0000FF);
    for (auto* sub :
         std::initializer_list<FXQWizardBaseSubitem*>{description, fixed, variable, label}) {
        texts->addSubitem(sub);
    }
    auto* column = new FXQWizardItemsPacker(texts, FXQWizardItemsPacker::KIND_SCROLL, 0xC00);
    auto* inside = new FXQWizardHorizontalItem(column, nullptr, FXString());
    int32_t flag = 1;
    auto* check = new FXQWizardCheck(0, FXString(u"Inside"), FXString(), 0, &flag);
    inside->addSubitem(check);
    auto* end = new FXQWizardItemsPacker(inside, FXQWizardItemsPacker::KIND_END, 0);
    auto* after = new FXQWizardSwitcher(end, nullptr, FXString());
    auto* last = new FXQWizardCheck(0, FXString(u"After"), FXString(), 0, &flag);
    after->addSubitem(last);
    f.Start(sliders);
    // The follow box keeps its box inside the track: it shows what fits, and the variable takes
    // what the box then reports.
    const struct {
        const char* name;
        FXQWizardBaseSubitem* sub;
        int32_t* variable;
        int32_t other;
        bool exact;
    } ints[] = {
        {"slider", slider, &level, 1, true},    {"spinner", spinner, &count, 9, true},
        {"sizer", sizer, &percent, 60, true},   {"progress", progress, &done, 8, true},
        {"follow box", follow, &box, 6, false}, {"check", check, &flag, 0, true},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.sub->control(), nullptr);
        int32_t shown = -1;
        (void)c.sub->control()->handle(nullptr, FXSEL(SEL_COMMAND, ID_GETINTVALUE), &shown);
        if (c.exact) {
            EXPECT_EQ(shown, *c.variable);
        }
        int32_t other = c.other;
        (void)c.sub->control()->handle(nullptr, FXSEL(SEL_COMMAND, ID_SETINTVALUE), &other);
        int32_t reported = -1;
        (void)c.sub->control()->handle(nullptr, FXSEL(SEL_COMMAND, ID_GETINTVALUE), &reported);
        if (c.exact) {
            EXPECT_EQ(reported, c.other);
        }
        *c.variable = reported == 0 ? 1 : 0;
        EXPECT_TRUE(c.sub->readValue(c.sub->value()));
        EXPECT_EQ(*c.variable, reported);
        EXPECT_FALSE(c.sub->readValue(c.sub->value()));
    }
    for (auto* sub :
         std::initializer_list<FXQWizardBaseSubitem*>{description, fixed, variable, label, last}) {
        EXPECT_NE(sub->control(), nullptr);
    }
    // The description showed the name of the radio at position 2, and follows the variable.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), 2);
    chosen = 1;
    f.wizard.notifyPageChanged();
    EXPECT_EQ(asked.back(), 1);
    // The check inside the scrolled column sits in its column; the item after kind 5 is back
    // in the page's top container.
    FXWindow* top = f.wizard.findPage(3)->controller->getPageFrame()->getFirst();
    EXPECT_TRUE(inside->container()->getParent()->isMemberOf(&FXVerticalFrame::metaClass));
    EXPECT_NE(inside->container()->getParent(), top);
    EXPECT_EQ(after->container()->getParent(), top);
    EXPECT_EQ(last->control()->getSelector(), FXQWizardChoosePage::controlId(6, 0));
    f.wizard.destroy();
}

// A chain whose ids would collide (past item 255) or leave 10000 to 40000 (large positions,
// automatic positions counted down past 0) is refused when the page is built.
TEST(FXQWizardChoosePage, CollidingIdsAreRefused) {
    QuelmarOnScreen screen(Platform::FramebufferMode::Standard(16, 320, 200));
    ToolkitTesting::ScopedFatalCatcher catcher;
    auto build = [&](FXQWizardBaseItem* items) {
        auto* frame = new FXVerticalFrame(screen.root, 0);
        FXQWizardChoosePage page;
        page.setItems(items);
        FXQWizardDialog::PageInit init{nullptr, 7, frame, nullptr, 10083, 0, 0};
        std::string message = ToolkitTesting::FatalMessage(
            [&] { (void)page.handle(nullptr, FXSEL(SEL_COMMAND, 75), &init); });
        while (items != nullptr) {
            FXQWizardBaseItem* next = items->next();
            delete items;
            items = next;
        }
        delete frame;
        return message;
    };
    int32_t value = 0;
    const auto manyItems = [&](int count) {
        FXQWizardBaseItem* first = nullptr;
        FXQWizardBaseItem* last = nullptr;
        for (int i = 0; i < count; ++i) {
            last = new FXQWizardVerticalItem(last, &value, FXString());
            first = first != nullptr ? first : last;
        }
        return first;
    };
    const auto positions = [&](std::vector<int32_t> list) {
        auto* item = new FXQWizardVerticalItem(nullptr, &value, FXString());
        for (int32_t p : list) {
            item->addSubitem(new FXQWizardCheck(p, FXString(u"c"), FXString(), 0, nullptr));
        }
        return item;
    };
    EXPECT_EQ(build(manyItems(256)), "(none)");
    EXPECT_EQ(build(manyItems(257)),
              "FXQWizardChoosePage::onCmdInit: page 7 has more than 256 items.\n");
    EXPECT_EQ(build(positions({116})), "(none)");
    EXPECT_EQ(build(positions({117})), "(none)");
    EXPECT_EQ(build(positions({118})),
              "FXQWizardChoosePage::onCmdInit: position 118 of item 0 of page 7 gives no "
              "control id of its own.\n");
    EXPECT_EQ(build(positions({300})),
              "FXQWizardChoosePage::onCmdInit: position 300 of item 0 of page 7 gives no "
              "control id of its own.\n");
    std::vector<int32_t> automatic(50, -1);
    EXPECT_EQ(build(positions(automatic)), "(none)");
    automatic.push_back(-1);
    EXPECT_EQ(build(positions(automatic)),
              "FXQWizardChoosePage::onCmdInit: position -1 of item 0 of page 7 gives no "
              "control id of its own.\n");
}

}  // namespace CORVALEN_UNIT
}  // namespace
