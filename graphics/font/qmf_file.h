// Reading the bitmap font container from a file object.
#pragma once

#include "common/file/file_object.h"

class QMF_Container;

// Reads the 148-byte header, then the rest of the file size it gives, and loads the container
// from it. A size below the header, beyond the file or past the sanity bound makes the file
// unloadable before anything is allocated. False when the file cannot be read or loaded.
[[nodiscard]] bool LoadQmfFile(QMF_Container& container, si_file& file);
