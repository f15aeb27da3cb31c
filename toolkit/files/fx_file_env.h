// FXFileOps: the environment, the working directory and home directories.
#pragma once

#include "toolkit/text/fx_string.h"

namespace FXFileOps {

// The environment variable's whole value (converted from the default code page); empty when it
// is unset or the name is empty.
FXString environmentValue(const FXString& name);
// The value of "PATH".
FXString executableSearchPath();

// The working directory (C getcwd, at most 4096 bytes); empty on failure.
FXString currentDirectory();
// C chdir; false for an empty path.
bool changeDirectory(const FXString& path);
// Paths here have no drive: always empty, and changing the drive always succeeds.
FXString currentDriveText();
bool changeDrive(const FXString& drive);

// The user's home directory from the password database; "/" when there is no entry. The empty
// name is the user running the program: "HOME" when it is set; otherwise the entry of the name
// in "USER" when that names a user; otherwise (only when "USER" is unset) that of "LOGNAME";
// otherwise the entry of the process's real user id. A name is looked up with at most 255 bytes.
FXString userHome(const FXString& user);
// userHome of the empty name.
FXString homeDirectory();

}  // namespace FXFileOps
