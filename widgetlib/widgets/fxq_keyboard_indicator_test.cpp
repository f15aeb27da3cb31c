// The keyboard indicator made by the application over a console keyboard with two layouts (the
// archive's layout and a copy named "DE") on the console recorder: Ctrl+Shift typed on the
// console switches the layout, and the indicator's text follows while its tip stays message 1230.
#include "widgetlib/widgets/fxq_keyboard_indicator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/catalog/load_resource.h"
#include "common/catalog/message_catalog.h"
#include "common/zip/resource_archive.h"
#include "fuzz/memory_file.h"
#include "graphics/display/testing/open_display.h"
#include "graphics/keyboard/gr_kbd_format.h"
#include "graphics/keyboard/gr_key_layout.h"
#include "graphics/keyboard/gr_keyboard.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using WidgetlibTesting::QuelmarOnScreen;

std::string gKeyboardFile;

si_file* KeyboardOpener(const char* name) {
    if (std::string(name) == "keyboard.kbd") {
        return new memory_file(gKeyboardFile);
    }
    return open_resource_file(name);
}

// The archive's layout file with a second layout, the same keys under another name.
std::string TwoLayouts(const std::u16string& name) {
    size_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = load_resource("keyboard.kbd", &size);
    EXPECT_TRUE(bytes);
    if (!bytes || size < kbd_format::kMinimumFileSize) {
        return std::string();
    }
    std::string file(reinterpret_cast<const char*>(bytes.get()), kbd_format::kMinimumFileSize);
    std::string block = file.substr(kbd_format::kHeaderSize);
    for (size_t i = 0; i < kbd_format::kNameUnits; ++i) {
        const char16_t unit = i < name.size() ? name[i] : u'\0';
        block[2 * i] = static_cast<char>(unit & 0xFF);
        block[2 * i + 1] = static_cast<char>(unit >> 8);
    }
    file[0] = 2;
    file[1] = 0;
    return file + block;
}

std::u16string Text(const FXString& text) {
    return std::u16string(text.text(), static_cast<size_t>(text.length()));
}

// Medium-raw codes of the two keys and the release bit.
constexpr uint8_t kShiftL = 42;
constexpr uint8_t kControlL = 29;
constexpr uint8_t kRelease = 0x80;

TEST(FXQKeyboardIndicator, FollowsCtrlShiftAndKeepsItsTip) {
    gKeyboardFile = TwoLayouts(u"DE");
    ASSERT_FALSE(gKeyboardFile.empty());
    const resource_opener saved = resource_file_opener;
    resource_file_opener = &KeyboardOpener;
    {
        QuelmarOnScreen screen;
        ASSERT_NE(GrProgramKeyboard(), nullptr) << "no console keyboard here";
        ASSERT_EQ(GrProgramKeyboard()->layoutCount(), 2);
        FXQInstallKeyboardIndicator();
        screen.app.create();
        auto* indicator = dynamic_cast<FXQKeyboardIndicator*>(screen.app.getKeyboardIndicator());
        ASSERT_NE(indicator, nullptr);
        const std::u16string tip = catalog_message(kFXQKeyboardTipMessage);
        EXPECT_EQ(tip, u"To change the keyboard layout, press Ctrl+Shift");
        EXPECT_EQ(Text(indicator->getText()), u"EN");
        EXPECT_EQ(Text(indicator->getTipText()), tip);
        EXPECT_EQ(indicator->getBackColor(), 0xFFC00000u);
        EXPECT_EQ(indicator->getTextColor(), 0xFFFFFFFFu);
        EXPECT_EQ(indicator->getOptions(), 0x3014u);
        EXPECT_EQ(indicator->getPadLeft(), 2);
        EXPECT_EQ(indicator->getPadBottom(), 2);
        for (const std::u16string& want : {std::u16string(u"DE"), std::u16string(u"EN")}) {
            SCOPED_TRACE(testing::Message() << "to " << want.size());
            ASSERT_TRUE(screen.display.console.Type(
                {kShiftL, kControlL, kControlL | kRelease, kShiftL | kRelease}));
            EXPECT_TRUE(gr_testing::Eventually([&] {
                screen.Settle();
                return Text(indicator->getText()) == want;
            }));
            EXPECT_EQ(std::u16string(GrProgramKeyboard()->currentLayout()->layoutName()), want);
            EXPECT_EQ(Text(indicator->getTipText()), tip);
        }
        // A layout message without a name keeps the text and sets the tip again.
        indicator->setTipText(u"other");
        EXPECT_EQ(indicator->handle(&screen.app, FXSEL(SEL_KEYMAP, 0), nullptr), 1);
        EXPECT_EQ(Text(indicator->getText()), u"EN");
        EXPECT_EQ(Text(indicator->getTipText()), tip);
        screen.app.destroy();
    }
    resource_file_opener = saved;
}

}  // namespace CORVALEN_UNIT
}  // namespace
