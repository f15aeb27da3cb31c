// corvalen-dev: the program on stand-ins for development and for the checks of whole screens.
// With CORVALEN_FRAMEBUFFER naming a mode ("1024x768x16") it draws into an in-memory framebuffer
// in that mode instead of /dev/fb0, writes the screen as a PNG file (CORVALEN_SCREEN, default
// "corvalen-screen.png") when the event loop goes idle after the screen changed (at most once a
// second while it keeps changing, and once more when it is still), and takes its keys from a
// recorded console and its mouse from a scripted one. CORVALEN_EVENTS names a file of events,
// played one each time the loop goes idle once the main window is shown:
//
//     # a comment
//     key 0x38 0x1f 0x9f 0xb8     scan-code bytes typed on the console (here Alt+S)
//     mouse 1 10 -3               a PS/2 packet: buttons held (1 left, 2 right, 4 middle), moves;
//                                 one that changes nothing ("mouse 0 0 0") is played as a move
//                                 by one pixel and back, so that the program sees the pointer
//     wait                        waits until the screen has stayed the same for a second
//                                 from now on, with no work running in a worker thread
//     wait 3000                   ... for 3000 ms (a page that is busy keeps its spinner going,
//                                 so the wait lasts until it is done; at most 10 minutes)
//     sleep 500                   waits 500 ms
//     open-local                  opens the local computer as the wizards do, then prints
//                                 "disks N" on standard output
//     close                       closes the main window as its close box does
//
// The loop keeps running through waits and sleeps: keys typed while a page is busy would be
// lost, so a script waits for the screen to be still before it types on the next page.
//
// The program refuses to run with the path root "/": these stand-ins create nodes in the root's
// /dev, and the run is meant for a sandbox (CORVALEN_ROOT) that holds its own disks.
#include <algorithm>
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
#include "app/shell/fxq_cv_shell_window.h"
#include "app/wizards/program_components.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/types/da_ids.h"
#include "graphics/event/gr_mouse.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/framebuffer.h"
#include "platform/path_root.h"
#include "platform/testing/console_recorder.h"
#include "platform/testing/memory_framebuffer.h"
#include "platform/testing/scripted_mouse.h"
#include "platform/testing/vga_emulator.h"
#include "platform/vga.h"
#include "toolkit/core/fx_selector.h"

namespace {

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
    enum Kind { kKey, kMouse, kWait, kSleep, kOpenLocal, kClose } kind = kKey;
    std::vector<uint8_t> bytes;
    int32_t buttons = 0;
    int32_t dx = 0;
    int32_t dy = 0;
    // Of a wait: how long the screen stays the same; of a sleep: how long it lasts.
    uint64_t milliseconds = 0;
    int line = 0;
};

// The longest wait for a still screen, and how long the screen stays the same by default.
constexpr uint64_t kLongestWait = 10 * 60 * 1000;
constexpr uint64_t kStillDefault = 1000;
// While events remain, the loop comes back this often even without input: a key that brings no
// event (a modifier alone) leaves it no reason to.
constexpr uint64_t kPlayTick = 50;
// The screen file is written at most this often while the screen keeps changing.
constexpr uint64_t kScreenInterval = 1000;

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
        } else if (word == "wait" || word == "sleep") {
            event.kind = word == "wait" ? Event::kWait : Event::kSleep;
            long long value = word == "wait" ? static_cast<long long>(kStillDefault) : -1;
            std::string number;
            if (words >> number) {
                char* end = nullptr;
                value = std::strtoll(number.c_str(), &end, 10);
                good = *end == '\0';
            }
            good = good && value >= 0 && value <= static_cast<long long>(kLongestWait);
            event.milliseconds = static_cast<uint64_t>(std::max(value, 0ll));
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
        event.line = number;
        events.push_back(std::move(event));
    }
    return true;
}

