// The About box of the program: the product name, the version and the build, shown modally over
// the owner. The box itself is built with the message boxes; until it is installed here the
// program shows none. Tests install a recording one.
#pragma once

#include <cstdint>
#include <functional>

#include "toolkit/text/fx_string.h"

class FXWindow;

struct FXQAboutBoxRequest {
    FXWindow* owner = nullptr;
    FXString product;
    uint32_t flags = 0;
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    int32_t extra = 0;
    FXString text;
    int32_t minWidth = 0;
};

using FXQAboutBoxFunction = std::function<int32_t(const FXQAboutBoxRequest&)>;

// Shows the box and answers what it answered; 0 when no box is installed. An error the box
// raises is passed on.
int32_t showAboutBox(const FXQAboutBoxRequest& request);
// Installs the box (an empty function: none) and answers the one installed before.
FXQAboutBoxFunction setAboutBox(FXQAboutBoxFunction box);
