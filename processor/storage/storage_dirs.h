// Storage directories: where a run of the program may keep output. A folder named after the
// product inside a chosen base directory, with subfolders per task and per process, falling back
// to a "data" folder in the working directory. Every function returns a new directory object
// that the caller owns, or null; failures are reported through the trace.
#pragma once

#include <cstdint>

#include "common/file/dir.h"
#include "processor/string/string.h"

namespace Processor {

// The resource string "storage_dir_name", looked up once and kept.
[[nodiscard]] String storage_dir_name();

// "/tmp" (below the path root).
[[nodiscard]] rio_dir* temp_dir();
// Creates the first free directory "tmp<n>.tmp" (n = 0, 1, ...) in "/tmp"; its full path goes
// to path.
[[nodiscard]] rio_dir* make_temp_dir(String& path);

// Opens base/name1/name2 and, when name3 is not empty, base/name1/name2/name3, creating each
// level first unless noCreate is set (the last level with the permissions lastPermissions).
[[nodiscard]] rio_dir* open_output_dir(rio_dir& base, const String& name1, const String& name2,
                                       const String& name3, bool noCreate,
                                       uint32_t lastPermissions);

// "data" in the working directory, and data/name when name is not empty.
[[nodiscard]] rio_dir* data_dir(const String& name);

// The output directory below the special storage folders of the base (the given path, or the
// working directory when basePath is null); falls back to data_dir(name3).
[[nodiscard]] rio_dir* storage_dir(const String* basePath, const String& name1, const String& name2,
                                   const String& name3, uint32_t lastPermissions);
// The same below one special storage folder of the file access layer's root.
[[nodiscard]] rio_dir* storage_dir_first(const String& name1, const String& name2,
                                         const String& name3, uint32_t lastPermissions);
[[nodiscard]] rio_dir* storage_dir_second(const String& name1, const String& name2,
                                          const String& name3, uint32_t lastPermissions);

}  // namespace Processor
