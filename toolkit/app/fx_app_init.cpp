// The application's start: the toolkit's command-line options, the display, the registry, the
// timing settings and the resources; and the timing setters, which write the registry at once.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_window.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/settings/fx_registry.h"

namespace {

// readTimings, storeTiming and init name the same section through this constant; a value stored
// under another section would not be found at the next start.
constexpr const char16_t* kSettings = u"SETTINGS";

const char* const kFontUsage =
    "Error: invalid argument for -fn\n"
    "  Syntax: -fn face [size] [weight] [slant] [encoding] [setwidth] [flags].\n"
    "  weight: 0 any, 100 thin, 200 extra light, 300 light, 400 normal, 500 medium,\n"
    "          600 demibold, 700 bold, 800 extra bold, 900 black\n"
    "  slant: 0 any, 1 regular, 2 italic, 3 oblique, 4 reverse italic, 5 reverse oblique\n"
    "  encoding: 0 default, 1 to 16 ISO-8859-1 to ISO-8859-16, 17 KOI8, 18 KOI8-R,\n"
    "            19 KOI8-U, 20 KOI8-Unified, 21 Unicode\n"
    "  setwidth: 0 any, 10 ultra condensed, 20 extra condensed, 30 condensed,\n"
    "            40 semi condensed, 50 normal, 60 semi expanded, 70 expanded,\n"
    "            80 extra expanded, 90 ultra expanded\n";

// Called from readOptions, which init runs before it opens the display, so there is no console
// mode to bring back before the exit.
[[noreturn]] void EndWith(const char* message) {
    std::fputs(message, stderr);
    std::fflush(stderr);
    std::exit(1);
}

// A whole unsigned decimal number.
bool ParseUnsigned(const char* text, uint32_t& value) {
    // The first character must be a digit because strtoul itself accepts leading blanks and a
    // sign: "-1" would come back as a huge positive number instead of an error.
    if (text == nullptr || *text < '0' || *text > '9') {
        return false;
    }
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    // Text left over after the digits fails the whole argument: "12x" stops at the x and is
    // refused. The output is written just on success, so a caller's value survives a failure.
    if (*end != '\0' || parsed > 0xFFFFFFFFul) {
        return false;
    }
    value = static_cast<uint32_t>(parsed);
    return true;
}

// The number after the option argv[i], at least least; a missing one, or one that is not such a
// number, ends the program with the message that says so.
uint32_t UnsignedAfter(int32_t argc, char** argv, int32_t i, const char* name, const char* expected,
                       uint32_t least) {
    if (i + 1 >= argc) {
        std::fprintf(stderr, "%s:init: missing argument for %s.\n", name, argv[i]);
        std::exit(1);
    }
    uint32_t value = 0;
    // The next word is taken whatever it looks like: in "-maxcolors -theme" the word "-theme" is
    // read as the number, fails to parse and ends the program.
    if (!ParseUnsigned(argv[i + 1], value) || value < least) {
        std::fprintf(stderr, "%s::init: %s.\n", name, expected);
        std::exit(1);
    }
    return value;
}

bool ParseSigned(const char* text, int32_t& value) {
    // An empty text needs its own test: strtol would stop at its terminator, which looks like a
    // complete number with the value 0. A lone "-" needs none, since strtol converts nothing and
    // leaves the end pointer on the minus.
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (*end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) {
        return false;
    }
    value = static_cast<int32_t>(parsed);
    return true;
}

}  // namespace

// Takes the toolkit's options out of argv and closes the gaps in place. The write index never
// passes the read index, so a slot is overwritten after it has been read. An option that is not
// known here stays, and so does the word behind it, unless that word is itself a toolkit option.
void FXApp::readOptions(int32_t& argc, char** argv, bool& defaultsOnly) {
    const char* name = getClassName();
    int32_t kept = 1;
    int32_t i = 1;
    while (i < argc) {
        const char* option = argv[i];
        if (std::strcmp(option, "-defaults") == 0) {
            defaultsOnly = true;
            ++i;
        } else if (std::strcmp(option, "-tracelevel") == 0) {
            if (i + 1 >= argc) {
                EndWith("Error: missing argument for -tracelevel.\n");
            }
            int32_t level = 0;
            if (!ParseSigned(argv[i + 1], level)) {
                EndWith("Error: expected trace level number.\n");
            }
            fxsettracelevel(level);
            i += 2;
        } else if (std::strcmp(option, "-fn") == 0) {
            std::string text;
            ++i;
            // The font's words run to the next one that starts with a minus, so a following option
            // is not swallowed. They are joined with blanks into one description: "courier", "12"
            // gives "courier 12 ".
            while (i < argc && argv[i][0] != '-') {
                text += argv[i];
                text += ' ';
                ++i;
            }
            FXFontDesc desc;
            if (!fxparseFontDesc(desc, FXString(text.c_str(), nullptr))) {
                EndWith(kFontUsage);
            }
            // A missing size becomes 140, and a size below 80 is taken as whole points and scaled
            // to tenths: 12 gives 120, while 80 and 120 stay as they are.
            if (desc.size == 0) {
                desc.size = 140;
            } else if (desc.size < 80) {
                desc.size *= 10;
            }
            if (desc.weight == 0) {
                desc.weight = 400;
            }
            if (desc.slant == 0) {
                desc.slant = 1;
            }
            setFontDesc(6, desc, FX_RESOURCE_COMMAND_LINE);
        } else if (std::strcmp(option, "-maxcolors") == 0) {
            timings_.maxColors =
                UnsignedAfter(argc, argv, i, name, "expected number of colors > 2", 2);
            // Remembered so that init does not replace the number from the command line with the
            // one in the settings.
            maxColorsGiven_ = true;
            i += 2;
        } else if (std::strcmp(option, "-theme") == 0) {
            core_->setThemeNumber(
                UnsignedAfter(argc, argv, i, name, "expected number of theme", 0));
            i += 2;
        } else {
            argv[kept++] = argv[i++];
        }
    }
    // Once options were removed, the null that ends argv has to move up to the new end; with
    // nothing removed the caller's own null is still in place.
    if (kept < argc) {
        argv[kept] = nullptr;
    }
    argc = kept;
}