// The target of the timers that bring the loop round while events wait: its answer asks for an
// update pass, so that the loop goes idle once more instead of waiting for input.
class Tick : public FXObject {
    FXDECLARE(Tick)
public:
    int32_t onTimeout(FXObject*, FXSelector, void*) { return 1; }
};
const FXMapEntry TickMap[] = {FXMAPFUNC(SEL_TIMEOUT, 0, Tick::onTimeout)};
FXIMPLEMENT(Tick, FXObject, TickMap, ARRAYNUMBER(TickMap))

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
    // Looks at the screen, writes it when due, and plays the next event unless a wait or a sleep
    // holds it back; whether that event acted on the program directly.
    bool onIdle() {
        const uint64_t now = Platform::MonotonicMilliseconds();
        lookAtScreen(now);
        // Events wait for the main window: the loop also goes idle while the layer starts, in
        // the waits of the application's start before there is a window to play them on.
        if (next_ >= events_.size() || getMainWindow() == nullptr || !getMainWindow()->shown()) {
            return false;
        }
        if (holding(now)) {
            comeBackIn(now, kPlayTick);
            return false;
        }
        const Event& event = events_[next_++];
        play(event);
        if (next_ < events_.size()) {
            comeBackIn(now, kPlayTick);
        }
        return event.kind == Event::kClose || event.kind == Event::kOpenLocal;
    }

    // Notes when the screen last changed or work ran, and writes the screen when it changed and
    // the last writing is a second old, or when it has stopped changing since.
    void lookAtScreen(uint64_t now) {
        Platform::MemoryFramebuffer& framebuffer = standIns_->framebuffer;
        // The memory holds the picture but in the planar mode, whose planes the VGA keeps.
        std::vector<uint8_t> screen =
            framebuffer.mode().planar() ? framebuffer.Rgb() : framebuffer.VisibleBytes();
        const bool changed = screen != lastScreen_;
        if (changed) {
            lastScreen_ = std::move(screen);
            unwritten_ = true;
        }
        // Work in a worker thread (an analysis, the operations of a commit) or the wait state
        // counts as a change: a progress dialog may stay the same for a while.
        if (changed || busyWorkerCount() != 0 || getWaitCount() != 0) {
            lastChange_ = now;
        }
        if (!unwritten_ || (changed && now - lastWrite_ < kScreenInterval)) {
            if (unwritten_) {
                // The loop comes back to write it once the screen is still.
                comeBackIn(now, kScreenInterval);
            }
            return;
        }
        writeScreen(now);
    }

    // Makes the loop come round again within the time even without input, unless a tick
    // already comes earlier.
    void comeBackIn(uint64_t now, uint64_t milliseconds) {
        if (tickAt_ > now && tickAt_ <= now + milliseconds) {
            return;
        }
        (void)addTimeout(static_cast<uint32_t>(milliseconds), &tick_, 0);
        tickAt_ = now + milliseconds;
    }

    void writeScreen(uint64_t now) {
        // Written beside and renamed, so that a reader never sees half a picture.
        const std::string partial = screen_ + ".partial";
        if (standIns_->framebuffer.WritePng(partial)) {
            std::error_code failed;
            std::filesystem::rename(partial, screen_, failed);
        }
        lastWrite_ = now;
        unwritten_ = false;
    }

    // A wait or a sleep of the script still holds the next event back.
    bool holding(uint64_t now) {
        if (holdFrom_ == 0) {
            return false;
        }
        const Event& event = events_[next_ - 1];
        if (event.kind == Event::kSleep) {
            if (now - holdFrom_ < event.milliseconds) {
                return true;
            }
        } else if (now - std::max(lastChange_, holdFrom_) < event.milliseconds) {
            if (now - holdFrom_ < kLongestWait) {
                return true;
            }
            std::fprintf(stderr,
                         "corvalen-dev: events line %d: the screen did not stay still for %llu ms "
                         "in %llu s; going on\n",
                         event.line, static_cast<unsigned long long>(event.milliseconds),
                         static_cast<unsigned long long>(kLongestWait / 1000));
        }
        holdFrom_ = 0;
        return false;
    }

    // A packet that changes nothing is dropped by the mouse reader: it becomes a move by one
    // pixel (inwards from the screen's edge) and back, with the same buttons.
    void playMouse(const Event& event) {
        Platform::ScriptedMouse& mouse = standIns_->mouse;
        const auto buttons = static_cast<uint32_t>(event.buttons);
        if (event.dx != 0 || event.dy != 0 || event.buttons != lastButtons_) {
            (void)mouse.SendPs2(buttons, event.dx, event.dy);
            lastButtons_ = event.buttons;
            return;
        }
        int32_t x = 0;
        int32_t y = 0;
        GrMousePosition(x, y);
        const int32_t step = x > 0 ? -1 : 1;
        (void)mouse.SendPs2(buttons, step, 0);
        (void)mouse.SendPs2(buttons, -step, 0);
    }

    void play(const Event& event) {
        switch (event.kind) {
            case Event::kKey:
                (void)standIns_->console.Type(event.bytes);
                break;
            case Event::kMouse:
                playMouse(event);
                break;
            case Event::kWait:
            case Event::kSleep:
                holdFrom_ = Platform::MonotonicMilliseconds();
                // A wait lasts at least its time: the screen is still from now on.
                break;
            case Event::kOpenLocal: {
                std::fprintf(stderr, "corvalen-dev: opening the local computer\n");
                const bool opened = openLocalComputer(0);
                std::printf("disks %llu\n", opened ? static_cast<unsigned long long>(
                                                         da_get_value(da::DA_DISK_COUNT))
                                                   : 0ull);
                std::fflush(stdout);
                break;
            }
            case Event::kClose:
                // The screen as it was before the window goes.
                if (unwritten_) {
                    writeScreen(Platform::MonotonicMilliseconds());
                }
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
    uint64_t lastChange_ = 0;
    uint64_t lastWrite_ = 0;
    bool unwritten_ = false;
    // When the running wait or sleep began (0: none runs).
    uint64_t holdFrom_ = 0;
    int32_t lastButtons_ = 0;
    // When the timer of comeBackIn is due.
    uint64_t tickAt_ = 0;
    Tick tick_;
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
            std::fprintf(stderr,
                         "corvalen-dev: CORVALEN_FRAMEBUFFER=%s is not a mode "
                         "(WIDTHxHEIGHTxDEPTH, depth 4, 8, 15, 16, 24 or 32)\n",
                         text);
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
