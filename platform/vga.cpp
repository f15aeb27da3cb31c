#include "platform/vga.h"

#include <cerrno>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace Platform {

SeamSlot<VgaSeam>& VgaSeam::Slot() noexcept {
    static SystemVga system;
    static SeamSlot<VgaSeam> slot(system);
    return slot;
}

#if defined(__x86_64__) || defined(__i386__)

int SystemVga::IoPerm(unsigned long from, unsigned long count, int on) {
    return ::ioperm(from, count, on);
}

void SystemVga::OutWord(uint16_t port, uint16_t value) {
    ::outw(value, port);
}

#else

// Only PCs have the VGA's ports; elsewhere access is refused and nothing is written.
int SystemVga::IoPerm(unsigned long, unsigned long, int) {
    errno = ENOSYS;
    return -1;
}

void SystemVga::OutWord(uint16_t, uint16_t) {}

#endif

uint8_t SystemVga::ReadVideo(const volatile uint8_t* address) {
    return *address;
}

void SystemVga::WriteVideo(volatile uint8_t* address, uint8_t value) {
    *address = value;
}

}  // namespace Platform
