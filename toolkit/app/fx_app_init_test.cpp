// The application's start over an in-memory framebuffer: the toolkit's options (the errors in
// child processes, whose exit status and standard error are read whole), the arguments it keeps,
// the registry's timings and resources, and what destroy writes back, read by Python's
// configparser.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "graphics/display/testing/open_display.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/testing/scoped_env.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;

struct ChildResult {
    int status = -1;  // the exit status, or -1 when the child did not exit
    std::string out;
    std::string err;
};

// Runs the body in a child process whose standard output and error go to files; the child
// exits with 0 when the body returns.
ChildResult InChild(const std::function<void()>& body) {
    TestSupport::Sandbox box;
    const std::string out = box.File("out");
    const std::string err = box.File("err");
    // Text still buffered at the fork would be copied into the child and written out a second time
    // there, so the streams are emptied first.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // The status 99 marks a failed redirection and cannot be mistaken for the 0 of a body that
        // returned or the 1 that init exits with.
        if (std::freopen(out.c_str(), "w", stdout) == nullptr ||
            std::freopen(err.c_str(), "w", stderr) == nullptr) {
            ::_exit(99);
        }
        body();
        // _exit does not flush the standard streams, so it is done by hand; _exit itself keeps the
        // child from running the exit handlers it inherited from the test program.
        std::fflush(nullptr);
        ::_exit(0);
    }
    int wait = 0;
    ChildResult result;
    // A child ended by a signal does not count as exited, so the status stays at -1 and fails a
    // comparison with 0 or 1.
    if (child > 0 && ::waitpid(child, &wait, 0) == child && WIFEXITED(wait)) {
        result.status = WEXITSTATUS(wait);
    }
    // Read after the wait, when the child has written all it had to say.
    result.out = box.ReadFile("out");
    result.err = box.ReadFile("err");
    return result;
}

// argv of the arguments, kept alive with them.
class Arguments {
public:
    // The pointers are taken from the member's strings after the move, not from the parameter, and
    // words_ is not changed afterwards, so they stay valid for the object's life.
    explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {
        for (std::string& word : words_) {
            pointers_.push_back(word.data());
        }
        // The closing null stands in the pointer list as in a real argv but is not part of count.
        pointers_.push_back(nullptr);
        count = static_cast<int32_t>(words_.size());
    }
    char** argv() { return pointers_.data(); }
    // Reads back through the pointers, not through words_, because init rearranges the pointers
    // and lowers count while the strings stay where they were.
    std::vector<std::string> kept() const {
        return std::vector<std::string>(pointers_.begin(), pointers_.begin() + count);
    }
    // Public because init takes it by reference and reduces it to the number of arguments it kept.
    int32_t count;

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// A home of its own for the registry, no system settings.
class FXAppInitTest : public ::testing::Test {
protected:
    // Declared first: the environment values below are built from the sandbox's paths, and members
    // are initialised in the order of their declaration.
    TestSupport::Sandbox box;
    ToolkitTesting::ScopedEnv home{"HOME", box.File("home").c_str()};
    ToolkitTesting::ScopedEnv noDir{"FXDIR", nullptr};
    ToolkitTesting::ScopedEnv path{"PATH", box.File("nowhere").c_str()};
};

TEST_F(FXAppInitTest, OptionErrorsEndTheProgramWithStatusOne) {
    const struct {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"-tracelevel"}, "Error: missing argument for -tracelevel.\n"},
        {{"-tracelevel", "many"}, "Error: expected trace level number.\n"},
        {{"-maxcolors"}, "FXApp:init: missing argument for -maxcolors.\n"},
        {{"-maxcolors", "1"}, "FXApp::init: expected number of colors > 2.\n"},
        {{"-maxcolors", "lots"}, "FXApp::init: expected number of colors > 2.\n"},
        {{"-theme"}, "FXApp:init: missing argument for -theme.\n"},
        {{"-theme", "xp"}, "FXApp::init: expected number of theme.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + (c.words.size() > 1 ? c.words[1] : ""));
        // init ends the process on a bad option, so it runs in a child; in the test program itself
        // it would end the whole run.
        const ChildResult result = InChild([&] {
            gr_testing::OpenDisplay display(FramebufferMode::Standard(16, 64, 48),
                                            gr_testing::MouseSource::kNone, false);
            FXApp app(FXString(u"Demo"), FXString(u"Acme"));
            // The options are read from index 1 on, so a program name has to fill index 0.
            std::vector<std::string> words{"demo"};
            words.insert(words.end(), c.words.begin(), c.words.end());
            Arguments arguments(words);
            app.init(arguments.count, arguments.argv());
        });
        // A status of 0 would mean that init returned and the bad option was accepted.
        EXPECT_EQ(result.status, 1);
        // Compared whole, so any additional output on standard error fails the case too. The name
        // in the messages is the class name FXApp, not the application name "Demo".
        EXPECT_EQ(result.err, c.message);
    }
}

