// Item icons by size from a resource archive made by zip, and the Properties command of the
// context menu.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/file/posix_dir.h"
#include "common/file/posix_file.h"
#include "common/zip/resource_archive.h"
#include "common/zip/zip_file.h"
#include "processor/interface/ref_object.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/text.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browser/testing/sandbox_browser.h"

namespace {
namespace CORVALEN_UNIT {

using Processor::MakeObject;
using WidgetlibTesting::QuelmarOnScreen;
using WidgetlibTesting::SandboxBrowser;
using WidgetlibTesting::SandboxItem;

// Resource files come from one zip archive; every name asked for is recorded.
struct ZipResources {
    // Taken by ZipOpener and by asked(), so that a name being recorded never meets a list being
    // copied.
    std::mutex lock;
    // The zip was given the raw pointer of file, and file was opened through dir. Members are
    // destroyed in reverse order, so this order lets the zip go first and the directory last.
    std::unique_ptr<posix_dir> dir;
    std::unique_ptr<posix_file> file;
    std::unique_ptr<zip_file> zip;
    std::vector<std::string> asked;
};
// The opener is a plain function with no argument for context, so it finds the archive through
// this pointer. It is null outside the life of a ScopedZipResources.
ZipResources* gResources = nullptr;

si_file* ZipOpener(const char* name) {
    const std::lock_guard<std::mutex> hold(gResources->lock);
    // Recorded before the open, so a name that the archive lacks shows up in the list as well.
    gResources->asked.push_back(name);
    return gResources->zip->open_file(TestSupport::U16(name).c_str());
}

// Puts ZipOpener in place for one scope and the earlier opener back at its end. gResources holds
// one archive, so two of these must not be alive together: the end of the inner one would leave
// the pointer null.
class ScopedZipResources {
public:
    explicit ScopedZipResources(const std::string& archive) : saved_(resource_file_opener) {
        resources_.dir = std::make_unique<posix_dir>("/");
        resources_.file.reset(resources_.dir->open_file(TestSupport::U16(archive).c_str()));
        EXPECT_NE(resources_.file, nullptr) << archive;
        resources_.zip = std::make_unique<zip_file>(resources_.file.get());
        // Set before the opener is installed, because ZipOpener follows the pointer without
        // testing it.
        gResources = &resources_;
        resource_file_opener = &ZipOpener;
    }
    ~ScopedZipResources() {
        // The opener goes first, so that no new call reaches ZipOpener once the pointer is null.
        // The archive itself goes after this body, with the members.
        resource_file_opener = saved_;
        gResources = nullptr;
    }
    std::vector<std::string> asked() {
        const std::lock_guard<std::mutex> hold(resources_.lock);
        return resources_.asked;
    }

private:
    resource_opener saved_;
    ZipResources resources_;
};

TEST(FXQBrowserIcons, SizesPickTheFileSuffixAndSizeThreeLoadsNothing) {
    CORVALEN_REQUIRE_TOOL("zip");
    CORVALEN_REQUIRE_TOOL("convert");
    QuelmarOnScreen screen;
    TestSupport::Sandbox box;
    TestSupport::ShellChecked("cd " + box.path() +
                              " && convert -size 16x16 xc:red disk_16.png"
                              " && convert -size 32x32 xc:green disk_32.png"
                              " && convert -size 48x48 xc:blue disk_48.png"
                              " && zip -q icons.zip disk_16.png disk_32.png disk_48.png");
    // Made after the zip command has written the archive, and declared before the browser, so the
    // test lets go of the browser while the opener is still installed.
    ScopedZipResources resources(box.File("icons.zip"));
    auto browser = MakeObject<SandboxBrowser>(&screen.app, box.path());
    struct Case {
        int32_t size;
        const char* file;
        int32_t width;
    } cases[] = {{0, "disk_16.png", 16}, {1, "disk_32.png", 32}, {2, "disk_48.png", 48}};
    for (const Case& c : cases) {
        // For size 1 the name disk must lead to a request for disk_32.png, and the width of 32
        // shows that the image came from that entry.
        FXIcon* icon = browser->getItemIconBySize(FXString(u"disk"), c.size);
        ASSERT_NE(icon, nullptr) << c.file;
        EXPECT_EQ(icon->getWidth(), c.width);
        EXPECT_EQ(resources.asked().back(), c.file);
    }
    // The count must stay the same over the next two calls: size 3 and an empty name are refused
    // before the opener is asked.
    const size_t asked = resources.asked().size();
    EXPECT_EQ(browser->getItemIconBySize(FXString(u"disk"), 3), nullptr);
    EXPECT_EQ(browser->getItemIconBySize(FXString(), 2), nullptr);
    EXPECT_EQ(resources.asked().size(), asked);
    // A name the archive lacks gives no icon.
    EXPECT_EQ(browser->getItemIconBySize(FXString(u"tape"), 2), nullptr);
    // The last request shows that this null comes from a failed lookup and not from an early
    // return like the two above.
    EXPECT_EQ(resources.asked().back(), "tape_48.png");
}

// A properties handler that takes the Properties command.
class PropertiesHandler : public FXObject {
    FXDECLARE(PropertiesHandler)
public:
    int32_t onCmdProperties(FXObject*, FXSelector, void* argument) {
        chosen = argument;
        return 1;
    }
    void* chosen = nullptr;
};
const FXMapEntry PropertiesHandlerMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXQBrowser::ID_PROPERTIES, PropertiesHandler::onCmdProperties),
};
FXIMPLEMENT(PropertiesHandler, FXObject, PropertiesHandlerMap, ARRAYNUMBER(PropertiesHandlerMap))

