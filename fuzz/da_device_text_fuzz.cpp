// Fuzz target: the text readers of the discovery scan: lines of "/proc/partitions" (numbers and
// name), the name checks, the whole-disk rule by major and name, and the bus address that a
// devfs path spells.
//
// Input: text; each line is read as the scan reads it (510 characters at most).
// Nothing may crash; a name taken is never empty and has no blank.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "disk_admin/device/device_scan.h"
#include "disk_admin/device/proc_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::string_view line : split_lines(text, 510)) {
        if (line.size() > 510) {
            std::abort();
        }
        partitions_line entry;
        if (!parse_partitions_line(line, entry)) {
            continue;
        }
        if (entry.name.empty() || entry.name.find(' ') != std::string::npos) {
            std::abort();
        }
        (void)safe_device_name(entry.name, true);
        (void)safe_device_name(entry.name, false);
        (void)is_whole_disk_by_name(entry.major, entry.name);
        device_record record;
        devfs_address_from_path(entry.name, record);
        (void)ide_letter_index(entry.major, entry.minor);
    }
    return 0;
}
