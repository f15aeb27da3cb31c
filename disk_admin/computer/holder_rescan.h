// Rescanning and reverting the partition-table trees of every computer's disks at once.
#pragma once

// For every computer: every present disk with both trees keeps its current tree, which a fresh
// copy of becomes the original; the holders are refreshed (empty extended boot records removed)
// and every present disk takes its free-space snapshot.
void da_rescan_holders();
// The reverse: every present disk takes its committed attribute bytes back and, with both
// trees, a fresh copy of the original as its current tree; then as da_rescan_holders.
void da_revert_tables();
