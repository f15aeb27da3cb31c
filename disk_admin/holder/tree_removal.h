// Throwing a partition-table tree away: the disk that owns the tree and the walker that replaces
// it both do it.
#pragma once

class stddisk;
class table_holder;

// Deletes every holder of the tree at root (taking them out of the disk's holder list) and
// clears the root pointer. Reads and writes nothing.
void destroy_tree(stddisk& disk, table_holder*& root);
