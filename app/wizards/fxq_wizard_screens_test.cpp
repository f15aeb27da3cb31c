// Every page of the Disk Clone and Add New Disk wizards, opened from the program's start page
// on the in-memory framebuffer over image disks and laid out as the user sees it, holds no two
// widgets over each other, no text clipped by its own widget and no icon cut
// (toolkit/testing/layout_check); and the check does find the radio buttons of a choice page
// whose indicators sit over their captions (the choices' old options). The source page's disk
// list shows its chosen disk in the selection colours.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/lists/fxq_da_disk_list.h"
#include "app/wizards/fxq_add_disk_wizard.h"
#include "app/wizards/fxq_clone_wizard.h"
#include "app/wizards/testing/wizard_checks.h"
#include "app/wizards/testing/wizard_on_screen.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/testing/layout_check.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/wizard/fxq_wizard_dialog.h"
#include "widgetlib/wizard/fxq_wizard_items.h"

namespace {
namespace CORVALEN_UNIT {

using AppTesting::Alt;
using AppTesting::NextEnabled;
using AppTesting::WizardOnScreen;
using DaProcessorTesting::ImageDisk;
using W = FXQCloneWizard;

ImageDisk Disk(const std::string& script, uint8_t bios, uint8_t target) {
    ImageDisk disk;
    disk.script = script;
    disk.bytes = 32ull << 20;
    disk.bios = bios;
    disk.target = target;
    return disk;
}

std::vector<ImageDisk> Disks() {
    return {Disk("label: dos\nstart=2048, size=16384, type=6, bootable\n"
                 "start=18432, size=8192, type=83\n",
                 0x80, 0),
            Disk("label: dos\n", 0x81, 1)};
}

// Opens the wizard of the start page's n-th link, goes two pages on, shows the page of every step
// in turn (each laid out by the loop before it is looked at) and gathers the faults of each; with
// CORVALEN_KEEP_DIR set, each page's screen is kept there as a PNG.
std::vector<std::string> FaultsOfEveryPage(int32_t link, const std::string& name) {
    WizardOnScreen f(Disks());
    f.ClickStartPageLink(link);
    f.WaitForStep(0);
    // Two pages on by Next, as a user goes, so that the wizard has chosen its disks (the pages
    // that show the chosen disks then show one each).
    f.Keys(AppTesting::Alt('n'));
    f.WaitForStep(4);
    f.Keys(AppTesting::Alt('n'));
    f.WaitFor("the page after step 4", [&f] { return f.StepsShown().size() >= 3; });
    std::vector<std::string> faults;
    const char* keep = std::getenv("CORVALEN_KEEP_DIR");
    int32_t steps = 0;
    f.Check([&] {
        while (f.Wizard()->getPageOfStep(steps) != INT_MAX)
            ++steps;
    });
    for (int32_t step = 0; step < 64; ++step) {
        f.Check([&f, step, &steps] {
            if (step < steps)
                f.Wizard()->setPage(step);
        });
        f.Check([&f, &faults, step, &steps, name, keep] {
            if (step >= steps)
                return;
            for (const std::string& fault : ToolkitTesting::LayoutFaults(f.Wizard()))
                faults.push_back(name + " step " + std::to_string(step) + ": " + fault);
            if (keep != nullptr)
                (void)f.display.framebuffer.WritePng(std::string(keep) + "/" + name + "_" +
                                                     std::to_string(step) + ".png");
        });
    }
    f.Check([&] { f.Wizard()->setPage(0); });
    f.Keys({AppTesting::kEscape});
    f.WaitFor("the wizard closed", [&f] { return f.Wizard() == nullptr; });
    f.Run();
    EXPECT_TRUE(f.failures.empty());
    EXPECT_GT(steps, 10);
    return faults;
}

TEST(WizardScreens, EveryPageOfTheDiskCloneWizard) {
    FXQInstallCloneWizard();
    EXPECT_EQ(FaultsOfEveryPage(1, "clone"), std::vector<std::string>());
}

TEST(WizardScreens, EveryPageOfTheAddNewDiskWizard) {
    FXQInstallAddDiskWizard();
    EXPECT_EQ(FaultsOfEveryPage(2, "adddisk"), std::vector<std::string>());
}

// A choice of two radios as the wizard pages make them, laid out in a column of a window: with
// the options the pages give their radios no fault; with none (the pages' old radios) each
// indicator sits over its caption, and the check says so.
TEST(WizardScreens, TheCheckFindsRadioIndicatorsOverTheirCaptions) {
    for (const uint32_t options : {FXQDravoWizard::RADIO_OPTIONS, 0u}) {
        SCOPED_TRACE(options);
        WidgetlibTesting::QuelmarOnScreen screen{Platform::FramebufferMode::Standard(32, 320, 200)};
        FXWindow* shell = screen.Shell();
        auto* column = new FXVerticalFrame(shell, 0x400 | 0x800);
        FXQWizardRadio first(0, FXString(u"&Automatic"), FXString(), options, nullptr);
        FXQWizardRadio second(1, FXString(u"&Manual"), FXString(), options, nullptr);
        first.createControl(column, nullptr, 0);
        second.createControl(column, nullptr, 0);
        column->show();
        for (FXWindow* child = column->getFirst(); child != nullptr; child = child->getNext())
            child->show();
        column->create();
        shell->position(0, 0, 200, 80);
        column->position(0, 0, 200, 80);
        column->layout();
        screen.Settle();
        const std::vector<std::string> faults = ToolkitTesting::LayoutFaults(shell);
        if (options != 0) {
            EXPECT_EQ(faults, std::vector<std::string>());
            continue;
        }
        ASSERT_EQ(faults.size(), 2u);
        EXPECT_NE(faults[0].find("over icon"), std::string::npos) << faults[0];
        EXPECT_NE(faults[0].find("\"Automatic\""), std::string::npos) << faults[0];
        EXPECT_NE(faults[1].find("\"Manual\""), std::string::npos) << faults[1];
    }
}

// A colour as the 16-bit screen shows it, in the byte order of MemoryFramebuffer::Rgb.
uint32_t OnScreen(FXColor color) {
    return color & 0xF8FCF8;
}

// The rows of the list's window that are mostly of the fill colour.
struct Band {
    int32_t rows = 0;
    int32_t inkPixels = 0;  // pixels of the second colour inside the band
};

Band BandOf(WizardOnScreen& f, FXWindow* list, uint32_t fill, uint32_t ink) {
    const std::vector<uint8_t> rgb = f.display.framebuffer.Rgb();
    const auto pixel = [&rgb](int32_t x, int32_t y) {
        const size_t at = (static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)) * 3;
        return static_cast<uint32_t>(rgb[at]) | static_cast<uint32_t>(rgb[at + 1]) << 8 |
               static_cast<uint32_t>(rgb[at + 2]) << 16;
    };
    int16_t x0 = 0;
    int16_t y0 = 0;
    list->mapToRoot(x0, y0);
    Band band;
    for (int32_t y = y0; y < y0 + list->getHeight(); ++y) {
        int32_t filled = 0;
        int32_t inked = 0;
        for (int32_t x = x0; x < x0 + list->getWidth(); ++x) {
            filled += pixel(x, y) == fill;
            inked += pixel(x, y) == ink;
        }
        if (filled * 2 > list->getWidth()) {
            ++band.rows;
            band.inkPixels += inked;
        }
    }
    return band;
}

// The source page, reached as a user goes (manual mode, Next): its disk list takes the page's
// focus, so the chosen disk's row is painted in the application's selection colours (not in the
// base colour of a list without the focus, which hardly differs from the list's back colour);
// the list itself has the focus, not its closed (hidden) label editor.
TEST(WizardScreens, TheSourcePageShowsItsChosenDiskInTheSelectionColours) {
    FXQInstallCloneWizard();
    WizardOnScreen f(Disks());
    f.ClickStartPageLink(1);
    f.WaitForStep(0);
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_CLONE_MODE);
    f.ClickCaption("Manual");
    f.WaitFor("manual mode", [&f] {
        auto* wizard = dynamic_cast<W*>(f.Wizard());
        return wizard != nullptr && wizard->cloneMode == 1;
    });
    f.Keys(Alt('n'));
    f.WaitForStep(W::STEP_SOURCE);
    f.WaitFor("Next enabled", [&f] { return NextEnabled(f); });
    f.Check([&f] {
        FXQDaDiskList* list = f.ShownInWizard<FXQDaDiskList>();
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->hasFocus());
        EXPECT_EQ(list->getFocusChild(), nullptr);
        FXApp* app = list->getApp();
        const Band band =
            BandOf(f, list, OnScreen(app->getSelbackColor()), OnScreen(app->getSelforeColor()));
        // One row of the list's font high, its texts in the selection's text colour.
        EXPECT_GE(band.rows, 12);
        EXPECT_LE(band.rows, 30);
        EXPECT_GT(band.inkPixels, 50);
    });
    f.Keys({AppTesting::kEscape});
    f.WaitFor("the wizard closed", [&f] { return f.Wizard() == nullptr; });
    f.Run();
    EXPECT_TRUE(f.failures.empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
