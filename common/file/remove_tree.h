// Deleting a directory with everything below it.
#pragma once

#include "common/file/dir.h"

// Deletes every entry below `directory` and then the directory itself. Sub-directories (entries
// of type 0x80, 0x96 or 0x97) are entered; every other entry below 0x80 is removed as a file. A
// symbolic link is always removed as a link, never entered, so nothing outside the tree is
// touched. Returns true when everything was removed; on a failure the rest of the tree is still
// removed as far as possible and the failing directory object holds the error. The caller keeps
// `directory`; the function works on objects of its own.
[[nodiscard]] bool remove_tree(rio_dir& directory);
