// Settings whose file primitives work on memory: reading takes the lines of a text, writing
// collects what is written. Used by the settings tests and the settings fuzz target; the tests
// also make writes and the close fail on purpose.
#pragma once

#include <string>

#include "toolkit/settings/fx_settings.h"

namespace ToolkitTesting {

class MemorySettings : public FXSettings {
public:
    // What openRead opens (any file name), and what the writes since the last openWrite wrote.
    std::string input;
    std::string output;
    // Lines read as the registry reads them: the line feed not kept, carriage returns dropped.
    // Otherwise as fgets: the line feed kept.
    bool registryLines = false;
    bool openFails = false;
    // The write (writeText and writeNewline counted together, from 0) that fails; -1: none.
    int failingWrite = -1;
    bool closeFails = false;
    // Calls of closeFile for reading and for writing.
    int readCloses = 0;
    int writeCloses = 0;

protected:
    bool openRead(void*& file, const FXString& filename) override;
    bool openWrite(void*& file, const FXString& filename) override;
    bool readLine(char* buffer, int32_t size, void* file) override;
    bool closeFile(void* file, bool reading) override;
    bool writeText(const char* text, void* file) override;
    bool writeNewline(void* file) override;

private:
    bool write(const std::string& bytes);

    size_t position_ = 0;
    int writes_ = 0;
};

}  // namespace ToolkitTesting
