// What the user interface costs a commit: the clearing of a 256 MiB image disk with two wipe
// passes (command 40), once run by the application's commitOperations with the progress commit
// dialog on the in-memory framebuffer (1024 x 768, 16 bits; every event of the layer under the
// GUI lock, the records through the dialog's setters at a bounded rate), and once by a bare
// da_execute with no handler, in turn in the same run over the same image (planning included in
// both). Best of nine rounds each after one warm-up run; the ratio of the times (ours over the bare
// run) should stay at or below 1.1.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/fxq_da_app.h"
#include "bench/file_disk.h"
#include "bench/measure.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/types/da_ids.h"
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
constexpr int kRounds = 9;

// Plans the wipe and runs it, bare or by the application's commit.
void WipeOnce(const DaTesting::CommandImages& images, FXQDaApp* app) {
    (void)da_set_value(da::DAC_SELECT_DISK, images.DiskId(2));
    (void)da_set_value(da::DAC_CLEAR_DISK, kPasses);
    Bench::Check(da_get_value(da::DAV_LAST_ERROR) == 0, kProgram, "planning the wipe");
    DaProcessor::ShutDownCallbacks();
    if (app == nullptr) {
        da_execute(nullptr);
        Bench::Check(da_get_value(da::DAV_LAST_ERROR) == 0, kProgram, "the bare wipe");
        return;
    }
    Bench::Check(app->commitOperations() == 0, kProgram, "the committed wipe");
    DaProcessor::ShutDownCallbacks();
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
    std::vector<double> rates;
    {
        FXQDaApp app;
        FXWindow* root = WidgetlibTesting::StartOnRoot(app);
        {
            MdiTesting::ScopedRootMdiClient desktop(root, 1024, 768);
            // One untimed run each first: the image's pages and the dialog's resources are warm
            // for both.
            WipeOnce(images, nullptr);
            WipeOnce(images, &app);
            const double mib = static_cast<double>(kDiskBytes) * kPasses / (1 << 20);
            rates = Bench::BestRatesInTurn(
                mib, kRounds, 1,
                {[&] { WipeOnce(images, nullptr); }, [&] { WipeOnce(images, &app); }});
        }
        delete root;
    }
    std::printf(
        "commit_ui: %u passes over %.0f MiB; by commitOperations with the dialog "
        "%.1f MiB/s, bare da_execute %.1f MiB/s, cost ratio %.3f (at most 1.1)\n",
        kPasses, static_cast<double>(kDiskBytes) / (1 << 20), rates[1], rates[0],
        rates[0] / rates[1]);
    return 0;
}
