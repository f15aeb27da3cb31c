// The application class itself: shared icons and images by data and by name, the program's fonts
// and colours, help, the registry kind, and errors that escape a handler.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>

#include "common/catalog/load_resource.h"
#include "common/zip/resource_archive.h"
#include "fuzz/memory_file.h"
#include "graphics/keyboard/gr_kbd_format.h"
#include "graphics/keyboard/gr_keyboard.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_resource_table.h"
#include "toolkit/settings/fx_qregistry.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::QuelmarOnScreen;

TEST(FXQuelmarApp, OneIconPerKeyWhateverTheOptions) {
    QuelmarOnScreen screen;
    size_t size = 0;
    std::unique_ptr<uint8_t[]> png = load_resource("quelmar_logo.png", &size);
    ASSERT_TRUE(png);
    FXIcon* byData = screen.app.getSharedIcon(png.get(), 0, 0, false, static_cast<uint32_t>(size));
    ASSERT_NE(byData, nullptr);
    EXPECT_EQ(
        screen.app.getSharedIcon(png.get(), 0x20, 0xFF00FF00, false, static_cast<uint32_t>(size)),
        byData);
    FXIcon* byName = screen.app.getSharedIcon("quelmar_logo.png", 0, 0, true);
    ASSERT_NE(byName, nullptr);
    EXPECT_NE(byName, byData);
    EXPECT_EQ(screen.app.getSharedIcon("quelmar_logo.png", 0x8, 1, true), byName);
    FXImage* image = screen.app.getSharedImage("quelmar_logo.png", 0, true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(screen.app.getSharedImage("quelmar_logo.png", 0x1, true), image);
    // The cache keeps its resources: deleting through the application does nothing.
    screen.app.deleteResource(image);
    EXPECT_TRUE(FXObject::isLive(image));
    EXPECT_EQ(screen.app.getSharedIcon("no such picture.png", 0, 0, true), nullptr);
}

std::atomic<int> gOpens{0};

// Misses its first request, then serves the logo under any name.
si_file* FlakyOpener(const char* name) {
    if (std::string(name) != "late.png") {
        return open_resource_file(name);
    }
    if (gOpens.fetch_add(1) == 0) {
        return nullptr;
    }
    return open_resource_file("quelmar_logo.png");
}

TEST(FXQuelmarApp, AMissedNameIsFoundLaterAndDecodesAsImageMagickReadsIt) {
    CORVALEN_REQUIRE_TOOL("convert");
    QuelmarOnScreen screen;
    const resource_opener saved = resource_file_opener;
    resource_file_opener = &FlakyOpener;
    gOpens.store(0);
    EXPECT_EQ(screen.app.getSharedImage("late.png", 0, true), nullptr);
    FXImage* image = screen.app.getSharedImage("late.png", 0, true);
    resource_file_opener = saved;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(gOpens.load(), 2);
    size_t size = 0;
    std::unique_ptr<uint8_t[]> png = load_resource("quelmar_logo.png", &size);
    ASSERT_TRUE(png);
    const TestSupport::Sandbox box;
    const std::string file = box.File("logo.png");
    TestSupport::WriteFile(file, std::string_view(reinterpret_cast<char*>(png.get()), size));
    const std::string magick = TestSupport::ShellChecked("convert '" + file + "' -depth 8 rgba:-");
    std::remove(file.c_str());
    ASSERT_EQ(magick.size(), static_cast<size_t>(image->getWidth()) * image->getHeight() * 4);
    ASSERT_NE(image->getData(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image->getData()), magick.size()), magick);
}

