#include "toolkit/settings/fx_window_settings.h"

#include <gtest/gtest.h>

#include "toolkit/settings/fx_settings.h"
#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::U8;

// A stand-in for a window: a key, a parent and whether it is a top window.
class StandIn : public FXSettingsWindow {
public:
    StandIn(const char16_t* key, const StandIn* parent, bool top, FXSettings* registry = nullptr)
        : key_(key), parent_(parent), top_(top), registry_(registry) {}
    const FXSettingsWindow* settingsParent() const override { return parent_; }
    FXString settingsKey() const override { return key_; }
    bool isTopWindow() const override { return top_; }
    FXSettings* applicationRegistry() const override {
        // A window without a registry of its own asks its parent, so each chain must end in a
        // window that has one; here that is root.
        return registry_ != nullptr ? registry_ : parent_->applicationRegistry();
    }

private:
    FXString key_;
    const StandIn* parent_;
    bool top_;
    FXSettings* registry_;
};

TEST(WindowSettingsTest, SectionNamesFromTheKeysUpToTheTopWindow) {
    FXSettings registry;
    const StandIn root(u"root", nullptr, false, &registry);
    const StandIn top(u"a", &root, true);
    // No key here: b below it still gets "a.b", without an empty part between the dots, while
    // plain itself has no section.
    const StandIn plain(u"", &top, false);
    const StandIn middle(u"m", &top, false);
    const StandIn b(u"b", &plain, false);
    const StandIn bInMiddle(u"b", &middle, false);
    const StandIn deep(u"c", &bInMiddle, false);
    const StandIn unnamed(u"", &middle, false);
    // No top window lies above this one, so the walk runs on to root and takes its key too.
    const StandIn outside(u"x", &root, false);

    struct Case {
        const StandIn* window;
        const char* section;
    };
    const Case cases[] = {
        {&b, "a.b"},    {&bInMiddle, "a.m.b"}, {&deep, "a.m.b.c"},   {&top, "a"},
        {&unnamed, ""}, {&plain, ""},          {&outside, "root.x"}, {&root, "root"},
    };
    for (const Case& c : cases) {
        const FXWindowSettings settings(*c.window);
        EXPECT_EQ(U8(settings.section()), c.section);
        // Holds for the unnamed windows as well: an empty section does not drop the store.
        EXPECT_EQ(settings.store(), &registry);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
