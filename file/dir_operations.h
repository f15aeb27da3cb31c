// The two directory-reference operations that work on the driver's caches as well as on its
// directory objects: renaming (with the check that a directory is not moved into itself) and
// removing a directory. Both take driver-internal paths and run with the driver's
// operation_lock() held; they raise Common::Error.
#pragma once

#include "common/ustring.h"
#include "file/file_system_driver.h"

// Moves or renames the entry at `from` to `to`. Refused with file_error::rename for the root and
// for a directory moved into itself or below itself. Renaming a directory empties the path
// cache; renaming a file leaves it.
void RenameEntry(FileSystemDriver& driver, const UString& from, const UString& to);

// Removes the empty directory at the path. Refused with file_error::remove for the root, for a
// directory held by another operation and for one that has entries. The directory object and
// every cached path to it are forgotten.
void RemoveDirectoryAt(FileSystemDriver& driver, const UString& path);