TEST(FXQuelmarApp, FontsAndColours) {
    QuelmarOnScreen screen;
    FXFontDesc normal;
    ASSERT_TRUE(screen.app.getSystemFont(0, normal));
    FXFontDesc bold;
    ASSERT_TRUE(screen.app.getSystemFont(1, bold));
    struct Case {
        uint32_t index;
        const FXFontDesc& base;
        int32_t size;
        int32_t weight;
        uint32_t flags;
    };
    const Case cases[] = {
        {8, normal, normal.size * 2, std::min(normal.weight + 300, 900), 0x2800},
        {9, normal, normal.size * 3 / 2, std::min(normal.weight + 300, 900), 0x2800},
        {10, bold, bold.size * 5 / 4, bold.weight, 0x2800},
        {11, normal, normal.size * 5 / 4, normal.weight, 0x2801},
        {12, normal, normal.size * 3 / 2, std::min(normal.weight + 300, 900), 0x2800},
        {13, bold, bold.size * 5 / 4, bold.weight, 0x2800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        FXFontDesc desc;
        ASSERT_TRUE(screen.app.getSystemFont(c.index, desc));
        EXPECT_EQ(desc.size, c.size);
        EXPECT_EQ(desc.weight, c.weight);
        EXPECT_EQ(desc.flags, c.base.flags | c.flags);
        EXPECT_TRUE(desc.faceName() == c.base.faceName());
    }
    // A bold normal font: 700 + 300 stops at 900.
    FXFontDesc heavy = normal;
    heavy.weight = 700;
    heavy.size = 125;
    heavy.flags &= ~FX_FONT_DERIVED;  // taken as given, not derived again
    screen.app.setFontDesc(0, heavy);
    FXFontDesc derived;
    ASSERT_TRUE(screen.app.getSystemFont(8, derived));
    EXPECT_EQ(derived.weight, 900);
    ASSERT_TRUE(screen.app.getSystemFont(9, derived));
    EXPECT_EQ(derived.size, 187);
    EXPECT_FALSE(screen.app.getSystemFont(14, derived));

    const std::pair<uint32_t, FXColor> colours[] = {
        {15, 0xFFCC6633}, {16, 0xFFA05028}, {17, 0xFFFFFAFA}, {18, 0xFFFFF0F0}};
    for (const auto& [index, value] : colours) {
        FXColor colour = 0;
        EXPECT_TRUE(screen.app.getSystemColor(index, colour));
        EXPECT_EQ(colour, value) << index;
        EXPECT_GE(screen.app.findColorResource(std::string(index == 15   ? "bannergradient1"
                                                           : index == 16 ? "bannergradient2"
                                                           : index == 17 ? "bannertitle"
                                                                         : "bannertext")
                                                   .c_str()),
                  0);
    }
    EXPECT_EQ(screen.app.getBannerColor(), 0xFFCC6633u);
    EXPECT_GE(screen.app.findFontResource("helptitlefont"), 0);
    EXPECT_GE(screen.app.findFontResource("grouptitle"), 0);
}

bool AnyHelp(FXHelpRequest*) {
    return true;
}

TEST(FXQuelmarApp, HelpNeedsDocumentAndHandler) {
    QuelmarOnScreen screen;
    EXPECT_FALSE(screen.app.hasHelp());
    screen.app.setHelp(FXString(u"help.zml"), nullptr);
    EXPECT_FALSE(screen.app.hasHelp());
    screen.app.setHelp(FXString(), &AnyHelp);
    EXPECT_FALSE(screen.app.hasHelp());
    screen.app.setHelp(FXString(u"help.zml"), &AnyHelp);
    EXPECT_TRUE(screen.app.hasHelp());
    EXPECT_NE(dynamic_cast<FXQRegistry*>(screen.app.reg()), nullptr);
}

// A command handler that fails with an error, and one that stops the loop.
class Failing : public FXObject {
    FXDECLARE(Failing)
public:
    int32_t onFail(FXObject*, FXSelector, void*) { throw Common::Error::System(EIO); }
    int32_t onStop(FXObject*, FXSelector, void*) {
        app->stop(3);
        return 1;
    }
    FXApp* app = nullptr;
};
const FXMapEntry FailingMap[] = {
    FXMAPFUNC(SEL_CHORE, 1, Failing::onFail),
    FXMAPFUNC(SEL_CHORE, 2, Failing::onStop),
};
FXIMPLEMENT(Failing, FXObject, FailingMap, ARRAYNUMBER(FailingMap))

TEST(FXQuelmarApp, AnErrorOfAHandlerShowsTheDialogAndQuitEndsTheLoop) {
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "carry on");
        QuelmarOnScreen screen;
        screen.dialogs.errorAnswer = quit ? 71 : 1;
        Failing failing;
        failing.app = &screen.app;
        screen.app.postChore(&failing, 1, nullptr, nullptr, false);
        screen.app.postChore(&failing, 2, nullptr, nullptr, false);
        EXPECT_EQ(screen.app.run(), quit ? 0 : 3);
        EXPECT_EQ(screen.dialogs.errorCodes, std::vector<uint32_t>{Common::kSystemErrorCode});
        screen.app.removePostedChores(&failing, 0);
    }
}

