// What the partition-scheme readers say of a disk when the layer reads its tables: a GPT disk's
// table is read through the scheme's own reader, which knows the checks each copy must pass.
#pragma once

#include "common/error.h"

class stddisk;

// Reads the GUID partition table of a disk whose sector 0 names one (its protective partition
// from sector 1, the backup header on the last sector) and answers what the reader found: its
// error when neither copy is sound (the check each copy failed as causes), the warning that the
// backup copy is in use when the primary one is damaged (its failed check as cause), else empty.
// Nothing is written.
[[nodiscard]] Common::Error read_gpt_record(stddisk& disk);
