// Colour wells: the blends over white and black for random colours against ImageMagick's
// flattening (within one level), the painted well against the picture ImageMagick draws (the two
// triangles by the graphics layer's fill rule inside the double sunken bands, AE 0), the setter
// and constructor edge cases, clicks and keys, the colour dialog run modally and cancelled after
// live changes, and the selection a click offers, read by a second window.
#include "toolkit/widgets/fx_color_well.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_mdi_client.h"
#include "toolkit/testing/heard_target.h"
#include "toolkit/testing/oracle.h"
#include "toolkit/widgets/fx_color_dialog.h"
#include "toolkit/widgets/testing/desktop.h"
#include "toolkit/window/fx_dialog_box.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;

// What the well tells its target.
struct WellHeard {
    uint32_t type;
    FXColor color;
    // The equality makes whole vectors of records comparable, so a test that compares `heard`
    // checks type, colour, order and number of messages at once.
    bool operator==(const WellHeard&) const = default;
};
// Records what the well tells it; answers `answer`.
class Target : public ToolkitTesting::HeardTarget<WellHeard> {
public:
    // The base class gets the message types to record and a function that turns one message into a
    // record. The second number passed to that function is dropped, so records differ only by type
    // and colour.
    Target()
        : HeardTarget(
              {SEL_CHANGED, SEL_COMMAND, SEL_CLICKED, SEL_DOUBLE_CLICKED, SEL_TRIPLE_CLICKED},
              [](uint32_t type, uint32_t, void* argument) {
                  return WellHeard{type, ToolkitTesting::ColorArgument(argument)};
              }) {}
};

// One shown shell with a recording target that the wells made here share. `screen` is held by
// reference and must outlive this object, so the tests declare the AppOnScreen first.
struct Wells {
    explicit Wells(AppOnScreen& screen) : screen(screen) {
        GrSetCursor(nullptr);
        // The shell sits at the origin, so a well's position in the shell is also its position in
        // the framebuffer. Its 320 by 200 is the canvas size of the expected picture in the
        // painting test.
        shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
        shell->create();
        shell->show();
    }
    // The destructor body runs before the members are destroyed, so `target` still exists while
    // the shell is torn down.
    ~Wells() { delete shell; }
    // The default place is the same for each call, so two wells made without x and y overlap. That
    // does not matter where only values are checked; tests that read pixels pass another x.
    FXColorWell* Make(FXColor color, uint32_t options = 0, int32_t x = 10, int32_t y = 10) {
        auto* well = new FXColorWell(shell, color, &target, 6, options);
        well->create();
        well->position(x, y, 30, 26);
        well->show();
        screen.Settle();
        return well;
    }
    // Sends press and release straight to the well's handler with one and the same event, without
    // going through the display. The result is the answer to the release; the answer to the press
    // is dropped. With a count of 2 and the dialog allowed, the call returns only after the modal
    // dialog has ended.
    int32_t Click(FXColorWell* well, int count, bool moved = false) {
        FXEvent event;
        event.click_count = count;
        event.moved = moved;
        (void)well->handle(&target, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &event);
        return well->handle(&target, FXSEL(SEL_LEFT_BUTTON_RELEASE, 0), &event);
    }
    AppOnScreen& screen;
    FXShell* shell;
    Target target;
};

