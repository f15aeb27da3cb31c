// The wait windows on the application's stand-in screen: the default animation shows the strip's
// frames in turn as the clock moves on (each as the device blends ImageMagick's crop of the
// strip), asking for it twice keeps one, the dialog grows with its text and never shrinks while
// shown, closing never closes it; the splash over an ImageMagick picture keeps the picture's
// size and pixels outside its content frame, with the bar at the bottom edge; the makers.
#include "widgetlib/dialogs/fxq_progress_dialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "graphics/context/testing/magick.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_progress_bar.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/dialogs/fxq_dialog_makers.h"
#include "widgetlib/widgets/fxq_icon_animation.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::QuelmarOnScreen;

// Contains PROGRESS_OWNS_ANIMATION (0x20000000), so a strip handed to setAnimation belongs to the
// dialog.
constexpr uint32_t kProgressOptions = 0x20220000;
// The same bit as SPLASH_OWNS_PICTURE: the splash deletes the picture it is given.
constexpr uint32_t kSplashOptions = 0x1000000;

// Binary mode keeps the bytes as they are in the file. A file that cannot be opened gives an empty
// string and no error.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test declares its Fixture before its dialogs, so the dialogs are destroyed while the screen
// and the application still exist.
struct Fixture {
    // Where the window's point lies on the screen.
    void OnScreen(FXWindow* window, int32_t& x, int32_t& y) {
        x = 0;
        y = 0;
        screen.root->translateCoordinatesFrom(x, y, window, 0, 0);
    }
    // The screen's w x h at (x, y) as a PNG file of its own.
    std::string Cut(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h) {
        // For the name "shown" this writes shown_screen.png and crops it into shown.png; a later
        // call with the same name overwrites both. Dropping the crop's offset and the alpha
        // channel leaves plain colours that compare from the picture's own corner.
        const std::string whole = files.File(name + "_screen.png");
        EXPECT_TRUE(screen.display.framebuffer.WritePng(whole));
        const std::string out = files.File(name + ".png");
        gr_testing::Convert("'" + whole + "' -crop " + std::to_string(w) + "x" + std::to_string(h) +
                            "+" + std::to_string(x) + "+" + std::to_string(y) +
                            " +repage -alpha off 'PNG24:" + out + "'");
        return out;
    }
    // The order of these members matters: the desktop is built from screen.root, so the screen
    // must be constructed before it and destroyed after it.
    QuelmarOnScreen screen{Platform::FramebufferMode::Standard(32, 800, 600)};
    MdiTesting::ScopedRootMdiClient desktop{screen.root, 800, 600};
    TestSupport::Sandbox files;
};