// The order matters: the options come before the display because opening it chooses the theme from
// the theme number, and the registry comes before the timings and resources that are read from it.
void FXApp::init(int32_t& argc, char** argv) {
    std::setlocale(LC_CTYPE, "");
    bool defaultsOnly = false;
    readOptions(argc, argv, defaultsOnly);
    // openDisplay has already printed its warning about the video mode, so the exit adds no
    // message.
    if (!core_->openDisplay()) {
        std::exit(1);
    }
    if (core_->getRootWindow() == nullptr && fxappmakers().rootWindow != nullptr) {
        madeRoot_ = fxappmakers().rootWindow(this);
        core_->setRootWindow(madeRoot_);
    }
    // With -defaults the registry is still created but its files are not read, so the lookups
    // below fall back to the values passed in, and the setters still have a place to write.
    registry_ = createRegistry();
    if (!defaultsOnly) {
        // No settings file yet (a first start) leaves the defaults: not a failure.
        (void)registry_->read();
    }
    readTimings();
    // Entries the program set itself before init are left alone. The others are looked up in the
    // registry first, and the ones still marked default afterwards get their built-in value.
    for (auto& [key, entry] : resources_.entries()) {
        if ((entry.flags & FX_RESOURCE_PROGRAM_SET) != 0) {
            continue;
        }
        loadResource(entry);
        if (entry.isDefault()) {
            loadDefaultEntry(key, entry);
        }
    }
    const uint32_t fromSettings =
        registry_->readUnsignedEntry(kSettings, u"maxcolors", timings_.maxColors);
    if (!maxColorsGiven_) {
        timings_.maxColors = fromSettings;
    }
}

// One table for both directions, so a field is read and written under the same key. A timing
// without a row here would change in memory but not reach the registry.
const FXApp::TimingKey<uint32_t> FXApp::kUnsignedTimings[9] = {
    {&Timings::typingSpeed, u"typingspeed"}, {&Timings::clickSpeed, u"clickspeed"},
    {&Timings::scrollSpeed, u"scrollspeed"}, {&Timings::scrollDelay, u"scrolldelay"},
    {&Timings::blinkSpeed, u"blinkspeed"},   {&Timings::animSpeed, u"animspeed"},
    {&Timings::menuPause, u"menupause"},     {&Timings::tipPause, u"tippause"},
    {&Timings::tipTime, u"tiptime"},
};
const FXApp::TimingKey<int32_t> FXApp::kSignedTimings[2] = {
    {&Timings::dragDelta, u"dragdelta"},
    {&Timings::wheelLines, u"wheellines"},
};

void FXApp::readTimings() {
    // The field's present value is the fallback, so a timing set before init stays in force unless
    // the settings have their own entry for it.
    for (const auto& [field, key] : kUnsignedTimings) {
        timings_.*field = registry_->readUnsignedEntry(kSettings, key, timings_.*field);
    }
    for (const auto& [field, key] : kSignedTimings) {
        timings_.*field = registry_->readIntEntry(kSettings, key, timings_.*field);
    }
}

template <class T>
void FXApp::storeTiming(T Timings::*field, T value) {
    timings_.*field = value;
    // Before init there is no registry, and the new value lives in the field alone.
    if (registry_ == nullptr) {
        return;
    }
    // The type of the field selects the table: uint32_t takes the nine unsigned rows, int32_t the
    // two signed ones.
    const std::span<const TimingKey<T>> keys = [] {
        if constexpr (std::is_signed_v<T>) {
            return std::span(kSignedTimings);
        } else {
            return std::span(kUnsignedTimings);
        }
    }();
    for (const auto& [known, key] : keys) {
        if (known == field) {
            (void)registry_->writeIntEntry(kSettings, key, static_cast<int32_t>(value));
        }
    }
}
// The template's body is visible in this file alone, so both types are instantiated here for
// callers in other files to link against.
template void FXApp::storeTiming(uint32_t Timings::*field, uint32_t value);
template void FXApp::storeTiming(int32_t Timings::*field, int32_t value);