// "#RRGGBB" of each pixel of the single row ImageMagick prints as text.
std::vector<FXColor> Flattened(const std::vector<FXColor>& colors, const char* background) {
    // Each `xc:` without a size is a one-pixel image, and `+append` joins them into a row, so a
    // single ImageMagick run handles all the colours and keeps their order.
    std::string arguments;
    for (const FXColor c : colors) {
        // The alpha in `rgba()` is a fraction from 0 to 1 while the channels run to 255, hence the
        // division: alpha 128 is written as 0.501961.
        arguments += " xc:'rgba(" + std::to_string(fxredval(c)) + "," +
                     std::to_string(fxgreenval(c)) + "," + std::to_string(fxblueval(c)) + "," +
                     std::to_string(fxalphaval(c) / 255.0) + ")'";
    }
    // `+repage` drops any canvas offset left by the append, so that flattening covers exactly the
    // row. `-depth 8` gives two hex digits per channel, which the parsing below relies on.
    const std::string text =
        TestSupport::ShellChecked("convert" + arguments + " +append +repage -background " +
                                  background + " -flatten -depth 8 txt:-");
    std::vector<FXColor> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The text output opens with a header line that itself starts with '#', so a '#' in the
        // first column means "skip" and one further along starts the pixel's hex value.
        const size_t hash = line.find('#');
        if (line.empty() || line[0] == '#' || hash == std::string::npos) {
            continue;
        }
        // Just the six digits after the '#' are read, so alpha digits behind them would be
        // ignored.
        const uint32_t rgb =
            static_cast<uint32_t>(std::stoul(line.substr(hash + 1, 6), nullptr, 16));
        // The text has red first, while FXColor keeps red in the lowest byte, so the number cannot
        // be used as it is: "7F9FFF" becomes fxrgb(0x7F, 0x9F, 0xFF), which is 0xFFFF9F7F.
        out.push_back(fxrgb(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
    }
    return out;
}

// The largest difference in red, green or blue. Alpha is left out, which is why the blend test
// checks it separately.
int Level(FXColor a, FXColor b) {
    // The channels are unsigned, so the smaller is taken from the larger; 3 - 5 would wrap to a
    // huge number instead of giving 2.
    const auto d = [](uint32_t x, uint32_t y) { return x > y ? x - y : y - x; };
    return static_cast<int>(std::max({d(fxredval(a), fxredval(b)), d(fxgreenval(a), fxgreenval(b)),
                                      d(fxblueval(a), fxblueval(b))}));
}

TEST(FXColorWell, BlendsAgreeWithImageMagick) {
    CORVALEN_REQUIRE_TOOL("convert");
    // The fixed seed gives the same colours on each run, so a failing colour named by the trace
    // can be reproduced.
    std::mt19937 random(105);
    // Fixed cases ahead of the random ones: fully clear, opaque white, a half-transparent blue
    // (red is the low byte) and a colour with alpha 1, where almost nothing but the background
    // remains.
    std::vector<FXColor> colors = {0x00000000u, 0xFFFFFFFFu, 0x80FF0000u, 0x01020304u};
    while (colors.size() < 200) {
        colors.push_back(static_cast<FXColor>(random()));
    }
    const std::vector<FXColor> white = Flattened(colors, "white");
    const std::vector<FXColor> black = Flattened(colors, "black");
    // These must stop the test, because the loop indexes both results by the position in `colors`.
    ASSERT_EQ(white.size(), colors.size());
    ASSERT_EQ(black.size(), colors.size());
    for (size_t i = 0; i < colors.size(); ++i) {
        SCOPED_TRACE(colors[i]);
        const FXColor overWhite = FXColorWell::blendOverWhite(colors[i]);
        const FXColor overBlack = FXColorWell::blendOverBlack(colors[i]);
        EXPECT_EQ(fxalphaval(overWhite), 255u);
        EXPECT_EQ(fxalphaval(overBlack), 255u);
        // One level of slack is allowed because ImageMagick works from the decimal alpha fraction
        // and may round differently from the integer rule.
        EXPECT_LE(Level(overWhite, white[i]), 1);
        EXPECT_LE(Level(overBlack, black[i]), 1);
    }
    // The exact rule: (c a + 255 (255 - a) + 127) / 255 over white, (c a + 127) / 255 over black.
    EXPECT_EQ(FXColorWell::blendOverWhite(fxrgba(0, 64, 255, 128)), fxrgb(127, 159, 255));
    // Alpha 128 over black: green (64*128 + 127) / 255 = 8319 / 255 = 32 and blue 32767 / 255 =
    // 128. Over white, red is (0 + 255*127 + 127) / 255 = 32512 / 255 = 127 and green 40704 / 255
    // = 159. Both divisions drop the remainder; the added 127 does the rounding.
    EXPECT_EQ(FXColorWell::blendOverBlack(fxrgba(0, 64, 255, 128)), fxrgb(0, 32, 128));
}

// The well on the screen: the margins in the back colour, the triangle over white at the upper
// left, the one over black at the lower right, the double sunken bands around them; with the
// selection an outline in the border colour, with the focus the focus rectangle.
TEST(FXColorWell, PaintedWellMatchesTheDrawnPicture) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    Wells wells(screen);
    std::mt19937 random(13);
    std::vector<FXColorWell*> made;
    std::string picture =
        " -size 320x200 xc:'" + gr_testing::MagickColor(wells.shell->getBackColor()) + "'";
    // Collects the drawing commands of all twelve wells, so that the expected picture comes from
    // one ImageMagick run on one canvas.
    std::string triangles;
    for (int i = 0; i < 12; ++i) {
        const FXColor color = i == 0   ? 0xFF2080C0u
                              : i == 1 ? 0x00123456u
                                       : static_cast<FXColor>(random());
        // Left and top padding run through all nine pairs of 0, 1 and 2 in the first nine wells.
        // Right and bottom stay fixed at different values, so mixing up two sides would show.
        const int pl = i % 3;
        const int pr = 2;
        const int pt = (i / 3) % 3;
        const int pb = 1;
        auto* well =
            new FXColorWell(wells.shell, color, &wells.target, 6, 0, 0, 0, 0, 0, pl, pr, pt, pb);
        well->create();
        // Six wells to a row. The largest is 35 by 42, which fits the 50 by 60 grid, so no well
        // covers another, and the last ends at x 295 and y 112, inside the shell.
        const int x = 10 + (i % 6) * 50;
        const int y = 10 + (i / 6) * 60;
        const int w = 24 + i;
        const int h = 20 + 2 * i;
        well->position(x, y, w, h);
        well->show();
        made.push_back(well);
        // The bands of the double sunken border at (pl + 3, pt + 3).
        const int bx = pl + 3;
        const int by = pt + 3;
        // Three pixels on either side lie between the padding and the border. The first well is 24
        // by 20 with paddings 0, 2, 0 and 1, which leaves 16 by 13 for the bordered square.
        const int bw = w - pl - pr - 6;
        const int bh = h - pt - pb - 6;
        const FXColor shadow = well->getShadowColor();
        const FXColor border = well->getBorderColor();
        const FXColor hilite = well->getHiliteColor();
        const FXColor base = well->getBaseColor();
        std::string bands;
        const auto band = [&](FXColor c, int fx, int fy, int fw, int fh) {
            bands += gr_testing::FilledRectangle(c, x + fx, y + fy, fw, fh);
        };
        // The dark bands stop one pixel short, because the light bands own the top right and
        // bottom left corners. For a width of 16, shadow covers columns 0 to 14 and hilite column
        // 15; one ring further in, border covers 1 to 13 and base 14.
        band(shadow, bx, by, bw - 1, 1);
        band(shadow, bx, by, 1, bh - 1);
        band(border, bx + 1, by + 1, bw - 3, 1);
        band(border, bx + 1, by + 1, 1, bh - 3);
        band(hilite, bx, by + bh - 1, bw, 1);
        band(hilite, bx + bw - 1, by, 1, bh);
        band(base, bx + 1, by + bh - 2, bw - 2, 1);
        band(base, bx + bw - 2, by + 1, 1, bh - 2);
        // The corners of the coloured area: 3 pixels of margin plus 2 of bands inside the padding.
        // `r` and `b` are one past the last pixel, so the first well has l = 15, r = 27, t = 15
        // and b = 24, an area of 12 by 9.
        const int64_t l = x + pl + 5;
        const int64_t t = y + pt + 5;
        const int64_t r = x + w - pr - 5;
        const int64_t b = y + h - pb - 5;
        // Both triangles use the diagonal from bottom left to top right as an edge; the fill rule
        // decides which of them gets a pixel on it.
        triangles += " -fill '" + gr_testing::MagickColor(FXColorWell::blendOverWhite(color)) +
                     "' -draw '" + gr_testing::FilledPoints({{l, t}, {l, b}, {r, t}}) + "'";
        triangles += " -fill '" + gr_testing::MagickColor(FXColorWell::blendOverBlack(color)) +
                     "' -draw '" + gr_testing::FilledPoints({{l, b}, {r, b}, {r, t}}) + "'";
        // The bands come after the triangles, so a pixel claimed by both ends up in the band's
        // colour.
        triangles += bands;
    }
    screen.app.core()->refresh();
    screen.Settle();
    TestSupport::Sandbox files;
    ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));
    // Without `+antialias` ImageMagick would mix colours along the diagonal, and the exact
    // comparison below could not reach 0.
    gr_testing::Convert(picture + " +antialias" + triangles + " " + files.File("expected.png"));
    gr_testing::Convert("'" + files.File("screen.png") + "' -alpha off " + files.File("shown.png"));
    EXPECT_EQ(gr_testing::DifferentPixels(files.File("shown.png"), files.File("expected.png")), 0);
    for (FXColorWell* well : made) {
        delete well;
    }
}

