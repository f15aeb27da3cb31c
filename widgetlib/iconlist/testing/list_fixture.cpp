#include "widgetlib/iconlist/testing/list_fixture.h"

#include <filesystem>

#include <gtest/gtest.h>
#include "graphics/cursor/gr_cursor.h"

#include "toolkit/app/fx_app_core.h"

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

FXIcon* TitledBrowser::getItemIcon(const FXQBrowserItem* item, int32_t size) {
    const auto found = icons.find(ViewsTesting::IdOf(item));
    return found != icons.end() ? found->second : ScriptedBrowser::getItemIcon(item, size);
}

int32_t TestList::groupIdOf(const FXQBrowserItem* item) {
    return static_cast<int32_t>(item->data);
}

FXQBrowserViewGroup* TestList::createGroup(int32_t groupId, const FXQBrowserItem* item) {
    FXQBrowserViewGroup* made = FXQIconList::createGroup(groupId, folderGroups ? item : nullptr);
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
    folder = std::string("/tmp/iconlist102/") + (info != nullptr ? info->name() : "fixture");
    std::filesystem::create_directories(folder);
}

ListFixture::~ListFixture() {
    delete shell;
}

void ListFixture::Show(int id, int32_t style) {
    const std::unique_ptr<ViewsTesting::ScriptItem> item(browser->make(id));
    browser->setCurrentFolder(item.get(), false);
    list->addViewStyle(style);
    shell->create();
    shell->show();
    shell->position(0, 0, width, height);
    list->position(0, 0, width, height);
    Settle();
}

void ListFixture::Settle() {
    for (int round = 0; round < 4; ++round) {
        screen.app.core()->refresh();
        while (screen.app.core()->updatePass()) {
        }
        screen.Settle();
    }
}

std::string ListFixture::Path(const std::string& name) const {
    return folder + "/" + name;
}

std::string ListFixture::Shot(const std::string& name) {
    const std::string path = Path(name);
    // No pointer over the picture.
    GrSetCursor(nullptr);
    EXPECT_TRUE(screen.display.framebuffer.WritePng(path));
    return path;
}

}  // namespace IconListTesting
