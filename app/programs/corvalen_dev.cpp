// corvalen-dev: the program on stand-ins for development and for the checks of whole screens.
// With CORVALEN_FRAMEBUFFER naming a mode ("1024x768x16") it draws into an in-memory framebuffer
// in that mode instead of /dev/fb0, writes the screen as a PNG file (CORVALEN_SCREEN, default
// "corvalen-screen.png") whenever the event loop goes idle after the screen changed, and takes
// its keys from a recorded console and its mouse from a scripted one. CORVALEN_EVENTS names a
// file of events, played one each time the loop goes idle once the main window is shown:
//
//     # a comment
//     key 0x38 0x1f 0x9f 0xb8     scan-code bytes typed on the console (here Alt+S)
//     mouse 1 10 -3               a PS/2 packet: buttons held (1 left, 2 right, 4 middle), moves
//     open-local                  opens the local computer as the wizards do, then prints
//                                 "disks N" on standard output
//     close                       closes the main window as its close box does
//
// The program refuses to run with the path root "/": these stand-ins create nodes in the root's
// /dev, and the run is meant for a sandbox (CORVALEN_ROOT) that holds its own disks.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/dravo_app.h"
#include "app/wizards/program_components.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "platform/console.h"
#include "platform/framebuffer.h"
#include "platform/path_root.h"
#include "platform/testing/console_recorder.h"
#include "platform/testing/memory_framebuffer.h"
#include "platform/testing/scripted_mouse.h"
#include "platform/testing/vga_emulator.h"
#include "platform/vga.h"
#include "toolkit/core/fx_selector.h"
#include "app/shell/fxq_cv_shell_window.h"

namespace {

constexpr uint32_t DA_DISK_COUNT = 243;

// "WIDTHxHEIGHTxDEPTH".
std::optional<Platform::FramebufferMode> ParseMode(const char* text) {
    unsigned width = 0;
    unsigned height = 0;
    unsigned depth = 0;
    char end = 0;
    if (std::sscanf(text, "%ux%ux%u%c", &width, &height, &depth, &end) != 3 || width == 0 ||
        height == 0 || width > 8192 || height > 8192) {
        return std::nullopt;
    }
    if (depth != 4 && depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) {
        return std::nullopt;
    }
    return Platform::FramebufferMode::Standard(depth, width, height);
}

struct Event {
    enum Kind { kKey, kMouse, kOpenLocal, kClose } kind = kKey;
    std::vector<uint8_t> bytes;
    int32_t buttons = 0;
    int32_t dx = 0;
    int32_t dy = 0;
};

// The events of the file; false with a message for a line that is not one.
bool ReadEvents(const std::string& path, std::vector<Event>& events) {
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "corvalen-dev: cannot read the events file %s\n", path.c_str());
        return false;
    }
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) {
            continue;
        }
        Event event;
        bool good = true;
        if (word == "key") {
            event.kind = Event::kKey;
            for (std::string byte; words >> byte;) {
                char* end = nullptr;
                const unsigned long value = std::strtoul(byte.c_str(), &end, 0);
                good = good && *end == '\0' && value <= 0xFF;
                event.bytes.push_back(static_cast<uint8_t>(value));
            }
            good = good && !event.bytes.empty();
        } else if (word == "mouse") {
            event.kind = Event::kMouse;
            good = static_cast<bool>(words >> event.buttons >> event.dx >> event.dy) &&
                   event.buttons >= 0 && event.buttons <= 7 && event.dx >= -255 &&
                   event.dx <= 255 && event.dy >= -255 && event.dy <= 255;
        } else if (word == "open-local") {
            event.kind = Event::kOpenLocal;
        } else if (word == "close") {
            event.kind = Event::kClose;
        } else {
            good = false;
        }
        std::string rest;
        if (!good || (event.kind != Event::kKey && words >> rest)) {
            std::fprintf(stderr, "corvalen-dev: %s:%d: not an event: %s\n", path.c_str(), number,
                         line.c_str());
            return false;
        }
        events.push_back(std::move(event));
    }
    return true;
}

// The stand-ins of the display's devices for the whole run.
struct StandIns {
    explicit StandIns(const Platform::FramebufferMode& mode)
        : framebuffer(mode),
          vga(framebuffer),
          mouse(Platform::ScriptedMouse::Source::kKernel),
          framebufferSeam(framebuffer),
          vgaSeam(vga),
          consoleSeam(console) {}

    Platform::MemoryFramebuffer framebuffer;
    Platform::VgaEmulator vga;
    Platform::ConsoleRecorder console;
    Platform::ScriptedMouse mouse;
    Platform::ScopedSeam<Platform::FramebufferSeam> framebufferSeam;
    Platform::ScopedSeam<Platform::VgaSeam> vgaSeam;
    Platform::ScopedSeam<Platform::ConsoleSeam> consoleSeam;
};

