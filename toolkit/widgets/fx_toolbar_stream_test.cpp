// The stream forms of the tool bar family: a tool bar keeps its dry and wet docks as object
// references, a grip its three colours, a tab its active colour; saving the loaded copy gives the
// same bytes again.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/testing/stream_bytes.h"
#include "toolkit/widgets/fx_toolbar.h"
#include "toolkit/widgets/fx_toolbar_grip.h"
#include "toolkit/widgets/fx_toolbar_tab.h"
#include "toolkit/window/fx_composite.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

// The whole window tree is written from its root, so the docks a tool bar refers to lie in the
// same stream as the bar itself.
TEST(FXToolbarStream, DocksAndColoursComeBack) {
    AppOnScreen screen(FramebufferMode::Standard(32, 200, 100));
    auto* top = new FXComposite(&screen.app, nullptr);
    // Creation order matters: the copy's windows are found by position later, site as the first
    // child and wet as the one after it.
    auto* site = new FXComposite(top, 0);
    auto* wet = new FXComposite(top, 0);
    // The last six numbers all differ: paddings 1 to 4, then spacings 5 and 6. A value read back
    // into a neighbour's place would show, as in the check for 5 below.
    auto* bar = new FXToolbar(site, wet, LAYOUT_SIDE_LEFT, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6);
    auto* grip = new FXToolbarGrip(bar, bar, ID_TOOLBARGRIP, TOOLBARGRIP_DOUBLE);
    // No byte of colour repeats across the three grip colours and the tab's, so swapped or shifted
    // fields can't pass.
    grip->setActiveColor(0xFF010203);
    grip->setHiliteColor(0xFF040506);
    grip->setShadowColor(0xFF070809);
    auto* tab = new FXToolbarTab(site, nullptr, 0, TOOLBARTAB_VERTICAL);
    tab->setActiveColor(0xFF0A0B0C);
    const std::string first = ToolkitTesting::Saved(top, &screen.app);
    FXObject* loaded = ToolkitTesting::LoadedObject(first, &screen.app);
    ASSERT_NE(loaded, nullptr);
    auto* copy = static_cast<FXComposite*>(loaded);
    auto* copySite = static_cast<FXComposite*>(copy->getFirst());
    auto* copyWet = static_cast<FXComposite*>(copySite->getNext());
    ASSERT_NE(copySite, nullptr);
    ASSERT_NE(copyWet, nullptr);
    auto* copyBar = dynamic_cast<FXToolbar*>(copySite->getFirst());
    ASSERT_NE(copyBar, nullptr);
    // The references must lead to the copy's own windows; a pointer to the original site or wet
    // would fail here.
    EXPECT_EQ(copyBar->getDryDock(), copySite);
    EXPECT_EQ(copyBar->getWetDock(), copyWet);
    EXPECT_EQ(copyBar->getDockingSide(), LAYOUT_SIDE_LEFT);
    EXPECT_EQ(copyBar->getHSpacing(), 5);
    auto* copyGrip = dynamic_cast<FXToolbarGrip*>(copyBar->getFirst());
    ASSERT_NE(copyGrip, nullptr);
    EXPECT_TRUE(copyGrip->isDoubleBar());
    EXPECT_EQ(copyGrip->getActiveColor(), 0xFF010203u);
    EXPECT_EQ(copyGrip->getHiliteColor(), 0xFF040506u);
    EXPECT_EQ(copyGrip->getShadowColor(), 0xFF070809u);
    EXPECT_EQ(copyGrip->getTarget(), copyBar);
    auto* copyTab = dynamic_cast<FXToolbarTab*>(copyBar->getNext());
    ASSERT_NE(copyTab, nullptr);
    EXPECT_EQ(copyTab->getActiveColor(), 0xFF0A0B0Cu);
    EXPECT_EQ(copyTab->getTabStyle(), TOOLBARTAB_VERTICAL);
    // Comparing bytes also covers written values that no getter above looks at.
    EXPECT_EQ(ToolkitTesting::Saved(copy, &screen.app), first);
    // Copy and original are separate trees, so each root is deleted on its own.
    delete copy;
    delete top;
}

}  // namespace CORVALEN_UNIT
}  // namespace
