// The property groups of da_get_value, each over its selected object. The computer and disk
// groups answer false for an id that is not theirs; the others answer every id they are given.
#pragma once

#include <cstdint>

[[nodiscard]] bool da_computer_value(uint32_t id, uint64_t* value);
[[nodiscard]] bool da_disk_value(uint32_t id, uint64_t* value);
[[nodiscard]] uint64_t da_partition_value(uint32_t id);
[[nodiscard]] uint64_t da_record_value(uint32_t id);
