// MemoryFramebuffer: a framebuffer seam for tests that stands in for a framebuffer device node
// ("/dev/fb0" under the path root unless told otherwise). It answers the screen-information
// requests from its mode, keeps the colour map the program loads, and maps its memory: every
// mapping is a fresh shared view of one memory file, so a view the program has unmapped is gone
// for it (a later access faults) while the test still reads the bytes. A planar (4-bit) mode
// hands out a view without access rights: its memory is reached only through the VGA emulator
// (platform/testing/vga_emulator.h), which decodes the addresses of that view. Calls on other paths
// and handles go to the C library.
//
//     Platform::MemoryFramebuffer framebuffer(Platform::FramebufferMode::Standard(16, 64, 48));
//     Platform::ScopedSeam<Platform::FramebufferSeam> seam(framebuffer);
//     ... open the display, draw ...
//     framebuffer.WritePng(box.File("screen.png"));
#pragma once

#include <linux/fb.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framebuffer.h"

namespace Platform {

class VgaEmulator;

// A video mode as the framebuffer driver reports it.
struct FramebufferMode {
    struct Field {
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
    Field red;
    Field green;
    Field blue;
    Field transp;
    // Bytes per row; 0: the rows follow one another without padding (width / 8 in the planar
    // mode).
    uint32_t lineLength = 0;
    // Bytes of framebuffer memory; 0: exactly the rows.
    uint32_t memoryLength = 0;

    // The usual layout of each depth: 4 (VGA planes in the VGA's 64 KiB window), 8 (palette), 15
    // (5-5-5 in 16 bits), 16 (5-6-5), 24 (8-8-8) and 32 (8-8-8 and 8 bits of transparency), red
    // in the high bits.
    [[nodiscard]] static FramebufferMode Standard(uint32_t depth, uint32_t width, uint32_t height);

    [[nodiscard]] bool planar() const { return bitsPerPixel == 4; }
    [[nodiscard]] uint32_t rowBytes() const;
    [[nodiscard]] uint32_t memoryBytes() const;
};

class MemoryFramebuffer : public FramebufferSeam {
public:
    explicit MemoryFramebuffer(const FramebufferMode& mode, std::string_view path = "/dev/fb0");
    ~MemoryFramebuffer() override;
    MemoryFramebuffer(const MemoryFramebuffer&) = delete;
    MemoryFramebuffer& operator=(const MemoryFramebuffer&) = delete;

    // The request fails with the error number from now on.
    void Refuse(unsigned long request, int error);
    // Mappings fail with the error number from now on.
    void RefuseMapping(int error);

    [[nodiscard]] const FramebufferMode& mode() const { return mode_; }
    // The memory as the device holds it (the test's own view, always readable and writable).
    [[nodiscard]] uint8_t* memory() const { return memory_; }
    [[nodiscard]] size_t memoryLength() const { return length_; }
    // The bytes of the visible rows, each cut to the width's bytes (planar: the four planes'
    // bytes are not here, see VgaEmulator).
    [[nodiscard]] std::vector<uint8_t> VisibleBytes() const;

    // The colour map as last loaded (16-bit channels), and how often it was loaded.
    [[nodiscard]] const std::array<uint16_t, 256>& red() const { return red_; }
    [[nodiscard]] const std::array<uint16_t, 256>& green() const { return green_; }
    [[nodiscard]] const std::array<uint16_t, 256>& blue() const { return blue_; }
    [[nodiscard]] uint32_t colorMapLoads() const;

    [[nodiscard]] uint32_t opens() const;
    [[nodiscard]] uint32_t openHandles() const;
    [[nodiscard]] uint32_t mappings() const;
    [[nodiscard]] uint32_t liveMappings() const;
    // The view most recently handed out, or null.
    [[nodiscard]] uint8_t* mappedAddress() const;

    // The screen as the monitor would show it: rows of red, green and blue bytes. Channels
    // narrower than 8 bits are widened by shifting them up (low bits zero); a palette pixel shows
    // the high byte of its colour-map entry; a planar pixel its colour among the 16 VGA colours.
    [[nodiscard]] std::vector<uint8_t> Rgb() const;
    // Rgb() as an 8-bit RGB PNG; false when the file cannot be written.
    [[nodiscard]] bool WritePng(const std::string& path) const;

    int Open(const char* path, int flags) override;
    int Close(int handle) override;
    int Ioctl(int handle, unsigned long request, void* argument) override;
    void* Map(int handle, size_t length) override;
    int Unmap(void* address, size_t length) override;

private:
    friend class VgaEmulator;

    bool Ours(int handle) const;
    int ColorMap(unsigned long request, fb_cmap* map);

    FramebufferMode mode_;
    std::string path_;
    size_t length_;
    int file_ = -1;
    uint8_t* memory_ = nullptr;
    fb_fix_screeninfo fixed_{};
    fb_var_screeninfo variable_{};
    std::array<uint16_t, 256> red_{};
    std::array<uint16_t, 256> green_{};
    std::array<uint16_t, 256> blue_{};

    mutable std::mutex mutex_;
    std::map<unsigned long, int> refusals_;
    int mapRefusal_ = 0;
    std::set<int> handles_;
    std::map<void*, size_t> views_;
    uint8_t* lastView_ = nullptr;
    uint32_t opens_ = 0;
    uint32_t mappings_ = 0;
    uint32_t colorMapLoads_ = 0;
    const VgaEmulator* planes_ = nullptr;
    SystemFramebuffer system_;
};

// The 16 colours of the VGA's standard palette as red, green, blue: black, blue, green, cyan,
// red, magenta, brown, light grey, dark grey, light blue, light green, light cyan, light red,
// light magenta, yellow, white.
extern const std::array<std::array<uint8_t, 3>, 16> kVgaStandardColors;

// Rows of red, green and blue bytes as an 8-bit RGB PNG; false when the file cannot be written.
[[nodiscard]] bool WriteRgbPng(const std::string& path, uint32_t width, uint32_t height,
                               const std::vector<uint8_t>& rgb);

}  // namespace Platform
