// Process-level services of the common layer: ending the program with a restart or a power-off
// of the machine, sleeping, the number of processors and the amount of memory, and the entry
// points that trace a narrow (8-bit) text.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>

#include "common/trace/trace_value.h"

namespace Common {

// Runs the boot medium's "reboot" (or "poweroff") command through the power seam of the
// platform layer (by absolute path, without a shell), then ends the process with exit status 1.
// Neither returns, whether or not the command succeeded.
[[noreturn]] void Reboot();
[[noreturn]] void PowerOff();

// Sleeps for the time; an interrupted sleep goes on with the time that remains.
void SleepMs(uint32_t milliseconds);
// The high-resolution sleep request for the time: seconds = ms / 1000, nanoseconds =
// (ms mod 1000) * 1,000,000.
[[nodiscard]] timespec SleepRequest(uint32_t milliseconds) noexcept;

// The number of processors online (at least 1).
[[nodiscard]] uint32_t GetProcessorCount();
// Total and available physical memory in bytes; a product beyond 32 bits becomes 0xFFFFFFFF and
// available never exceeds total.
void GetMemorySize(uint32_t& total, uint32_t& available);
// The same computation from a page size and page counts.
void MemorySizeFromPages(uint64_t pageSize, uint64_t physicalPages, uint64_t availablePages,
                         uint32_t& total, uint32_t& available) noexcept;

}  // namespace Common

// Widen each byte of the narrow text to one 16-bit unit (so bytes 0x80-0xFF become U+0080 to
// U+00FF) and pass the message on to the trace output.
void trace_text(int level, uint32_t category, uint32_t code, const char* text,
                const Common::NamedTraceData* data, size_t count);
void trace_text_basic(int level, uint32_t category, uint32_t code, const char* text);
