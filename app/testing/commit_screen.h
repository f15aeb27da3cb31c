// Test support: what the commit tests of the application share. The application (FXQDaApp or a
// class derived from it) on the stand-in screen's root window, over the layer's two image disks
// (CommandImages) and the scripted devices, with the content stand-in and scripted message boxes;
// the layer's callbacks are shut down around it. The second disk's size is the caller's (a larger
// one leaves room behind its partition for a copy). Content is made before the layer starts and
// after the stand-in (a test that needs the resizer's real content service installs it there).
// Disks other than CommandImages (the local computer over loop devices, say) are made from the
// arguments given after std::in_place; they start the layer themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/fxq_da_app.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/testing/command_images.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "graphics/display/testing/open_display.h"
#include "platform/testing/scripted_devices.h"
#include "processor/diskadm/callbacks.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/testing/scoped_env.h"
#include "widgetlib/app/fxq_message_box.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace AppTesting {

// No content service of the test's own: the stand-in answers.
struct StandInContent {};

template <typename App = FXQDaApp, typename Content = StandInContent,
          typename Disks = DaTesting::CommandImages>
struct CommitScreen {
    // With secondDevice, the second disk is that block device of this machine (CommandImages).
    explicit CommitScreen(uint64_t secondBytes = DaTesting::CommandImages::kImageBytes,
                          const std::string& secondDevice = std::string()) requires
        std::is_same_v<Disks, DaTesting::CommandImages>
        : images(kDaInitReal, false, secondBytes, secondDevice) {
        PutOnRoot();
    }
    template <typename... Args>
    explicit CommitScreen(std::in_place_t, Args&&... args) : images(std::forward<Args>(args)...) {
        PutOnRoot();
    }
    ~CommitScreen() {
        DaProcessor::ShutDownCallbacks();
        desktop.reset();
        delete root;
    }
    void PutOnRoot() {
        root = WidgetlibTesting::StartOnRoot(app);
        desktop = std::make_unique<MdiTesting::ScopedRootMdiClient>(root, 800, 600);
        DaProcessor::ShutDownCallbacks();
    }
    CommitScreen(const CommitScreen&) = delete;
    CommitScreen& operator=(const CommitScreen&) = delete;

    // The texts of the message boxes asked so far, each with its button word.
    std::vector<std::string> Questions() {
        std::vector<std::string> texts;
        const std::lock_guard<std::mutex> guard(dialogs.mutex);
        for (const FXQMessageBox::Request& request : dialogs.requests) {
            texts.push_back(WidgetlibTesting::Narrow(request.text) + " [" +
                            std::to_string(request.buttons) + "]");
        }
        return texts;
    }

    ToolkitTesting::ScopedEnv noDir{"FXDIR", nullptr};
    WidgetlibTesting::ScriptedDialogs dialogs;
    WidgetlibTesting::ScopedScriptedDialogs installed{dialogs};
    Fdisk::Testing::ContentStandIn content;
    Content contentService;
    Platform::ScriptedDevices devices;
    Platform::ScopedDeviceSeam seam{devices};
    Disks images;
    // The framebuffer's node is a path under the images' root.
    gr_testing::OpenDisplay display{Platform::FramebufferMode::Standard(16, 800, 600),
                                    gr_testing::MouseSource::kKernel, false};
    App app;
    FXWindow* root = nullptr;
    std::unique_ptr<MdiTesting::ScopedRootMdiClient> desktop;
};

}  // namespace AppTesting
