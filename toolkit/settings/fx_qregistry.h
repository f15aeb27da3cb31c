// FXQRegistry: the registry this program uses. All settings live in one file beside the
// program's executable ("/mnt/cd/bin/tool.bin" keeps them in "/mnt/cd/bin/tool.ini"), reached
// through the runtime's working-directory object and file objects.
#pragma once

#include <cstdint>

#include "toolkit/settings/fx_registry.h"

class FXQRegistry : public FXRegistry {
public:
    explicit FXQRegistry(const FXString& applicationKey = FXString(),
                         const FXString& vendorKey = FXString());

    // Reads the settings file with every entry marked, so that write keeps what was read as well
    // as what changed; true when the file could be opened.
    bool read() override;
    // Writes the marked entries to a temporary file beside the settings file and moves it over
    // the old one, which stays as it was when anything fails. The settings count as saved
    // (modified cleared) whatever the result.
    bool write() override;
    // The settings file: settingsPathOf the executable's path.
    virtual FXString settingsPath();

    // The executable's path with the extension of its file name replaced by ".ini", or ".ini"
    // appended when the name has none ("/mnt/cd.1/bin/tool" gives "/mnt/cd.1/bin/tool.ini");
    // empty for an empty path.
    static FXString settingsPathOf(const FXString& executable);

protected:
    // The file handle is the runtime's file object: an i_file for reading, an o_file for
    // writing.
    bool openRead(void*& file, const FXString& filename) override;
    bool openWrite(void*& file, const FXString& filename) override;
    // One byte at a time up to a line feed (not kept), the end of the file or size - 1 bytes;
    // carriage returns are dropped. True when at least one byte was read.
    bool readLine(char* buffer, int32_t size, void* file) override;
    // Destroys the file object; a file written is flushed first, and a failure to carry its
    // data to the disk is reported.
    bool closeFile(void* file, bool reading) override;
    bool writeText(const char* text, void* file) override;
    bool writeNewline(void* file) override;
};