// An opaque colour is one uniform square; alpha 0 gives a white and a black triangle.
TEST(FXColorWell, OpaqueAndClearColours) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    Wells wells(screen);
    FXColorWell* opaque = wells.Make(0xFF204060u);
    EXPECT_EQ(opaque->wellColor(0), 0xFF204060u);
    EXPECT_EQ(opaque->wellColor(1), 0xFF204060u);
    FXColorWell* clear = wells.Make(0x00204060u, 0, 60, 10);
    EXPECT_EQ(clear->wellColor(0), 0xFFFFFFFFu);
    EXPECT_EQ(clear->wellColor(1), 0xFF000000u);
    // On the screen: a pixel of each triangle.
    screen.app.core()->refresh();
    screen.Settle();
    const std::vector<uint8_t> rgb = screen.display.framebuffer.Rgb();
    const auto at = [&](int x, int y) {
        // Three bytes per pixel in rows of 320, from the top left: pixel (68, 18) starts at (18 *
        // 320 + 68) * 3 = 17484.
        const size_t i = (static_cast<size_t>(y) * 320 + x) * 3;
        return fxrgb(rgb[i], rgb[i + 1], rgb[i + 2]);
    };
    // With a padding of 2 the coloured area starts 7 pixels into the well, so an offset of 8 is
    // one pixel inside its corner and far from the diagonal. The next check is the mirror image,
    // one pixel in from the lower right corner.
    EXPECT_EQ(at(60 + 2 + 6, 10 + 2 + 6), 0xFFFFFFFFu);
    EXPECT_EQ(at(60 + 30 - 2 - 7, 10 + 26 - 2 - 7), 0xFF000000u);
    EXPECT_EQ(at(10 + 2 + 6, 10 + 2 + 6), 0xFF204060u);
    EXPECT_EQ(at(10 + 30 - 2 - 7, 10 + 26 - 2 - 7), 0xFF204060u);
}

