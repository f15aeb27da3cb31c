#include "platform/testing/vga_emulator.h"

#include <cerrno>
#include <cstdio>

#include "platform/testing/memory_framebuffer.h"

namespace Platform {
namespace {

enum Register : uint8_t {
    kSetReset = 0,
    kEnableSetReset = 1,
    kColorCompare = 2,
    kDataRotate = 3,
    kReadMap = 4,
    kMode = 5,
    kColorDontCare = 7,
    kBitMask = 8,
};

uint8_t RotateRight(uint8_t value, unsigned count) {
    count &= 7;
    return static_cast<uint8_t>((value >> count | value << ((8 - count) & 7)) & 0xFF);
}

uint8_t Expand(uint8_t bits, int plane) {
    return (bits >> plane & 1) != 0 ? 0xFF : 0x00;
}

}  // namespace

VgaEmulator::VgaEmulator(MemoryFramebuffer& framebuffer)
    : framebuffer_(framebuffer),
      length_(framebuffer.memoryLength()),
      lineLength_(framebuffer.mode().rowBytes()) {
    for (auto& plane : planes_) {
        plane.assign(length_, 0);
    }
    registers_[kColorDontCare] = 0x0F;
    registers_[kBitMask] = 0xFF;
    std::lock_guard lock(framebuffer_.mutex_);
    framebuffer_.planes_ = this;
}

VgaEmulator::~VgaEmulator() {
    std::lock_guard lock(framebuffer_.mutex_);
    framebuffer_.planes_ = nullptr;
}

void VgaEmulator::RefuseAccess(int error) {
    std::lock_guard lock(mutex_);
    refusal_ = error;
}

int VgaEmulator::IoPerm(unsigned long from, unsigned long count, int on) {
    std::lock_guard lock(mutex_);
    if (refusal_ != 0) {
        errno = refusal_;
        return -1;
    }
    if (from <= kVgaGraphicsIndex && from + count >= kVgaGraphicsData + 1u) {
        granted_ = on != 0;
    }
    return 0;
}

void VgaEmulator::Fault(std::string text) {
    faults_.push_back(std::move(text));
}

void VgaEmulator::OutWord(uint16_t port, uint16_t value) {
    std::lock_guard lock(mutex_);
    log_.push_back({port, value});
    char text[80];
    if (!granted_) {
        std::snprintf(text, sizeof text, "port write 0x%04X to 0x%03X without access", value, port);
        Fault(text);
        return;
    }
    if (port != kVgaGraphicsIndex) {
        std::snprintf(text, sizeof text, "port 0x%03X is not emulated", port);
        Fault(text);
        return;
    }
    index_ = static_cast<uint8_t>(value & 0xFF);
    if (index_ >= registers_.size()) {
        std::snprintf(text, sizeof text, "graphics register %u is not emulated", index_);
        Fault(text);
        return;
    }
    registers_[index_] = static_cast<uint8_t>(value >> 8);
}

bool VgaEmulator::OffsetOf(const volatile uint8_t* address, size_t& offset, const char* what) {
    const uint8_t* base = framebuffer_.mappedAddress();
    const auto* at = const_cast<const uint8_t*>(address);
    if (base == nullptr || at < base || at >= base + length_) {
        char text[80];
        std::snprintf(text, sizeof text, "video %s outside the mapped memory", what);
        Fault(text);
        return false;
    }
    offset = static_cast<size_t>(at - base);
    return true;
}

uint8_t VgaEmulator::ReadVideo(const volatile uint8_t* address) {
    std::lock_guard lock(mutex_);
    size_t offset = 0;
    if (!OffsetOf(address, offset, "read")) {
        return 0;
    }
    ++reads_;
    for (int p = 0; p < 4; ++p) {
        latches_[p] = planes_[p][offset];
    }
    if ((registers_[kMode] & 0x08) == 0) {
        return latches_[registers_[kReadMap] & 3];
    }
    // Colour compare: a bit is set where every plane that counts matches the compare colour.
    uint8_t result = 0xFF;
    for (int p = 0; p < 4; ++p) {
        if ((registers_[kColorDontCare] >> p & 1) != 0) {
            result &= static_cast<uint8_t>(~(latches_[p] ^ Expand(registers_[kColorCompare], p)));
        }
    }
    return result;
}

void VgaEmulator::WriteVideo(volatile uint8_t* address, uint8_t value) {
    std::lock_guard lock(mutex_);
    size_t offset = 0;
    if (!OffsetOf(address, offset, "write")) {
        return;
    }
    ++writes_;
    const unsigned mode = registers_[kMode] & 3;
    const unsigned function = registers_[kDataRotate] >> 3 & 3;
    const uint8_t rotated = RotateRight(value, registers_[kDataRotate] & 7);
    uint8_t mask = registers_[kBitMask];
    if (mode == 3) {
        mask &= rotated;
    }
    for (int p = 0; p < 4; ++p) {
        uint8_t& byte = planes_[p][offset];
        if (mode == 1) {
            byte = latches_[p];
            continue;
        }
        uint8_t data = 0;
        if (mode == 2) {
            data = Expand(value, p);
        } else if (mode == 3 || (registers_[kEnableSetReset] >> p & 1) != 0) {
            data = Expand(registers_[kSetReset], p);
        } else {
            data = rotated;
        }
        const uint8_t latch = latches_[p];
        const uint8_t alu = function == 0   ? data
                            : function == 1 ? static_cast<uint8_t>(data & latch)
                            : function == 2 ? static_cast<uint8_t>(data | latch)
                                            : static_cast<uint8_t>(data ^ latch);
        byte = static_cast<uint8_t>((alu & mask) | (latch & ~mask));
    }
}

uint8_t VgaEmulator::ColorAt(uint32_t x, uint32_t y) const {
    std::lock_guard lock(mutex_);
    const size_t offset = static_cast<size_t>(y) * lineLength_ + x / 8;
    if (offset >= length_) {
        return 0;
    }
    uint8_t color = 0;
    for (int p = 0; p < 4; ++p) {
        color |= static_cast<uint8_t>((planes_[p][offset] >> (7 - x % 8) & 1) << p);
    }
    return color;
}

uint8_t VgaEmulator::PlaneByte(int plane, size_t offset) const {
    std::lock_guard lock(mutex_);
    return offset < length_ ? planes_[plane & 3][offset] : 0;
}

void VgaEmulator::Fill(uint8_t color) {
    std::lock_guard lock(mutex_);
    for (int p = 0; p < 4; ++p) {
        planes_[p].assign(length_, Expand(color, p));
    }
}

uint8_t VgaEmulator::Register(uint8_t index) const {
    std::lock_guard lock(mutex_);
    return index < registers_.size() ? registers_[index] : 0;
}

bool VgaEmulator::accessGranted() const {
    std::lock_guard lock(mutex_);
    return granted_;
}

std::vector<VgaEmulator::PortWrite> VgaEmulator::PortWrites() const {
    std::lock_guard lock(mutex_);
    return log_;
}

void VgaEmulator::ClearPortWrites() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

uint64_t VgaEmulator::videoReads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

uint64_t VgaEmulator::videoWrites() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

std::vector<std::string> VgaEmulator::Faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

}  // namespace Platform
