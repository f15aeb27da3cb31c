/*
 * Turns raw bytes of a Linux console into key events and borrows the console while doing so. A
 * reader thread waits on the tty and puts bytes into ring_; readEvent takes them out on the
 * caller's thread and decodes them there, so layouts and modifier state stay off the reader. open
 * saves each console setting before changing it, and restoreConsoleFromSignal puts back those that
 * were saved. close must end the reader before it touches the tty or the ring.
 */
#include "graphics/keyboard/gr_linux_keyboard.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "graphics/event/gr_event.h"
#include "graphics/event/gr_wake_up.h"
#include "graphics/keyboard/gr_console_request.h"
#include "graphics/keyboard/gr_key_state.h"
#include "graphics/screen/gr_crash_report.h"
#include "graphics/screen/gr_screen.h"
#include "platform/console.h"

namespace {

constexpr const char* kTtys[] = {"/dev/tty0", "/dev/tty"};
constexpr int kSwitchSignal = SIGUSR2;

}  // namespace

GrLinuxKeyboard::~GrLinuxKeyboard() {
    // The reader has to be joined by now: destroying a std::thread that is still joinable ends the
    // program.
    if (tty_ >= 0) {
        // Nobody is left to tell of a console that was not given back.
        (void)GrLinuxKeyboard::close();
    }
}

uint8_t GrLinuxKeyboard::readLeds() {
    char leds = 0;
    if (Platform::Console::Ioctl(tty_, KDGKBLED, &leds) != 0) {
        return 0;
    }
    // The low three bits are the current lock flags; the default flags higher in the byte are
    // dropped.
    return static_cast<uint8_t>(leds) & 7;
}

void GrLinuxKeyboard::writeLeds(uint8_t leds) {
    // The lights only show the state, which is kept here whatever the console answers.
    (void)Platform::Console::IoctlValue(tty_, KDSKBLED, leds);
}

bool GrLinuxKeyboard::hasInput() {
    return ring_.notEmpty();
}

bool GrLinuxKeyboard::readEvent(GrEvent& event) {
    uint8_t byte = 0;
    if (!ring_.take(byte)) {
        return false;
    }
    (void)processScanCode(event, byte);
    return true;
}

void GrLinuxKeyboard::resync() {
    const uint8_t leds = readLeds();
    // Held modifiers and Insert are forgotten, since only the three locks can be recovered from
    // the console.
    state_ = 0;
    if ((leds & kGrLedCapsLock) != 0) {
        state_ |= kGrStateCapsLock;
    }
    if ((leds & kGrLedNumLock) != 0) {
        state_ |= kGrStateNumLock;
    }
    if ((leds & kGrLedScrollLock) != 0) {
        state_ |= kGrStateScrollLock;
    }
    writeLeds(leds);
}

bool GrLinuxKeyboard::open() {
    if (tty_ >= 0) {
        return false;
    }
    for (int i = 0; i < 2 && tty_ < 0; ++i) {
        tty_ = Platform::Console::Open(kTtys[i], O_RDONLY);
        ttyIndex_ = i;
    }
    if (tty_ < 0) {
        std::fputs("GRAPHAPI: Filed to open a tty\n", stderr);
        ttyIndex_ = -1;
        return false;
    }
    // The tty has to be open first, because the base class calls resync, which reads the LEDs
    // through tty_.
    if (!GrSmartKeyboard::open()) {
        // Nothing of the console was changed; the tty is not kept.
        Platform::Console::Close(tty_);
        tty_ = -1;
        ttyIndex_ = -1;
        return false;
    }
    int mode = 0;
    // A mode that cannot be read stays -1, which tells the restore to leave it alone.
    if (Platform::Console::Ioctl(tty_, KDGKBMODE, &mode) == 0) {
        savedKeyboardMode_ = mode;
    }
    haveAttributes_ = ::tcgetattr(tty_, &savedAttributes_) == 0;
    // The console settings below are best effort: a console that refuses one still gives keys.
    (void)Platform::Console::IoctlValue(tty_, KDSKBMODE, K_MEDIUMRAW);
    if (haveAttributes_) {
        termios raw = savedAttributes_;
        // Input flags that alter bytes must be off: ISTRIP would cut bit 7, which marks a release,
        // and ICRNL would turn code 13 into 10.
        raw.c_iflag = IGNBRK | IGNPAR;
        raw.c_oflag = 0;
        raw.c_cflag = CS8 | CREAD;
        // No line buffering, echo or signal characters: with ISIG on, byte 3, the press of the 2
        // key, would act as Ctrl+C.
        raw.c_lflag = 0;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::cfsetispeed(&raw, B9600);
        ::cfsetospeed(&raw, B9600);
        (void)::tcsetattr(tty_, TCSANOW, &raw);
    }
    if (Platform::Console::Ioctl(tty_, KDGETMODE, &mode) == 0) {
        savedConsoleMode_ = mode;
        (void)Platform::Console::IoctlValue(tty_, KDSETMODE, KD_GRAPHICS);
    }
    if (Platform::Console::Ioctl(tty_, VT_GETMODE, &vtMode_) == 0) {
        vtMode_.mode = VT_PROCESS;
        vtMode_.relsig = kSwitchSignal;
        vtMode_.acqsig = kSwitchSignal;
        // Installed before VT_SETMODE, because the default action of SIGUSR2 ends the process and
        // a switch request may come at once.
        std::signal(kSwitchSignal, GrVtSignalHandler);
        switching_ = Platform::Console::Ioctl(tty_, VT_SETMODE, &vtMode_) == 0;
    }
    stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_ >= 0) {
        sigset_t all;
        sigset_t old;
        // A new thread inherits the signal mask, so with everything blocked here signal handlers
        // run on other threads and not on the reader. The caller's own mask comes back right
        // after.
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        // Set before the thread starts; set later, it could overwrite the false of a reader that
        // has already ended.
        reading_ = true;
        reader_ = std::thread(&GrLinuxKeyboard::read, this);
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    return true;
}

