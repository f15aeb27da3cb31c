// VgaEmulator: a VGA seam for tests that emulates what the 16-colour planar screen uses of the
// VGA: the four bit planes behind the framebuffer's mapping (MemoryFramebuffer in a planar mode),
// the four latches that every read of video memory loads, and the graphics controller's
// registers 0 to 8 (set/reset, enable set/reset, colour compare, data rotate and function
// select, read map select, mode, miscellaneous, colour don't care, bit mask) with write modes 0
// to 3 and read modes 0 and 1. Port writes need the access that IoPerm grants first.
//
// What the hardware would not take is recorded as a fault instead (a port write without access,
// a port or register that is not emulated, a video access outside the mapped view), so a test
// checks that none happened. Port writes are logged for the tests of register sequences.
//
//     Platform::MemoryFramebuffer framebuffer(Platform::FramebufferMode::Standard(4, 640, 480));
//     Platform::VgaEmulator vga(framebuffer);
//     Platform::ScopedSeam<Platform::FramebufferSeam> fb(framebuffer);
//     Platform::ScopedSeam<Platform::VgaSeam> ports(vga);
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/vga.h"

namespace Platform {

class MemoryFramebuffer;

class VgaEmulator : public VgaSeam {
public:
    struct PortWrite {
        uint16_t port;
        uint16_t value;
        bool operator==(const PortWrite&) const = default;
    };

    // Planes of the framebuffer's memory length, all zero; the framebuffer's pictures show them.
    explicit VgaEmulator(MemoryFramebuffer& framebuffer);
    ~VgaEmulator() override;
    VgaEmulator(const VgaEmulator&) = delete;
    VgaEmulator& operator=(const VgaEmulator&) = delete;

    // IoPerm fails with the error number from now on.
    void RefuseAccess(int error);

    int IoPerm(unsigned long from, unsigned long count, int on) override;
    void OutWord(uint16_t port, uint16_t value) override;
    uint8_t ReadVideo(const volatile uint8_t* address) override;
    void WriteVideo(volatile uint8_t* address, uint8_t value) override;

    // The colour index of pixel (x, y): bit 7 - x mod 8 of byte y * line length + x / 8 of the
    // four planes, plane 0 the lowest bit.
    [[nodiscard]] uint8_t ColorAt(uint32_t x, uint32_t y) const;
    [[nodiscard]] uint8_t PlaneByte(int plane, size_t offset) const;
    // Sets every plane byte so that the pixels get `color`.
    void Fill(uint8_t color);
    [[nodiscard]] uint8_t Register(uint8_t index) const;
    [[nodiscard]] bool accessGranted() const;

    [[nodiscard]] std::vector<PortWrite> PortWrites() const;
    void ClearPortWrites();
    [[nodiscard]] uint64_t videoReads() const;
    [[nodiscard]] uint64_t videoWrites() const;
    [[nodiscard]] std::vector<std::string> Faults() const;

private:
    // The offset of an address in the mapped view, or false (and a fault) outside it.
    bool OffsetOf(const volatile uint8_t* address, size_t& offset, const char* what);
    void Fault(std::string text);

    MemoryFramebuffer& framebuffer_;
    size_t length_;
    uint32_t lineLength_;

    mutable std::mutex mutex_;
    std::array<std::vector<uint8_t>, 4> planes_;
    std::array<uint8_t, 4> latches_{};
    std::array<uint8_t, 9> registers_{};
    uint8_t index_ = 0;
    bool granted_ = false;
    int refusal_ = 0;
    std::vector<PortWrite> log_;
    uint64_t reads_ = 0;
    uint64_t writes_ = 0;
    std::vector<std::string> faults_;
};

}  // namespace Platform