TEST(FXColorWell, SettersAndOpaqueOnly) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    Wells wells(screen);
    // The constructor keeps the alpha even when only opaque colours are allowed.
    FXColorWell* well = wells.Make(0x40112233u, COLORWELL_OPAQUEONLY);
    EXPECT_EQ(well->getRGBA(), 0x40112233u);
    // With the option set, the setter replaces the alpha by 255, even an alpha of 0.
    well->setRGBA(0x00445566u);
    EXPECT_EQ(well->getRGBA(), 0xFF445566u);
    FXColorWell* loose = wells.Make(0x40112233u);
    loose->setOpaqueOnly(true);
    EXPECT_TRUE(loose->isOpaqueOnly());
    // Turning the option on also changes the colour already held, not just later ones.
    EXPECT_EQ(loose->getRGBA(), 0xFF112233u);
    // Turning it off does not bring the old alpha 0x40 back; it only lets later colours keep
    // theirs.
    loose->setOpaqueOnly(false);
    EXPECT_EQ(loose->getRGBA(), 0xFF112233u);
    loose->setRGBA(0x10112233u);
    EXPECT_EQ(loose->getRGBA(), 0x10112233u);
    // The same colour again: nothing told.
    screen.Settle();
    wells.target.heard.clear();
    loose->setRGBA(0x10112233u);
    EXPECT_TRUE(wells.target.heard.empty());
    // The value commands.
    FXColor value = 0xFF00FF00u;
    // ID_SETINTVALUE takes a pointer to the colour, whereas ID_SETVALUE below carries the colour
    // in the pointer value itself.
    EXPECT_EQ(loose->handle(nullptr, FXSEL(SEL_COMMAND, ID_SETINTVALUE), &value), 1);
    EXPECT_EQ(loose->getRGBA(), 0xFF00FF00u);
    EXPECT_EQ(loose->handle(nullptr, FXSEL(SEL_COMMAND, ID_SETVALUE),
                            reinterpret_cast<void*>(uintptr_t{0x7F010203})),
              1);
    // Cleared first, so that the check below can pass only if the well writes through the pointer.
    value = 0;
    EXPECT_EQ(loose->handle(nullptr, FXSEL(SEL_COMMAND, ID_GETINTVALUE), &value), 1);
    EXPECT_EQ(value, 0x7F010203u);
    // The default size is 19 plus the paddings on that axis, here 23, regardless of the 30 by 26
    // that Make gave the well.
    EXPECT_EQ(loose->getDefaultWidth(), 2 + 2 + 19);
    EXPECT_EQ(loose->getDefaultHeight(), 2 + 2 + 19);
}

