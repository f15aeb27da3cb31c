/*
 * Puts a throwing function in the toolkit's fatal handler slot while a catcher lives.
 */
#include "toolkit/testing/fatal_catcher.h"

namespace ToolkitTesting {
namespace {

void Throw(const char* message) {
    throw FatalError(message);
}

}  // namespace

ScopedFatalCatcher::ScopedFatalCatcher() : handler_(fxfatalhandlerslot(), &Throw) {}

}  // namespace ToolkitTesting