// One that takes other commands only.
class OtherHandler : public FXObject {
    FXDECLARE(OtherHandler)
public:
    int32_t onCmd(FXObject*, FXSelector, void*) { return 1; }
};
const FXMapEntry OtherHandlerMap[] = {
    FXMAPFUNC(SEL_COMMAND, 66, OtherHandler::onCmd),
};
FXIMPLEMENT(OtherHandler, FXObject, OtherHandlerMap, ARRAYNUMBER(OtherHandlerMap))

TEST(FXQBrowserIcons, TheContextMenuOffersPropertiesOnlyToAHandlerThatTakesThem) {
    QuelmarOnScreen screen;
    FXWindow* shell = screen.Shell();
    auto browser = MakeObject<SandboxBrowser>(&screen.app, "/r");
    SandboxItem item("/r/a");
    FXMenuPane pane(shell);
    EXPECT_FALSE(browser->fillContextMenu(&pane, &item));
    // This handler's map has an entry for id 66 and none for ID_PROPERTIES, so the menu stays
    // empty even though a handler is set.
    browser->setPropertiesHandler(new OtherHandler);
    EXPECT_FALSE(browser->fillContextMenu(&pane, &item));
    EXPECT_EQ(pane.getFirst(), nullptr);
    auto* handler = new PropertiesHandler;
    browser->setPropertiesHandler(handler);  // the browser owns it and the one before goes
    EXPECT_TRUE(browser->fillContextMenu(&pane, &item));
    auto* command = dynamic_cast<FXMenuCommand*>(pane.getFirst());
    ASSERT_NE(command, nullptr);
    // One command after three calls: the two refused calls added nothing.
    EXPECT_EQ(command->getNext(), nullptr);
    std::string text;
    command->getText().unicodeString().toUTF8String(text);
    EXPECT_EQ(text, "Properties");  // catalog message 276, its '&' marking the hot key
    std::string help;
    command->getHelpText().unicodeString().toUTF8String(help);
    EXPECT_EQ(help, "Display the properties of the selected item.");
    EXPECT_EQ(command->getTarget(), handler);
    EXPECT_EQ(command->getSelector(), static_cast<uint32_t>(FXQBrowser::ID_PROPERTIES));
    // The command carries the address of the caller's item, not of a clone, so the item must
    // outlive the menu's use of it.
    EXPECT_EQ(command->getUserData(), &item);
    ASSERT_NE(command->getIcon(), nullptr);
    EXPECT_EQ(command->getIcon()->getWidth(), 16);
    EXPECT_EQ(command->getIcon()->getHeight(), 16);  // one of the three stacked frames
    // Choosing it hands the user data to the handler.
    (void)handler->handle(command, FXSEL(SEL_COMMAND, FXQBrowser::ID_PROPERTIES),
                          command->getUserData());
    EXPECT_EQ(handler->chosen, &item);
}

}  // namespace CORVALEN_UNIT
}  // namespace
