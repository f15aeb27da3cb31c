// The disk administration layer's answers to the MD driver's view of the kernel's arrays: the
// scan's device directory and naming, and the snapshot driver's extent query.
#pragma once

// Installs them into the disk model (once; later calls change nothing).
void install_md_live_devices();
