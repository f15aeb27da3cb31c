// The picture tags: which attribute names the picture, the enabled rule, icons with and without
// their overlay, and the sizes of the primitives they add.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/tools.h"
#include "widgetlib/FXQTextLayout/fxq_text_primitives.h"
#include "widgetlib/FXQTextLayout/testing/page_dump.h"

namespace {
namespace CORVALEN_UNIT {

// Pictures in the working directory, where pages find them after the built-in archive.
struct Pictures {
    Pictures() {
        EXPECT_EQ(TestSupport::Shell("convert -size 7x5 xc:'#8040C0' PNG32:rich97_a.png && "
                                     "convert -size 4x9 xc:'#20A0A0' PNG32:rich97_b.png"),
                  0);
    }
    ~Pictures() {
        ::unlink("rich97_a.png");
        ::unlink("rich97_b.png");
    }
};

struct TagCase {
    const char* markup;
    int primitives;  // how many the tag adds
    int width;       // of the first
    int height;
    bool enabled;
    bool overlay;
};

const TagCase kTagCases[] = {
    {"<img src=rich97_a.png/>", 1, 7, 5, true, false},
    // The first non-empty of file, href and src names the picture.
    {"<img file='' href=rich97_b.png src=rich97_a.png/>", 1, 4, 9, true, false},
    {"<image file=rich97_a.png href=rich97_b.png/>", 1, 7, 5, true, false},
    {"<img src=missing.png/>", 0, 0, 0, true, false},
    {"<img file=''/>", 0, 0, 0, true, false},
    // The enabled rule.
    {"<img src=rich97_a.png enabled=0/>", 1, 7, 5, false, false},
    {"<img src=rich97_a.png enabled=''/>", 1, 7, 5, true, false},
    {"<img src=rich97_a.png disabled=1/>", 1, 7, 5, false, false},
    {"<img src=rich97_a.png disabled=false/>", 1, 7, 5, true, false},
    {"<img src=rich97_a.png state=disabled enabled=true disabled=0/>", 1, 7, 5, false, false},
    // Icons are strips of three frames: the height is a third of the file's.
    {"<icon src=rich97_b.png overlay=rich97_a.png/>", 1, 4, 3, true, true},
    {"<icon src=rich97_b.png overlay=unknown.png/>", 1, 4, 3, true, false},
    {"<icon src=unknown.png overlay=rich97_a.png/>", 0, 0, 0, true, false},
};

TEST(FXQTextLayoutPictures, TagsAddTheirPrimitives) {
    CORVALEN_REQUIRE_TOOL("convert");
    Pictures pictures;
    for (const TagCase& c : kTagCases) {
        SCOPED_TRACE(c.markup);
        PageFixture page;
        page.layout.setText(utf16(c.markup));
        ASSERT_EQ(static_cast<int>(page.layout.primitives().size()), c.primitives);
        if (c.primitives == 0) {
            EXPECT_EQ(page.layout.flatText().length(), 0);
            continue;
        }
        auto* item = dynamic_cast<GraphicObject*>(page.layout.primitives().begin()->second);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getWidth(), c.width);
        EXPECT_EQ(item->getHeight(), c.height);
        EXPECT_EQ(item->getMinWidth(false), c.width);
        EXPECT_EQ(item->isEnabled(), c.enabled);
        EXPECT_TRUE(item->isTransparent());  // pages load pictures with their alpha
        if (auto* icon = dynamic_cast<Icon*>(item)) {
            EXPECT_EQ(icon->overlay != nullptr, c.overlay);
        }
        EXPECT_EQ(dumpText(page.layout), "|#|");
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