TEST(FXColorWell, ClicksAndKeysTellTheTarget) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    Wells wells(screen);
    // COLORWELL_NODIALOG is needed here: otherwise the double click would open the modal dialog,
    // and nothing in this test would close it.
    FXColorWell* well = wells.Make(0x80102030u, COLORWELL_NODIALOG);
    const FXColor c = 0x80102030u;
    using H = Target::Heard;
    // SEL_COMMAND follows only a single click that did not move. A moved click is still told as
    // clicked, and double and triple clicks give just their own message.
    const struct {
        const char* name;
        int count;
        bool moved;
        std::vector<H> heard;
    } cases[] = {
        {"a click", 1, false, {{SEL_CLICKED, c}, {SEL_COMMAND, c}}},
        {"a click that moved", 1, true, {{SEL_CLICKED, c}}},
        {"a double click", 2, false, {{SEL_DOUBLE_CLICKED, c}}},
        {"a triple click", 3, false, {{SEL_TRIPLE_CLICKED, c}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        wells.target.heard.clear();
        EXPECT_EQ(wells.Click(well, k.count, k.moved), 1);
        EXPECT_EQ(wells.target.heard, k.heard);
        EXPECT_NE(well->flags() & FLAG_UPDATE, 0u);
    }
    FXEvent key;
    // Code 0x20 acts like a single click and the next two like a double click. 0x41 is not taken:
    // press and release both answer 0 and the target hears nothing.
    for (const uint32_t code : {0x20u, 0xFF0Du, 0x7F8Du, 0x41u}) {
        SCOPED_TRACE(code);
        wells.target.heard.clear();
        key.code = code;
        const int32_t pressed = well->handle(&wells.target, FXSEL(SEL_KEY_PRESS, 0), &key);
        const int32_t released = well->handle(&wells.target, FXSEL(SEL_KEY_RELEASE, 0), &key);
        EXPECT_EQ(pressed, code == 0x41u ? 0 : 1);
        EXPECT_EQ(released, code == 0x41u ? 0 : 1);
        if (code == 0x20u) {
            EXPECT_EQ(wells.target.heard, (std::vector<H>{{SEL_CLICKED, c}, {SEL_COMMAND, c}}));
        } else if (code == 0x41u) {
            EXPECT_TRUE(wells.target.heard.empty());
        } else {
            EXPECT_EQ(wells.target.heard, (std::vector<H>{{SEL_DOUBLE_CLICKED, c}}));
        }
    }
    // The dialog's changes reach the target as they are.
    wells.target.heard.clear();
    EXPECT_EQ(well->handle(nullptr, FXSEL(SEL_CHANGED, ID_COLORDIALOG),
                           reinterpret_cast<void*>(uintptr_t{0xFF0000FF})),
              1);
    EXPECT_EQ(well->getRGBA(), 0xFF0000FFu);
    // A live change leaves FLAG_UPDATE clear, and the command that follows sets it again.
    EXPECT_EQ(well->flags() & FLAG_UPDATE, 0u);
    // The colour differs from the one in the change before, so the two records show that each
    // message passes on its own argument.
    EXPECT_EQ(well->handle(nullptr, FXSEL(SEL_COMMAND, ID_COLORDIALOG),
                           reinterpret_cast<void*>(uintptr_t{0xFF00FF00})),
              1);
    EXPECT_NE(well->flags() & FLAG_UPDATE, 0u);
    EXPECT_EQ(wells.target.heard,
              (std::vector<H>{{SEL_CHANGED, 0xFF0000FFu}, {SEL_COMMAND, 0xFF00FF00u}}));
    // A target that takes the click keeps the well from offering the selection.
    FXColorWell* taken = wells.Make(c, 0, 60, 10);
    wells.target.answer = 1;
    EXPECT_EQ(wells.Click(taken, 1), 1);
    EXPECT_FALSE(taken->hasSelection());
}

// Drives the running colour dialog from timers: two live changes, then cancel.
class DialogDriver : public FXObject {
    FXDECLARE(DialogDriver)
public:
    // The id of the timer is the step number. Steps 1 and 2 send a colour and start the timer for
    // the next step; step 3 closes the dialog.
    int32_t onStep(FXObject*, FXSelector selector, void*) {
        // If no colour dialog is running, the cast gives null and the chain ends here, as no
        // further timer is started.
        auto* dialog = dynamic_cast<FXColorDialog*>(app->core()->getModalWindow());
        if (dialog == nullptr) {
            return 1;
        }
        const uint32_t step = FXSELID(selector);
        if (step == 1) {
            // Read before the first change is sent, so these are the values the dialog was opened
            // with.
            shownColor = dialog->getRGBA();
            shownOpaqueOnly = dialog->isOpaqueOnly();
        }
        if (step <= 2) {
            const FXColor color = step == 1 ? 0x80FF0000u : 0x4000FF00u;
            // Target and selector are taken from the dialog, so the messages arrive just as its
            // own would, and the test also covers how the well connected itself to it.
            FXObject* well = dialog->getTarget();
            (void)well->handle(dialog, FXSEL(SEL_CHANGED, dialog->getSelector()),
                               reinterpret_cast<void*>(uintptr_t{color}));
            (void)well->handle(dialog, FXSEL(SEL_COMMAND, dialog->getSelector()),
                               reinterpret_cast<void*>(uintptr_t{color}));
            liveColors.push_back(static_cast<FXColorWell*>(well)->getRGBA());
            (void)app->addTimeout(0, this, step + 1);
            return 1;
        }
        (void)dialog->handle(this, FXSEL(SEL_COMMAND, finish), nullptr);
        return 1;
    }
    FXApp* app = nullptr;
    // The command that ends the dialog in step 3, either ID_CANCEL or ID_ACCEPT.
    uint32_t finish = ID_CANCEL;
    FXColor shownColor = 0;
    bool shownOpaqueOnly = false;
    std::vector<FXColor> liveColors;
};
// Covers timer ids 1 to 3; a further step needs a wider range here or its timer will not reach
// onStep.
const FXMapEntry DialogDriverMap[] = {FXMAPFUNCS(SEL_TIMEOUT, 1, 3, DialogDriver::onStep)};
FXIMPLEMENT(DialogDriver, FXObject, DialogDriverMap, ARRAYNUMBER(DialogDriverMap))

TEST(FXColorWell, CancelledDialogRestoresTheColour) {
    for (const uint32_t finish : {ID_CANCEL, ID_ACCEPT}) {
        SCOPED_TRACE(finish);
        AppOnScreen screen(ToolkitTesting::SceneScreen(32));
        ToolkitTesting::Desktop desktop(screen, 320, 200);
        {
            Wells wells(screen);
            FXColorWell* well = wells.Make(0xC0102030u, COLORWELL_OPAQUEONLY);
            // The option is removed before the click, so the dialog is expected to open without
            // it, and the driver's colours with alpha 0x80 and 0x40 reach the well unchanged.
            well->setOpaqueOnly(false);
            well->setRGBA(0xC0102030u);
            // The first timer has to be set before the click, since the click stays inside the
            // dialog's modal loop, and that loop is what runs the driver's steps.
            DialogDriver driver;
            driver.app = &screen.app;
            driver.finish = finish;
            (void)screen.app.addTimeout(0, &driver, 1);
            wells.target.heard.clear();
            EXPECT_EQ(wells.Click(well, 2), 1);
            EXPECT_EQ(screen.app.core()->getModalWindow(), nullptr);
            EXPECT_EQ(driver.shownColor, 0xC0102030u);
            EXPECT_FALSE(driver.shownOpaqueOnly);
            // The well followed the dialog live.
            EXPECT_EQ(driver.liveColors, (std::vector<FXColor>{0x80FF0000u, 0x4000FF00u}));
            using H = Target::Heard;
            std::vector<H> want = {{SEL_DOUBLE_CLICKED, 0xC0102030u},
                                   {SEL_CHANGED, 0x80FF0000u},
                                   {SEL_COMMAND, 0x80FF0000u},
                                   {SEL_CHANGED, 0x4000FF00u},
                                   {SEL_COMMAND, 0x4000FF00u}};
            if (finish == ID_CANCEL) {
                // Cancelling is told like any other change, as a SEL_CHANGED and SEL_COMMAND pair,
                // so a target that followed the live colours gets the old one back.
                want.push_back({SEL_CHANGED, 0xC0102030u});
                want.push_back({SEL_COMMAND, 0xC0102030u});
            }
            EXPECT_EQ(wells.target.heard, want);
            // Accepting adds no message, and the well keeps the last colour it was sent.
            EXPECT_EQ(well->getRGBA(), finish == ID_CANCEL ? 0xC0102030u : 0x4000FF00u);
        }
    }
}

// A click makes the well the owner of the selection, offering the string type and the colour
// type; another window reads the colour as four 16-bit channels and as its text.
TEST(FXColorWell, ClickOffersTheSelection) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    Wells wells(screen);
    FXColorWell* well = wells.Make(0x80FF4000u);
    // The types stay 0 until a well has been created, which Make has done; with 0 the checks below
    // would mean nothing.
    ASSERT_NE(FXColorWell::colorDragType(), 0u);
    EXPECT_EQ(screen.app.core()->getDragTypeName(FXColorWell::colorDragType()),
              FXString(u"application/x-color"));
    EXPECT_EQ(screen.app.core()->getDragTypeName(FXColorWell::textDragType()),
              FXString(u"text/plain"));
    EXPECT_FALSE(well->hasSelection());
    wells.Click(well, 1);
    EXPECT_TRUE(well->hasSelection());
    // The reader is a separate window, so the data has to come through the selection and not from
    // the well's own fields. The 0 passed to its calls names the selection as the source, and type
    // 1 is the string type.
    auto* reader = new FXWindow(wells.shell, 0, 100, 100, 10, 10);
    reader->create();
    EXPECT_TRUE(reader->offeredDNDType(0, FXColorWell::colorDragType()));
    EXPECT_TRUE(reader->offeredDNDType(0, 1));
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(reader->getDNDData(0, FXColorWell::colorDragType(), data, size));
    // Four channels of two bytes each; this has to hold before the copy below reads 8 bytes.
    ASSERT_EQ(size, 8u);
    uint16_t channels[4];
    std::memcpy(channels, data, sizeof(channels));
    // getDNDData hands the array over to the caller, who must release it with delete[].
    delete[] data;
    // Red 0x00, green 0x40, blue 0xFF, alpha 0x80.
    EXPECT_EQ(channels[0], 0);
    // An 8-bit level is widened by repeating its byte, that is times 257: 0x40 becomes 0x4040 and
    // 0xFF becomes 0xFFFF, so full intensity stays full.
    EXPECT_EQ(channels[1], 0x4040);
    EXPECT_EQ(channels[2], 0xFFFF);
    EXPECT_EQ(channels[3], 0x8080);
    FXString text;
    ASSERT_TRUE(reader->getDNDString(0, 1, text));
    EXPECT_EQ(text, fxformatColor(0x80FF4000u));
    // A second click keeps the selection; the well paints its outline while it owns it.
    wells.Click(well, 1);
    EXPECT_TRUE(well->hasSelection());
}

}  // namespace CORVALEN_UNIT
}  // namespace
