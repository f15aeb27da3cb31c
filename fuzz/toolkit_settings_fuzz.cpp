// Fuzz target: the settings file reader (FXSettings::readFile) over file primitives on memory.
//
// The input is the file, read in both line styles (the C library's, which keeps the line feed,
// and the registry's, which drops line feeds and carriage returns) with every entry marked. The
// registry's style is read twice: by the memory primitives, and by the program's registry
// (FXQRegistry) through its own line reader over a file object on the input; both must give the
// same entries.
// Every entry is then read as text, integer, unsigned, real, colour and font description (whose
// text form, written and read again, must give the same description). The settings are
// written, and what was written must read back to the same entries without a warning. Warnings
// are kept off the standard error stream.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/memory_file.h"
#include "toolkit/dict/fx_string_dict.h"
#include "toolkit/paint/fx_font_desc.h"
#include "toolkit/settings/fx_qregistry.h"
#include "toolkit/testing/memory_settings.h"
#include "toolkit/testing/settings_entries.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "toolkit_settings fuzz: %s\n", what);
    std::abort();
}

// Sends the standard error stream into memory for a scope (malformed lines warn there), and
// tells how much was written.
class QuietWarnings {
public:
    QuietWarnings() : saved_(dup(2)), sink_(memfd_create("warnings", 0)) {
        std::fflush(stderr);
        if (saved_ < 0 || sink_ < 0 || dup2(sink_, 2) < 0) {
            Fail("cannot collect the warnings");
        }
    }
    ~QuietWarnings() {
        restore();
        close(sink_);
    }
    QuietWarnings(const QuietWarnings&) = delete;
    QuietWarnings& operator=(const QuietWarnings&) = delete;

    // Gives the standard error stream back; answers how many bytes went to memory.
    off_t restore() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
        return lseek(sink_, 0, SEEK_END);
    }

private:
    int saved_;
    int sink_;
};

void CheckFontDesc(const FXString& value) {
    FXFontDesc desc;
    const bool named = fxparseFontDesc(desc, value);
    FXString text;
    fxunparseFontDesc(desc, text);
    FXFontDesc again;
    if (fxparseFontDesc(again, text) != named || !(again == desc)) {
        Fail("a font description does not read back from its text form");
    }
}

void ReadEveryEntry(FXSettings& settings) {
    for (int32_t s = settings.first(); s < settings.size(); s = settings.next(s)) {
        const FXString section = settings.key(s);
        const auto* entries = static_cast<const FXStringDict*>(settings.data(s));
        if (entries == nullptr) {
            Fail("a section read from a file has no entries dictionary");
        }
        for (int32_t e = entries->first(); e < entries->size(); e = entries->next(e)) {
            const FXString key = entries->key(e);
            if (settings.readStringEntry(section, key) != FXString(entries->data(e))) {
                Fail("an entry does not read back as its text");
            }
            (void)settings.readIntEntry(section, key, 1);
            (void)settings.readUnsignedEntry(section, key, 1);
            (void)settings.readRealEntry(section, key, 1.0);
            (void)settings.readColorEntry(section, key, 1);
            CheckFontDesc(FXString(entries->data(e)));
        }
    }
}

// The program's registry with its file primitives, but the file to read is a file object on
// the input, handed out in pieces of chunk bytes.
class InputRegistry : public FXQRegistry {
public:
    InputRegistry(const std::string& input, uint32_t chunk) : input_(input), chunk_(chunk) {}

protected:
    bool openRead(void*& file, const FXString&) override {
        file = static_cast<i_file*>(new memory_file(input_, chunk_));
        return true;
    }

private:
    const std::string& input_;
    uint32_t chunk_;
};

void CheckRegistryReader(const std::string& input, const FXSettings& expected) {
    InputRegistry registry(input, 1 + static_cast<uint32_t>(input.size() % 7));
    {
        QuietWarnings quiet;
        if (!registry.readFile(FXString(u"fuzz.ini"), true)) {
            Fail("the input file object did not open");
        }
    }
    if (ToolkitTesting::SettingsEntries(registry) != ToolkitTesting::SettingsEntries(expected)) {
        Fail("the registry's line reader read otherwise");
    }
}

void Check(const std::string& input, bool registryLines) {
    ToolkitTesting::MemorySettings settings;
    settings.registryLines = registryLines;
    settings.input = input;
    {
        QuietWarnings quiet;
        if (!settings.readFile(FXString(u"fuzz.ini"), true)) {
            Fail("the memory file did not open");
        }
    }
    ReadEveryEntry(settings);
    if (registryLines) {
        CheckRegistryReader(input, settings);
    }
    if (!settings.writeFile(FXString(u"fuzz.ini"))) {
        Fail("the settings could not be written");
    }
    ToolkitTesting::MemorySettings again;
    again.registryLines = registryLines;
    again.input = settings.output;
    QuietWarnings quiet;
    if (!again.readFile(FXString(u"again.ini"), true)) {
        Fail("the written file did not open");
    }
    if (quiet.restore() != 0) {
        Fail("the written file gave warnings");
    }
    // Sections without entries are not written, nor listed.
    if (ToolkitTesting::SettingsEntries(again) != ToolkitTesting::SettingsEntries(settings)) {
        Fail("the written settings read back otherwise");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    Check(input, false);
    Check(input, true);
    return 0;
}
