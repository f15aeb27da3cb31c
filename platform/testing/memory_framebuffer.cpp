/*
 * Imitates a framebuffer device on an anonymous memory file and turns what is drawn into bytes and
 * pictures for a test. The constructor builds the file, the test's own mapping of it and the two
 * screen-information records from one mode. Open hands out duplicates of the file handle, and
 * Ioctl and Map serve a handle only while it is in the set that Open fills and Close empties. The
 * program's views and the test's mapping share the same pages, so VisibleBytes and Rgb see drawing
 * at once.
 */
#include "platform/testing/memory_framebuffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/path_root.h"
#include "platform/testing/vga_emulator.h"

namespace Platform {

// The index reads as bits: bit 0 blue, bit 1 green, bit 2 red, each worth 0xAA, and bit 3 adds
// 0x55 to every channel. Entry 9 (1001) is thus 0x55, 0x55, 0xFF. Entry 6 breaks the pattern with
// green at 0x55 instead of 0xAA, which turns dark yellow into brown.
const std::array<std::array<uint8_t, 3>, 16> kVgaStandardColors = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// The depth names the colour layout, not the storage: depth 15 also reports 16 bits per pixel, and
// only the fields tell it from 16. lineLength stays 0, so rows have no padding.
FramebufferMode FramebufferMode::Standard(uint32_t depth, uint32_t width, uint32_t height) {
    FramebufferMode mode;
    mode.width = width;
    mode.height = height;
    switch (depth) {
        case 4:
            // The VGA's 64 KiB window, with room after the visible rows.
            mode.bitsPerPixel = 4;
            mode.red = mode.green = mode.blue = Field{0, 4};
            // 640 by 480 needs 80 * 480 = 38400 bytes a plane, so the window size wins; a mode
            // with larger planes gets exactly its rows.
            mode.memoryLength = std::max(65536u, width / 8 * height);
            break;
        case 8:
            mode.bitsPerPixel = 8;
            mode.red = mode.green = mode.blue = Field{0, 8};
            break;
        case 15:
            mode.bitsPerPixel = 16;
            mode.red = {10, 5};
            mode.green = {5, 5};
            mode.blue = {0, 5};
            break;
        case 16:
            mode.bitsPerPixel = 16;
            mode.red = {11, 5};
            mode.green = {5, 6};
            mode.blue = {0, 5};
            break;
        default:
            mode.bitsPerPixel = depth;
            mode.red = {16, 8};
            mode.green = {8, 8};
            mode.blue = {0, 8};
            if (depth == 32) {
                mode.transp = {24, 8};
            }
            break;
    }
    return mode;
}

uint32_t FramebufferMode::rowBytes() const {
    if (lineLength != 0) {
        return lineLength;
    }
    // Bits are rounded up to whole bytes: 64 pixels of 16 bits take 128 bytes, of 24 bits 192. A
    // planar row has one bit per pixel in each plane, so 640 pixels take 80.
    return planar() ? width / 8 : width * ((bitsPerPixel + 7) / 8);
}

uint32_t FramebufferMode::memoryBytes() const {
    return memoryLength != 0 ? memoryLength : rowBytes() * height;
}

namespace {

fb_bitfield Bitfield(const FramebufferMode::Field& field) {
    fb_bitfield b{};
    b.offset = field.offset;
    b.length = field.length;
    return b;
}

// A pixel's channel widened to 8 bits as the colour models do it: shifted up, low bits zero.
uint8_t Channel(uint32_t value, const FramebufferMode::Field& field) {
    if (field.length == 0) {
        return 0;
    }
    // The mask is capped at 31 bits because shifting a 32-bit one by 32 is undefined. For 0xF800
    // in 5-6-5, red is 31 and becomes 31 << 3 = 248, not 255.
    const uint32_t bits = (value >> field.offset) & ((1u << std::min(field.length, 31u)) - 1);
    return static_cast<uint8_t>(field.length >= 8 ? bits >> (field.length - 8)
                                                  : bits << (8 - field.length));
}

}  // namespace

// When the file cannot be created, sized or mapped, memory_ stays null and the screen records are
// filled all the same. The length is at least 1 because mmap refuses an empty mapping.
MemoryFramebuffer::MemoryFramebuffer(const FramebufferMode& mode, std::string_view path)
    : mode_(mode), path_(ResolvePath(path)), length_(std::max<size_t>(mode.memoryBytes(), 1)) {
    file_ = ::memfd_create("corvalen-framebuffer", MFD_CLOEXEC);
    if (file_ >= 0 && ::ftruncate(file_, static_cast<off_t>(length_)) == 0) {
        void* view = ::mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_SHARED, file_, 0);
        memory_ = view == MAP_FAILED ? nullptr : static_cast<uint8_t*>(view);
    }
    if (memory_ != nullptr) {
        // Not black: a screen that the display clears shows it.
        std::memset(memory_, 0x5A, length_);
    }
    std::strncpy(fixed_.id, "memory fb", sizeof fixed_.id - 1);
    fixed_.smem_len = static_cast<uint32_t>(length_);
    fixed_.type = mode.planar() ? FB_TYPE_VGA_PLANES : FB_TYPE_PACKED_PIXELS;
    fixed_.visual = mode.bitsPerPixel <= 8 ? FB_VISUAL_PSEUDOCOLOR : FB_VISUAL_TRUECOLOR;
    fixed_.line_length = mode.rowBytes();
    variable_.xres = variable_.xres_virtual = mode.width;
    variable_.yres = variable_.yres_virtual = mode.height;
    variable_.bits_per_pixel = mode.bitsPerPixel;
    variable_.red = Bitfield(mode.red);
    variable_.green = Bitfield(mode.green);
    variable_.blue = Bitfield(mode.blue);
    variable_.transp = Bitfield(mode.transp);
}

