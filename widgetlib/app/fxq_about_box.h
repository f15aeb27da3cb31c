// The About box of the program: the product name, the version and the build, shown modally over
// the owner, either as an information message box or, with FLAG_BANNER, as a dialog with the
// product's banner beside the text. Tests may install a box of their own in its place.
#pragma once

#include <cstdint>
#include <functional>

#include "toolkit/text/fx_string.h"

class FXWindow;

struct FXQAboutBoxRequest {
    enum : uint32_t {
        // "®" after the product name.
        FLAG_REGISTERED = 0x1,
        // The major and minor version after the name.
        FLAG_VERSION = 0x2,
        // The build number after the version.
        FLAG_BUILD = 0x4,
        // The banner dialog instead of a message box.
        FLAG_BANNER = 0x1000,
    };
    FXWindow* owner = nullptr;
    FXString product;
    uint32_t flags = 0;
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    // The message box's buttons (0: OK); the banner dialog always has one OK button.
    uint32_t buttons = 0;
    // Shown after the version lines; may be empty.
    FXString text;
    // The banner dialog's least width (it is never narrower than 500 pixels).
    int32_t minWidth = 0;
};

using FXQAboutBoxFunction = std::function<int32_t(const FXQAboutBoxRequest&)>;

// Shows the box and answers what it answered (the button's code, or 1 when the banner dialog
// was confirmed). An error the box raises is passed on.
int32_t showAboutBox(const FXQAboutBoxRequest& request);
// Tests: installs a box in place of the program's own (an empty function: the program's own)
// and answers the one installed before.
FXQAboutBoxFunction setAboutBox(FXQAboutBoxFunction box);