TEST(FXQProgressDialog, DefaultAnimationShowsTheStripFrameByFrame) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    Fixture f;
    const std::string strip = std::string(CORVALEN_ART_DIR) + "/wait_animation.png";
    // The width of 250 stays; the height of 0 is only a start. While the dialog is hidden, create
    // installs the strip and the recalc in setAnimation sets the height to the default one.
    FXQProgressDialog dialog(f.screen.root, FXString(u"Processing"), kProgressOptions, 0, 0, 250,
                             0);
    dialog.create();
    dialog.showPlacement(PLACEMENT_SCREEN);
    f.screen.Settle();
    FXQIconAnimation* animation = dialog.animation();
    ASSERT_NE(dialog.defaultAnimation(), nullptr);
    EXPECT_EQ(animation->getImage(), dialog.defaultAnimation());
    EXPECT_EQ(dialog.defaultAnimation()->getWidth(), 384);
    EXPECT_EQ(dialog.defaultAnimation()->getHeight(), 32);
    // No count was passed (frames is 0), so it comes from the strip's shape: 384 / 32 gives 12
    // square frames.
    EXPECT_EQ(animation->getFrameCount(), 12);
    EXPECT_TRUE(animation->isRunning());
    EXPECT_TRUE(animation->shown());
    int32_t x = 0;
    int32_t y = 0;
    f.OnScreen(animation, x, y);
    // Every frame in turn, then the first again.
    for (int32_t step = 0; step <= 12; ++step) {
        const int32_t frame = step % 12;
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        // Stops the test here, since with the wrong frame showing the pixel comparison below would
        // say nothing useful.
        ASSERT_EQ(animation->getFrame(), frame);
        const std::string shown = f.Cut("shown", x, y, 32, 32);
        const std::string expected = f.files.File("expected.png");
        // The expected frame is built without the toolkit: a 32 x 32 square of the window's back
        // colour with the strip's crop blended over it. Frame 3, for example, is cropped from x =
        // 96.
        gr_testing::Convert(
            "-size 32x32 'xc:" + gr_testing::MagickColor(animation->getBackColor()) + "' " +
            gr_testing::BlendByDeviceRule(
                "'" + strip + "' -crop 32x32+" + std::to_string(32 * frame) + "+0 +repage", 0, 0,
                32, 32, "") +
            " -alpha off 'PNG24:" + expected + "'");
        EXPECT_EQ(gr_testing::DifferentPixels(shown, expected), 0);
        // The test's clock moves by exactly one interval, so one frame passes per step and no real
        // time is waited for.
        f.screen.clock.Advance(static_cast<uint64_t>(animation->getInterval()));
        f.screen.Settle();
    }
    // Asking for the default twice keeps the one strip running.
    FXImage* first = dialog.defaultAnimation();
    // Both calls turn null into the picture that already runs and return at once, so the interval
    // of 0 is not applied and the animation goes on.
    dialog.setAnimation(nullptr, 0, 0);
    dialog.setAnimation(nullptr, 0, 0);
    EXPECT_EQ(dialog.defaultAnimation(), first);
    EXPECT_EQ(animation->getImage(), first);
    EXPECT_TRUE(animation->isRunning());
    dialog.destroy();
}

TEST(FXQProgressDialog, AnotherStripReplacesTheDefaultAndAnOwnedOneIsDeletedWhenReplaced) {
    Fixture f;
    FXQProgressDialog dialog(f.screen.root, FXString(u"Processing"), kProgressOptions, 0, 0, 250,
                             0);
    dialog.create();
    // Square frames of a 64 x 16 strip: four.
    auto* strip = new FXImage(&f.screen.app, nullptr, 0, 64, 16);
    // create has already installed the default strip, so this call replaces it. The dialog owns
    // its pictures by option, yet the default must survive, as it is shown again below.
    dialog.setAnimation(strip, 0, 50);
    EXPECT_EQ(dialog.animation()->getImage(), strip);
    EXPECT_EQ(dialog.animation()->getFrameCount(), 4);
    EXPECT_EQ(dialog.animation()->getInterval(), 50);
    // The same strip again changes nothing; the default then replaces the owned strip (which the
    // sanitizer's leak check would miss otherwise).
    dialog.setAnimation(strip, 2, 300);
    // Still 4 and not 2: the call returned before it reached the frame count or the interval.
    EXPECT_EQ(dialog.animation()->getFrameCount(), 4);
    // The dialog deletes the strip inside this call, so the local pointer must not be used after
    // it.
    dialog.setAnimation(nullptr, 0, 0);
    EXPECT_EQ(dialog.animation()->getImage(), dialog.defaultAnimation());
    dialog.destroy();
}