MemoryFramebuffer::~MemoryFramebuffer() {
    // Views and handles the program never gave back are released here, so none of them may be used
    // once the object is gone.
    for (const auto& [view, length] : views_) {
        ::munmap(view, length);
    }
    for (int handle : handles_) {
        ::close(handle);
    }
    if (memory_ != nullptr) {
        ::munmap(memory_, length_);
    }
    if (file_ >= 0) {
        ::close(file_);
    }
}

void MemoryFramebuffer::Refuse(unsigned long request, int error) {
    std::lock_guard lock(mutex_);
    // Refusing the same request again replaces its error number. Ioctl looks here first, so even
    // requests it could answer fail.
    refusals_[request] = error;
}

void MemoryFramebuffer::RefuseMapping(int error) {
    std::lock_guard lock(mutex_);
    // Zero means no refusal, so passing 0 lets mappings succeed again.
    mapRefusal_ = error;
}

std::vector<uint8_t> MemoryFramebuffer::VisibleBytes() const {
    // The bytes to copy follow from the width, while the step between rows is rowBytes(): 10
    // pixels of 16 bits with a lineLength of 32 give 20 bytes out of each 32.
    const size_t row =
        mode_.planar() ? mode_.width / 8 : mode_.width * ((mode_.bitsPerPixel + 7) / 8);
    std::vector<uint8_t> bytes;
    bytes.reserve(row * mode_.height);
    for (uint32_t y = 0; y < mode_.height; ++y) {
        const uint8_t* at = memory_ + static_cast<size_t>(y) * mode_.rowBytes();
        bytes.insert(bytes.end(), at, at + row);
    }
    return bytes;
}

uint32_t MemoryFramebuffer::colorMapLoads() const {
    std::lock_guard lock(mutex_);
    return colorMapLoads_;
}

uint32_t MemoryFramebuffer::opens() const {
    std::lock_guard lock(mutex_);
    return opens_;
}

uint32_t MemoryFramebuffer::openHandles() const {
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(handles_.size());
}

uint32_t MemoryFramebuffer::mappings() const {
    std::lock_guard lock(mutex_);
    return mappings_;
}

uint32_t MemoryFramebuffer::liveMappings() const {
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(views_.size());
}

