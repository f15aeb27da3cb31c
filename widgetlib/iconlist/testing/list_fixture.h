// An icon list over a scripted browser in a shell of the application on the stand-in screen,
// at 16 or 32 bits. The browser names its nodes ("Item 3") unless a test gives a title.
//
//     IconListTesting::ListFixture f(32, 320, 240, ICONLIST_DEFAULT_COLUMNS);
//     const int folder = f.browser->add(0, true);
//     f.browser->add(folder, false);
//     f.Show(folder, FXQIconList::VIEW_DETAILS);
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/app/fx_image.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/browserview/testing/scripted_browser.h"
#include "widgetlib/iconlist/fxq_icon_group.h"
#include "widgetlib/iconlist/fxq_icon_list.h"

namespace IconListTesting {

// A text of the list as UTF-8, for comparing with the tests' expectations.
std::string Utf8(const FXString& text);

// The application's update and layout passes run until nothing is left to do, four times over
// (an update may queue work for the next pass).
void RunPasses(WidgetlibTesting::QuelmarOnScreen& screen);

class TitledBrowser : public ViewsTesting::ScriptedBrowser {
public:
    explicit TitledBrowser(FXQuelmarApp* app) : ScriptedBrowser(app) {}
    FXString getItemTitle(const FXQBrowserItem* item) override;
    FXString getItemHelp(const FXQBrowserItem* item) override;
    // The node's icon when a test gave one (for every size); else, with `withIcons`, a blank
    // icon of 16, 32 or 48 pixels; else the browser's.
    FXIcon* getItemIcon(const FXQBrowserItem* item, int32_t size) override;

    std::map<int, FXString> titles;
    std::map<int, FXString> helps;
    std::map<int, FXIcon*> nodeIcons;
    bool withIcons = false;
    std::unique_ptr<FXIcon> icons[3];
};

// Records the types of the messages a list sends its target, in order; takes every one.
class RecordingTarget : public FXObject {
public:
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override;
    // How many of one type came.
    int Count(uint32_t type) const;

    std::vector<uint32_t> messages;
};

// A list that groups its items by their data word when asked, giving each group a caption.
// Its groups stand for no folder unless folderGroups is set (then the list's own rule makes
// them stand for the items' folder, titled by it unless a caption is given).
class TestList : public FXQIconList {
public:
    TestList(FXComposite* parent, const Processor::ObjectRef<FXQBrowser>& browser, uint32_t options)
        : FXQIconList(parent, browser, options) {}
    bool isSingleGroup() override { return !grouped; }
    int32_t groupIdOf(const FXQBrowserItem* item) override;
    FXQBrowserViewGroup* createGroup(int32_t groupId, const FXQBrowserItem* item) override;
    // With group keys, the groups stand for these nodes (by group number) instead of a folder.
    bool groupsByKey() override { return !groupKeys.empty(); }
    FXQBrowserItem* groupKeyOf(const FXQBrowserItem* item) override;
    // The item under the pointer in the category style, as the pointer would make it.
    void setHotItem(FXQBrowserViewItem* item) { hotItem = item; }

    std::map<int32_t, int> groupKeys;
    void addGroup(FXQBrowserViewGroup* group) override;

    bool grouped = false;
    bool groupChecks = false;
    bool folderGroups = false;
    std::map<int32_t, FXString> captions;
};

struct ListFixture {
    ListFixture(uint32_t depth, int width, int height, uint32_t options);
    ~ListFixture();

    // Makes the folder current, sets the style, creates and shows the list, runs the passes.
    void Show(int folder, int32_t style);
    void Settle();
    // The pointer moved through the scripted mouse to (x, y) of the screen, the buttons held,
    // each packet run through the loop and the passes.
    void PointerTo(int32_t x, int32_t y, uint32_t buttons = 0);
    // A left click where the pointer is.
    void Click();
    std::unique_ptr<ViewsTesting::ScriptItem> Item(int id) const {
        return std::unique_ptr<ViewsTesting::ScriptItem>(browser->make(id));
    }
    // The screen as a PNG file of the test's sandbox folder.
    std::string Shot(const std::string& name);
    std::string Path(const std::string& name) const;
    FXQIconGroup* Group(size_t index) const {
        return static_cast<FXQIconGroup*>(list->groupAt(index));
    }

    WidgetlibTesting::QuelmarOnScreen screen;
    FXShell* shell;
    Processor::ObjectRef<TitledBrowser> browser;
    TestList* list;
    int width;
    int height;
    std::string folder;
};

}  // namespace IconListTesting
