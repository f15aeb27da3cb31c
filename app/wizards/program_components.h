// What the programs install before the application starts: the file access layer's drive-letter
// namespace (the program's mount manager, which also becomes the disk layer's volume mounter and
// the provider of the runtime's root directory) and its union directories, the content layer's
// entries (the resizer's planning, format, copy and check jobs, through which the disk layer
// sizes, places, formats and copies partitions) and the makers of the two task wizards.
#pragma once

// Installs them; called once, first thing in a program's main.
void CorvalenInstallComponents();
