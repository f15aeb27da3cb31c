// The root window over the stand-in screen: it takes the screen's size at creation and after a
// mode change whatever size is asked for, its MDI client fills it, and the client's command and
// update ids (41 to 54) reach the client while others do not.
#include "toolkit/window/fx_root_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Received;
using ToolkitTesting::RecordingWindow;

std::vector<Received>* clientLog = nullptr;

// The client: a recording window that takes every message.
FXWindow* MakeClient(FXRootWindow* root) {
    auto* client = new RecordingWindow(root->getApp(), root, *clientLog, FLAG_SHOWN | FLAG_ENABLED);
    client->answer = 1;
    return client;
}

// A root window of its own over the screen, with a recording client, for the test's length.
struct OwnRoot {
    explicit OwnRoot(AppOnScreen& screen) : screen(screen), saved(FXRootWindow::clientMaker()) {
        clientLog = &log;
        FXRootWindow::clientMaker() = &MakeClient;
        root = new FXRootWindow(&screen.app, screen.app.getDefaultVisual());
        screen.app.core()->setRootWindow(root);
    }
    ~OwnRoot() {
        if (root != nullptr) {
            root->destroy();
            delete root;
        }
        screen.app.core()->setRootWindow(screen.root);
        GrRootWindow()->owner = screen.root;
        FXRootWindow::clientMaker() = saved;
        clientLog = nullptr;
    }
    AppOnScreen& screen;
    FXRootClientMaker saved;
    std::vector<Received> log;
    FXRootWindow* root = nullptr;
};

TEST(FXRootWindow, TakesTheScreenSizeAfterAModeChange) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    OwnRoot own(screen);
    FXWindow* client = own.root->getMDIClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(screen.app.core()->getRootMDIClient(), client);
    EXPECT_EQ(client->getBackColor(), 0xffa56e3au);
    EXPECT_TRUE(client->shown());
    own.root->create();
    EXPECT_EQ(own.root->getWidth(), 320);
    EXPECT_EQ(own.root->getHeight(), 200);
    EXPECT_EQ(client->getWidth(), 320);
    EXPECT_EQ(client->getHeight(), 200);
    // Asked sizes and positions change nothing.
    own.root->resize(50, 60);
    own.root->position(5, 5, 70, 80);
    EXPECT_EQ(own.root->getWidth(), 320);
    EXPECT_EQ(own.root->getHeight(), 200);
    EXPECT_EQ(own.root->getX(), 0);
    // The stand-in display re-applies only its own mode; the root follows through the core.
    FXScreenMode mode;
    screen.app.core()->getScreenMode(mode);
    ASSERT_TRUE(screen.app.core()->setScreenMode(mode));
    EXPECT_EQ(own.root->getWidth(), 320);
    EXPECT_EQ(own.root->getHeight(), 200);
    // A larger mode as the graphics layer leaves its screen window after the change: the size
    // the core asks for (the old one) does not matter.
    const GrRect before = GrRootWindow()->rect;
    GrRootWindow()->rect = GrRect{0, 0, 640, 480};
    own.root->resize(320, 200);
    EXPECT_EQ(own.root->getWidth(), 640);
    EXPECT_EQ(own.root->getHeight(), 480);
    EXPECT_EQ(own.root->getDefaultWidth(), 640);
    EXPECT_EQ(own.root->getDefaultHeight(), 480);
    EXPECT_EQ(client->getWidth(), 640);
    EXPECT_EQ(client->getHeight(), 480);
    GrRootWindow()->rect = before;
}

TEST(FXRootWindow, ClientIdsReachTheClient) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    OwnRoot own(screen);
    const struct {
        uint32_t type;
        uint32_t id;
        bool reaches;
    } cases[] = {
        {SEL_COMMAND, 40, false}, {SEL_COMMAND, 41, true},  {SEL_COMMAND, 45, true},
        {SEL_COMMAND, 54, true},  {SEL_COMMAND, 55, false}, {SEL_UPDATE, 41, true},
        {SEL_UPDATE, 54, true},   {SEL_UPDATE, 55, false},  {SEL_CHANGED, 45, false},
    };
    int marker = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.id);
        own.log.clear();
        const int32_t answer = own.root->handle(screen.root, FXSEL(c.type, c.id), &marker);
        EXPECT_EQ(answer, c.reaches ? 1 : 0);
        ASSERT_EQ(own.log.size(), c.reaches ? 1u : 0u);
        if (c.reaches) {
            EXPECT_EQ(own.log[0].type, c.type);
            EXPECT_EQ(own.log[0].id, c.id);
            EXPECT_EQ(own.log[0].argument, &marker);
        }
    }
}

// Destroying moves the client behind the other children, so the shells go first, and lets go
// of the screen window.
TEST(FXRootWindow, DestroyLeavesTheScreenWindowWithoutOwner) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    OwnRoot own(screen);
    auto* shell = new FXWindow(&screen.app, own.root, nullptr, FLAG_SHELL | FLAG_SHOWN);
    own.root->create();
    EXPECT_EQ(GrRootWindow()->owner, own.root);
    EXPECT_EQ(own.root->getFirst(), own.root->getMDIClient());
    own.root->destroy();
    EXPECT_EQ(own.root->getLast(), own.root->getMDIClient());
    EXPECT_FALSE(own.root->isCreated());
    EXPECT_EQ(GrRootWindow()->owner, nullptr);
    EXPECT_EQ(shell->surface(), nullptr);
    // The core forgets the shared window menu and the client with the root.
    screen.app.core()->setWindowMenu(screen.Child(0, 0, 1, 1));
    delete own.root;
    own.root = nullptr;
    EXPECT_EQ(screen.app.core()->getWindowMenu(), nullptr);
    EXPECT_EQ(screen.app.core()->getRootMDIClient(), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
