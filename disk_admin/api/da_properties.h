// The read side of the numeric-id interface: da_get_value answers one 64-bit word for a property
// id (numbers, flags, bytes widened, identifiers, and pointers, sectors and sizes whole). The
// pointers stay the layer's and are valid until the next call that changes the same object; the
// texts of ids 255 and 304 and the object paths live in one buffer each until the next such read.
// A failure leaves a code in the last error (da_operation_manager::error_code) and answers 0;
// id 148 answers the last error and leaves it in place, every other id clears it first.
#pragma once

#include <cstdint>

#include "disk_admin/types/da_ids.h"

struct PartitionParameters;

// The option bit of a property or command id (111-117, 201-207, 297-300), 0 for other ids.
[[nodiscard]] uint32_t da_option_bit(uint32_t id);

// The value of id for a partition-parameters record: 0 with the last error unchanged for a missing
// record, 0 with last error 6 for an id the record does not answer.
[[nodiscard]] uint64_t da_get_partition_parameter(uint32_t id, const PartitionParameters* record);

[[nodiscard]] uint64_t da_get_value(uint32_t id);
