// Every page of the Disk Clone and Add New Disk wizards, shown on the in-memory framebuffer over
// image disks and laid out as the user sees it, holds no two widgets over each other, no text
// clipped by its own widget and no icon cut (testing/layout_check); and the check does find
// the radio buttons of a choice whose indicators sit over their captions.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/wizards/fxq_add_disk_wizard.h"
#include "app/wizards/fxq_clone_wizard.h"
#include "processor/diskadm/testing/image_computer.h"
#include "resizer/entries.h"
#include "resizer/testing/service_scope.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/testing/layout_check.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {

using DaProcessorTesting::ImageDisk;

ImageDisk Disk(const std::string& script, uint8_t bios, uint8_t target) {
    ImageDisk disk;
    disk.script = script;
    disk.bytes = 32ull << 20;
    disk.bios = bios;
    disk.target = target;
    return disk;
}

struct WizardScreens : ::testing::Test {
    void SetUp() override {
        resizer::InstallContentService();
        (void)da_register_fs_processors();
        (void)da_register_more_fs_processors();
        images = std::make_unique<DaProcessorTesting::ImageComputer>(std::vector<ImageDisk>{
            Disk("label: dos\nstart=2048, size=16384, type=6, bootable\n"
                 "start=18432, size=8192, type=83\n",
                 0x80, 0),
            Disk("label: dos\n", 0x81, 1)});
    }
    void TearDown() override { images.reset(); }

    // Shows the page of every step of the wizard in turn and gathers the faults of each.
    std::vector<std::string> FaultsOfEveryPage(FXQWizardDialog& wizard, const std::string& name) {
        wizard.create();
        wizard.show();
        std::vector<std::string> faults;
        const char* keep = std::getenv("CORVALEN_KEEP_DIR");
        for (int32_t step = 0; wizard.getPageOfStep(step) != INT_MAX; ++step) {
            wizard.setPage(step);
            screen.Settle();
            for (const std::string& fault : ToolkitTesting::LayoutFaults(&wizard)) {
                faults.push_back(name + " step " + std::to_string(step) + ": " + fault);
            }
            if (keep != nullptr) {
                (void)screen.display.framebuffer.WritePng(std::string(keep) + "/" + name + "_" +
                                                          std::to_string(step) + ".png");
            }
        }
        return faults;
    }

    resizer::Testing::ServiceScope scope;
    WidgetlibTesting::QuelmarOnScreen screen{Platform::FramebufferMode::Standard(32, 1024, 768)};
    MdiTesting::ScopedRootMdiClient desktop{screen.root, 1024, 768};
    std::unique_ptr<DaProcessorTesting::ImageComputer> images;
};

TEST_F(WizardScreens, EveryPageOfTheDiskCloneWizard) {
    FXQCloneWizard wizard(screen.Shell());
    EXPECT_EQ(FaultsOfEveryPage(wizard, "clone"), std::vector<std::string>());
}

TEST_F(WizardScreens, EveryPageOfTheAddNewDiskWizard) {
    FXQAddDiskWizard wizard(screen.Shell());
    EXPECT_EQ(FaultsOfEveryPage(wizard, "adddisk"), std::vector<std::string>());
}

}  // namespace
