// A push button on a real console, run by hand inside the Linux guest (scripts/guest-toolkit-
// check): a framed button without caption at the screen's centre, where the pointer starts, with
// a checked and an unchecked check button below it in the skinned look (the screen has 16 bits)
// and the application's arrow, a cursor blended through its alpha, over the button, on a black
// screen with the red ready mark in the top right corner. The host presses the mouse
// button with the monitor, takes a screendump of the pressed look and releases it; the program
// prints the command its target gets ("command 100 data 5151") and ends.
// DISABLED_PressedButtonOverTheStandIn writes the same scene with the button pressed, painted
// over the stand-in display, to CORVALEN_STAND_IN_PNG.
// DISABLED_PlainLookOnTheConsole paints the button and the check buttons, unpressed and without
// a cursor, on an 8-bit screen (the guest's vfb set by fbset), says which look the application
// chose, and prints the screen read back from the device (rows through its colour map) as a PNG
// in hex lines; DISABLED_PlainLookOverTheStandIn writes the same over the stand-in display at 8
// bits. Disabled, so that they run only where the script starts them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/context/gr_context.h"
#include "graphics/cursor/gr_cursor.h"
#include "graphics/cursor/gr_cursor_state.h"
#include "graphics/screen/gr_display_facts.h"
#include "platform/testing/memory_framebuffer.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_cursor.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/guest_devices.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_check_button.h"
#include "toolkit/layout/fx_theme_xp.h"
#include "toolkit/layout/testing/strip_decoder.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/testing/guest_scene.h"

namespace {
namespace CORVALEN_UNIT {

// The root: Escape stops the application; the button's commands are printed.
class GuestRoot : public ToolkitTesting::GuestRootWindow {
public:
    using GuestRootWindow::GuestRootWindow;
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        const uint32_t type = FXSELTYPE(selector);
        if (type == SEL_COMMAND) {
            // The click is the end of the check: the pressed button has the focus, so Escape
            // would go to it rather than here.
            PrintCommand(selector, argument);
            getApp()->stop(0);
        } else if ((type == SEL_KEY_PRESS || type == SEL_KEY_RELEASE) && argument != nullptr &&
                   static_cast<const FXEvent*>(argument)->code == 0xFF1B) {
            getApp()->stop(0);
        } else if (type == SEL_TIMEOUT) {
            // `kEnd` is the settle time of the plain-look session: the screen has been painted.
            return EndAtTimeout(selector, "no command came");
        } else {
            // The raw mouse and key messages the button offers first are left to the button.
            return 0;
        }
        std::fflush(stdout);
        return 1;
    }
};

// The button at the centre of a 1024 x 768 screen, painted by the update pass and the loop.
FXButton* Build(FXApp& app, FXWindow* root) {
    // An id of its own: the root window takes commands 1 to 8 itself.
    auto* button = new FXButton(root, FXString(), nullptr, root, 100, FRAME_RAISED);
    button->setUserData(reinterpret_cast<void*>(0x5151));
    button->setBackColor(0xFF000000);
    button->create();
    button->position(462, 361, 100, 46);
    button->layout();
    button->show();
    // Check buttons in the skinned look: one checked, one not.
    for (const int row : {0, 1}) {
        auto* check =
            new FXCheckButton(root, FXString(row == 0 ? u"Skinned" : u"Plain"), root, 101);
        check->setBackColor(0xFF000000);
        check->setTextColor(FXResourceRef(FXResourceRef::Value{0xFFFFFFFF}));
        check->setCheck(row == 0 ? CHECK_ON : CHECK_OFF);
        check->create();
        check->position(462, 420 + row * 24, 100, 20);
        check->layout();
        check->show();
    }
    return button;
}

// The application's arrow (an alpha cursor) at the screen's centre, as the mouse reader shows it.
void ShowArrow(FXApp& app) {
    FXCursor* arrow = app.getDefaultCursor(0);
    arrow->create();
    arrow->makeCurrent();
}

TEST(FXButtonGuest, DISABLED_ButtonOnTheConsole) {
    ToolkitTesting::GuestDevices devices;
    ASSERT_TRUE(devices.ready);
    ToolkitTesting::ScopedStripDecoder decoder;
    FXApp app(FXString(u"Guest"), FXString(u"Check"));
    auto* root = new GuestRoot(&app);
    ToolkitTesting::StartOnRoot(app, root);
    app.core()->setFocusWindow(root);
    (void)app.addTimeout(240000, root, 1);
    ToolkitTesting::PaintBlack(root);
    FXButton* button = Build(app, root);
    app.core()->refresh();
    while (app.core()->updatePass()) {
    }
    button->repaint();
    ShowArrow(app);
    ToolkitTesting::ShowReadyMark();
    std::printf("button ready\n");
    std::fflush(stdout);
    EXPECT_EQ(app.run(), 0);
    delete button;
    delete root;
}

TEST(FXButtonGuest, DISABLED_PressedButtonOverTheStandIn) {
    ToolkitTesting::ScopedStripDecoder decoder;
    ToolkitTesting::GuestStandIn stand;
    ASSERT_FALSE(stand.png.empty());
    ToolkitTesting::AppOnScreen& screen = stand.screen;
    FXButton* button = Build(screen.app, screen.root);
    screen.Settle();
    button->setState(STATE_DOWN);
    button->repaint();
    screen.Settle();
    {
        const std::lock_guard<std::recursive_mutex> lock(GrScreenLock());
        GrCursors().hideCount = 0;
    }
    ShowArrow(screen.app);
    ToolkitTesting::ShowReadyMark();
    ASSERT_TRUE(screen.display.framebuffer.WritePng(stand.png));
    delete button;
}

// Which look the application chose, as the guest session prints it.
const char* LookName(FXApp& app) {
    const bool skinned = dynamic_cast<FXThemeXP*>(app.getTheme()) != nullptr;
    if (fxpaintentry() == FXPaintEntry::kDrawDefault && !skinned) {
        return "plain";
    }
    return skinned ? "skinned" : "mixed";
}

// The visible rows of an 8-bit framebuffer device as red, green and blue bytes, through the
// colour map the device holds; empty when it cannot be read.
std::vector<uint8_t> ReadBack8(const std::string& device, uint32_t& width, uint32_t& height) {
    std::vector<uint8_t> rgb;
    const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return rgb;
    }
    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    std::vector<uint16_t> red(256);
    std::vector<uint16_t> green(256);
    std::vector<uint16_t> blue(256);
    fb_cmap map{};
    map.len = 256;
    map.red = red.data();
    map.green = green.data();
    map.blue = blue.data();
    if (::ioctl(fd, FBIOGET_VSCREENINFO, &var) != 0 ||
        ::ioctl(fd, FBIOGET_FSCREENINFO, &fix) != 0 || var.bits_per_pixel != 8 ||
        ::ioctl(fd, FBIOGETCMAP, &map) != 0) {
        ::close(fd);
        return rgb;
    }
    width = var.xres;
    height = var.yres;
    std::vector<uint8_t> row(fix.line_length);
    for (uint32_t y = 0; y < height; ++y) {
        const off_t at = static_cast<off_t>(y + var.yoffset) * fix.line_length;
        if (::pread(fd, row.data(), row.size(), at) != static_cast<ssize_t>(row.size())) {
            rgb.clear();
            break;
        }
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t value = row[x + var.xoffset];
            rgb.insert(rgb.end(), {static_cast<uint8_t>(red[value] >> 8),
                                   static_cast<uint8_t>(green[value] >> 8),
                                   static_cast<uint8_t>(blue[value] >> 8)});
        }
    }
    ::close(fd);
    return rgb;
}

