// Message boxes on the application's stand-in screen: requests become buttons in their order
// with the default, each button's result, Escape and close, the tick; buttons of one width; the
// 470-pixel cap; "DontShow" in the settings file (read back by Python's configparser); the text
// of error-like boxes, the countdown lines and the About title against ICU's MessageFormat; the
// wait box and the countdown on the manual clock; boxes shown from worker threads.
#include "widgetlib/app/fxq_message_box.h"

#include <gtest/gtest.h>
#include <unicode/msgfmt.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_check_button.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/settings/fx_registry.h"
#include "toolkit/testing/layout_check.h"
#include "widgetlib/FXQTextLayout/fxq_text_view.h"
#include "widgetlib/app/fxq_about_box.h"
#include "widgetlib/app/fxq_dialogs.h"
#include "widgetlib/app/fxq_format_arg.h"
#include "widgetlib/app/fxq_update_message_box.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::Narrow;
using WidgetlibTesting::QuelmarOnScreen;

constexpr uint32_t kError = FXQMessageBox::KIND_ERROR;
constexpr uint32_t kInformation = FXQMessageBox::KIND_INFORMATION;
constexpr uint32_t kConfirmation = FXQMessageBox::KIND_CONFIRMATION;
constexpr uint32_t kWarning = FXQMessageBox::KIND_WARNING;

std::string Utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string Utf8(const FXString& text) {
    return Utf8(icu::UnicodeString(text.data(), text.length()));
}

