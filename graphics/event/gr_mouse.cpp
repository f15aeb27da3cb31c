// The mouse devices, the reader thread and the queue it fills.
#include "graphics/event/gr_mouse.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "graphics/event/gr_mouse_packet.h"
#include "graphics/event/gr_mouse_queue.h"
#include "graphics/event/gr_wake_up.h"
#include "graphics/screen/gr_crash_report.h"
#include "graphics/screen/gr_display_facts.h"
#include "platform/clock.h"
#include "platform/path_root.h"

namespace {

// The reader uses `device`, `stop` and `protocol` without the mutex. That works because they are
// set before the thread starts and the descriptors are closed only after it is joined.
struct Mouse {
    // Lives as long as the program: the toolkit may center the mouse before it opens and after
    // it closes.
    std::mutex mutex;
    GrMouseQueue queue;
    // A set bit means released, so 7 is no button down.
    uint32_t previousButtons = 7;
    int device = -1;
    GrMouseProtocol protocol = GrMouseProtocol::kPs2;
    // Ends the reader's wait when the mouse closes.
    int stop = -1;
    std::thread reader;
    // True from the reader's start until GrCloseMouse has joined it, even if the reader ended
    // earlier by itself; `reading` tells that case.
    bool running = false;
    std::atomic<bool> reading{false};
};

Mouse& TheMouse() {
    static Mouse mouse;
    return mouse;
}

void TellCursor(GrPointerChange change, int32_t x = 0, int32_t y = 0) {
    if (const GrPointerListener listener = GrPointerListenerSlot().Get()) {
        listener(change, x, y);
    }
}

// x in the high half, y in the low half.
std::atomic<uint64_t> gPosition{0};

// Both halves go into one atomic value, so a reader without the mutex can't see a new x with an
// old y. (320, 240) is stored as 0x00000140000000F0. The casts through uint32_t keep a negative y
// from spilling its sign into x.
void StorePosition(int32_t x, int32_t y) {
    gPosition.store(static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32 |
                    static_cast<uint32_t>(y));
}

void LoadPosition(int32_t& x, int32_t& y) {
    const uint64_t both = gPosition.load();
    x = static_cast<int32_t>(static_cast<uint32_t>(both >> 32));
    y = static_cast<int32_t>(static_cast<uint32_t>(both));
}

// Reads into the packet until it is whole; false at the device's end, on a read error or when
// the mouse closes. Interrupted reads are repeated.
bool ReadPacket(Mouse& mouse, uint8_t* packet, int32_t length) {
    int32_t have = 0;
    while (have < length) {
        // Waits without a time limit on the device and on the stop descriptor together, so closing
        // can end a wait on a mouse that is not moving.
        pollfd waits[2] = {{mouse.device, POLLIN, 0}, {mouse.stop, POLLIN, 0}};
        const int ready = ::poll(waits, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // Looked at before the device, so that a mouse that keeps sending can't hold up the close.
        if (waits[1].revents != 0) {
            return false;
        }
        // Asks for no more than the rest of this packet: a short read is continued on the next
        // round, and bytes of the following packet stay in the device.
        const ssize_t got = ::read(mouse.device, packet + have, static_cast<size_t>(length - have));
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        have += static_cast<int32_t>(got);
    }
    return true;
}

void Read(Mouse& mouse) {
    GrNoteThreadStack();
    // Room for the longer of the two packet forms, 5 bytes against 3.
    uint8_t packet[5];
    const int32_t length = GrMousePacketLength(mouse.protocol);
    while (ReadPacket(mouse, packet, length)) {
        GrMouseMove move = GrDecodeMousePacket(mouse.protocol, packet);
        move.dx = GrAccelerate(move.dx);
        move.dy = GrAccelerate(move.dy);
        bool recorded = false;
        {
            const std::lock_guard<std::mutex> lock(mouse.mutex);
            const uint32_t bits =
                GrMouseEventBits(mouse.previousButtons, move.buttons, move.dx, move.dy);
            mouse.previousButtons = move.buttons;
            int32_t x = 0;
            int32_t y = 0;
            LoadPosition(x, y);
            // The inner max keeps the upper bound from falling below 0, which std::clamp does not
            // allow, when the width is 0. On a screen 640 wide, x = 635 with an accelerated move
            // of 16 gives 639.
            x = std::clamp(x + move.dx, 0, std::max(GrScreenWidth() - 1, 0));
            y = std::clamp(y + move.dy, 0, std::max(GrScreenHeight() - 1, 0));
            // Bit 0 is kGrMotion. It comes from the movement and not from the clamped position, so
            // a push against the screen's edge counts too.
            if ((bits & 1) != 0) {
                TellCursor(GrPointerChange::kMoved, x, y);
                StorePosition(x, y);
            }
            // Stamped as it arrives: the click counting compares the presses' times.
            const auto now = static_cast<uint32_t>(Platform::MonotonicMilliseconds());
            recorded = mouse.queue.record(bits, move.buttons, x, y, now);
        }
        // Posted after the mutex is released, so that a thread woken by it need not wait for this
        // one to take the event.
        if (recorded) {
            GrPostInputWakeUp();
        }
    }
    mouse.reading = false;
}

// The gpm daemon's packets, when it answers on its control socket.
bool OpenGpm(Mouse& mouse) {
    const std::string control = Platform::ResolvePath("/dev/gpmctl");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating zero, which the copy below includes.
    if (control.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, control.c_str(), control.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return false;
    }
    // The connection is only a probe for a running daemon and is closed at once; the packets come
    // from the data node.
    const bool answers =
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    if (!answers) {
        return false;
    }
    const std::string data = Platform::ResolvePath("/dev/gpmdata");
    // Opened without blocking, since opening a FIFO for reading would otherwise wait for a writer.
    // The flag is cleared again below for the reader.
    const int device = ::open(data.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (device < 0) {
        return false;
    }
    const int flags = ::fcntl(device, F_GETFL);
    if (flags < 0 || ::fcntl(device, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        ::close(device);
        return false;
    }
    // Set only when everything has worked, so a failure here leaves `mouse` untouched for
    // OpenKernelMouse.
    mouse.device = device;
    mouse.protocol = GrMouseProtocol::kMouseSystems;
    return true;
}

// The kernel's mouse multiplexer: "/dev/mice" on a static or devfs /dev, "/dev/input/mice"
// where udev or devtmpfs made the nodes.
bool OpenKernelMouse(Mouse& mouse) {
    mouse.protocol = GrMouseProtocol::kPs2;
    for (const char* name : {"/dev/mice", "/dev/input/mice"}) {
        const std::string path = Platform::ResolvePath(name);
        // When neither name opens, `device` is left at -1.
        mouse.device = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (mouse.device >= 0) {
            return true;
        }
    }
    return false;
}

// Starts the reader with every signal blocked (so that they reach the GUI thread) and shows the
// cursor.
void StartReader(Mouse& mouse) {
    // Held to the end, so the reader can't handle its first packet before `running` is set and the
    // cursor has been told kShown.
    const std::lock_guard<std::mutex> lock(mouse.mutex);
    mouse.stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Without the stop descriptor the reader could not be ended, so the device is given up and the
    // mouse stays closed.
    if (mouse.stop < 0) {
        ::close(mouse.device);
        mouse.device = -1;
        return;
    }
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    // A new thread inherits the mask of the one that makes it; the caller's own mask is put back
    // right after.
    pthread_sigmask(SIG_SETMASK, &all, &old);
    // Set before the thread starts: set afterwards, it could overwrite the false of a reader that
    // has already ended.
    mouse.reading = true;
    mouse.reader = std::thread(Read, std::ref(mouse));
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    mouse.running = true;
    TellCursor(GrPointerChange::kShown);
}

}  // namespace

Platform::HookSlot<GrPointerListener>& GrPointerListenerSlot() {
    static constinit Platform::HookSlot<GrPointerListener> slot;
    return slot;
}

void GrOpenMouse() {
    Mouse& mouse = TheMouse();
    if (mouse.running) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mouse.mutex);
        mouse.queue.reset();
        // Starting from all released, a button already held shows up as a press in the first
        // packet.
        mouse.previousButtons = 7;
        StorePosition(GrScreenWidth() / 2, GrScreenHeight() / 2);
    }
    TellCursor(GrPointerChange::kReset);
    // The kernel's device is tried only when gpm does not open. If both fail, `running` stays
    // false and a later call may try again.
    if (OpenGpm(mouse) || OpenKernelMouse(mouse)) {
        StartReader(mouse);
    }
}

void GrCloseMouse() {
    Mouse& mouse = TheMouse();
    if (!mouse.running) {
        return;
    }
    // The reader may wait for the mouse mutex to move the cursor: the mutex is not held here.
    const uint64_t one = 1;
    (void)!::write(mouse.stop, &one, sizeof one);
    // The descriptors may be closed only after the join; before it the reader could still be
    // polling them, or another file that got the same number.
    mouse.reader.join();
    const std::lock_guard<std::mutex> lock(mouse.mutex);
    ::close(mouse.device);
    ::close(mouse.stop);
    mouse.device = -1;
    mouse.stop = -1;
    mouse.running = false;
    TellCursor(GrPointerChange::kHidden);
}

// The reader updates position and buttons under the same mutex, so the two belong together.
void GrGetMouseState(int32_t& x, int32_t& y, uint32_t& buttons) {
    Mouse& mouse = TheMouse();
    const std::lock_guard<std::mutex> lock(mouse.mutex);
    LoadPosition(x, y);
    buttons = mouse.queue.buttons();
}

void GrCenterMouse() {
    Mouse& mouse = TheMouse();
    const std::lock_guard<std::mutex> lock(mouse.mutex);
    TellCursor(GrPointerChange::kForgotten);
    // On a 640 x 480 screen this is (320, 240). Button changes already queued stay in the queue.
    StorePosition(GrScreenWidth() / 2, GrScreenHeight() / 2);
}

void GrMousePosition(int32_t& x, int32_t& y) {
    LoadPosition(x, y);
}

bool GrHasMouseEvent() {
    Mouse& mouse = TheMouse();
    const std::lock_guard<std::mutex> lock(mouse.mutex);
    int32_t x = 0;
    int32_t y = 0;
    LoadPosition(x, y);
    // `running` outlasts the reader's own end, so changes queued before the device failed can
    // still be taken until the mouse is closed.
    return mouse.running && mouse.queue.pending(x, y);
}

bool GrTakeMouseEvent(uint32_t& type, int32_t& x, int32_t& y, uint32_t& time) {
    Mouse& mouse = TheMouse();
    const std::lock_guard<std::mutex> lock(mouse.mutex);
    // The output arguments keep their values when the mouse is not open.
    if (!mouse.running) {
        return false;
    }
    int32_t nowX = 0;
    int32_t nowY = 0;
    LoadPosition(nowX, nowY);
    const auto now = static_cast<uint32_t>(Platform::MonotonicMilliseconds());
    return mouse.queue.take(nowX, nowY, now, type, x, y, time);
}

bool GrMouseReading() {
    return TheMouse().reading.load();
}
