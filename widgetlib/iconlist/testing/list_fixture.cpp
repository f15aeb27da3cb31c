/*
 * Sets up an icon list on a simulated screen and lets a test steer what it shows and how it is
 * used. The browser answers titles, help and icons from maps keyed by node id, and the list takes
 * groups and captions from maps keyed by group number; both fall back to default behaviour where a
 * map has no entry. A test fills the maps, calls Show, then moves the pointer, clicks or takes
 * pictures. Show and the pointer calls run the pending passes before they return, so checks can
 * follow directly.
 */
#include "widgetlib/iconlist/testing/list_fixture.h"

#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include "graphics/cursor/gr_cursor.h"
#include "widgetlib/iconlist/fxq_icon_group.h"

#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/core/fx_selector.h"

namespace IconListTesting {

std::string Utf8(const FXString& text) {
    std::string utf8;
    text.unicodeString().toUTF8String(utf8);
    return utf8;
}

FXString TitledBrowser::getItemTitle(const FXQBrowserItem* item) {
    const int id = ViewsTesting::IdOf(item);
    const auto found = titles.find(id);
    if (found != titles.end()) {
        return found->second;
    }
    return FXString(("Item " + std::to_string(id)).c_str(), nullptr);
}

int32_t RecordingTarget::onDefault(FXObject*, FXSelector selector, void*) {
    // Only the type is kept, so Count cannot tell apart messages that differ just in their id.
    messages.push_back(FXSELTYPE(selector));
    return 1;
}

int RecordingTarget::Count(uint32_t type) const {
    int n = 0;
    for (const uint32_t m : messages) {
        n += m == type ? 1 : 0;
    }
    return n;
}

FXString TitledBrowser::getItemHelp(const FXQBrowserItem* item) {
    const auto found = helps.find(ViewsTesting::IdOf(item));
    return found != helps.end() ? found->second : FXQBrowser::getItemHelp(item);
}

// A given node icon wins even when withIcons is off, and the map does not own it. The blank icons
// belong to the browser.
FXIcon* TitledBrowser::getItemIcon(const FXQBrowserItem* item, int32_t size) {
    const auto given = nodeIcons.find(ViewsTesting::IdOf(item));
    if (given != nodeIcons.end()) {
        return given->second;
    }
    // The range check also guards the index into icons, which has three entries.
    if (!withIcons || size < 0 || size > 2) {
        return ScriptedBrowser::getItemIcon(item, size);
    }
    if (!icons[size]) {
        // Size 2 gives 16 * 3 = 48 pixels. The icon is made on first request and kept, so later
        // calls return the same pointer.
        const int32_t pixels = 16 * (size + 1);
        icons[size] = std::make_unique<FXIcon>(getApp(), nullptr, 0, 0, pixels, pixels);
    }
    return icons[size].get();
}

int32_t TestList::groupIdOf(const FXQBrowserItem* item) {
    return static_cast<int32_t>(item->data);
}

// Looks up the same data word that groupIdOf returns, so items of one group get a key for the same
// node. Null when the group has no key or the browser is not a scripted one.
FXQBrowserItem* TestList::groupKeyOf(const FXQBrowserItem* item) {
    const auto found = groupKeys.find(static_cast<int32_t>(item->data));
    auto* scripted = dynamic_cast<ViewsTesting::ScriptedBrowser*>(getBrowser().Get());
    if (found == groupKeys.end() || scripted == nullptr) {
        return nullptr;
    }
    return scripted->make(found->second);
}

FXQBrowserViewGroup* TestList::createGroup(int32_t groupId, const FXQBrowserItem* item) {
    // With group keys a group stands for its key's node, which a test can then delete.
    FXQBrowserViewGroup* made =
        groupsByKey() ? new FXQIconGroup(this, groupId, groupKeyOf(item))
                      : FXQIconList::createGroup(groupId, folderGroups ? item : nullptr);
    // The static cast relies on the base createGroup making an FXQIconGroup, as the other branch
    // does.
    auto* group = static_cast<FXQIconGroup*>(made);
    const auto found = captions.find(groupId);
    if (found != captions.end()) {
        group->setCaption(found->second);
    }
    if (groupChecks) {
        group->setCheck(0);
    }
    return made;
}

void TestList::addGroup(FXQBrowserViewGroup* made) {
    // The base runs first, so a caption from the map replaces whatever caption the group has by
    // then.
    FXQIconList::addGroup(made);
    const auto found = captions.find(made->getGroupId());
    if (found != captions.end()) {
        auto* group = static_cast<FXQIconGroup*>(made);
        group->setCaption(found->second);
    }
}

ListFixture::ListFixture(uint32_t depth, int w, int h, uint32_t options)
    : screen(Platform::FramebufferMode::Standard(depth, w, h)), width(w), height(h) {
    GrSetCursor(nullptr);
    shell = new FXShell(&screen.app, 0, 0, 0, w, h);
    browser = Processor::MakeObject<TitledBrowser>(&screen.app);
    list = new TestList(shell, browser, options);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // One folder per process: the same test run from two build trees at once must not share
    // its pictures.
    folder = "/tmp/iconlist102/" + std::to_string(getpid()) + "/" +
             (info != nullptr ? info->name() : "fixture");
    // The name of a parameterized test contains a slash, which simply becomes one more folder
    // level here.
    std::filesystem::create_directories(folder);
}

ListFixture::~ListFixture() {
    // The shell goes first, while the screen with its application and the browser, both members,
    // still exist. The list is the shell's child and is not deleted separately.
    delete shell;
    // The pictures stay for a look only when the test failed.
    if (!::testing::Test::HasFailure()) {
        // With an error code remove_all reports failure instead of throwing, which matters inside
        // a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

void ListFixture::Show(int id, int32_t style) {
    const std::unique_ptr<ViewsTesting::ScriptItem> item(browser->make(id));
    browser->setCurrentFolder(item.get(), false);
    list->addViewStyle(style);
    shell->create();
    shell->show();
    shell->position(0, 0, width, height);
    // Shell and list share origin and size, so a point in the list has the same coordinates in the
    // shell.
    list->position(0, 0, width, height);
    Settle();
}

void RunPasses(WidgetlibTesting::QuelmarOnScreen& screen) {
    // Work queued by screen.Settle in one round is picked up by the next; whatever the fourth
    // round queues stays pending.
    for (int round = 0; round < 4; ++round) {
        screen.app.core()->refresh();
        while (screen.app.core()->updatePass()) {
        }
        screen.Settle();
    }
}

void ListFixture::Settle() {
    RunPasses(screen);
}

void ListFixture::PointerTo(int32_t x, int32_t y, uint32_t buttons) {
    ToolkitTesting::StepPointerTo(
        *screen.display.mouse,
        [this] {
            ToolkitTesting::RunQueuedInput([this] { screen.Settle(); });
            Settle();
        },
        x, y, buttons);
}

void ListFixture::Click() {
    // The press is handled completely before the release is sent, so the list sees two separate
    // events. Both packets carry zero movement, which keeps the pointer in place. If the press
    // cannot be sent, the assertion leaves Click at once.
    ASSERT_TRUE(screen.display.mouse->SendPs2(Platform::kMouseLeft, 0, 0));
    ToolkitTesting::RunQueuedInput([this] { screen.Settle(); });
    ASSERT_TRUE(screen.display.mouse->SendPs2(0, 0, 0));
    ToolkitTesting::RunQueuedInput([this] { screen.Settle(); });
    Settle();
}

std::string ListFixture::Path(const std::string& name) const {
    return folder + "/" + name;
}

std::string ListFixture::Shot(const std::string& name) {
    const std::string path = Path(name);
    // No pointer over the picture.
    GrSetCursor(nullptr);
    // An expectation rather than an assertion: a failed write marks the test as failed but the
    // path is still returned. The framebuffer is written as it stands, without running passes
    // first.
    EXPECT_TRUE(screen.display.framebuffer.WritePng(path));
    return path;
}

}  // namespace IconListTesting
