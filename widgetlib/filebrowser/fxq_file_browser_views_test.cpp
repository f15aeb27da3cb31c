// What the file browser tells its views (filters, type mask, a filter chosen in one browser
// followed by the file browsers registered with it), the lookups by path and name, the item of
// an entry that cannot be loaded, and the context menu built from the commands its command
// target offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "common/services/root_directory.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/filebrowser/fxq_file_browser.h"
#include "widgetlib/filebrowser/testing/file_tree.h"

namespace {
namespace CORVALEN_UNIT {

using FileBrowserTesting::Trimmed;
using FileBrowserTesting::Utf8;
using FileBrowserTesting::Wide;

// A view that records the masks of the changed notifications it is sent.
class MaskView : public FXObject {
    FXDECLARE(MaskView)
public:
    int32_t onChanged(FXObject*, FXSelector, void* data) {
        masks.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)));
        return 1;
    }
    std::vector<uint32_t> masks;
};
const FXMapEntry MaskViewMap[] = {
    FXMAPFUNC(SEL_CHANGED, FXQDocument::ID_REFRESH, MaskView::onChanged)};
FXIMPLEMENT(MaskView, FXObject, MaskViewMap, ARRAYNUMBER(MaskViewMap))

// A command target that offers some of the browser's commands.
class Commands : public FXObject {
    FXDECLARE(Commands)
public:
    int32_t onCommand(FXObject*, FXSelector, void*) { return 1; }
};
const FXMapEntry CommandsMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXQFileBrowser::ID_NEW_FOLDER, Commands::onCommand),
    FXMAPFUNC(SEL_COMMAND, FXQFileBrowser::ID_RENAME, Commands::onCommand),
    FXMAPFUNC(SEL_COMMAND, FXQFileBrowser::ID_PASTE, Commands::onCommand),
    FXMAPFUNC(SEL_COMMAND, FXQFileBrowser::ID_COPY, Commands::onCommand)};
FXIMPLEMENT(Commands, FXObject, CommandsMap, ARRAYNUMBER(CommandsMap))

struct Views : ::testing::Test {
    Views() {
        top = box.File("top");
        TestSupport::ShellChecked("mkdir -p '" + top + "'/a/b && echo x > '" + top +
                                  "'/a/b/file.txt && echo y > '" + top + "'/one.txt");
        directory = std::make_unique<posix_dir>(top);
        browser = FXQFileBrowser::create(directory.get(), &screen.app, nullptr, 0);
        browser->openDirectory(directory.get(), false);
        (void)browser->handle(&view, FXSEL(SEL_CREATE, 0), nullptr);
    }
    ~Views() override { (void)browser->handle(&view, FXSEL(SEL_DESTROY, 0), nullptr); }

    WidgetlibTesting::QuelmarOnScreen screen;
    TestSupport::Sandbox box;
    std::string top;
    std::unique_ptr<posix_dir> directory;
    Processor::ObjectRef<FXQFileBrowser> browser;
    MaskView view;
};

TEST_F(Views, FiltersAndTheTypeMaskAreToldToTheViews) {
    ASSERT_TRUE(browser->setFilters(Wide("All (*)\nText (*.txt)")));
    browser->setTypeMask(FXQFileBrowser::kAllKinds);  // unchanged: nothing told
    browser->setTypeMask(0x80);
    browser->clearFilters();
    browser->clearFilters();  // nothing left: nothing told
    EXPECT_EQ(view.masks, (std::vector<uint32_t>{16, 0xFFFFFFFFu, 16}));

    // A file browser registered with this one follows its choice of filter.
    auto other = FXQFileBrowser::create(directory.get(), &screen.app, nullptr, 0);
    ASSERT_TRUE(other->setFilters(Wide("A (*.a)\nB (*.b)\nC (*.c)")));
    ASSERT_TRUE(browser->setFilters(Wide("A (*.a)\nB (*.b)\nC (*.c)")));
    (void)browser->handle(other.Get(), FXSEL(SEL_CREATE, 0), nullptr);
    view.masks.clear();
    EXPECT_TRUE(browser->setCurrentFilter(2));
    EXPECT_EQ(other->getCurrentFilterIndex(), 2);
    EXPECT_EQ(Utf8(other->getCurrentFilter()->text), "C (*.c)");
    EXPECT_EQ(view.masks, std::vector<uint32_t>{16});
    (void)browser->handle(other.Get(), FXSEL(SEL_DESTROY, 0), nullptr);
}

