#include "toolkit/window/testing/guest_scene.h"

#include "graphics/cursor/gr_cursor.h"
#include "platform/testing/memory_framebuffer.h"
#include "toolkit/window/fx_paint_device.h"

namespace ToolkitTesting {

void PaintBlack(FXWindow* root) {
    FXPaintDevice* dc = FXPaintDevice::beginWindow(root);
    dc->setForeground(0xFF000000);
    dc->fillRectangle(0, 0, 1024, 768);
    FXPaintDevice::endAndDelete(dc);
}

FXShell* NewSceneShell(FXApp* app) {
    auto* shell = new FXShell(app, 0, 0, 40, 1024, 728);
    shell->setBackColor(0xFF000000);
    return shell;
}

GuestRootWindow::GuestRootWindow(FXApp* app)
    : FXWindow(app, nullptr, nullptr, FLAG_SHELL | FLAG_SHOWN | FLAG_ENABLED | FLAG_UPDATE) {}

int32_t GuestRootWindow::EndAtTimeout(FXSelector selector, const char* missing) {
    if (FXSELID(selector) != kEnd) {
        std::printf("%s\n", missing);
        std::fflush(stdout);
    }
    getApp()->stop(FXSELID(selector) == kEnd ? 0 : 1);
    return 1;
}

void GuestRootWindow::PrintCommand(FXSelector selector, void* argument) {
    std::printf("command %u data %lx\n", FXSELID(selector),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(argument)));
}

GuestStandIn::GuestStandIn(uint32_t depth)
    : screen(Platform::FramebufferMode::Standard(depth, 1024, 768)),
      png(GuestEnv("CORVALEN_STAND_IN_PNG")) {
    if (png.size() > 4) {
        stem = png.substr(0, png.size() - 4);
    }
    PaintBlack(screen.root);
}

GuestStandIn::~GuestStandIn() {
    CloseMoves();
}

bool GuestStandIn::OpenMoves() {
    if (png.empty()) {
        ADD_FAILURE() << "CORVALEN_STAND_IN_PNG is not set";
        return false;
    }
    moves = std::fopen((stem + ".moves").c_str(), "w");
    if (moves == nullptr) {
        ADD_FAILURE() << "cannot write " << stem << ".moves";
        return false;
    }
    return true;
}

void GuestStandIn::WalkTo(std::pair<int32_t, int32_t> target, uint32_t buttons) {
    for (const auto& [dx, dy] : GuestStepsTo(x, y, target)) {
        std::fprintf(moves, "mouse_move %d %d;", dx, dy);
        screen.SendPacket(buttons, dx, dy);
    }
    std::fprintf(moves, "\n");
}

void GuestStandIn::Click() {
    screen.SendPacket(Platform::kMouseLeft);
    screen.SendPacket(0);
}

void GuestStandIn::CloseMoves() {
    if (moves != nullptr) {
        std::fclose(moves);
        moves = nullptr;
    }
}

void GuestStandIn::Write(const char* suffix, bool hidePointer) {
    screen.Settle();
    if (hidePointer) {
        GrSetCursor(nullptr);
    }
    ShowReadyMark();
    ASSERT_TRUE(screen.display.framebuffer.WritePng(stem + suffix + ".png"));
}

}  // namespace ToolkitTesting
