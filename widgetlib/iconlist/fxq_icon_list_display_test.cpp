// The icon list after a change of the screen mode or of the resources: its check box and
// expander pictures are there and created again, and the opaque copy of its background image
// is composed anew at the next paint.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/core/fx_selector.h"
#include "widgetlib/iconlist/testing/list_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using IconListTesting::ListFixture;

TEST(FXQIconListDisplay, PicturesAreRenewedAndTheBackgroundComposedAgain) {
    CORVALEN_REQUIRE_TOOL("convert");
    for (const uint32_t type : {uint32_t{SEL_DISPLAY_CHANGED}, uint32_t{SEL_RESOURCES_CHANGED}}) {
        SCOPED_TRACE("message " + std::to_string(type));
        ListFixture f(32, 240, 160, 0);
        const int folder = f.browser->add(0, true);
        f.browser->add(folder, false);
        f.Show(folder, FXQIconList::VIEW_ICONS);
        // A half-transparent picture: the list paints an opaque copy of it over its colour.
        const std::string png = f.Path("back.png");
        gr_testing::Convert("-size 24x16 'xc:rgba(200,40,40,0.5)' 'png32:" + png + "'");
        std::unique_ptr<FXPNGImage> image;
        {
            FILE* in = std::fopen(png.c_str(), "rb");
            ASSERT_NE(in, nullptr);
            std::vector<uint8_t> bytes;
            for (int ch = std::fgetc(in); ch != EOF; ch = std::fgetc(in)) {
                bytes.push_back(static_cast<uint8_t>(ch));
            }
            std::fclose(in);
            image = std::make_unique<FXPNGImage>(&f.screen.app, bytes.data(),
                                                 static_cast<uint32_t>(bytes.size()),
                                                 IMAGE_ALPHA | IMAGE_KEEP, 1, 1);
        }
        f.list->setBackgroundImage(image.get());
        f.list->update();
        f.Settle();
        ASSERT_EQ(f.list->getBackImageCompositions(), 1);

        (void)f.list->handle(nullptr, FXSEL(type, 0), nullptr);
        ASSERT_NE(f.list->getCheckImage(), nullptr);
        ASSERT_NE(f.list->getExpanderImage(), nullptr);
        EXPECT_NE(f.list->getCheckImage()->id(), nullptr);
        EXPECT_NE(f.list->getExpanderImage()->id(), nullptr);
        f.list->update();
        f.Settle();
        EXPECT_EQ(f.list->getBackImageCompositions(), 2) << "a new copy for the new screen";
        f.list->setBackgroundImage(nullptr);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
