#include "fdisk/ver2/ldm/ldm_log.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/platform_services.h"

namespace Fdisk {

namespace {

std::atomic<bool> logSwitch{false};
std::atomic<bool> hexDumpSwitch{false};

}  // namespace

void LdmLog(const char* format, ...) {
    // A line nobody will see is not formatted: the scan narrates every record with the log off.
    if (!logSwitch.load())
        return;
    std::array<char, kLdmLogLineSize> line{};
    va_list arguments;
    va_start(arguments, format);
    (void)std::vsnprintf(line.data(), line.size(), format, arguments);
    va_end(arguments);
    LdmLogWrite(0, line.data(), 0, 0);
}

void LdmLogWrite(uint32_t code, const char* text, uint64_t first, uint64_t second) {
    if (!logSwitch.load())
        return;
    // The two values travel with the line in the original trace entry; the plain entry that
    // this trace offers takes none, and no reader of category 12 looks at them.
    (void)first;
    (void)second;
    trace_text_basic(kLdmLogLevel, kLdmLogCategory, code, text);
}

void LogOn() {
    logSwitch = true;
}

void LogOff() {
    logSwitch = false;
}

bool IsLogOn() {
    return logSwitch.load();
}

void LdmHexDump(const char* title, const void* data, size_t length) {
    if (!hexDumpSwitch.load())
        return;
    std::string dump;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i) {
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02X ", bytes[i]);
        const bool rowEnd = i % 16 == 15;
        // The dump stops where its buffer (with the terminator) is full.
        if (dump.size() + 3 + (rowEnd ? 1 : 0) > kLdmDumpSize - 1)
            break;
        dump += cell;
        if (rowEnd)
            dump += '\n';
    }
    LdmLog("%s\n%s", title, dump.c_str());
}

void SetHexDump(bool on) {
    hexDumpSwitch = on;
}

}  // namespace Fdisk
