// The free-space snapshot of a disk and the use marks. The snapshot keeps plain copies of the
// free spaces that the last refresh found, so that the operation manager can find again the free
// space a partition was created in.
#pragma once

#include <cstdint>

class holder;
class stddisk;

// Replaces the disk's snapshot by plain copies of the plain holders of its holder list.
void take_free_space_snapshot(stddisk& disk);
// The same for every present disk of every computer.
void da_take_free_space_snapshots();
// Takes the first holder of the snapshot that overlaps the range out of the snapshot: handed
// over through out (the caller owns it), or deleted when out is null. False when none overlaps.
bool take_snapshot_holder(stddisk& disk, uint64_t start, uint64_t size, holder** out);
// Clears every holder's and every disk's use mark.
void da_clear_use_marks();