// The program's application, which looks at the screen each time its loop goes idle.
class DevApp : public DravoApp {
public:
    DevApp(StandIns* standIns, std::string screen, std::vector<Event> events)
        : standIns_(standIns), screen_(std::move(screen)), events_(std::move(events)) {}

    void runOneEvent() override {
        // An event that acts on the program itself (the close box, opening the local computer)
        // may end the loop, and brings no input: the loop looks again before it waits for input
        // that would never come. Keys and mouse packets arrive as input and end the wait.
        if (standIns_ != nullptr && !peekEvent() && onIdle()) {
            return;
        }
        DravoApp::runOneEvent();
    }

private:
    // Writes the screen when it changed and plays the next event; whether that event acted on
    // the program directly.
    bool onIdle() {
        const std::vector<uint8_t> screen = standIns_->framebuffer.Rgb();
        if (screen != lastScreen_) {
            lastScreen_ = screen;
            // Written beside and renamed, so that a reader never sees half a picture.
            const std::string partial = screen_ + ".partial";
            if (standIns_->framebuffer.WritePng(partial)) {
                std::error_code failed;
                std::filesystem::rename(partial, screen_, failed);
            }
        }
        // Events wait for the main window: the loop also goes idle while the layer starts, in
        // the waits of the application's start before there is a window to play them on.
        if (next_ >= events_.size() || getMainWindow() == nullptr || !getMainWindow()->shown()) {
            return false;
        }
        const Event& event = events_[next_++];
        play(event);
        return event.kind == Event::kClose || event.kind == Event::kOpenLocal;
    }

    void play(const Event& event) {
        switch (event.kind) {
            case Event::kKey:
                (void)standIns_->console.Type(event.bytes);
                break;
            case Event::kMouse:
                (void)standIns_->mouse.SendPs2(static_cast<uint32_t>(event.buttons), event.dx,
                                               event.dy);
                break;
            case Event::kOpenLocal: {
                std::fprintf(stderr, "corvalen-dev: opening the local computer\n");
                const bool opened = openLocalComputer(0);
                std::printf("disks %llu\n",
                            opened ? static_cast<unsigned long long>(da_get_value(DA_DISK_COUNT))
                                   : 0ull);
                std::fflush(stdout);
                break;
            }
            case Event::kClose:
                if (getMainWindow() != nullptr) {
                    (void)getMainWindow()->handle(this, FXSEL(SEL_CLOSE, 0), nullptr);
                }
                break;
        }
    }

    StandIns* standIns_;
    std::string screen_;
    std::vector<Event> events_;
    size_t next_ = 0;
    std::vector<uint8_t> lastScreen_;
};

bool RootIsSystemRoot() {
    std::error_code failed;
    const std::filesystem::path root =
        std::filesystem::weakly_canonical(Platform::RootDirectory(), failed);
    return failed || root == "/";
}

}  // namespace

int main(int argc, char** argv) {
    if (RootIsSystemRoot()) {
        std::fprintf(stderr,
                     "corvalen-dev: refusing to run with the path root \"/\": set CORVALEN_ROOT "
                     "to a sandbox directory\n");
        return 2;
    }
    CorvalenInstallComponents();
    std::unique_ptr<StandIns> standIns;
    if (const char* text = std::getenv("CORVALEN_FRAMEBUFFER"); text != nullptr && *text != 0) {
        const std::optional<Platform::FramebufferMode> mode = ParseMode(text);
        if (!mode) {
            std::fprintf(stderr, "corvalen-dev: CORVALEN_FRAMEBUFFER=%s is not a mode "
                                 "(WIDTHxHEIGHTxDEPTH, depth 4, 8, 15, 16, 24 or 32)\n", text);
            return 2;
        }
        standIns = std::make_unique<StandIns>(*mode);
    }
    std::vector<Event> events;
    if (const char* path = std::getenv("CORVALEN_EVENTS"); path != nullptr && *path != 0) {
        if (standIns == nullptr) {
            std::fprintf(stderr, "corvalen-dev: CORVALEN_EVENTS needs CORVALEN_FRAMEBUFFER\n");
            return 2;
        }
        if (!ReadEvents(path, events)) {
            return 2;
        }
    }
    const char* screen = std::getenv("CORVALEN_SCREEN");
    const std::string screenFile =
        screen != nullptr && *screen != 0 ? screen : "corvalen-screen.png";
    const int32_t status = RunProgram(
        [&] { return std::make_unique<DevApp>(standIns.get(), screenFile, std::move(events)); },
        argc, argv);
    // The checks of a whole run read this line: the program ended through the layer's shutdown.
    if (!da_is_initialized()) {
        std::fprintf(stderr, "corvalen-dev: the disk-administration layer is shut down\n");
    }
    return status;
}
