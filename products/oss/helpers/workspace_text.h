// The short texts that name a computer, disk or partition in the trace of the boot repair.
#pragma once

#include <string>

namespace oss {

class computer_info;
class disk_info;
class partition_info;

// "Computer - local" or "Computer - archive".
[[nodiscard]] std::string computer_text(computer_info& computer);
// "Disk BIOS num - 128".
[[nodiscard]] std::string disk_text(disk_info& disk);
// "Partition num - 1", the number in the first partition numbering.
[[nodiscard]] std::string partition_text(partition_info& partition);

}  // namespace oss
