// The disk graph on the in-memory framebuffer (1024 x 768, 32 bits): a computer of 8 disks with
// 64 spaces between them (sfdisk images through the disk-administration layer), every block
// drawn once and its picture cached.
//
// 1. Re-exposing the whole graph, the blocks drawn from their cached pictures.
// 2. The first paint: every cached picture dropped before each exposure, so that each block is
//    composed anew (background, colour bar, used bar, texts).
// The peer of both is GrContext::drawImage of the same cached pictures at the blocks' places on
// a screen context of the view's surface, made once. Figures are exposures per second, best of
// several rounds (the re-exposure and the peer measured in turn), and the time ratios.
#include <cstdio>
#include <string>
#include <vector>

#include "app/browser/fxq_da_browser.h"
#include "app/graph/fxq_da_graph_items.h"
#include "app/graph/fxq_da_graph_view.h"
#include "bench/measure.h"
#include "graphics/context/gr_context.h"
#include "graphics/cursor/gr_cursor.h"
#include "graphics/window/gr_window.h"
#include "processor/diskadm/testing/image_computer.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int kDisks = 8;
constexpr int kRounds = 15;
constexpr int kPasses = 40;

// Four primaries, each followed by free space (each gap wider than a
// cylinder, so that the layer lists it): eight spaces a disk.
DaProcessorTesting::ImageDisk Disk(int n) {
    DaProcessorTesting::ImageDisk disk;
    disk.bytes = 96ull << 20;
    disk.script =
        "label: dos\n"
        "start=2048, size=" +
        std::to_string(4096 * (n + 1)) +
        ", type=6\n"
        "start=77824, size=4096, type=83\n"
        "start=102400, size=4096, type=7\n"
        "start=126976, size=4096, type=b\n";
    return disk;
}

void Settle(WidgetlibTesting::QuelmarOnScreen& screen) {
    for (int round = 0; round < 4; ++round) {
        screen.app.core()->refresh();
        while (screen.app.core()->updatePass()) {
        }
        screen.Settle();
    }
}

}  // namespace

int main() {
    std::vector<DaProcessorTesting::ImageDisk> disks;
    for (int n = 0; n < kDisks; ++n) {
        disks.push_back(Disk(n));
    }
    DaProcessorTesting::ImageComputer images(disks);
    WidgetlibTesting::QuelmarOnScreen screen(
        Platform::FramebufferMode::Standard(32, kWidth, kHeight));
    GrSetCursor(nullptr);
    auto* shell = new FXShell(&screen.app, 0, 0, 0, kWidth, kHeight);
    auto browser = Processor::MakeObject<FXQDaBrowser>(&screen.app, nullptr, nullptr, 0);
    auto* view = new FXQDaGraphView(shell, Processor::ObjectRef<FXQBrowser>(browser.Get()), 0);
    shell->create();
    shell->show();
    shell->position(0, 0, kWidth, kHeight);
    view->position(0, 0, kWidth, kHeight);
    Settle(screen);
    // The view as high as its lines, so that an exposure paints what the pictures cover.
    view->position(0, 0, kWidth, view->getContentHeight());
    Settle(screen);

    std::vector<FXQDaGraphViewItem*> blocks;
    size_t spaces = 0;
    for (size_t line = 0; line < view->numGroups(); ++line) {
        FXQBrowserViewGroup* group = view->groupAt(line);
        for (size_t i = 0; i < group->numChildren(); ++i) {
            if (auto* block = dynamic_cast<FXQDaGraphViewItem*>(group->childAt(i))) {
                blocks.push_back(block);
                spaces += dynamic_cast<FXQDaGraphHolderItem*>(block) != nullptr ? 1 : 0;
            }
        }
    }
    const FXRectangle whole{0, 0, static_cast<int16_t>(view->getWidth()),
                            static_cast<int16_t>(view->getHeight())};
    view->paintRegion(whole);
    const double first = Bench::BestRate(1, kRounds, kPasses / 4, [&] {
        (void)view->handle(nullptr, FXSEL(SEL_DISPLAY_CHANGED, 0), nullptr);
        view->paintRegion(whole);
    });
    view->paintRegion(whole);
    size_t cached = 0;
    for (FXQDaGraphViewItem* block : blocks) {
        cached += block->getCachedPicture() != nullptr ? 1 : 0;
    }
    GrContext* context = GrWindowContext(view->surface());
    const auto bare = [&] {
        for (FXQDaGraphViewItem* block : blocks) {
            FXImage* picture = block->getCachedPicture();
            if (picture == nullptr) {
                continue;
            }
            const int32_t x = block->getX();
            const int32_t y = block->getParent()->getY();
            context->drawImage(GrRect{x, y, x + block->getWidth(), y + block->getHeight()},
                               *picture->image(), 0, 0);
        }
    };
    // The re-exposure and the bare draws in turn, round by round, so that the machine's load
    // reaches both alike.
    const std::vector<double> rates =
        Bench::BestRatesInTurn(1, kRounds, kPasses, {[&] { view->paintRegion(whole); }, bare});
    const double again = rates[0];
    const double peer = rates[1];
    delete context;
    std::printf("graph of %zu disks and %zu spaces (%zu blocks, %zu cached pictures)\n",
                view->numGroups(), spaces, blocks.size(), cached);
    std::printf(
        "re-exposed from cached pictures: %.0f/s, GrContext::drawImage of the same "
        "pictures %.0f/s, time ratio %.3f (at most 1.2)\n",
        again, peer, peer / again);
    std::printf("first paint: %.0f/s, time ratio to the re-exposure %.3f\n", first, again / first);
    delete shell;
    screen.Settle();
    return 0;
}