TEST(FXQProgressDialog, GrowsWithItsTextAndNeverShrinksWhileShown) {
    Fixture f;
    FXQProgressDialog dialog(f.screen.root, FXString(u"Processing"), kProgressOptions, 0, 0, 250,
                             0);
    dialog.create();
    dialog.showPlacement(PLACEMENT_SCREEN);
    f.screen.Settle();
    const int32_t one = dialog.getHeight();
    // At first the dialog is exactly as high as its children need; the growth below is measured
    // from here.
    EXPECT_EQ(one, dialog.getDefaultHeight(dialog.getWidth()));
    // Three line breaks make four lines of text, which need more height than the one-line title
    // the label starts with.
    dialog.setText(FXString(u"Copying\nthe first partition\nof the disk\nsector by sector"));
    f.screen.Settle();
    const int32_t four = dialog.getHeight();
    EXPECT_GT(four, one);
    EXPECT_EQ(four, dialog.getDefaultHeight(dialog.getWidth()));
    // The bar is hidden until now; setting a position shows it, and its height is added to that of
    // the four lines.
    dialog.setProgress(40);
    f.screen.Settle();
    EXPECT_TRUE(dialog.progressBar()->shown());
    EXPECT_EQ(dialog.progressBar()->getProgress(), 40u);
    const int32_t withBar = dialog.getHeight();
    EXPECT_GT(withBar, four);
    // A shorter text and a hidden bar both lower the default height, yet the shown dialog has to
    // keep the height it reached with the bar.
    dialog.setText(FXString(u"Done"));
    dialog.hideProgress();
    f.screen.Settle();
    EXPECT_EQ(dialog.getHeight(), withBar);
    EXPECT_FALSE(dialog.progressBar()->shown());
    // Hidden, it takes its height for the text again.
    dialog.hide();
    // recalc is called by hand because hide alone is not expected to change the height.
    dialog.recalc();
    EXPECT_EQ(dialog.getHeight(), dialog.getDefaultHeight(dialog.getWidth()));
    EXPECT_LT(dialog.getHeight(), withBar);
    dialog.destroy();
}

TEST(FXQProgressDialog, CloseNeverClosesIt) {
    Fixture f;
    for (const uint32_t options : {kProgressOptions, kProgressOptions & ~uint32_t{0x100000}}) {
        SCOPED_TRACE(options);
        FXQProgressDialog dialog(f.screen.root, FXString(u"Processing"), options, 0, 0, 250, 0);
        dialog.create();
        dialog.showPlacement(PLACEMENT_SCREEN);
        f.screen.Settle();
        // The close message goes straight to the dialog's handler and its answer is checked. The
        // loop then runs once more, so that a close left in the queue would be noticed too.
        EXPECT_EQ(dialog.handle(&dialog, FXSEL(SEL_CLOSE, 0), nullptr),
                  (options & 0x100000) != 0 ? 1 : 0);
        f.screen.Settle();
        EXPECT_TRUE(dialog.shown());
        dialog.destroy();
    }
}

