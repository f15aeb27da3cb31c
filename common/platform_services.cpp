#include "common/platform_services.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/trace/trace_sinks.h"
#include "platform/power.h"

namespace Common {
namespace {

[[noreturn]] void end_with(Platform::PowerAction action) {
    Platform::PowerSeam& seam = Platform::GetPowerSeam();
    seam.RunCommand(action);
    seam.EndProcess(1);
    // A seam must not return from EndProcess; should one do so, the process ends here.
    std::exit(1);
}

uint32_t clamp_product(uint64_t a, uint64_t b) noexcept {
    if (a != 0 && b > UINT32_MAX / a) {
        return UINT32_MAX;
    }
    const uint64_t product = a * b;
    return product > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(product);
}

std::u16string widen(const char* text) {
    std::u16string wide;
    if (text != nullptr) {
        const size_t length = std::strlen(text);
        wide.reserve(length);
        for (size_t i = 0; i < length; ++i) {
            wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
        }
    }
    return wide;
}

}  // namespace

void Reboot() {
    end_with(Platform::PowerAction::kReboot);
}

void PowerOff() {
    end_with(Platform::PowerAction::kPowerOff);
}

timespec SleepRequest(uint32_t milliseconds) noexcept {
    timespec request{};
    request.tv_sec = static_cast<time_t>(milliseconds / 1000);
    request.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    return request;
}

void SleepMs(uint32_t milliseconds) {
    timespec request = SleepRequest(milliseconds);
    timespec remaining{};
    while (::nanosleep(&request, &remaining) != 0 && errno == EINTR) {
        request = remaining;
    }
}

uint32_t GetProcessorCount() {
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<uint32_t>(count) : 1;
}

void MemorySizeFromPages(uint64_t pageSize, uint64_t physicalPages, uint64_t availablePages,
                         uint32_t& total, uint32_t& available) noexcept {
    total = clamp_product(pageSize, physicalPages);
    available = clamp_product(pageSize, availablePages);
    if (available > total) {
        available = total;
    }
}

void GetMemorySize(uint32_t& total, uint32_t& available) {
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long free = ::sysconf(_SC_AVPHYS_PAGES);
    MemorySizeFromPages(pageSize > 0 ? static_cast<uint64_t>(pageSize) : 0,
                        pages > 0 ? static_cast<uint64_t>(pages) : 0,
                        free > 0 ? static_cast<uint64_t>(free) : 0, total, available);
}

}  // namespace Common

void trace_text(int level, uint32_t category, uint32_t code, const char* text,
                const Common::NamedTraceData* data, size_t count) {
    const std::u16string wide = Common::widen(text);
    Common::trace_message_ex(level, category, code, wide.c_str(), data, count);
}

void trace_text_basic(int level, uint32_t category, uint32_t code, const char* text) {
    const std::u16string wide = Common::widen(text);
    Common::trace_message(level, category, code, wide.c_str());
}
