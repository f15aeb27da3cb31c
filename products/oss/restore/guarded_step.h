// Runs one step of the boot repair so that an exception of the layers below ends that step only:
// it is traced and the repair goes on with the next step.
#pragma once

#include <exception>

#include "products/oss/helpers/oss_trace.h"

namespace oss {

template <typename Step>
void guarded_step(const char* what, Step step) {
    try {
        step();
    } catch (const std::exception& e) {
        oss_trace("%s stopped: %s", what, e.what());
    } catch (...) {
        oss_trace("%s stopped by an exception", what);
    }
}

}  // namespace oss
