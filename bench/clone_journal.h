// Benchmark support: what the Disk Clone wizard needs around it (the file systems' services, a
// power seam that only records, the in-memory screen, scripted dialogs), and its automatic
// journal, recorded as its pages record it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "app/wizards/fxq_clone_wizard.h"
#include "bench/file_disk.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/types/da_ids.h"
#include "graphics/display/testing/open_display.h"
#include "platform/power.h"
#include "resizer/entries.h"
#include "resizer/testing/service_scope.h"
#include "toolkit/testing/scoped_env.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace Bench {

// The file systems' planning, formatting and checks, installed before any layer starts; then the
// power seam, the 1024 x 768 screen in 16 bits and the dialogs the wizard's pages show.
struct WizardSetting {
    struct Installed {
        Installed() {
            resizer::InstallContentService();
            (void)da_register_fs_processors();
            (void)da_register_more_fs_processors();
        }
    };
    resizer::Testing::ServiceScope services;
    Installed installed;
    Platform::PowerRecorder power;
    Platform::ScopedPowerSeam powerSeam{power};
    gr_testing::OpenDisplay display{Platform::FramebufferMode::Standard(16, 1024, 768),
                                    gr_testing::MouseSource::kKernel, false};
    ToolkitTesting::ScopedEnv noDir{"FXDIR", nullptr};
    WidgetlibTesting::ScriptedDialogs dialogs;
};

// The wizard's automatic steps, entered as its pages enter them: the source page picks the
// two disks and goes on to the structure page, which plans the scaled copies; the summary page
// records the boot area.
inline void RecordAutomaticClone(FXQCloneWizard& wizard, const char* program) {
    Check(wizard.openDisks(), program, "opening the disks");
    wizard.cloneMode = 0;
    Check(wizard.onEnterStep(FXQCloneWizard::STEP_AUTO_SOURCE) ==
              -FXQCloneWizard::STEP_AUTO_STRUCTURE,
          program, "picking the disks");
    const int32_t planned = wizard.onEnterStep(FXQCloneWizard::STEP_AUTO_STRUCTURE);
    if (planned != 1)
        std::fprintf(stderr, "%s: the plan answered %d, the layer's error %llx\n", program, planned,
                     static_cast<unsigned long long>(da_get_value(da::DAV_LAST_ERROR)));
    Check(planned == 1, program, "planning the clone");
    Check(wizard.onEnterStep(FXQCloneWizard::STEP_AUTO_SUMMARY) == 1, program,
          "recording the boot area");
}

}  // namespace Bench
