// ConsoleRecorder: a console seam for tests. A pseudo-terminal carries the key bytes: opening one
// of the console's tty nodes (by default "/dev/tty0") gives a descriptor of its slave side, from
// which the keyboard reads what Type() writes into the master side, and whose terminal attributes
// are real. The keyboard and virtual-terminal requests are answered by the recorder, which keeps
// the keyboard mode, the console mode, the LEDs and the switching mode as a console would, and
// records the console switches and switching answers asked of it.
//
//     Platform::ConsoleRecorder console;
//     Platform::ScopedSeam<Platform::ConsoleSeam> seam(console);
//     ... open the keyboard ...
//     console.Type({0x1E, 0x9E});   // "a" pressed and released
#pragma once

#include <linux/vt.h>
#include <termios.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace Platform {

class ConsoleRecorder : public ConsoleSeam {
public:
    ConsoleRecorder();
    ~ConsoleRecorder() override;
    ConsoleRecorder(const ConsoleRecorder&) = delete;
    ConsoleRecorder& operator=(const ConsoleRecorder&) = delete;

    // The pseudo-terminal could be made.
    [[nodiscard]] bool ready() const { return master_ >= 0; }
    // The boot-medium tty nodes that open; the others fail with ENOENT.
    void SetPresent(std::initializer_list<std::string_view> paths);
    // The request fails with the error number from now on.
    void Refuse(unsigned long request, int error);
    // Writes the bytes into the terminal at once.
    bool Type(const std::vector<uint8_t>& bytes);
    // From now on each change of the keyboard mode, the console mode or the switching mode is
    // written to the descriptor as "console: keyboard mode N", "console: console mode N" or
    // "console: switching mode N" (with async-signal-safe calls: a crash handler may cause it).
    void EchoChanges(int fd) { echo_ = fd; }
    // Ends the terminal: every later read of the keyboard's side sees the end or an error.
    void Hangup();

    // What the console holds now.
    [[nodiscard]] int keyboardMode() const;
    [[nodiscard]] int consoleMode() const;
    [[nodiscard]] uint8_t leds() const;
    void setLeds(uint8_t leds);
    [[nodiscard]] vt_mode switchingMode() const;
    // The consoles asked for with VT_ACTIVATE, and the answers given with VT_RELDISP, in order.
    [[nodiscard]] std::vector<int> activations() const;
    [[nodiscard]] std::vector<int> switchAnswers() const;
    // LED changes (KDSKBLED), in order.
    [[nodiscard]] std::vector<uint8_t> ledWrites() const;
    // Openings that succeeded, and the handles open now.
    [[nodiscard]] int opens() const;
    [[nodiscard]] int openHandles() const;
    // The slave side's terminal attributes, as the keyboard set them.
    [[nodiscard]] bool attributes(::termios& out) const;

    int Open(const char* path, int flags) override;
    int Close(int handle) override;
    int Ioctl(int handle, unsigned long request, void* argument) override;

private:
    mutable std::mutex mutex_;
    int master_ = -1;
    // Kept open so that the terminal lives while no handle of the keyboard is open.
    int slave_ = -1;
    std::string slaveName_;
    std::set<std::string> present_;  // resolved paths
    std::set<int> handles_;
    std::map<unsigned long, int> refused_;
    int keyboardMode_;
    int consoleMode_;
    uint8_t leds_ = 0;
    vt_mode vtMode_{};
    std::vector<int> activations_;
    std::vector<int> answers_;
    std::vector<uint8_t> ledWrites_;
    int opens_ = 0;
    int echo_ = -1;
};

}  // namespace Platform
