// The log of the dynamic-disk driver and its database: printf-style lines on the runtime's trace
// (level 1, category 12) while the log switch is on, and a hex dump of buffers behind a second
// switch. Each call formats into a buffer of its own, so threads may log at the same time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Fdisk {

inline constexpr int kLdmLogLevel = 1;
inline constexpr unsigned kLdmLogCategory = 12;
// A line holds at most this many characters; longer output is cut.
inline constexpr size_t kLdmLogLineSize = 1024;
inline constexpr size_t kLdmDumpSize = 4096;

// Formats the line (even while the switch is off) and hands it to LdmLogWrite with code 0.
void LdmLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Passes the text to the trace while the log switch is on.
void LdmLogWrite(uint32_t code, const char* text, uint64_t first, uint64_t second);
void LogOn();
void LogOff();
bool IsLogOn();

// The hex dump: "%02X " per byte, a line end after each full row of 16, logged as title and
// dump; nothing while the hex-dump switch is off (nothing in the program turns it on).
void LdmHexDump(const char* title, const void* data, size_t length);
void SetHexDump(bool on);

}  // namespace Fdisk