TEST(FXQSplashDialog, KeepsThePictureOutsideTheContentFrameAndTheBarAtTheBottom) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    Fixture f;
    const std::string plasma = f.files.File("plasma.png");
    // The fixed seed makes the same picture on every run, and its varied colours let the
    // comparison notice a picture drawn out of place.
    gr_testing::Convert("-seed 7 -size 400x300 plasma: -alpha off 'PNG24:" + plasma + "'");
    const std::string bytes = ReadAll(plasma);
    // The string with the PNG bytes lives to the end of the test, longer than the image made from
    // it.
    auto* picture = new FXPNGImage(&f.screen.app, reinterpret_cast<const uint8_t*>(bytes.data()),
                                   static_cast<uint32_t>(bytes.size()), 0, 1, 1);
    // The splash takes over the picture through its option, so the test never deletes it.
    FXQSplashDialog splash(f.screen.root, FXString(u"Starting"), picture, kSplashOptions);
    splash.create();
    splash.setText(FXString(u"Loading"));
    splash.setProgress(30);
    splash.showPlacement(PLACEMENT_SCREEN);
    f.screen.Settle();
    // No size was passed: 400 x 300 is the picture's, and neither the text nor the bar has changed
    // it.
    EXPECT_EQ(splash.getWidth(), 400);
    EXPECT_EQ(splash.getHeight(), 300);
    // The splash shows no animation.
    EXPECT_EQ(splash.defaultAnimation(), nullptr);
    EXPECT_EQ(splash.animation()->getImage(), nullptr);
    EXPECT_FALSE(splash.animation()->shown());
    // The content frame across the bottom, the bar at its foot.
    FXVerticalFrame* content = splash.contentFrame();
    EXPECT_EQ(content->getX(), 0);
    EXPECT_EQ(content->getWidth(), 400);
    EXPECT_EQ(content->getY() + content->getHeight(), 300);
    EXPECT_LT(content->getHeight(), 300);
    FXProgressBar* bar = splash.progressBar();
    EXPECT_TRUE(bar->shown());
    // The bar's position counts from the content frame, so the frame's own y is added first. With
    // the frame's bottom padding of 10, the bar's lower edge lies at 290 in a window 300 high.
    EXPECT_EQ(content->getY() + bar->getY() + bar->getHeight() + content->getPadBottom(), 300);
    // Outside the content frame the window shows the picture as it is.
    int32_t x = 0;
    int32_t y = 0;
    f.OnScreen(&splash, x, y);
    const std::string shown = f.Cut("splash", x, y, 400, 300);
    // The same black rectangle is painted over the content frame's area in both pictures, so that
    // only the pixels outside the frame can differ.
    const std::string cover =
        gr_testing::FilledRectangle(0xFF000000, 0, content->getY(), 400, content->getHeight());
    const std::string shownOutside = f.files.File("shown_outside.png");
    const std::string pictureOutside = f.files.File("picture_outside.png");
    gr_testing::Convert("'" + shown + "' " + cover + " 'PNG24:" + shownOutside + "'");
    gr_testing::Convert("'" + plasma + "' " + cover + " 'PNG24:" + pictureOutside + "'");
    EXPECT_EQ(gr_testing::DifferentPixels(shownOutside, pictureOutside), 0);
    splash.destroy();
    // destroy has deleted the owned picture and cleared the splash's pointer; the local one is no
    // longer valid.
    EXPECT_EQ(splash.picture(), nullptr);
}

TEST(FXQSplashDialog, WithoutAPictureReadsTheArchivesSplash) {
    Fixture f;
    // The options are 0 here, so the ownership bit checked below can only have been set by create.
    FXQSplashDialog splash(f.screen.root, FXString(u"Starting"), nullptr, 0);
    splash.create();
    ASSERT_NE(splash.picture(), nullptr);
    EXPECT_NE(splash.getOptions() & SPLASH_OWNS_PICTURE, 0u);
    EXPECT_EQ(splash.getDefaultWidth(), splash.picture()->getWidth());
    EXPECT_EQ(splash.getDefaultHeight(), splash.picture()->getHeight());
    splash.destroy();
}

TEST(FXQDialogMakers, TheWaitWindowsComeFromTheMakers) {
    Fixture f;
    FXQInstallDialogs();
    // The owner is null on purpose: the maker is expected to put the root window in its place, as
    // checked below.
    FXQWaitDialog progress = fxqdialogmakers().progressDialog(
        &f.screen.app, nullptr, FXString(u"Processing"), kProgressOptions, 0, 0, 250, 0);
    ASSERT_NE(progress.window, nullptr);
    EXPECT_NE(dynamic_cast<FXQProgressDialog*>(progress.window), nullptr);
    EXPECT_EQ(fxqdialogmakers().progressView(progress.window), progress.view);
    EXPECT_EQ(progress.window->getOwner(), f.screen.root);
    FXQWaitDialog splash = fxqdialogmakers().splashDialog(
        &f.screen.app, f.screen.root, FXString(u"Starting"), nullptr, kSplashOptions);
    EXPECT_NE(dynamic_cast<FXQSplashDialog*>(splash.window), nullptr);
    EXPECT_EQ(fxqdialogmakers().progressView(splash.window), splash.view);
    // A window that is no wait window has no progress view and gives null.
    EXPECT_EQ(fxqdialogmakers().progressView(f.screen.root), nullptr);
    // Only the windows are deleted: a progress dialog is itself the view, through its second base
    // class, so the view goes with it.
    delete progress.window;
    delete splash.window;
}

}  // namespace CORVALEN_UNIT
}  // namespace
