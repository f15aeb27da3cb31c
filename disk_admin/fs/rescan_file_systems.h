// The rescan of the file systems of every holder: the disks' read-throughput measurement where a
// disk still needs one, then the analysis of each partition's file system into its record, a new
// file system with a new record for a partition that has none.
#pragma once

#include <cstdint>

class stddisk;

// selected_only: only holders whose backup level is set count as selected; holder_id: the holder
// of that id is selected too. Bit 11 of the manager's option flags limits the measurement, bit
// 10 the analysis, to selected holders.
void da_rescan_file_systems(bool selected_only, uint32_t holder_id);

// Whether the disk is due for its measurement: present and unmeasured (rates up to 1000, up to
// 1001 for a selected rescan).
[[nodiscard]] bool da_disk_needs_speed_test(const stddisk& disk, bool selected);
// The measurement: reads of up to 256 KiB at random places, each wholly inside the disk, until
// the meter has a sample; false when a read failed first.
bool da_measure_disk_speed(stddisk& disk);
