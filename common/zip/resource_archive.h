// The program's built-in archive and the opener through which every loader of built-in data
// (message catalog, resource markup, images, fonts, keyboard layouts) reads its files. Loaders
// run on several threads: one lock serialises every open and every member read of the archive,
// whose members share the archive's one file.
#pragma once

#include "common/file/file_object.h"

class zip_file;

// The process-wide archive, made on first use: the file named like the executable with ".dat"
// appended when it opens, else the executable itself (the archive appended to it). Null when
// neither file opens. The object exists even when its central directory could not be read;
// its opens then fail. Opens and reads through this object itself are not locked: loaders go
// through open_archive_member or the opener.
[[nodiscard]] zip_file* resource_archive();

// A member of the resource archive, opened under the archive's lock and read under it; null
// when there is no archive or no such member.
[[nodiscard]] si_file* open_archive_member(const char16_t* name);

// The standard resource-file opener, safe to call from several threads. Until the first call
// finds no file, a file of the name in the working directory and then in the executable's
// directory takes precedence over the archive member; after a first call that found none, only
// the archive is asked. The result is owned by the caller, or null.
[[nodiscard]] si_file* open_resource_file(const char* name);

// The opener every loader calls; open_resource_file unless replaced.
using resource_opener = si_file* (*)(const char* name);
extern resource_opener resource_file_opener;