TEST(FXButtonGuest, DISABLED_PlainLookOnTheConsole) {
    const std::string device = ToolkitTesting::GuestEnv("CORVALEN_GUEST_FB");
    ToolkitTesting::ScopedStripDecoder decoder;
    {
        ToolkitTesting::GuestDevices devices;
        ASSERT_TRUE(devices.ready);
        FXApp app(FXString(u"Guest"), FXString(u"Check"));
        auto* root = new GuestRoot(&app);
        app.core()->setRootWindow(root);
        char name[] = "guest";
        char defaults[] = "-defaults";
        char* argv[] = {name, defaults, nullptr};
        int32_t argc = 2;
        app.init(argc, argv);
        FXScreenMode mode;
        app.core()->getScreenMode(mode);
        std::printf("screen %ux%u, depth %u, look %s\n", mode.width, mode.height, mode.depth,
                    LookName(app));
        root->layout();
        root->create();
        app.core()->setFocusWindow(root);
        ToolkitTesting::PaintBlack(root);
        FXButton* button = Build(app, root);
        app.core()->refresh();
        while (app.core()->updatePass()) {
        }
        button->repaint();
        (void)app.addTimeout(1500, root, GuestRoot::kEnd);
        EXPECT_EQ(app.run(), 0);
        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint8_t> rgb = ReadBack8(device, width, height);
        ASSERT_FALSE(rgb.empty()) << device;
        const std::string png = "/tmp/plain-look.png";
        ASSERT_TRUE(Platform::WriteRgbPng(png, width, height, rgb));
        std::ifstream in(png, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        for (size_t at = 0; at < bytes.size(); at += 64) {
            std::string line = "png ";
            for (size_t i = at; i < bytes.size() && i < at + 64; ++i) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", static_cast<uint8_t>(bytes[i]));
                line += hex;
            }
            std::printf("%s\n", line.c_str());
        }
        std::fflush(stdout);
        delete button;
        delete root;
    }
}

TEST(FXButtonGuest, DISABLED_PlainLookOverTheStandIn) {
    ToolkitTesting::ScopedStripDecoder decoder;
    ToolkitTesting::GuestStandIn stand(8);
    ASSERT_FALSE(stand.png.empty());
    ToolkitTesting::AppOnScreen& screen = stand.screen;
    EXPECT_STREQ(LookName(screen.app), "plain");
    FXButton* button = Build(screen.app, screen.root);
    screen.Settle();
    ASSERT_TRUE(screen.display.framebuffer.WritePng(stand.png));
    delete button;
}

}  // namespace CORVALEN_UNIT
}  // namespace