// The keyboard file the display's keyboard reads, served from memory while a test runs; other
// names go to the archive.
std::string gKeyboardFile;

si_file* KeyboardOpener(const char* name) {
    if (std::string(name) == "keyboard.kbd") {
        return new memory_file(gKeyboardFile);
    }
    return open_resource_file(name);
}

// The archive's layout file with its one layout repeated to make `count` layouts.
std::string LayoutFile(int count) {
    size_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = load_resource("keyboard.kbd", &size);
    EXPECT_TRUE(bytes);
    EXPECT_GE(size, kbd_format::kMinimumFileSize);
    if (!bytes || size < kbd_format::kMinimumFileSize) {
        return std::string();
    }
    std::string file(reinterpret_cast<const char*>(bytes.get()), kbd_format::kMinimumFileSize);
    const std::string block = file.substr(kbd_format::kHeaderSize);
    for (int i = 1; i < count; ++i) {
        file += block;
    }
    file[0] = static_cast<char>(count);
    file[1] = 0;
    return file;
}

// A scripted indicator: a small window of a fixed default size.
struct IndicatorSeen {
    int made = 0;
    uint32_t options = 0;
    FXWindow* parent = nullptr;
};
IndicatorSeen gIndicator;

class Indicator : public FXWindow {
public:
    Indicator(FXApp* app, FXWindow* parent) : FXWindow(app, parent, nullptr, FLAG_ENABLED) {}
    int32_t getDefaultWidth() override { return 14; }
    int32_t getDefaultHeight(int32_t) override { return 9; }
};

FXWindow* MakeIndicator(FXApp* app, FXWindow* root, uint32_t options) {
    ++gIndicator.made;
    gIndicator.options = options;
    gIndicator.parent = root;
    return new Indicator(app, root);
}

TEST(FXQuelmarApp, TheKeyboardIndicatorStandsBottomRightOnlyWithTwoLayouts) {
    for (const int layouts : {2, 1}) {
        SCOPED_TRACE(testing::Message() << layouts << " layouts");
        gKeyboardFile = LayoutFile(layouts);
        ASSERT_FALSE(gKeyboardFile.empty());
        const resource_opener saved = resource_file_opener;
        resource_file_opener = &KeyboardOpener;
        gIndicator = IndicatorSeen{};
        {
            QuelmarOnScreen screen;
            ASSERT_NE(GrProgramKeyboard(), nullptr) << "no console keyboard here";
            ASSERT_EQ(GrProgramKeyboard()->layoutCount(), layouts);
            fxqdialogmakers().keyboardIndicator = &MakeIndicator;
            screen.app.create();
            FXWindow* indicator = screen.app.getKeyboardIndicator();
            if (layouts == 1) {
                EXPECT_EQ(gIndicator.made, 0);
                EXPECT_EQ(indicator, nullptr);
            } else {
                EXPECT_EQ(gIndicator.made, 1);
                ASSERT_NE(indicator, nullptr);
                EXPECT_EQ(gIndicator.options, 0x3014u);
                EXPECT_EQ(gIndicator.parent, screen.root);
                EXPECT_EQ(indicator->getParent(), screen.root);
                EXPECT_EQ(screen.root->getWidth(), 64);
                EXPECT_EQ(screen.root->getHeight(), 48);
                // Flush with the root's bottom right corner, at its default size.
                EXPECT_EQ(indicator->getX(), 64 - 14);
                EXPECT_EQ(indicator->getY(), 48 - 9);
                EXPECT_EQ(indicator->getWidth(), 14);
                EXPECT_EQ(indicator->getHeight(), 9);
                EXPECT_TRUE(indicator->shown());
                EXPECT_NE(indicator->id(), nullptr);
                // Raised: the last of the root's children, above the others.
                EXPECT_EQ(screen.root->getLast(), indicator);
                // Gone with its window, the application forgets it.
                delete indicator;
                EXPECT_EQ(screen.app.getKeyboardIndicator(), nullptr);
            }
            screen.app.destroy();
        }
        resource_file_opener = saved;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