uint8_t* MemoryFramebuffer::mappedAddress() const {
    std::lock_guard lock(mutex_);
    return lastView_;
}

std::vector<uint8_t> MemoryFramebuffer::Rgb() const {
    const size_t width = mode_.width;
    std::vector<uint8_t> rgb(width * mode_.height * 3);
    uint8_t* out = rgb.data();
    if (mode_.planar()) {
        for (uint32_t y = 0; y < mode_.height; ++y) {
            for (uint32_t x = 0; x < mode_.width; ++x, out += 3) {
                // Without an attached emulator there are no planes to read, and the whole screen
                // comes out as colour 0, black.
                const auto& color =
                    kVgaStandardColors[planes_ != nullptr ? planes_->ColorAt(x, y) : 0];
                std::copy(color.begin(), color.end(), out);
            }
        }
        return rgb;
    }
    const uint32_t bytes = (mode_.bitsPerPixel + 7) / 8;
    // Pixels of one or two bytes are looked up in a table of every value's colour, made once for
    // the whole screen; wider ones are converted as they come.
    const auto colorOf = [this](uint32_t value) -> std::array<uint8_t, 3> {
        // Only the 8-bit mode looks its pixels up in the colour map. Map entries are 16 bits wide:
        // 0xAA00 shows as 0xAA.
        if (mode_.bitsPerPixel == 8) {
            return {static_cast<uint8_t>(red_[value] >> 8),
                    static_cast<uint8_t>(green_[value] >> 8),
                    static_cast<uint8_t>(blue_[value] >> 8)};
        }
        return {Channel(value, mode_.red), Channel(value, mode_.green), Channel(value, mode_.blue)};
    };
    std::vector<std::array<uint8_t, 3>> table;
    if (bytes <= 2) {
        // 256 entries for one byte, 65536 for two, so any value read from memory is a valid index.
        table.resize(size_t{1} << (bytes * 8));
        for (size_t value = 0; value < table.size(); ++value) {
            table[value] = colorOf(static_cast<uint32_t>(value));
        }
    }
    for (uint32_t y = 0; y < mode_.height; ++y) {
        const uint8_t* row = memory_ + static_cast<size_t>(y) * mode_.rowBytes();
        if (bytes == 1) {
            for (size_t x = 0; x < width; ++x, out += 3) {
                std::memcpy(out, table[row[x]].data(), 3);
            }
        } else if (bytes == 2) {
            for (size_t x = 0; x < width; ++x, out += 3) {
                uint16_t value = 0;
                std::memcpy(&value, row + x * 2, 2);
                std::memcpy(out, table[value].data(), 3);
            }
        } else {
            for (size_t x = 0; x < width; ++x, out += 3) {
                // Must start at zero: a 24-bit pixel fills only three of the four bytes, which on
                // a little-endian machine are the low ones that the field offsets count from.
                uint32_t value = 0;
                std::memcpy(&value, row + x * bytes, bytes);
                const std::array<uint8_t, 3> color = colorOf(value);
                std::memcpy(out, color.data(), 3);
            }
        }
    }
    return rgb;
}

bool MemoryFramebuffer::WritePng(const std::string& path) const {
    return WriteRgbPng(path, mode_.width, mode_.height, Rgb());
}

bool MemoryFramebuffer::Ours(int handle) const {
    std::lock_guard lock(mutex_);
    return handles_.count(handle) != 0;
}

int MemoryFramebuffer::Open(const char* path, int flags) {
    // path_ was resolved in the constructor and is compared as text, so the caller has to pass the
    // resolved path too.
    if (path_ != path) {
        return system_.Open(path, flags);
    }
    // A duplicate has its own number, so the program can close it while file_ stays open for later
    // mappings. Of the flags only O_CLOEXEC has an effect.
    const int handle = ::fcntl(file_, (flags & O_CLOEXEC) != 0 ? F_DUPFD_CLOEXEC : F_DUPFD, 0);
    if (handle < 0) {
        return -1;
    }
    std::lock_guard lock(mutex_);
    handles_.insert(handle);
    ++opens_;
    return handle;
}

