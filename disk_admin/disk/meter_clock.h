// The clock of the disks' read-throughput meter: the program's monotonic clock
// (Platform::MonotonicMilliseconds), so that a change of the time of day never gives a negative
// or huge interval. Tests install a clock of the meter's own; null restores the program's.
#pragma once

#include <cstdint>

using da_meter_clock = uint64_t (*)();

[[nodiscard]] uint64_t da_meter_now_ms();
void da_set_meter_clock(da_meter_clock clock);