TEST_F(FXAppInitTest, AnUnparsableFontPrintsTheUsage) {
    const ChildResult result = InChild([] {
        gr_testing::OpenDisplay display(FramebufferMode::Standard(16, 64, 48),
                                        gr_testing::MouseSource::kNone, false);
        FXApp app;
        // The word after -fn starts with a minus, so no words are collected and the font parser
        // gets an empty description. The usage is printed before -theme is looked at.
        Arguments arguments({"demo", "-fn", "-theme", "1"});
        app.init(arguments.count, arguments.argv());
    });
    EXPECT_EQ(result.status, 1);
    // Searching backwards from position 0 can match at the start alone, which makes this a test
    // for the beginning of the text.
    EXPECT_EQ(result.err.rfind("Error: invalid argument for -fn\n  Syntax: -fn face [size] "
                               "[weight] [slant] [encoding] [setwidth] [flags].\n",
                               0),
              0u)
        << result.err;
    for (const char* code : {"weight:", "slant:", "encoding:", "setwidth:"}) {
        EXPECT_NE(result.err.find(code), std::string::npos) << code;
    }
}

// No framebuffer opens: the video-mode message of the last mode tried, and status 1.
TEST_F(FXAppInitTest, AnUnopenableDisplayEndsWithStatusOne) {
    const ChildResult result = InChild([] {
        gr_testing::OpenDisplay display(FramebufferMode::Standard(16, 64, 48),
                                        gr_testing::MouseSource::kNone, false);
        // With the mapping refused, all three modes openDisplay tries fail, and its warning names
        // the third one, 640x480x4.
        display.framebuffer.RefuseMapping(ENOMEM);
        FXApp app;
        Arguments arguments({"demo"});
        app.init(arguments.count, arguments.argv());
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("FXApp: unable to set video mode 640x480x4\n"), std::string::npos)
        << result.err;
}

// Of thirteen words five remain. The options -maxcolors, -defaults, -tracelevel and -fn disappear
// with their arguments, while the "1" behind the unknown -x stays in place, as does the "y" after
// -defaults, which takes no argument.
TEST_F(FXAppInitTest, OtherArgumentsStayInOrder) {
    gr_testing::OpenDisplay display(FramebufferMode::Standard(16, 64, 48),
                                    gr_testing::MouseSource::kNone, false);
    FXApp app;
    Arguments arguments({"demo", "-x", "1", "-maxcolors", "2", "-defaults", "y", "-tracelevel", "3",
                         "-fn", "courier", "12", "-z"});
    app.init(arguments.count, arguments.argv());
    EXPECT_EQ(arguments.kept(), (std::vector<std::string>{"demo", "-x", "1", "y", "-z"}));
    // The list now ends behind its five words, so the null belongs at index 5.
    EXPECT_EQ(arguments.argv()[5], nullptr);
    EXPECT_EQ(app.getMaxColors(), 2u);
    EXPECT_EQ(fxgettracelevel(), 3);
    // The trace level belongs to the process, not to the application object, and would carry over
    // into later tests.
    fxsettracelevel(0);
    const FXFontDesc& normal = app.resources().find(FX_RESOURCE_FONT, 0)->font;
    EXPECT_EQ(normal.faceName(), FXString(u"courier"));
    // The 12 from the command line is below 80 and is scaled to 120; weight and slant were not
    // given and get 400 and 1.
    EXPECT_EQ(normal.size, 120);
    EXPECT_EQ(normal.weight, 400);
    EXPECT_EQ(normal.slant, 1);
    // The family follows: bold and menu bold at least 700, italic slanted.
    EXPECT_EQ(app.resources().find(FX_RESOURCE_FONT, 1)->font.faceName(), FXString(u"courier"));
    // The normal weight of 400 is raised to 700 for the bold members of the family.
    EXPECT_EQ(app.resources().find(FX_RESOURCE_FONT, 1)->font.weight, 700);
    EXPECT_EQ(app.resources().find(FX_RESOURCE_FONT, 2)->font.slant, 2);
    EXPECT_EQ(app.resources().find(FX_RESOURCE_FONT, 4)->font.weight, 700);
}

TEST_F(FXAppInitTest, AFaceAloneGetsTheDefaultSizeWeightAndSlant) {
    gr_testing::OpenDisplay display(FramebufferMode::Standard(16, 64, 48),
                                    gr_testing::MouseSource::kNone, false);
    FXApp app;
    // Size, weight and slant are missing, so the parser leaves them at 0 and readOptions fills in
    // 140, 400 and 1.
    Arguments arguments({"demo", "-fn", "times"});
    app.init(arguments.count, arguments.argv());
    EXPECT_EQ(arguments.count, 1);
    const FXFontDesc& normal = app.resources().find(FX_RESOURCE_FONT, 0)->font;
    EXPECT_EQ(normal.faceName(), FXString(u"times"));
    EXPECT_EQ(normal.size, 140);
    EXPECT_EQ(normal.weight, 400);
    EXPECT_EQ(normal.slant, 1);
}

TEST_F(FXAppInitTest, DefaultsOnlySkipsTheRegistryFiles) {
    // The path is made of the vendor and application names given to the constructor below. The
    // file exists in both rounds, so a difference between them comes from the -defaults option.
    box.WriteFile("home/.fxrc/Acme/Demo", "[SETTINGS]\nclickspeed=250\nbasecolor=#102030\n");
    for (const bool defaultsOnly : {true, false}) {
        SCOPED_TRACE(defaultsOnly);
        gr_testing::OpenDisplay display(FramebufferMode::Standard(16, 64, 48),
                                        gr_testing::MouseSource::kNone, false);
        FXApp app(FXString(u"Demo"), FXString(u"Acme"));
        Arguments arguments(defaultsOnly ? std::vector<std::string>{"demo", "-defaults"}
                                         : std::vector<std::string>{"demo"});
        app.init(arguments.count, arguments.argv());
        ASSERT_NE(app.reg(), nullptr);
        // The file sets 250 and the built-in value is 400, so the result tells whether the file
        // was read.
        EXPECT_EQ(app.getClickSpeed(), defaultsOnly ? 400u : 250u);
        // At 16 bits the skinned look gives the built-in base colour.
        EXPECT_EQ(app.getBaseColor(), defaultsOnly ? 0xFFE6F6F8u : 0xFF302010u);
        // A colour found in the settings loses its default mark, which later keeps a theme from
        // replacing it.
        EXPECT_EQ(app.isColorDefault(0), defaultsOnly);
        // These two keys are not in the file, so both rounds fall back to the values the fields
        // started with.
        EXPECT_EQ(app.getTypingSpeed(), 800u);
        EXPECT_EQ(app.getDragDelta(), 6);
    }
}

TEST_F(FXAppInitTest, BuiltInDefaultsAndIndexesWithoutEntries) {
    gr_testing::OpenDisplay display(FramebufferMode::Standard(16, 64, 48),
                                    gr_testing::MouseSource::kNone, false);
    FXApp app;
    Arguments arguments({"demo", "-defaults"});
    app.init(arguments.count, arguments.argv());
    // At 16 bits the skinned look gives the border colour.
    EXPECT_EQ(app.getBorderColor(), 0xFF743C00u);
    EXPECT_EQ(app.getBackColor(), 0xFFFFFFFFu);
    EXPECT_EQ(app.getSelbackColor(), 0xFF800000u);
    EXPECT_EQ(app.getSelforeColor(), 0xFFFFFFFFu);
    EXPECT_EQ(app.getTipbackColor(), 0xFFC0FFFFu);
    EXPECT_EQ(app.getColor(11).color(), 0xFFC0C0C0u);
    // Colour 4 has no entry: the shared holder.
    EXPECT_EQ(app.getColor(4).color(), 0u);
    // Two indexes without an entry give the same holder, not merely equal colours.
    EXPECT_EQ(app.getColor(4).value(), app.getColor(40).value());
    // Setting font 7 changes nothing.
    FXFontDesc courier;
    courier.setFace(FXString(u"courier"));
    // Index 6 sets the normal font and its family, as the -fn option does; 7 is one past it, and
    // the loop checks that none of the fonts 0 to 4 took the face.
    app.setFontDesc(7, courier);
    for (uint32_t index = 0; index <= 4; ++index) {
        EXPECT_NE(app.resources().find(FX_RESOURCE_FONT, index)->font.faceName(),
                  FXString(u"courier"));
    }
    FXString text;
    fxunparseFontDesc(app.resources().find(FX_RESOURCE_FONT, 0)->font, text);
    // The fields follow the order of the -fn usage text: face, size, weight, slant, encoding,
    // setwidth and flags.
    EXPECT_EQ(text, FXString(u"[helvetica] 140 400 1 0 0 8258"));
    FXColor none = 0;
    // Index 4 is a gap in the colour table and 12 lies past colour 11, the highest one read above;
    // both must report failure.
    EXPECT_FALSE(app.getSystemColor(4, none));
    EXPECT_FALSE(app.getSystemColor(12, none));
    FXFontDesc desc;
    EXPECT_FALSE(app.getSystemFont(5, desc));
}

// After destroy the registry file holds the setters' keys and the resources read from the
// settings, not the built-in ones nor those of the command line.
TEST_F(FXAppInitTest, DestroyWritesWhatConfigparserReads) {
    box.WriteFile("home/.fxrc/Acme/Demo", "[SETTINGS]\nbordercolor=#010203\nbasecolor=#405060\n");
    {
        // Display and application live in an inner block, so both are gone before the file is read
        // back.
        gr_testing::OpenDisplay display(FramebufferMode::Standard(16, 64, 48),
                                        gr_testing::MouseSource::kNone, false);
        FXApp app(FXString(u"Demo"), FXString(u"Acme"));
        // The font from the command line must not reach the file; the list of keys below would
        // show it.
        Arguments arguments({"demo", "-fn", "courier", "10"});
        app.init(arguments.count, arguments.argv());
        app.setClickSpeed(300);
        app.setDragDelta(9);
        app.destroy();
    }
    const std::string out = ToolkitTesting::ReadWithConfigparser(
        box, box.File("home/.fxrc/Acme/Demo"),
        "print(' '.join(sorted(c['SETTINGS'].keys())))\n"
        "print(c['SETTINGS']['clickspeed'], c['SETTINGS']['dragdelta'])\n");
    // The two colours were in the file before, the two timings came from the setters. The keys are
    // sorted because the order in the file is not part of the check.
    EXPECT_EQ(out, "basecolor bordercolor clickspeed dragdelta\n300 9\n");
}

TEST_F(FXAppInitTest, ADefaultColourFollowsTheThemeOneFromTheSettingsDoesNot) {
    box.WriteFile("home/.fxrc/Acme/Demo", "[SETTINGS]\nbordercolor=#010203\n");
    gr_testing::OpenDisplay display(FramebufferMode::Standard(16, 64, 48),
                                    gr_testing::MouseSource::kNone, false);
    FXApp app(FXString(u"Demo"), FXString(u"Acme"));
    Arguments arguments({"demo"});
    app.init(arguments.count, arguments.argv());
    // A theme that colours everything: a screen-mode change re-derives only the defaults.
    struct Green : FXTheme {
        // Answers for whatever index it is asked about, so a colour that does not turn green was
        // not taken from the theme.
        bool getSystemColor(FXColor& color, int32_t) override {
            color = 0xFF00FF00;
            return true;
        }
    };
    // Static because the maker is a plain function pointer: its lambda cannot capture a local
    // variable. The application core owns the theme and deletes it, so the test keeps just the
    // address for the comparison.
    static Green* made = nullptr;
    // The makers are shared by the whole process, so the linked one is put back for the tests that
    // follow.
    const auto savedLook = fxappmakers().themedLook;  // the linked theme's maker
    fxappmakers().themedLook = [](FXApp*) -> FXTheme* { return made = new Green; };
    FXScreenMode mode;
    app.core()->getScreenMode(mode);
    // Asking for the current mode is enough: a successful change runs the theme selection again,
    // and 16 bits is deep enough for the themed maker to be called.
    EXPECT_TRUE(app.core()->setScreenMode(mode));
    fxappmakers().themedLook = savedLook;
    EXPECT_EQ(app.getTheme(), made);
    EXPECT_EQ(app.getBaseColor(), 0xFF00FF00u);
    // The settings give #010203 with red first, while the colour value holds red in its lowest
    // byte, hence 0xFF030201. It came from the settings, so the new theme leaves it alone.
    EXPECT_EQ(app.getBorderColor(), 0xFF030201u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