TEST_F(Views, PathsAndNamesFindTheirItems) {
    browser->openPath(Wide("a/b"), true);
    const auto* folder = fxqFileItem(browser->getCurrentFolder());
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(Trimmed(Utf8(folder->getPath())), top + "/a/b");
    // A file chosen by a path relative to the current folder: an item by name, not loaded, and
    // the browser's new item.
    browser->openDirectory(directory.get(), true);
    const FXQBrowserItem* chosen = browser->selectFilePath(Wide("a/b/new.txt"), true);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(Utf8(fxqFileItem(chosen)->getPath()), top + "/a/b/new.txt");
    EXPECT_EQ(fxqFileItem(chosen)->getFileType(), -1);
    EXPECT_TRUE(browser->isNewItem(chosen));
    EXPECT_EQ(browser->getFolderDirectory(true), fxqFileItem(chosen)->getParentDir());
    // An item that cannot be loaded stands for the folder that holds it.
    std::unique_ptr<FXQBrowserItem> existing(browser->getExistingItem(chosen));
    ASSERT_NE(existing, nullptr);
    EXPECT_EQ(Trimmed(Utf8(fxqFileItem(existing.get())->getPath())), top + "/a/b");
    EXPECT_TRUE(fxqFileItem(existing.get())->isContainer());
    // An item that loads is copied.
    std::unique_ptr<FXQBrowserItem> found(browser->findItem(browser->getRoot(), Wide("one.txt")));
    ASSERT_NE(found, nullptr);
    std::unique_ptr<FXQBrowserItem> copy(browser->getExistingItem(found.get()));
    EXPECT_TRUE(copy->isEqual(found.get()));
    EXPECT_EQ(browser->findItem(browser->getRoot(), Wide("absent.txt")), nullptr);
    // The current item takes over the flags of an equal item instead of being replaced.
    (void)browser->setCurrentItem(found.get(), false);
    auto* marked = static_cast<FXQFileBrowserItem*>(found->clone());
    marked->setFlags(marked->getFlags() | FXQFileBrowserItem::WORK_DIRECTORY);
    const FXQBrowserItem* before = browser->getCurrentItem();
    EXPECT_EQ(browser->updateCurrentItem(marked, true), before);
    EXPECT_NE(browser->getCurrentFileItem()->getFlags() & FXQFileBrowserItem::WORK_DIRECTORY, 0u);
    delete marked;
}

TEST_F(Views, TheContextMenuHoldsTheCommandsTheTargetOffers) {
    FXMenuPane pane(screen.root);
    int userData = 0;
    // Without a command target: nothing, but the answer is still true.
    EXPECT_TRUE(browser->fillContextMenu(&pane, &userData));
    EXPECT_EQ(pane.getFirst(), nullptr);
    browser->setPropertiesHandler(new Commands);
    EXPECT_TRUE(browser->fillContextMenu(&pane, &userData));
    std::vector<uint32_t> ids;
    std::vector<std::string> texts;
    for (FXWindow* child = pane.getFirst(); child != nullptr; child = child->getNext()) {
        auto* command = dynamic_cast<FXMenuCommand*>(child);
        ASSERT_NE(command, nullptr);
        ids.push_back(command->getSelector());
        EXPECT_EQ(command->getTarget(), browser->getPropertiesHandler());
        EXPECT_EQ(command->getUserData(), &userData);
        EXPECT_NE(command->getIcon(), nullptr);
        EXPECT_NE(command->getOptions() & 0x4000000u, 0u);
        texts.push_back(Utf8(command->getText()));
    }
    // In the menu's order: new folder, rename, copy, paste.
    EXPECT_EQ(ids, (std::vector<uint32_t>{68, 74, 70, 71}));
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "Create new folder");
    EXPECT_EQ(texts[1], "Rename");
    EXPECT_EQ(texts[2], "Copy");  // the caption without its hot-key mark
    EXPECT_EQ(texts[3], "Paste");
}

// The namespace root of the program, as the file selector starts from it: a provider over a
// folder of the test.
std::string providedRoot;

TEST_F(Views, ABrowserOverTheProgramsRootDirectory) {
    providedRoot = top;
    Common::set_root_directory_provider([]() -> rio_dir* { return new posix_dir(providedRoot); });
    std::unique_ptr<rio_dir> root(Common::get_root_directory());
    Common::set_root_directory_provider(nullptr);
    ASSERT_NE(root, nullptr);
    auto fromRoot = FXQFileBrowser::create(root.get(), &screen.app, nullptr, 0);
    std::vector<std::string> names;
    for (const auto& item : FileBrowserTesting::Children(*fromRoot, fromRoot->getRoot())) {
        names.push_back(Utf8(item->getEntryName()));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "one.txt"}));
    EXPECT_EQ(Trimmed(Utf8(fxqFileItem(fromRoot->getRoot())->getPath())), top);
    // A local root has no computer directory: no folder is current until one is opened.
    EXPECT_EQ(fromRoot->getComputerDirectory(), nullptr);
    EXPECT_EQ(fromRoot->getCurrentFolder(), nullptr);
    fromRoot->openDirectory(root.get(), false);
    ASSERT_NE(fromRoot->getCurrentFolder(), nullptr);
    EXPECT_EQ(Trimmed(Utf8(fxqFileItem(fromRoot->getCurrentFolder())->getPath())), top);
}

}  // namespace CORVALEN_UNIT
}  // namespace
