// What the user interface costs a commit: the clearing of a 256 MiB image disk with two wipe
// passes (command 40), once run by the application's commitOperations with the progress commit
// dialog on the in-memory framebuffer (1024 x 768, 16 bits; every event of the layer under the
// GUI lock, every record through the dialog's setters), and once by a bare da_execute with no
// handler, alternately in the same run over the same image. Best of five rounds each; the ratio
// of the times (ours over the bare run) should stay at or below 1.1.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/fxq_da_app.h"
#include "bench/file_disk.h"
#include "bench/measure.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/testing/command_images.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "graphics/display/testing/open_display.h"
#include "processor/diskadm/callbacks.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/testing/scoped_env.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {

constexpr const char* kProgram = "bench_commit_ui";
constexpr uint64_t kDiskBytes = 256ull << 20;
constexpr uint32_t kPasses = 2;
constexpr int kRounds = 5;

double WipeOnce(const DaTesting::CommandImages& images, FXQDaApp* app) {
    (void)da_set_value(49, images.DiskId(2));
    (void)da_set_value(40, kPasses);
    Bench::Check(da_get_value(148) == 0, kProgram, "planning the wipe");
    DaProcessor::ShutDownCallbacks();
    if (app == nullptr) {
        const double seconds = Bench::Seconds([] { da_execute(nullptr); });
        Bench::Check(da_get_value(148) == 0, kProgram, "the bare wipe");
        return seconds;
    }
    int32_t code = -1;
    const double seconds = Bench::Seconds([&] { code = app->commitOperations(); });
    Bench::Check(code == 0, kProgram, "the committed wipe");
    DaProcessor::ShutDownCallbacks();
    return seconds;
}

}  // namespace

int main() {
    // The test computer's partitions hold no file systems: nothing is analysed.
    Fdisk::Testing::ContentStandIn content;
    DaTesting::CommandImages images(kDaInitReal, false, kDiskBytes);
    // The framebuffer's node is a path under the images' root.
    gr_testing::OpenDisplay display(Platform::FramebufferMode::Standard(16, 1024, 768),
                                    gr_testing::MouseSource::kKernel, false);
    ToolkitTesting::ScopedEnv noDir("FXDIR", nullptr);
    double bare = 1e30;
    double followed = 1e30;
    {
        FXQDaApp app;
        FXWindow* root = WidgetlibTesting::StartOnRoot(app);
        {
            MdiTesting::ScopedRootMdiClient desktop(root, 1024, 768);
            for (int round = 0; round < kRounds; ++round) {
                bare = std::min(bare, WipeOnce(images, nullptr));
                followed = std::min(followed, WipeOnce(images, &app));
            }
        }
        delete root;
    }
    const double mib = static_cast<double>(kDiskBytes) * kPasses / (1 << 20);
    std::printf(
        "commit_ui: %u passes over %.0f MiB; by commitOperations with the dialog "
        "%.1f MiB/s, bare da_execute %.1f MiB/s, cost ratio %.3f (at most 1.1)\n",
        kPasses, static_cast<double>(kDiskBytes) / (1 << 20), mib / followed, mib / bare,
        followed / bare);
    return 0;
}