int MemoryFramebuffer::Close(int handle) {
    {
        // The number is forgotten before it is closed: once closed it can be handed out again at
        // once, and a late erase could drop another thread's new handle. A foreign handle is not
        // in the set and is just closed.
        std::lock_guard lock(mutex_);
        handles_.erase(handle);
    }
    return ::close(handle);
}

int MemoryFramebuffer::ColorMap(unsigned long request, fb_cmap* map) {
    // Ioctl calls this with mutex_ held. start is tested first so that 256 - start cannot wrap
    // below zero: from start 250, 6 entries fit and 7 are refused.
    if (map == nullptr || map->start >= 256 || map->len > 256 - map->start || map->red == nullptr ||
        map->green == nullptr || map->blue == nullptr) {
        errno = EINVAL;
        return -1;
    }
    const size_t first = map->start;
    const size_t count = map->len;
    if (request == FBIOPUTCMAP) {
        std::copy_n(map->red, count, red_.begin() + first);
        std::copy_n(map->green, count, green_.begin() + first);
        std::copy_n(map->blue, count, blue_.begin() + first);
        ++colorMapLoads_;
        return 0;
    }
    std::copy_n(red_.begin() + first, count, map->red);
    std::copy_n(green_.begin() + first, count, map->green);
    std::copy_n(blue_.begin() + first, count, map->blue);
    return 0;
}

int MemoryFramebuffer::Ioctl(int handle, unsigned long request, void* argument) {
    // Ours takes and releases mutex_ itself, so it has to finish before the lock below: one thread
    // cannot lock a std::mutex twice.
    if (!Ours(handle)) {
        return system_.Ioctl(handle, request, argument);
    }
    std::lock_guard lock(mutex_);
    if (auto refusal = refusals_.find(request); refusal != refusals_.end()) {
        errno = refusal->second;
        return -1;
    }
    switch (request) {
        case FBIOGET_FSCREENINFO:
            std::memcpy(argument, &fixed_, sizeof fixed_);
            return 0;
        case FBIOGET_VSCREENINFO:
            std::memcpy(argument, &variable_, sizeof variable_);
            return 0;
        case FBIOPUTCMAP:
        case FBIOGETCMAP:
            if (mode_.bitsPerPixel != 8) {
                errno = EINVAL;
                return -1;
            }
            return ColorMap(request, static_cast<fb_cmap*>(argument));
        default:
            errno = EINVAL;
            return -1;
    }
}

void* MemoryFramebuffer::Map(int handle, size_t length) {
    if (!Ours(handle)) {
        return system_.Map(handle, length);
    }
    std::lock_guard lock(mutex_);
    // A mapping may be shorter than the memory, but not longer or empty. A set refusal takes
    // precedence over EINVAL.
    if (mapRefusal_ != 0 || length == 0 || length > length_) {
        errno = mapRefusal_ != 0 ? mapRefusal_ : EINVAL;
        return MAP_FAILED;
    }
    // Planar memory is reached only through the VGA emulator: the view itself has no access.
    const int access = mode_.planar() ? PROT_NONE : PROT_READ | PROT_WRITE;
    // MAP_SHARED on the same file makes writes through this view appear in memory_.
    void* view = ::mmap(nullptr, length, access, MAP_SHARED, file_, 0);
    if (view == MAP_FAILED) {
        return MAP_FAILED;
    }
    views_[view] = length;
    lastView_ = static_cast<uint8_t*>(view);
    ++mappings_;
    return view;
}

int MemoryFramebuffer::Unmap(void* address, size_t length) {
    {
        std::lock_guard lock(mutex_);
        auto view = views_.find(address);
        if (view == views_.end()) {
            return system_.Unmap(address, length);
        }
        // Erased before munmap, because afterwards the kernel may give the same address to a new
        // mapping, whose entry would then be lost.
        views_.erase(view);
        if (lastView_ == address) {
            lastView_ = nullptr;
        }
    }
    return ::munmap(address, length);
}

}  // namespace Platform
