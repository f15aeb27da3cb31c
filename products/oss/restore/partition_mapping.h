// How a partition of the snapshot taken before the operations is found again among the
// partitions of the computer as it is now.
#pragma once

#include <memory>

namespace oss {

class computer_info;
class disk_info;
class partition_info;
class partition_identifier;
class computers_workspace;

enum class mapping_mode {
    same_object,  // the partition itself, still there (perhaps moved)
    copy,         // a copy made of it
};

// The live partition of computer that stands for the snapshot's partition: in same-object mode
// the one with its identifier; in copy mode the copy of it, and of several copies the repaired
// partition hint itself, else the first on the disk hint, else the first in the computer's order.
// The hints may be null. Null when there is none.
[[nodiscard]] std::unique_ptr<partition_info> map_partition(computer_info& computer,
                                                            partition_info& old, mapping_mode mode,
                                                            partition_info* repaired,
                                                            disk_info* disk);

// The partition of any computer of the workspace whose identifier matches id; null for a null id
// or when there is none.
[[nodiscard]] std::unique_ptr<partition_info> find_partition(computers_workspace& workspace,
                                                             partition_identifier* id);

}  // namespace oss
