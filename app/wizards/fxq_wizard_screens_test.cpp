// Every page of the Disk Clone and Add New Disk wizards, opened from the program's start page
// on the in-memory framebuffer over image disks and laid out as the user sees it, holds no two
// widgets over each other, no text clipped by its own widget and no icon cut
// (toolkit/testing/layout_check); and the check does find the radio buttons of a choice page
// whose indicators sit over their captions (the choices' old options).
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/wizards/fxq_add_disk_wizard.h"
#include "app/wizards/fxq_clone_wizard.h"
#include "app/wizards/testing/wizard_on_screen.h"
#include "toolkit/testing/layout_check.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/wizard/fxq_wizard_dialog.h"
#include "widgetlib/wizard/fxq_wizard_items.h"

namespace {

using AppTesting::WizardOnScreen;
using DaProcessorTesting::ImageDisk;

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

}  // namespace
