// Benchmark support on the toolkit tests' application on screen: the update pass and every
// pending expose run to the end, so that a figure includes the painting it caused.
#pragma once

#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"

namespace Bench {

inline void SettleScreen(ToolkitTesting::AppOnScreen& screen) {
    screen.app.core()->refresh();
    while (screen.app.core()->updatePass()) {
    }
    screen.Settle();
}

}  // namespace Bench
