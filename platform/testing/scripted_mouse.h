// ScriptedMouse: mouse input for tests, through the same nodes the program reads on the boot
// medium, made in the sandbox root:
// - the kernel's mouse: a FIFO at "/dev/mice" (or, as udev makes it, "/dev/input/mice") that
//   carries 3-byte PS/2 packets;
// - the gpm daemon: a listening UNIX-domain socket at "/dev/gpmctl" (the program only checks
//   that the daemon answers) and a FIFO at "/dev/gpmdata" that carries gpm's repeated packets
//   in the 5-byte Mouse Systems protocol.
// The mouse keeps the FIFO open for reading and writing, so the program's opening never waits
// for a writer and reads see the end of the file only after Hangup. The nodes are removed again
// when the mouse goes.
//
//     Platform::ScriptedMouse mouse(Platform::ScriptedMouse::Source::kKernel);
//     mouse.SendPs2(Platform::kMouseLeft, 10, -3);   // left held, 10 right and 3 up
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// Buttons held, as the scripts give them.
inline constexpr uint32_t kMouseLeft = 1;
inline constexpr uint32_t kMouseRight = 2;
inline constexpr uint32_t kMouseMiddle = 4;

class ScriptedMouse {
public:
    enum class Source { kKernel, kKernelInput, kGpm };

    explicit ScriptedMouse(Source source);
    ~ScriptedMouse();
    ScriptedMouse(const ScriptedMouse&) = delete;
    ScriptedMouse& operator=(const ScriptedMouse&) = delete;

    // False when the nodes could not be made.
    [[nodiscard]] bool ready() const { return fifo_ >= 0; }
    // The raw bytes, written at once (a packet is never split).
    bool Send(const std::vector<uint8_t>& bytes);
    // One PS/2 packet: buttons held, movement right and down in screen terms (the packet's own
    // y points up). Moves beyond a byte are clamped to -128..127.
    bool SendPs2(uint32_t buttons, int32_t dx, int32_t dy);
    // One Mouse Systems packet as gpm repeats it, the movement split over its two halves.
    bool SendMouseSystems(uint32_t buttons, int32_t dx, int32_t dy);
    // Closes the writing end: the reader sees the end of the file.
    void Hangup();
    // Connections made to the gpm socket so far.
    [[nodiscard]] int Connections();

private:
    std::string fifoPath_;
    std::string socketPath_;
    int fifo_ = -1;
    int listener_ = -1;
    int connections_ = 0;
};

}  // namespace Platform
