// The VGA seam: how the 16-colour planar screen reaches the VGA hardware. The program asks for
// access to the graphics controller's I/O ports, writes its registers with 16-bit port writes
// (index in the low byte, value in the high byte) and reads and writes the planar video memory
// behind the framebuffer's mapping. In the planar mode a read of video memory loads the four
// latches and a write goes through the graphics controller, so video memory is never touched as
// plain memory: every access goes through here.
//
// The default seam uses the processor's port instructions (after ioperm) and volatile accesses;
// VgaEmulator (platform/testing/vga_emulator.h) stands in for the hardware in tests.
#pragma once

#include <cstdint>

#include "platform/seam.h"

namespace Platform {

// The graphics controller's index and data ports.
inline constexpr uint16_t kVgaGraphicsIndex = 0x3CE;
inline constexpr uint16_t kVgaGraphicsData = 0x3CF;

class VgaSeam {
public:
    virtual ~VgaSeam() = default;
    // Grants (on != 0) or withdraws access to `count` ports from `from`; 0 or -1 with errno.
    virtual int IoPerm(unsigned long from, unsigned long count, int on) = 0;
    // A 16-bit write: the low byte goes to `port`, the high byte to `port` + 1.
    virtual void OutWord(uint16_t port, uint16_t value) = 0;
    virtual uint8_t ReadVideo(const volatile uint8_t* address) = 0;
    virtual void WriteVideo(volatile uint8_t* address, uint8_t value) = 0;

    [[nodiscard]] static SeamSlot<VgaSeam>& Slot() noexcept;
};

class SystemVga : public VgaSeam {
public:
    int IoPerm(unsigned long from, unsigned long count, int on) override;
    void OutWord(uint16_t port, uint16_t value) override;
    uint8_t ReadVideo(const volatile uint8_t* address) override;
    void WriteVideo(volatile uint8_t* address, uint8_t value) override;
};

namespace Vga {

[[nodiscard]] inline VgaSeam& Seam() noexcept {
    return VgaSeam::Slot().Get();
}

// Writes graphics-controller register `index` (value `value`) with one port write.
inline void SetGraphicsRegister(VgaSeam& seam, uint8_t index, uint8_t value) {
    seam.OutWord(kVgaGraphicsIndex, static_cast<uint16_t>(index | value << 8));
}

}  // namespace Vga

}  // namespace Platform