// ICU's own formatting of the pattern with the values.
std::string Icu(const FXString& pattern, const std::vector<icu::Formattable>& values) {
    UErrorCode status = U_ZERO_ERROR;
    icu::MessageFormat format(icu::UnicodeString(pattern.data(), pattern.length()),
                              icu::Locale("en_US"), status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    icu::UnicodeString out;
    icu::FieldPosition position;
    format.format(values.data(), static_cast<int32_t>(values.size()), out, position, status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    return Utf8(out);
}

icu::Formattable Text(const FXString& text) {
    return icu::Formattable(icu::UnicodeString(text.data(), text.length()));
}

// The literal an outside text becomes: between two U+F800 quotes.
FXString Quoted(const char16_t* text) {
    FXString out;
    out.append(char16_t{0xF800});
    out.append(FXString(text));
    out.append(char16_t{0xF800});
    return out;
}

// The first shown window of the class at or below the window.
template <class T>
T* FindShown(FXWindow* window) {
    if (auto* found = dynamic_cast<T*>(window); found != nullptr && window->shown()) {
        return found;
    }
    for (FXWindow* child = window->getFirst(); child != nullptr; child = child->getNext()) {
        if (T* found = FindShown<T>(child)) {
            return found;
        }
    }
    return nullptr;
}

// Runs its function whenever its chore comes; the function answers whether to come again.
class Actor : public FXObject {
    FXDECLARE(Actor)
public:
    int32_t onChore(FXObject*, FXSelector, void*) {
        if (step && step()) {
            FXAppCore::instance()->addChore(this, 0);
        }
        return 1;
    }
    void start() { FXAppCore::instance()->addChore(this, 0); }
    std::function<bool()> step;
};
const FXMapEntry ActorMap[] = {FXMAPFUNC(SEL_CHORE, 0, Actor::onChore)};
FXIMPLEMENT(Actor, FXObject, ActorMap, ARRAYNUMBER(ActorMap))

// Real boxes (no scripted maker), framed by the root MDI client; every box made is recorded.
struct Boxes : ::testing::Test {
    explicit Boxes(const std::string& settings = std::string())
        : screen(Platform::FramebufferMode::Standard(16, 800, 600), settings),
          mdi(screen.root, 800, 600) {
        made = {};
        fxqdialogmakers().messageBox = [](FXApp*,
                                          const FXQMessageBox::Request& request) -> FXQMessageBox* {
            auto* box = new FXQMessageBoxImpl(request);
            made.store(box);
            if (whenMade) {
                whenMade();
            }
            return box;
        };
    }
    ~Boxes() override {
        fxqdialogmakers().messageBox = nullptr;
        whenMade = nullptr;
    }

    // The buttons of the box, left to right.
    static std::vector<FXButton*> Buttons(FXQMessageBoxImpl* box) {
        std::vector<FXButton*> out;
        if (box->buttonBar() == nullptr) {
            return out;
        }
        for (FXWindow* child = box->buttonBar()->getFirst(); child != nullptr;
             child = child->getNext()) {
            out.push_back(dynamic_cast<FXButton*>(child));
        }
        return out;
    }
    static FXCheckButton* Check(FXWindow* window) {
        if (auto* check = dynamic_cast<FXCheckButton*>(window)) {
            return check;
        }
        for (FXWindow* child = window->getFirst(); child != nullptr; child = child->getNext()) {
            if (FXCheckButton* found = Check(child)) {
                return found;
            }
        }
        return nullptr;
    }
    // Presses the button as a click does: its command to the box.
    static void Press(FXButton* button) {
        (void)button->getTarget()->handle(button, FXSEL(SEL_COMMAND, button->getSelector()),
                                          nullptr);
    }
    static void Tick(FXQMessageBoxImpl* box) {
        FXCheckButton* check = Check(box);
        ASSERT_NE(check, nullptr);
        check->setCheck(1);
        (void)box->handle(check, FXSEL(SEL_COMMAND, FXQMessageBox::ID_DONT_SHOW), nullptr);
    }
    // Shows the request; `step` runs at every chore while the box is on screen, until it
    // answers false.
    int32_t Watch(const FXQMessageBox::Request& request,
                  const std::function<bool(FXQMessageBoxImpl*)>& step) {
        Arm(step);
        const int32_t result = FXQMessageBox::show(request);
        Disarm();
        return result;
    }
    // Lets `step` see the next box made while it is on screen, until it answers false; the
    // chores start now, or with start false once the box is made.
    void Arm(const std::function<bool(FXQMessageBoxImpl*)>& step, bool start = true) {
        made = nullptr;
        armed = step;
        actor.step = [this] {
            FXQMessageBoxImpl* box = made.load();
            return box == nullptr || !box->shown() || armed(box);
        };
        if (start) {
            actor.start();
        }
    }
    // The box is gone: a chore still queued finds nothing to do.
    void Disarm() {
        actor.step = nullptr;
        made = nullptr;
    }
    // Shows the request; `during` runs once the box is on screen.
    int32_t Show(const FXQMessageBox::Request& request,
                 const std::function<void(FXQMessageBoxImpl*)>& during) {
        return Watch(request, [&](FXQMessageBoxImpl* box) {
            during(box);
            return false;
        });
    }

    static inline std::atomic<FXQMessageBoxImpl*> made{nullptr};
    // Runs where the box is made (under the GUI lock).
    static inline std::function<void()> whenMade;
    QuelmarOnScreen screen;
    MdiTesting::ScopedRootMdiClient mdi;
    Actor actor;
    std::function<bool(FXQMessageBoxImpl*)> armed;
};

FXQMessageBox::Request RequestOf(uint32_t options, uint32_t buttons, FXWindow* owner = nullptr) {
    FXQMessageBox::Request request;
    request.owner = owner;
    request.options = options;
    request.buttons = buttons;
    request.text = FXString(u"Disk 2 is not ready.");
    return request;
}

TEST_F(Boxes, RequestsBecomeButtonsDefaultsAndResults) {
    struct Case {
        const char* name;
        uint32_t options;
        uint32_t buttons;
        const char* customButtons;
        std::vector<std::string> captions;
        std::vector<int32_t> results;
        int32_t defaultIndex;
        const char* caption;
        bool check;
    };
    const Case cases[] = {
        {"confirmation, buttons 0",
         kConfirmation,
         0,
         "",
         {"&Yes", "&No"},
         {4, 8},
         0,
         "Confirmation",
         false},
        {"error", kError, 0, "", {"O&K"}, {1}, 0, "Error", false},
        {"information", kInformation, 0, "", {"O&K"}, {1}, 0, "Information", false},
        {"warning", kWarning, 0, "", {"O&K"}, {1}, 0, "Warning!", false},
        {"OK and Cancel, default 1",
         kWarning,
         0x10000003,
         "",
         {"O&K", "&Cancel"},
         {1, 2},
         1,
         "Warning!",
         false},
        {"default index only",
         kConfirmation,
         0x10000000,
         "",
         {"&Yes", "&No"},
         {4, 8},
         1,
         "Confirmation",
         false},
        {"every stock button in order",
         kError,
         0x1FF,
         "",
         {"O&K", "&Yes", "&Quit", "Re&boot", "&Retry", "&Ignore", "Ignore &All", "&No", "&Cancel"},
         {1, 4, 16, 32, 64, 128, 256, 8, 2},
         0,
         "Error",
         false},
        {"custom sections",
         kInformation,
         0x20000C01,
         "First\tSecond\tThird\tFourth",
         {"O&K", "Second", "Third"},
         {1, 0x400, 0x800},
         2,
         "Information",
         false},
        {"check box by 0x2000", kInformation, 0x2001, "", {"O&K"}, {1}, 0, "Information", true},
        {"check box by option",
         kError | FXQMessageBox::OPTION_DONT_SHOW,
         0x3,
         "",
         {"O&K", "&Cancel"},
         {1, 2},
         0,
         "Error",
         true},
        {"unknown kind", 5, 0x2, "", {"&Cancel"}, {2}, 0, "", false},
    };
    for (const Case& c : cases) {
        for (size_t press = 0; press <= c.results.size(); ++press) {
            SCOPED_TRACE(std::string(c.name) + " press " + std::to_string(press));
            FXQMessageBox::Request request = RequestOf(c.options, c.buttons);
            request.customButtons =
                FXString(std::u16string(c.customButtons,
                                        c.customButtons + std::string(c.customButtons).size())
                             .c_str());
            made = nullptr;
            const int32_t result = Show(request, [&](FXQMessageBoxImpl* box) {
                const std::vector<FXButton*> buttons = Buttons(box);
                std::vector<std::string> captions;
                for (size_t i = 0; i < buttons.size(); ++i) {
                    captions.push_back(Narrow(buttons[i]->getText()));
                    EXPECT_EQ(buttons[i]->getSelector(), 70u + static_cast<uint32_t>(c.results[i]));
                    EXPECT_EQ((buttons[i]->getOptions() & BUTTON_DEFAULT) != 0,
                              static_cast<int32_t>(i) == c.defaultIndex);
                }
                // The label keeps the caption without its hot-key mark.
                std::vector<std::string> expected;
                for (std::string caption : c.captions) {
                    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
                    expected.push_back(caption);
                }
                EXPECT_EQ(captions, expected);
                EXPECT_EQ(Narrow(box->getTitle()), c.caption);
                EXPECT_EQ(Check(box) != nullptr, c.check);
                if (press < buttons.size()) {
                    Press(buttons[press]);
                } else {
                    // Escape: the close that nobody takes is the cancel command.
                    (void)box->handle(box, FXSEL(SEL_CLOSE, 0), nullptr);
                }
            });
            EXPECT_EQ(result, press < c.results.size() ? c.results[press] : 2);
        }
    }
}

TEST_F(Boxes, TheTickAddsItsBitToAnyButton) {
    for (const int32_t pressed : {0, 1}) {
        made = nullptr;
        const int32_t result =
            Show(RequestOf(kConfirmation | FXQMessageBox::OPTION_DONT_SHOW, 0), [&](auto* box) {
                Tick(box);
                Press(Buttons(box)[pressed]);
            });
        EXPECT_EQ(result, (pressed == 0 ? 4 : 8) | 0x2000);
    }
    // Closed: 2 with the bit.
    made = nullptr;
    EXPECT_EQ(Show(RequestOf(kInformation | FXQMessageBox::OPTION_DONT_SHOW, 0),
                   [&](auto* box) {
                       Tick(box);
                       (void)box->handle(box, FXSEL(SEL_COMMAND, ID_CANCEL), nullptr);
                   }),
              2 | 0x2000);
}

TEST_F(Boxes, ButtonsShareOneWidthOfAtLeast80) {
    const struct {
        uint32_t buttons;
        const char* custom;
    } cases[] = {{0x1, ""}, {0xC, ""}, {0x1FF, ""}, {0x201, "A much longer custom caption"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons);
        FXQMessageBox::Request request = RequestOf(kInformation, c.buttons);
        request.customButtons =
            FXString(std::u16string(c.custom, c.custom + strlen(c.custom)).c_str());
        made = nullptr;
        (void)Show(request, [&](FXQMessageBoxImpl* box) {
            const std::vector<FXButton*> buttons = Buttons(box);
            int32_t widest = 0;
            for (FXButton* button : buttons) {
                widest = std::max(widest, button->getDefaultWidth());
            }
            for (FXButton* button : buttons) {
                EXPECT_EQ(button->getWidth(), std::max(80, widest));
            }
            Press(buttons[0]);
        });
    }
}

// A box of each kind, with its icon, a short and a wrapped text, with and without the
// "do not show again" tick, shows every widget whole: nothing over anything, no text clipped,
// the icon not cut.
TEST_F(Boxes, EveryKindOfBoxShowsItsIconAndTextsWhole) {
    FXString longText;
    for (int i = 0; i < 30; ++i) {
        longText.append(FXString(u"The partition could not be read. "));
    }
    for (const uint32_t kind : {kError, kInformation, kConfirmation, kWarning}) {
        for (const bool wrapped : {false, true}) {
            SCOPED_TRACE(std::to_string(kind) + (wrapped ? " wrapped" : " short"));
            FXQMessageBox::Request request =
                RequestOf(kind | (wrapped ? FXQMessageBox::OPTION_DONT_SHOW : 0u), 0x3);
            if (wrapped) {
                request.text = longText;
            }
            (void)Show(request, [&](FXQMessageBoxImpl* box) {
                EXPECT_EQ(ToolkitTesting::LayoutFaults(box), std::vector<std::string>());
                Press(Buttons(box)[0]);
            });
        }
    }
}

TEST_F(Boxes, ALongTextWrapsAt470) {
    FXString longText;
    for (int i = 0; i < 60; ++i) {
        longText.append(FXString(u"The disk is in use by another program. "));
    }
    FXQMessageBox::Request shortRequest = RequestOf(kInformation, 0);
    made = nullptr;
    int32_t shortWidth = 0;
    (void)Show(shortRequest, [&](FXQMessageBoxImpl* box) {
        shortWidth = box->getWidth();
        Press(Buttons(box)[0]);
    });
    EXPECT_LT(shortWidth, 470);
    FXQMessageBox::Request request = RequestOf(kInformation, 0);
    request.text = longText;
    made = nullptr;
    (void)Show(request, [&](FXQMessageBoxImpl* box) {
        EXPECT_EQ(box->getDefaultWidth(), 470);
        EXPECT_EQ(box->getWidth(), 470);
        // Wrapped: many lines high.
        const auto* font = reinterpret_cast<FXFont*>(box->getApp()->getNormalFont().value());
        EXPECT_GT(box->getHeight(), 6 * font->getFontHeight());
        Press(Buttons(box)[0]);
    });
    // A button bar wider than the cap widens the box to the bar.
    request.buttons = 0x1FF;
    made = nullptr;
    (void)Show(request, [&](FXQMessageBoxImpl* box) {
        const int32_t bar = box->buttonBar()->getDefaultWidth() + 20;
        EXPECT_GT(bar, 470);
        EXPECT_EQ(box->getDefaultWidth(), bar);
        Press(Buttons(box)[0]);
    });
}

std::string Python(const std::string& script) {
    return TestSupport::ShellChecked("python3 -c '" + script + "'");
}

struct StoredBoxes : Boxes {
    StoredBoxes() : Boxes(settings.File("settings.ini")) {}
    static inline TestSupport::Sandbox settings;
};

TEST_F(StoredBoxes, ATickedOkIsRememberedAndTheNextShowAnswersOneUnseen) {
    const std::string file = settings.File("settings.ini");
    FXQMessageBox::Request request = RequestOf(kWarning | FXQMessageBox::OPTION_DONT_SHOW, 0x3);
    request.key = FXString(u"K");
    // Ticked Cancel: nothing stored.
    made = nullptr;
    EXPECT_EQ(Show(request,
                   [&](auto* box) {
                       Tick(box);
                       Press(Buttons(box)[1]);
                   }),
              2 | 0x2000);
    EXPECT_EQ(screen.app.reg()->readIntEntry(FXString(u"DontShow"), FXString(u"K"), 0), 0);
    // Ticked OK: 1 under "DontShow" and the key.
    made = nullptr;
    EXPECT_EQ(Show(request,
                   [&](auto* box) {
                       Tick(box);
                       Press(Buttons(box)[0]);
                   }),
              1 | 0x2000);
    ASSERT_TRUE(screen.app.reg()->write());
    EXPECT_EQ(Python("import configparser; c = configparser.ConfigParser(); c.optionxform = str; "
                     "c.read(\"" +
                     file + "\"); print(dict(c[\"DontShow\"]))"),
              "{\x27K\x27: \x27"
              "1\x27}\n");
    // The next show answers 1 without a box.
    made = nullptr;
    int shown = 0;
    EXPECT_EQ(Show(request, [&](auto*) { ++shown; }), 1);
    EXPECT_EQ(made.load(), nullptr);
    EXPECT_EQ(shown, 0);
    // Without the offer the stored choice does not apply.
    request.options = kWarning;
    made = nullptr;
    EXPECT_EQ(Show(request, [&](auto* box) { Press(Buttons(box)[1]); }), 2);
    std::remove(file.c_str());
}

TEST(FXQMessageBoxText, FormatTextEqualsIcu) {
    const FXString pattern(catalog_message(277));
    const struct {
        uint32_t kind, high, low;
        const char16_t* message;
        const char16_t* details;
        const char16_t* letter;
    } cases[] = {
        {1, 0x4, 0x2, u"Cannot write", u"Sector 7", u"E"},
        {2, 0, 0, u"Done", u"", u"I"},
        {3, 0xFFFF, 0xFFFF, u"Go on?", u"", u"C"},
        {4, 0, 0x2A, u"Careful", u"Two lines\nof details", u"W"},
        {0, 0x12, 0, u"No kind", u"x", u""},
        // A name read from a disk: its markup is quoted.
        {1, 0, 1, u"Volume <link verb=\"exit\">", u"<link verb=\"exit\">Label</link>", u"E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(FXString(c.message)));
        const uint32_t code = (c.high << 16) | c.low;
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", code);
        const bool details = c.details[0] != 0;
        FXString bold(details ? u"<bold>" : u"");
        bold.append(Quoted(c.message));
        const std::vector<icu::Formattable> values = {
            icu::Formattable(int32_t{code != 0}),
            icu::Formattable(icu::UnicodeString(hex)),
            Text(bold),
            icu::Formattable(int32_t{details}),
            Text(details ? Quoted(c.details) : FXString()),
            Text(FXString(c.letter)),
        };
        EXPECT_EQ(Utf8(FXQMessageBox::formatText(c.kind, c.high, c.low, FXString(c.message),
                                                 FXString(c.details))),
                  Icu(pattern, values));
    }
    EXPECT_EQ(Narrow(FXQMessageBox::dontShowSection()), "DontShow");
}

TEST_F(Boxes, QuotedDetailsShowAsTextAndRunNothing) {
    FXQMessageBox::Request request = RequestOf(kError, 0);
    request.text = FXQMessageBox::formatText(kError, 0, 5, FXString(u"Cannot read"),
                                             FXString(u"<link verb=\"exit\">Label</link>"));
    made = nullptr;
    (void)Show(request, [&](FXQMessageBoxImpl* box) {
        FXQTextView* view = FindShown<FXQTextView>(box);
        ASSERT_NE(view, nullptr);
        const std::string plain = Narrow(view->getLayout()->getText());
        EXPECT_NE(plain.find("<link verb=\"exit\">Label</link>"), std::string::npos) << plain;
        EXPECT_NE(plain.find("E00000005: Cannot read"), std::string::npos) << plain;
        Press(Buttons(box)[0]);
    });
}

TEST(FXQMessageBoxText, CountdownLinesAndTheAboutTitleEqualIcu) {
    for (const uint32_t number : {2045u, 1701u}) {
        const FXString pattern(catalog_message(number));
        for (const int32_t seconds : {0, 1, 2, 15, 100}) {
            FXString ours;
            (void)formatMessage(ours, pattern, FXQFormatArg(static_cast<uint32_t>(seconds)));
            EXPECT_EQ(Utf8(ours), Icu(pattern, {icu::Formattable(seconds)}))
                << number << " " << seconds;
        }
    }
}

std::string Seconds(uint32_t number, int32_t seconds) {
    return Icu(FXString(catalog_message(number)), {icu::Formattable(seconds)});
}

TEST_F(Boxes, ACountdownLineChangesOnceASecondAndEndsWithTwo) {
    FXQMessageBox::Request request = RequestOf(kInformation | FXQMessageBox::OPTION_COUNTDOWN, 0x1);
    request.countdown = 2;
    std::vector<std::string> lines;
    EXPECT_EQ(Watch(request,
                    [&](FXQMessageBoxImpl* box) {
                        lines.push_back(Narrow(box->countdownLabel()->getText()));
                        screen.clock.Advance(500);
                        return true;
                    }),
              2);
    // Every half second a look: each line twice, then the box ends itself at 0.
    const std::vector<std::string> expected = {Seconds(2045, 2), Seconds(2045, 2), Seconds(2045, 1),
                                               Seconds(2045, 1)};
    EXPECT_EQ(lines, expected);
    // Options bit 4 alone counts 15 seconds.
    made = nullptr;
    EXPECT_EQ(Show(RequestOf(kInformation | FXQMessageBox::OPTION_COUNTDOWN, 0x1),
                   [&](FXQMessageBoxImpl* box) {
                       EXPECT_EQ(box->secondsLeft(), 15u);
                       EXPECT_EQ(Narrow(box->countdownLabel()->getText()), Seconds(2045, 15));
                       Press(Buttons(box)[0]);
                   }),
              1);
}

TEST_F(Boxes, AWaitBoxIgnoresEscapeAndEndsWithTwoAfterItsSeconds) {
    FXQMessageBox::Request request =
        RequestOf(kInformation | FXQMessageBox::OPTION_WAIT | FXQMessageBox::OPTION_DONT_SHOW, 0x3);
    request.countdown = 3;
    std::vector<std::string> lines;
    bool checked = false;
    const auto step = [&](FXQMessageBoxImpl* box) {
        if (!checked) {
            checked = true;
            // No buttons, no check box; Escape, close and cancel change nothing.
            EXPECT_EQ(box->buttonBar(), nullptr);
            EXPECT_EQ(Check(box), nullptr);
            (void)box->handle(box, FXSEL(SEL_CLOSE, 0), nullptr);
            (void)box->handle(box, FXSEL(SEL_COMMAND, ID_CANCEL), nullptr);
            (void)box->handle(box, FXSEL(SEL_COMMAND, 71), nullptr);
            EXPECT_TRUE(box->shown());
        }
        lines.push_back(Narrow(box->countdownLabel()->getText()));
        screen.clock.Advance(1000);
        return true;
    };
    EXPECT_EQ(Watch(request, step), 2);
    const std::vector<std::string> expected = {Seconds(1701, 3), Seconds(1701, 2),
                                               Seconds(1701, 1)};
    EXPECT_EQ(lines, expected);
}

// From worker threads: the box opens and answers while the GUI thread dispatches, and a ticked
// OK is stored.
TEST_F(Boxes, BoxesFromWorkersAnswerThroughTheGuiLock) {
    // The presses start once the worker has made its box: a chore queued earlier would keep the
    // GUI thread busy with it while the worker waits for the lock.
    int boxes = 0;
    whenMade = [this, &boxes] {
        ++boxes;
        actor.start();
    };
    // Shown from a worker with the tick and the button at the index.
    const auto fromWorker = [&](uint32_t kind, int pressed) {
        FXQMessageBox::Request request = RequestOf(kind | FXQMessageBox::OPTION_DONT_SHOW, 0);
        request.key = FXString(u"Worker");
        Arm(
            [&](FXQMessageBoxImpl* box) {
                Tick(box);
                Press(Buttons(box)[pressed]);
                return false;
            },
            false);
        int32_t result = -1;
        screen.RunOnWorker([&] { result = FXQMessageBox::show(request); });
        Disarm();
        return result;
    };
    EXPECT_EQ(fromWorker(kConfirmation, 0), 4 | 0x2000);
    EXPECT_EQ(fromWorker(kConfirmation, 1), 8 | 0x2000);
    // Neither was OK: nothing stored, the next one shows; a ticked OK is stored.
    EXPECT_EQ(screen.app.reg()->readIntEntry(FXString(u"DontShow"), FXString(u"Worker"), 0), 0);
    EXPECT_EQ(fromWorker(kInformation, 0), 1 | 0x2000);
    // Then the worker gets 1 without a box.
    EXPECT_EQ(boxes, 3);
    EXPECT_EQ(fromWorker(kInformation, 0), 1);
    EXPECT_EQ(boxes, 3);
}

TEST_F(Boxes, TheAboutBoxTitleEqualsIcuAndItsTextIsPlain) {
    FXQAboutBoxRequest request;
    request.owner = screen.root;
    request.product = FXString(u"Quelmar Corvalen");
    request.flags = FXQAboutBoxRequest::FLAG_REGISTERED | FXQAboutBoxRequest::FLAG_VERSION |
                    FXQAboutBoxRequest::FLAG_BUILD;
    request.major = 7;
    request.minor = 0;
    request.build = 645;
    std::string title, text;
    const auto look = [&](FXQMessageBoxImpl* box) {
        title = Utf8(box->getTitle());
        FXQTextView* view = FindShown<FXQTextView>(box);
        text = view != nullptr ? Utf8(view->getLayout()->getText()) : std::string();
        Press(Buttons(box)[0]);
        return false;
    };
    Arm(look);
    EXPECT_EQ(showAboutBox(request), 1);
    Disarm();
    EXPECT_EQ(title,
              Icu(FXString(catalog_message(273)), {Text(FXString(u"Quelmar Corvalen\u00AE"))}));
    EXPECT_NE(text.find("Quelmar Corvalen\u00AE 7.0 645"), std::string::npos) << text;
    EXPECT_NE(text.find("This program changes disks only when you confirm it."), std::string::npos)
        << text;
    // A name that carries the mark already gets no second one.
    request.product = FXString(u"Quelmar Corvalen\u00AE");
    Arm(look);
    EXPECT_EQ(showAboutBox(request), 1);
    Disarm();
    EXPECT_EQ(title, "About Quelmar Corvalen\u00AE");
}

TEST_F(Boxes, TheUpdateBoxRemembersATickWhateverEndedIt) {
    FXQUpdateMessageBox::Request request;
    request.owner = screen.root;
    request.text = FXString(u"A newer version is available.");
    request.title = FXString(u"Update");
    request.key = FXString(u"Update");
    request.offerDontShow = 1;
    int looks = 0;
    actor.step = [&] {
        auto* update = FindShown<FXQUpdateMessageBox>(screen.root);
        if (update == nullptr) {
            // Give up rather than hang: the test then fails on the answer.
            if (++looks > 1000) {
                screen.app.core()->stopModal(-1);
                return false;
            }
            return true;
        }
        FXCheckButton* check = Check(update);
        EXPECT_NE(check, nullptr);
        if (check != nullptr) {
            check->setCheck(1);
            (void)update->handle(check, FXSEL(SEL_COMMAND, FXQUpdateMessageBox::ID_DONT_SHOW),
                                 nullptr);
        }
        // Closed: the dialog box's cancel (0), and the tick still counts.
        (void)update->handle(update, FXSEL(SEL_CLOSE, 0), nullptr);
        return false;
    };
    actor.start();
    EXPECT_EQ(FXQUpdateMessageBox::show(request), 0);
    actor.step = nullptr;
    EXPECT_EQ(screen.app.reg()->readIntEntry(FXString(u"DontShow"), FXString(u"Update"), 0), 1);
    // Now not shown: 2 at once.
    EXPECT_EQ(FXQUpdateMessageBox::show(request), 2);
    // Another key, its Cancel button: 2, nothing stored without the tick.
    request.key = FXString(u"Other");
    looks = 0;
    actor.step = [&] {
        auto* update = FindShown<FXQUpdateMessageBox>(screen.root);
        if (update == nullptr) {
            return ++looks < 1000;
        }
        (void)update->handle(update, FXSEL(SEL_COMMAND, FXQUpdateMessageBox::ID_CANCEL_BUTTON),
                             nullptr);
        return false;
    };
    actor.start();
    EXPECT_EQ(FXQUpdateMessageBox::show(request), 2);
    actor.step = nullptr;
    EXPECT_EQ(screen.app.reg()->readIntEntry(FXString(u"DontShow"), FXString(u"Other"), 0), 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