void GrLinuxKeyboard::read() {
    GrNoteThreadStack();
    for (;;) {
        pollfd waits[2] = {{tty_, POLLIN, 0}, {stop_, POLLIN, 0}};
        const int ready = ::poll(waits, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // Closing is looked at before the tty, so waiting keys cannot delay it. Past this point it
        // is the tty that woke the poll.
        if (waits[1].revents != 0) {
            break;
        }
        uint8_t byte = 0;
        const ssize_t got = ::read(tty_, &byte, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // The end of the tty or an error: a hung-up tty would answer at once for ever.
        if (got <= 0) {
            break;
        }
        if (ring_.put(byte)) {
            GrPostInputWakeUp();
        }
    }
    reading_ = false;
}

void GrLinuxKeyboard::stopReader() {
    // A reader that ended by itself is still joinable and needs the join too.
    if (reader_.joinable()) {
        const uint64_t one = 1;
        (void)!::write(stop_, &one, sizeof one);
        reader_.join();
    }
    // Closed only after the join, as the reader polls this descriptor.
    if (stop_ >= 0) {
        ::close(stop_);
        stop_ = -1;
    }
    reading_ = false;
}

bool GrLinuxKeyboard::close() {
    if (tty_ < 0) {
        return false;
    }
    stopReader();
    // Switching returns to automatic before the signal gets its default action below; the other
    // way round, a switch request in between would end the process.
    restoreConsoleFromSignal();
    if (switching_) {
        std::signal(kSwitchSignal, SIG_DFL);
    }
    Platform::Console::Close(tty_);
    tty_ = -1;
    ttyIndex_ = -1;
    savedKeyboardMode_ = -1;
    savedConsoleMode_ = -1;
    haveAttributes_ = false;
    switching_ = false;
    ring_.clear();
    return GrSmartKeyboard::close();
}

void GrLinuxKeyboard::handleKey(uint32_t keysym, bool pressed) {
    GrSmartKeyboard::handleKey(keysym, pressed);
    constexpr uint32_t kControlAlt = kGrStateControl | kGrStateAlt;
    if ((state_ & kControlAlt) != kControlAlt || keysym < kGrKeyF1 || keysym > kGrKeyF10) {
        return;
    }
    // Only presses switch; the release of the F key is the new console's.
    if (!pressed) {
        return;
    }
    // F1 is 0xFFBE, so it gives console 1, or 11 with Shift; F10 gives 10 or 20.
    const uint32_t console = (state_ & kGrStateShift) != 0 ? keysym - 0xFFB3 : keysym - 0xFFBD;
    GrBeep();
    // A refused switch is not reported.
    (void)Platform::Console::IoctlValue(tty_, VT_ACTIVATE, console);
}

bool GrLinuxKeyboard::answerConsoleSwitch(int answer) {
    // Under VT_PROCESS the kernel waits for this answer before it completes a switch away from the
    // console.
    return tty_ >= 0 &&
           Platform::Console::IoctlValue(tty_, VT_RELDISP, static_cast<uintptr_t>(answer)) == 0;
}

void GrLinuxKeyboard::restoreConsoleFromSignal() noexcept {
    if (tty_ < 0) {
        return;
    }
    // As much of the console as it takes back: on the way out nobody is left to tell.
    if (savedKeyboardMode_ >= 0) {
        (void)Platform::Console::IoctlValue(tty_, KDSKBMODE,
                                            static_cast<uintptr_t>(savedKeyboardMode_));
    }
    if (savedConsoleMode_ >= 0) {
        (void)Platform::Console::IoctlValue(tty_, KDSETMODE,
                                            static_cast<uintptr_t>(savedConsoleMode_));
    }
    if (switching_) {
        // Works on a copy and changes no member, so close can still run after an earlier call.
        vt_mode automatic = vtMode_;
        automatic.mode = VT_AUTO;
        (void)Platform::Console::Ioctl(tty_, VT_SETMODE, &automatic);
    }
    if (haveAttributes_) {
        (void)::tcsetattr(tty_, TCSANOW, &savedAttributes_);
    }
}
