/*
 * Each label is built anew from one query to the object passed in and returned by value, so it
 * stays valid after that object is gone.
 */
#include "products/oss/helpers/workspace_text.h"

#include "products/oss/workspace/computers_workspace.h"

namespace oss {

std::string computer_text(computer_info& computer) {
    return std::string("Computer - ") + (computer.is_local() ? "local" : "archive");
}

std::string disk_text(disk_info& disk) {
    return "Disk BIOS num - " + std::to_string(static_cast<int32_t>(disk.bios_number()));
}

std::string partition_text(partition_info& partition) {
    return "Partition num - " + std::to_string(static_cast<int32_t>(partition.number(0)));
}

}  // namespace oss
